// Records: the table of the progress array's entries, in the order toObject writes them. Each
// entry's range is what the game itself writes there; its default is what a new game, or inicia
// for a list too short to hold it, puts there.
#include <algorithm>
#include <cfloat>
#include <optional>
#include <string>

#include "platform/core/calendar.h"
#include "base/SharedHook.h"
#include "platform/device/device_profile.h"
#include "progression/ProgressionHook.h"
#include "progression/Records.h"
#include "progression/ShopState.h"

using platform::EntryRule;
using platform::KeptEntry;
using platform::Value;

namespace {
constexpr size_t kDiaDoBonus = 265;  // then its month

std::string nivel(int mundo, int fase) { return "world " + std::to_string(mundo) + " level " + std::to_string(fase); }

// Eight entries a world for worlds `de` to `ate`: "world W level L" + `oque`.
void porFase(std::vector<KeptEntry>& tabela, int de, int ate, const std::string& oque, const EntryRule& regra,
             const Value& padrao) {
    for (int mundo = de; mundo <= ate; ++mundo)
        for (int fase = 1; fase <= 8; ++fase) tabela.push_back({"", nivel(mundo, fase) + oque, regra, padrao});
}

// The best time a race of the level can leave: a time is kept only when it is less than the
// best, which starts at 60, the best time of a level without one. No race takes less than a
// quarter of the level's three-star time (the designers' mark of a very good race; the fastest
// races found of every level take more than half of it); a level without a design of its own
// (worlds 7 and 8, random hills) by the least three-star time of any level. Without the level
// table (progression on its own), any time above 0.
constexpr float kMenorFracaoDasTresEstrelas = 0.25f;
constexpr size_t kTempos1a4 = 136, kTempos5a8 = 233;
void temposDasFases(std::vector<KeptEntry>& tabela) {
    float tresEstrelas[8][8] = {};
    float menorDeTodas = 0.0f;
    for (int mundo = 1; mundo <= 8; ++mundo)
        for (int fase = 1; fase <= 8; ++fase) {
            const float t = readHook<ProgressionHook>()->tempoTresEstrelas(mundo, fase);
            tresEstrelas[mundo - 1][fase - 1] = t;
            if (t > 0.0f) menorDeTodas = menorDeTodas > 0.0f ? std::min(menorDeTodas, t) : t;
        }
    for (int mundo = 1; mundo <= 8; ++mundo)
        for (int fase = 1; fase <= 8; ++fase) {
            const float t = tresEstrelas[mundo - 1][fase - 1] > 0.0f ? tresEstrelas[mundo - 1][fase - 1] : menorDeTodas;
            const size_t i = static_cast<size_t>((mundo - 1) % 4 * 8 + fase - 1);
            tabela[(mundo <= 4 ? kTempos1a4 : kTempos5a8) + i].rule =
                EntryRule::real(t > 0.0f ? t * kMenorFracaoDasTresEstrelas : FLT_TRUE_MIN, Records::kSemTempo);
        }
}
}  // namespace

std::vector<KeptEntry> Records::storedEntries() {
    static const auto* tabela = [] {
        auto* t = new std::vector<KeptEntry>();
        t->reserve(kTamanhoDoArray);
        // Stars are 0 to 3 (level_end); counters never go below 0; the version is this one's or
        // a later one's (an older version's list, of a length it wrote, is read as its own).
        const EntryRule estrelas = EntryRule::integer(0, 3);
        const EntryRule flag = EntryRule::flag();
        porFase(*t, 1, 4, "'s stars", estrelas, Value(0));
        porFase(*t, 1, 4, "'s unlock", flag, Value(false));
        porFase(*t, 1, 4, "'s plays", EntryRule::count(), Value(0));
        porFase(*t, 1, 4, "'s plays since its last star", EntryRule::count(), Value(0));
        for (int mundo = 1; mundo <= 4; ++mundo)
            t->push_back({"", "world " + std::to_string(mundo) + "'s unlock", flag, Value(false)});
        t->push_back({"", "the launch count", EntryRule::count(), Value(0)});
        t->push_back({"", "the rating prompt's flag", flag, Value(true)});
        t->push_back({"", "the progress's version", EntryRule::count(kVersaoDoFormato), Value(kVersaoDoFormato)});
        t->push_back({"", "the shop", EntryRule{platform::EntryKind::list}, ShopState::newGameArray()});
        porFase(*t, 1, 4, "'s best time", EntryRule::real(FLT_TRUE_MIN, kSemTempo), Value(kSemTempo));
        t->push_back({"", "the leaderboard explanation's flag", flag, Value(false)});
        porFase(*t, 5, 8, "'s stars", estrelas, Value(0));
        porFase(*t, 5, 8, "'s unlock", flag, Value(false));
        porFase(*t, 5, 8, "'s best time", EntryRule::real(FLT_TRUE_MIN, kSemTempo), Value(kSemTempo));
        // A headless first start leaves the streak at 0 (it is neither checked nor rewarded there).
        t->push_back({"", "the day of your last daily bonus", EntryRule::integer(0, 31), Value(0)});
        t->push_back({"", "the month of your last daily bonus", EntryRule::integer(0, 12), Value(0)});
        t->push_back({"", "your days in a row", EntryRule::count(), Value(1)});
        t->push_back({"", "the multiplayer flag", flag, Value(false)});
        t->push_back({"", "the interstitials' version", EntryRule::anyInt(), Value(-1)});
        t->push_back({"", "the rating page flag", flag, Value(false)});
        return t;
    }();
    // The times and stars each level's race can leave, as the level table has them now.
    std::vector<KeptEntry> hoje = *tabela;
    temposDasFases(hoje);
    // The daily streak of a list without one starts today (inicia's step 8).
    const platform::DateParts data =
        platform::localDateParts(platform::calendarNow(), platform::DeviceProfile::current().timeZone);
    hoje[kDiaDoBonus].byDefault = Value(data.day);
    hoje[kDiaDoBonus + 1].byDefault = Value(data.month);
    return hoje;
}
