// Minimal stand-in for the progress record, until progression lands: it counts plays and
// keeps best times and stars per level in memory, nothing is saved.
#pragma once

namespace gamecore_stubs {

// Tables are indexed [mundo][fase], both counted from 1, so row 0 and column 0 stay unused.
// Out-of-range writes are dropped and reads give the starting value.
class Records {
public:
    void jogouFase(int fase, int mundo) {
        if (valid(fase, mundo)) ++plays_[mundo][fase];
    }
    int vezesJogadasFase(int fase, int mundo) const { return valid(fase, mundo) ? plays_[mundo][fase] : 0; }
    int vezesJogadasDesdeUltimaEstrelaFase(int fase, int mundo) const { return vezesJogadasFase(fase, mundo); }
    float melhorTempoFase(int fase, int mundo) const { return valid(fase, mundo) ? best_[mundo][fase] : 60.0f; }
    // Lower is better, and the table starts at 60: a first time of 60 or more is not kept, and 45
    // after 42.5 leaves 42.5.
    void fezTempo(float tempo, int fase, int mundo) {
        if (valid(fase, mundo) && tempo < best_[mundo][fase]) best_[mundo][fase] = tempo;
    }
    int nEstrelasFase(int fase, int mundo) const { return valid(fase, mundo) ? stars_[mundo][fase] : 0; }
    // Overwrites without comparing, so a lower n replaces a higher one.
    void setNEstrelas(int n, int fase, int mundo) {
        if (valid(fase, mundo)) stars_[mundo][fase] = n;
    }
    // A world outside 1 to 6 totals 0, since each lookup gives 0.
    int nEstrelasMundo(int mundo) const {
        int total = 0;
        for (int f = 1; f <= 8; ++f) total += nEstrelasFase(f, mundo);
        return total;
    }
    int nEstrelas() const {
        int total = 0;
        for (int m = 1; m <= 6; ++m) total += nEstrelasMundo(m);
        return total;
    }
    int nActive() const { return 0; }

private:
    // These limits must match the [7][9] array sizes.
    static bool valid(int fase, int mundo) { return fase >= 1 && fase <= 8 && mundo >= 1 && mundo <= 6; }
    int plays_[7][9] = {};
    int stars_[7][9] = {};
    // Each 60 is spelled out because omitted entries would become 0, which no positive time could
    // beat.
    float best_[7][9] = {{60, 60, 60, 60, 60, 60, 60, 60, 60}, {60, 60, 60, 60, 60, 60, 60, 60, 60},
                         {60, 60, 60, 60, 60, 60, 60, 60, 60}, {60, 60, 60, 60, 60, 60, 60, 60, 60},
                         {60, 60, 60, 60, 60, 60, 60, 60, 60}, {60, 60, 60, 60, 60, 60, 60, 60, 60},
                         {60, 60, 60, 60, 60, 60, 60, 60, 60}};
};

}  // namespace gamecore_stubs

using gamecore_stubs::Records;
