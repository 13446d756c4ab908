// Hill patterns shared by several levels (see hill_patterns.h).
#include "gamecore/hill_patterns.h"

#include "gamecore/game_state.h"

// ---- The run writer ----

MountainProfile::MountainProfile(double alturaInicial) {
    GameCoreState& s = gameCore();
    s.montanhasX[0] = 0.0f;
    s.montanhasY[0] = static_cast<float>(alturaInicial);
}

void MountainProfile::passo(double dx, double dy) {
    GameCoreState& s = gameCore();
    if (ponto_ + 1 >= kMaxPontosDeControle) {
        return;  // the arrays are full; the level data never gets here
    }
    s.montanhasX[ponto_ + 1] = static_cast<float>(static_cast<double>(s.montanhasX[ponto_]) + dx);
    s.montanhasY[ponto_ + 1] = static_cast<float>(static_cast<double>(s.montanhasY[ponto_]) + dy);
    ++ponto_;
}

void MountainProfile::morro(double a, double r, double b, double f) {
    passo(a, r);
    passo(b, -f);
}

void MountainProfile::morros(int k, double a, double r, double b, double f) {
    for (int i = 0; i < k; ++i) {
        morro(a, r, b, f);
    }
}

// ---- startMontanhas ----

namespace {

void poePonto(int i, double x, double y) {
    GameCoreState& s = gameCore();
    s.montanhasX[i] = static_cast<float>(x);
    s.montanhasY[i] = static_cast<float>(y);
}

// Pattern 7: a hill down from the start, then seven groups of the four-hill motif A, the
// third and the sixth with the four hills of B laid after their first two. Positions are
// summed in double precision and each point stored once.
void padrao7() {
    struct HillShape {
        double a, r, b, f;
    };
    constexpr double t = 1.0 / 3.0;
    const HillShape motivoA[4] = {{4 * t, t, 4 * t, 1.0}, {t, t, 4 * t, 2 * t}, {4 * t, 2 * t, t, t}, {4 * t, 1.0, 4 * t, t}};
    const HillShape motivoB[4] = {{1.0, 4 * t, 4 * t, 4 * t}, {t, 0.5, 5.0 / 6.0, 0.5}, {5.0 / 6.0, 0.5, t, 0.5}, {4 * t, 4 * t, 1.0, 4 * t}};

    double x = 5.0 / 3.0;
    double y = 4.0;
    poePonto(0, 0.0, 4.0);
    poePonto(1, x, y);
    x = 3.0;
    y = 11.0 / 3.0;
    poePonto(2, x, y);
    int ponto = 2;
    auto poeMorro = [&](const HillShape& m) {
        x += m.a;
        y += m.r;
        poePonto(++ponto, x, y);
        x += m.b;
        y -= m.f;
        poePonto(++ponto, x, y);
    };
    for (int g = 0; g < 7; ++g) {
        poeMorro(motivoA[0]);
        poeMorro(motivoA[1]);
        if (g % 3 == 2) {
            for (const HillShape& m : motivoB) {
                poeMorro(m);
            }
        }
        poeMorro(motivoA[2]);
        poeMorro(motivoA[3]);
    }
}

// Pattern 8: four groups of four small hills stepping down and two tall hills, then three
// small hills stepping up. Each point comes from its group origin and index.
void padrao8() {
    poePonto(0, 0.0, 7.0f / 3.0f);
    poePonto(1, 4.0, 7.0 / 3.0);
    for (int g = 0; g < 4; ++g) {
        const double origem = 24.0 * g;
        const double base = static_cast<float>(g) / 3.0f;
        for (int j = 0; j < 4; ++j) {
            const double vale = static_cast<float>(g + 3 - j) / 3.0f;
            poePonto(2 + 14 * g + 2 * j, origem + 16.0 / 3.0 + 8.0 * j / 3.0, vale);
            poePonto(3 + 14 * g + 2 * j, origem + 20.0 / 3.0 + 8.0 * j / 3.0, vale + 4.0 / 3.0);
        }
        const int p = 10 + 14 * g;
        poePonto(p + 0, origem + 16.0, base);
        poePonto(p + 1, origem + 18.0, base + 14.0 / 3.0);
        poePonto(p + 2, origem + 64.0 / 3.0, base);
        poePonto(p + 3, origem + 74.0 / 3.0, base + 14.0 / 3.0);
        poePonto(p + 4, origem + 80.0 / 3.0, base);
        poePonto(p + 5, origem + 28.0, base + 4.0 / 3.0);
    }
    for (int j = 0; j < 3; ++j) {
        const double vale = static_cast<float>(j) / 3.0f;
        poePonto(58 + 2 * j, 96.0 + 16.0 / 3.0 + 8.0 * j / 3.0, vale);
        poePonto(59 + 2 * j, 96.0 + 20.0 / 3.0 + 8.0 * j / 3.0, vale + 4.0 / 3.0);
    }
    // The crest after the first group is raised above the rest: the last valley plus 8/3.
    GameCoreState& s = gameCore();
    s.montanhasY[17] = static_cast<float>(static_cast<double>(s.montanhasY[62]) + 8.0 / 3.0);
}

}  // namespace

void startMontanhas(int padrao) {
    switch (padrao) {
        case 7: padrao7(); break;
        case 8: padrao8(); break;
        default: break;
    }
}

// ---- startMontanhas2 ----

namespace {

// An eight-hill motif twice at half-width 1.5, twice at half-width 2 and a last run of small hills.
void padrao2_1() {
    gameCore().numeroDeMontanhas = 43;
    MountainProfile p(3.5);
    for (int vez = 0; vez < 2; ++vez) {
        p.morros(3, 1.5, 0.5, 1.5, 0.5);
        p.morro(1.5, 1.5, 1.5, 1.5);
        p.morros(2, 1.5, 0.5, 1.5, 0.5);
        p.morro(1.5, 0.5, 1.5, 2.5);
        p.morro(1.5, 2.5, 1.5, 0.5);
    }
    for (const double alto : {2.0, 2.5}) {
        p.morros(3, 2, 1, 2, 1);
        p.morro(2, alto, 2, alto);
        p.morros(2, 2, 1, 2, 1);
        p.morro(2, 1, 2, 3.5);
        p.morro(2, 3.5, 2, 1);
    }
    p.morros(3, 2, 1, 2, 1);
    p.morro(2, 2.5, 2, 2.5);
    p.morros(6, 2, 1, 2, 1);
}

// Three passes of small hills, a stepped descent ending in a drop, six dips and (twice) a climb.
void padrao2_4() {
    gameCore().numeroDeMontanhas = 75;
    MountainProfile p(8);
    for (int passagem = 0; passagem < 3; ++passagem) {
        p.morros(4, 0.6, 0.4, 0.6, 0.4);
        p.morros(8, 0.5, passagem == 0 ? -0.2 : -0.3, 0.6, 0.3);
        p.morro(0.5, -0.2, 4, 2);
        p.morro(1.4, 0.8, 0.4, 0.1);
        if (passagem == 0) {
            p.morros(6, 1, -1.2, 1, -1.2);
        } else {
            p.morros(6, 0.8, -0.8, 0.8, -0.8);
        }
        if (passagem < 2) {
            p.morro(0.2, 0.2, 2, 1.2);
            for (int k = 0; k < 3; ++k) {
                p.morro(2, 1.4, 2, 1.2);
                p.morro(2, 3.2, 2, 1);
            }
        }
    }
}

void padrao2_5() {
    gameCore().numeroDeMontanhas = 31;
    MountainProfile p(5.5);
    p.morros(3, 0.5, 0.5, 1, 0.8);
    for (int k = 0; k < 5; ++k) {
        p.morro(2, 1, 0.75, 0.5);
        p.morro(0.75, 0.5, 2, 1);
        p.morro(1, 0.5, 0.5, 0.25);
        p.morro(0.5, 0.25, 1, 0.5);
    }
    for (int k = 0; k < 2; ++k) {
        p.morro(1, -0.5, 1, 0.3);
        p.morro(0.75, 0.3, 2, 2);
        p.morro(1, 1.5, 0.5, 0.25);
        if (k == 0) {
            p.morro(0.5, 0.25, 1, 0.5);
        }
    }
}

void padrao2_6() {
    constexpr double t = 1.0 / 3.0;
    MountainProfile p(3);
    auto quatroMorros = [&](bool terminaSubindo) {
        p.morro(2, t, 1, 5.0 / 6.0);
        p.morro(1, 7.0 / 6.0, 4 * t, 2 * t);
        p.morro(8 * t, 2 * t, 10 * t, 3);
        if (terminaSubindo) {
            p.morro(10 * t, 3, 4 * t, -5 * t);
        } else {
            p.morro(10 * t, 3, 2, 2 * t);
        }
    };
    p.morro(5 * t, 0, 2, 2 * t);
    quatroMorros(false);
    quatroMorros(true);
    p.morro(4 * t, t, 4 * t, 1);
    p.morro(t, t, 4 * t, 2 * t);
    p.morro(1, 4 * t, 4 * t, 4 * t);
    p.morro(t, 0.5, 5.0 / 6.0, 0.5);
    p.morro(5.0 / 6.0, 0.5, t, 0.5);
    p.morro(4 * t, 4 * t, 1, 4 * t);
    p.morro(4 * t, 2 * t, t, t);
    p.morro(4 * t, 1, 16 * t, 8 * t);
    quatroMorros(false);
    quatroMorros(false);
    quatroMorros(true);
    p.morro(4 * t, t, 4 * t, 1);
    p.morro(t, t, 4 * t, 2 * t);
}

// Two troughs of eight narrow dips between tall walls.
void padrao2_8() {
    gameCore().numeroDeMontanhas = 51;
    MountainProfile p(8);
    p.morros(3, 1.5, 1, 1.5, 1);
    p.morro(2, 2, 1, 1);
    p.morro(0.5, -1, 2, -3);
    p.morro(2, -3, 0.5, -1);
    p.morro(1, 1, 2, 2);
    p.morro(3, 1, 1, 0.3);
    p.morro(1, 1, 3, 1);
    p.morro(3, 1, 1, 1);
    p.morro(1, 0.3, 5, 2);
    p.morro(3, 2, 0.8, 4);
    p.morros(8, 0.62, -1, 0.7, -1);
    p.morro(0.8, 4, 3, 1.5);
    p.morro(3, 1.5, 0.8, 4);
    p.morros(8, 0.57, -1, 0.7, -1);
    p.morro(0.8, 4, 1, 0.5);
    for (int k = 0; k < 2; ++k) {
        p.morro(1, -0.5, 1, 0.3);
        p.morro(0.75, 0.3, 2, 1.5);
        p.morro(1, 1.5, 0.5, 0.25);
        p.morro(0.5, 0.25, 1, 0.5);
    }
    p.morro(1, -0.5, 1, 0.3);
    p.morro(0.75, 0.3, 2, 1.5);
    p.morros(2, 1.5, 1, 1.5, 1);
    p.morro(2, 2, 1, 1);
    p.morro(0.5, -1, 1.5, -3);
    p.morro(1.5, -3, 0.5, -1);
    p.morro(1, 1, 2, 2);
    p.morro(3, 1, 1, 0.3);
    p.morro(1, 1, 3, 1);
    p.morro(3, 1, 1, 1);
}

}  // namespace

void startMontanhas2(int padrao) {
    switch (padrao) {
        case 1: padrao2_1(); break;
        case 4: padrao2_4(); break;
        case 5: padrao2_5(); break;
        case 6: padrao2_6(); break;
        case 8: padrao2_8(); break;
        default: break;
    }
}
