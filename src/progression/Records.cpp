// Records: loading, saving, resets, stars, unlocks, plays, reminder texts and the streak check.
// The leaderboard operations are in Records_leaderboard.cpp.
#include "progression/Records.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>

#include "base/SharedHook.h"
#include "platform/core/calendar.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/device/device_profile.h"
#include "progression/ShopState.h"
#include "progression/ProgressionHook.h"
#include "services/remote_config/ZoraduvAROverEvedeza.h"

using platform::Value;

namespace {
// Analytics event for a bad index, e.g. "Erro: Index fase 9 is out of range (nEstrelasFase)".
void erroDeIndice(const char* qual, int indice, const char* operacao) {
    char texto[128];
    std::snprintf(texto, sizeof texto, "Erro: Index %s %d is out of range (%s)", qual, indice, operacao);
    readHook<ProgressionHook>()->eventoFlurryE(texto);
}

// A stored number as a float; values beyond the float range become infinities, as a stored
// double turned into a float does on the phone.
float comoFloat(const Value& v) {
    // The range tests must come before the cast, because converting a double outside float's range
    // is undefined behaviour in C++.
    const double d = v.asReal();
    if (std::isnan(d)) return NAN;
    if (d > FLT_MAX) return INFINITY;
    if (d < -FLT_MAX) return -INFINITY;
    return static_cast<float>(d);
}

// a + b, held within the int range (stored counters may hold anything).
int somaLimitada(int a, long long b) {
    // Adding in long long keeps the sum from overflowing as int: INT_MAX + 1 is 2147483648 here
    // and comes back as INT_MAX.
    const long long soma = static_cast<long long>(a) + b;
    return soma > INT_MAX ? INT_MAX : soma < INT_MIN ? INT_MIN : static_cast<int>(soma);
}

// Today's day of month and month in the device's calendar and time zone.
platform::DateParts hoje() {
    // The streak's day therefore changes at the device's local midnight, not at UTC midnight.
    return platform::localDateParts(platform::calendarNow(), platform::DeviceProfile::current().timeZone);
}
}  // namespace

Records::Records(ShopState* loja) : loja_(loja) {}

// --- Copy helpers ----------------------------------------------------------------------------------

void Records::add(int elementes, const int* ofIntArray, Value::Array& toNSArray) {
    // Appends at the end, so a value's position in the stored array comes from the order of the
    // calls in toObject().
    for (int i = 0; i < elementes; ++i) toNSArray.emplace_back(ofIntArray[i]);
}
void Records::add(int elementes, const float* ofFloatArray, Value::Array& toNSArray) {
    for (int i = 0; i < elementes; ++i) toNSArray.emplace_back(ofFloatArray[i]);
}
void Records::add(int elementes, const bool* ofBoolArray, Value::Array& toNSArray) {
    for (int i = 0; i < elementes; ++i) toNSArray.emplace_back(ofBoolArray[i]);
}
void Records::add(int elementes, const Value::Array& ofNSArray, int* toIntArray, int startingAt) {
    for (int i = 0; i < elementes; ++i) {
        // A negative index becomes a huge size_t and fails the size test, so it reads as 0, as an
        // index past the end does.
        const size_t j = static_cast<size_t>(startingAt + i);
        toIntArray[i] = j < ofNSArray.size() ? static_cast<int>(ofNSArray[j].asInteger()) : 0;
    }
}
void Records::add(int elementes, const Value::Array& ofNSArray, float* toFloatArray, int startingAt) {
    for (int i = 0; i < elementes; ++i) {
        const size_t j = static_cast<size_t>(startingAt + i);
        toFloatArray[i] = j < ofNSArray.size() ? comoFloat(ofNSArray[j]) : 0.0f;
    }
}
void Records::add(int elementes, const Value::Array& ofNSArray, bool* toBoolArray, int startingAt) {
    for (int i = 0; i < elementes; ++i) {
        // With the mask below, a stored 256 loads as false and 257 as true.
        const size_t j = static_cast<size_t>(startingAt + i);
        // The low byte of the integer value, as a stored flag array was always read.
        toBoolArray[i] = j < ofNSArray.size() && (static_cast<std::uint64_t>(ofNSArray[j].asInteger()) & 0xFF) != 0;
    }
}

// --- Loading -------------------------------------------------------------------------------------------

void Records::inicia(const Value& array) {
    // The entry count decides what can be read: a shorter array gets defaults for the blocks it
    // lacks. The shop is loaded before steps 12 and 14 add fish to it, so the added fish are not
    // replaced by the stored stock.
    const Value::Array& a = array.asArray();
    const int n = static_cast<int>(a.size());

    // 1-2. Worlds 1 to 4: stars, level flags, plays, plays since the last star, world flags.
    recordsForamCarregados = false;
    // Four blocks of 32 entries, four world flags, the launch count and the rating flag make 134.
    // Anything shorter is dropped as a whole and the progress starts again.
    if (n < 134) {
        reset();
        readHook<ProgressionHook>()->eventoFlurryE("Erro: Resetou inesperadamente");
    } else {
        // Each block holds eight entries per world. World 3 (w = 2) has its stars at 16 to 23,
        // level flags at 48 to 55, plays at 80 to 87 and plays since the last star at 112 to 119.
        for (int w = 0; w < 4; ++w) {
            add(8, a, nEstrelasDoMundo_[w], 0 + w * 8);
            add(8, a, unlockedDoMundo_[w], 32 + w * 8);
            add(8, a, vezesJogadas_[w], 64 + w * 8);
            add(8, a, vezesJogadasDesdeUltimaEstrela_[w], 96 + w * 8);
        }
        add(4, a, unlockedMundo_, 128);
        // Counts the present launch too: a stored 4 becomes 5, and toObject() writes the 5 back.
        nActive = somaLimitada(static_cast<int>(a[132].asInteger()), 1);
        shouldAskRating = a[133].asBool();
    }

    // 3. The format version; before version 20 world 3 was another world.
    if (n < 135) {
        // An array of exactly 134 entries has had its rating flag read just above; this overrides
        // it, so the prompt is on again.
        shouldAskRating = true;
        ultimaVersaoJogada = 0;
        zeraEstrelasMundo(3);
    } else {
        // Keeps the version of the loaded array, not the current one; step 12 still needs it
        // further down.
        ultimaVersaoJogada = arrayVersion(a);
        if (ultimaVersaoJogada < 20) {
            platform::logLine("vou zerar");
            zeraEstrelasMundo(3);
        }
    }

    // 4. The shop.
    if (n < 136) {
        if (loja_) {
            loja_->setEstoqueDePeixes(3);
            loja_->reset();
        }
    } else if (loja_) {
        loja_->inicia(a[kIndiceDaLoja]);
    }
    platform::logLine("tou carregando arquivo");

    // 6. Best times of worlds 1 to 4 and the leaderboard explanation.
    if (n < 169) {
        // Best times take 136 to 167 and the flag 168, hence the limit of 169. The reset here
        // covers all eight worlds.
        mostrouPopupGameCenter = false;
        platform::logLine("arquivo pequeno");
        resetMelhorTempo();
    } else {
        for (int w = 0; w < 4; ++w) add(8, a, melhorTempoDoMundo_[w], 136 + w * 8);
        mostrouPopupGameCenter = a[168].asBool();
        platform::logf("carregou variavel - mostrou popupGameCenter = %d", mostrouPopupGameCenter ? 1 : 0);
    }

    // 7. Worlds 5 to 8.
    if (n < 265) {
        // Stars, flags and times of worlds 5 to 8 are 96 entries, 169 to 264, taken together or
        // not at all.
        resetWorlds5to8();
    } else {
        // World 5 (w = 4) reads its stars from 169, its flags from 201 and its times from 233.
        for (int w = 4; w < 8; ++w) {
            add(8, a, nEstrelasDoMundo_[w], 169 + (w - 4) * 8);
            add(8, a, unlockedDoMundo_[w], 201 + (w - 4) * 8);
            add(8, a, melhorTempoDoMundo_[w], 233 + (w - 4) * 8);
        }
    }

    // 8. The daily streak.
    bool recompensa = false;
    if (n < 268) {
        // With no stored streak, today becomes day 1 and recompensa stays false, so this first day
        // pays nothing.
        const platform::DateParts d = hoje();
        diasSeguidos = 1;
        ultimoDia = d.day;
        ultimoMes = d.month;
        platform::logf("else: dia = %d; mes = %d", ultimoDia, ultimoMes);
    } else {
        // All three fields must be read before checkDiasSeguidos(), which compares today with them
        // and then overwrites them.
        ultimoDia = static_cast<int>(a[265].asInteger());
        ultimoMes = static_cast<int>(a[266].asInteger());
        diasSeguidos = static_cast<int>(a[267].asInteger());
        if (contaDiasSeguidos) recompensa = checkDiasSeguidos();
    }

    // 9-11. Later flags.
    if (n > 268) multiplayerWasActivatedInThePast = a[268].asBool();
    // -1 means no configuration recorded yet, the state that
    // setinterstitialsConfigurationWhenFirstOpenedIfNecessary() waits for.
    interstitialsConfigurationWhenFirstOpened = n < 270 ? -1 : static_cast<int>(a[269].asInteger());
    if (n > 270) wasRedirectedToRatingPage = a[270].asBool();

    // 12. Three fish for every player of version 45 or older.
    if (ultimaVersaoJogada <= 45 && loja_) loja_->estoqueDePeixes = somaLimitada(loja_->estoqueDePeixes, 3);

    // 13. Best times that were never really set.
    if (somaTempoTotal() < 0.01f) {
        resetMelhorTempo();
        mostrouPopupGameCenter = false;
    }

    // 14-15.
    recompensaDiasSeguidos(recompensa);
    // Set last, so that verificaRecompensaPorDiasSeguidos() does not take a load still under way
    // for a finished one.
    recordsForamCarregados = true;
}

// Entry 134 exists only from 135 entries on. The 0 for shorter arrays falls below the version
// limits tested in inicia().
int Records::arrayVersion(const Value::Array& array) {
    return array.size() < 135 ? 0 : static_cast<int>(array[134].asInteger());
}

// --- Saving --------------------------------------------------------------------------------------------

Value Records::toObject() {
    // Entries are found by position alone, so this order must match the offsets in inicia(); a new
    // entry belongs at the end, with kTamanhoDoArray raised. The shop's array goes in as one
    // nested entry, which keeps the best times starting at 136.
    Value::Array a;
    a.reserve(kTamanhoDoArray);
    for (int w = 0; w < 4; ++w) add(8, nEstrelasDoMundo_[w], a);
    for (int w = 0; w < 4; ++w) add(8, unlockedDoMundo_[w], a);
    for (int w = 0; w < 4; ++w) add(8, vezesJogadas_[w], a);
    for (int w = 0; w < 4; ++w) add(8, vezesJogadasDesdeUltimaEstrela_[w], a);
    add(4, unlockedMundo_, a);
    a.emplace_back(nActive);
    a.emplace_back(shouldAskRating);
    a.emplace_back(kVersaoDoFormato);
    // Without a shop an empty array stands in its place; the loader then keeps the shop's defaults.
    a.push_back(loja_ ? loja_->toArray() : Value(Value::Array{}));
    for (int w = 0; w < 4; ++w) add(8, melhorTempoDoMundo_[w], a);
    a.emplace_back(mostrouPopupGameCenter);
    for (int w = 4; w < 8; ++w) add(8, nEstrelasDoMundo_[w], a);
    for (int w = 4; w < 8; ++w) add(8, unlockedDoMundo_[w], a);
    for (int w = 4; w < 8; ++w) add(8, melhorTempoDoMundo_[w], a);
    a.emplace_back(ultimoDia);
    a.emplace_back(ultimoMes);
    a.emplace_back(diasSeguidos);
    // Once true the flag stays true and the hook is no longer asked. Saving can thus change the
    // object, which is why toObject() is not const.
    if (!multiplayerWasActivatedInThePast)
        multiplayerWasActivatedInThePast = readHook<ProgressionHook>()->isMultiplayerModeAvailable();
    a.emplace_back(multiplayerWasActivatedInThePast);
    a.emplace_back(interstitialsConfigurationWhenFirstOpened);
    a.emplace_back(wasRedirectedToRatingPage);
    platform::logf("escrevendo variavel - mostrouPopupGameCenter = %d", mostrouPopupGameCenter ? 1 : 0);
    return Value(std::move(a));
}

// --- Resets --------------------------------------------------------------------------------------------

void Records::reset() {
    // Clears levels, plays, times, rating and interstitial settings and the shop. The streak
    // fields, the world flags and the multiplayer flag keep their values.
    for (int mundo = 1; mundo <= 8; ++mundo) {
        for (int fase = 1; fase <= 8; ++fase) {
            setNEstrelas(0, fase, mundo);
            setUnlocked(false, fase, mundo);
        }
    }
    // Setting stars to 0 does not clear the play counters, so they are zeroed here, for the four
    // worlds that have them.
    for (int w = 0; w < 4; ++w) {
        for (int f = 0; f < 8; ++f) {
            vezesJogadas_[w][f] = 0;
            vezesJogadasDesdeUltimaEstrela_[w][f] = 0;
        }
    }
    resetMelhorTempo();
    shouldAskRating = true;
    // The present launch counts as the first, in line with the + 1 that inicia() adds to a stored
    // count.
    nActive = 1;
    // Lets the daily streak be checked later in the run even when no load has finished.
    resetouRecords = true;
    interstitialsConfigurationWhenFirstOpened = -1;
    platform::logLine("resetou");
    if (loja_) loja_->reset();
}

void Records::resetMelhorTempo() {
    for (auto& mundo : melhorTempoDoMundo_)
        for (float& tempo : mundo) tempo = kSemTempo;
}

// Writes the arrays directly and leaves worlds 1 to 4 alone, because inicia() has already filled
// those when it calls this.
void Records::resetWorlds5to8() {
    for (int w = 4; w < 8; ++w) {
        for (int f = 0; f < 8; ++f) {
            nEstrelasDoMundo_[w][f] = 0;
            unlockedDoMundo_[w][f] = false;
            melhorTempoDoMundo_[w][f] = kSemTempo;
        }
    }
}

// Best times and play counters of the world are kept. A bad world is ignored without an error
// event.
void Records::zeraEstrelasMundo(int mundo) {
    if (!mundoValido(mundo)) return;
    for (int f = 0; f < 8; ++f) {
        nEstrelasDoMundo_[mundo - 1][f] = 0;
        unlockedDoMundo_[mundo - 1][f] = false;
    }
}

// --- Stars and unlocks -------------------------------------------------------------------------------

int Records::nEstrelasFase(int fase, int mundo) const {
    // Both indices are checked before 1 is subtracted, since a 0 would reach outside the array.
    // The level comes first, so when both are bad only the level is reported.
    if (!faseValida(fase)) {
        erroDeIndice("fase", fase, "nEstrelasFase");
        return 0;
    }
    if (!mundoValido(mundo)) {
        erroDeIndice("mundo", mundo, "nEstrelasFase");
        return 0;
    }
    return nEstrelasDoMundo_[mundo - 1][fase - 1];
}

// A bad world gives 0, and sends eight error events, one for each level asked.
int Records::nEstrelasMundo(int mundo) const {
    int total = 0;
    for (int fase = 1; fase <= 8; ++fase) total += nEstrelasFase(fase, mundo);
    return total;
}

// The shop's bonus stars count here, and so also towards opening worlds and multiplayer.
int Records::nEstrelas() const {
    int total = loja_ ? loja_->estrelasBonus : 0;
    for (int mundo = 1; mundo <= 8; ++mundo) total += nEstrelasMundo(mundo);
    return total;
}

int Records::needNEstrelasToUnlockMundo(int mundo) const {
    // Indexed by mundo - 1: world 3 needs 28 stars. At three stars a level the worlds before it
    // offer 48, and the seven before world 8 offer 168 for its 136.
    static constexpr int kEstrelas[8] = {0, 12, 28, 44, 60, 76, 100, 136};
    if (!mundoValido(mundo)) {
        erroDeIndice("mundo", mundo, "needNEstrelas");
        return 0;
    }
    return kEstrelas[mundo - 1];
}

void Records::setNEstrelas(int n, int fase, int mundo) {
    if (!faseValida(fase)) {
        erroDeIndice("fase", fase, "setNEstrelas");
        return;
    }
    if (!mundoValido(mundo)) {
        erroDeIndice("mundo", mundo, "setNEstrelasFase");
        return;
    }
    // Must run before the new count is stored, as it compares with the old one: going from 1 star
    // to 2 restarts the counter, 2 to 2 does not. Worlds 5 to 8 have no row in the counter array.
    if (mundo <= 4 && n > nEstrelasDoMundo_[mundo - 1][fase - 1]) vezesJogadasDesdeUltimaEstrela_[mundo - 1][fase - 1] = 0;
    nEstrelasDoMundo_[mundo - 1][fase - 1] = n;
}

bool Records::isUnlockedFase(int fase, int mundo) const {
    if (!faseValida(fase)) {
        erroDeIndice("fase", fase, "isUnlockedFase");
        return false;
    }
    // A bad world answers true, as in isUnlockedMundo(), while a bad level answers false.
    if (!mundoValido(mundo)) {
        erroDeIndice("mundo", mundo, "isUnlockedFase");
        return true;
    }
    return unlockedDoMundo_[mundo - 1][fase - 1];
}

void Records::setUnlocked(bool unlocked, int fase, int mundo) {
    if (!faseValida(fase)) {
        erroDeIndice("fase", fase, "setUnlockede");
        return;
    }
    if (!mundoValido(mundo)) {
        erroDeIndice("mundo", mundo, "setUnlockedFase");
        return;
    }
    unlockedDoMundo_[mundo - 1][fase - 1] = unlocked;
}

bool Records::isUnlockedMundo(int mundo) const {
    if (!mundoValido(mundo)) {
        erroDeIndice("mundo", mundo, "isUnlockedMundo");
        return true;
    }
    if (mundo == 1) return true;
    // Worked out from the star total at each call, not from unlockedMundo_, so a world opens as
    // soon as the total reaches its number.
    return nEstrelas() >= needNEstrelasToUnlockMundo(mundo);
}

bool Records::isMultiplayerUnlocked() const {
    // A test value of 1 opens multiplayer whatever the stars; otherwise it takes at least 9, bonus
    // stars included.
    return ZoraduvAROverEvedeza::sharedABTestManager().getTestForTestKey("kABTEST_unlockMultiplayer") == 1 ||
           nEstrelas() > 8;
}

// --- Plays ----------------------------------------------------------------------------------------------

void Records::jogouFase(int fase, int mundo) {
    // Worlds 5 to 8 are valid but have no counters. Without this return they would pass
    // mundoValido() and index past the four rows.
    if (mundo >= 5 && mundo <= 8) return;
    if (!faseValida(fase)) {
        erroDeIndice("fase", fase, "jogouFase");
        return;
    }
    if (!mundoValido(mundo)) {
        erroDeIndice("mundo", mundo, "jogouFase");
        return;
    }
    vezesJogadas_[mundo - 1][fase - 1] = somaLimitada(vezesJogadas_[mundo - 1][fase - 1], 1);
    // setNEstrelas() zeroes this counter when stars improve, so the order of the two calls
    // matters: a play recorded before the new star is wiped, one recorded after it leaves 1.
    vezesJogadasDesdeUltimaEstrela_[mundo - 1][fase - 1] =
        somaLimitada(vezesJogadasDesdeUltimaEstrela_[mundo - 1][fase - 1], 1);
}

int Records::vezesJogadasFase(int fase, int mundo) const {
    // -1 stands for a world whose plays are not counted, to tell it from a level played 0 times.
    if (mundo >= 5 && mundo <= 8) return -1;
    if (!faseValida(fase)) {
        erroDeIndice("fase", fase, "vezesJogadasFase");
        return 0;
    }
    if (!mundoValido(mundo)) {
        erroDeIndice("mundo", mundo, "vezesJogadasFase");
        return -1;
    }
    return vezesJogadas_[mundo - 1][fase - 1];
}

int Records::vezesJogadasDesdeUltimaEstrelaFase(int fase, int mundo) const {
    if (mundo >= 5 && mundo <= 8) return -1;
    if (!faseValida(fase)) {
        erroDeIndice("fase", fase, "vezesJogadasDesdeUltima");
        return 0;
    }
    if (!mundoValido(mundo)) {
        erroDeIndice("mundo", mundo, "vezesJogadasDesdeUltima");
        return -1;
    }
    return vezesJogadasDesdeUltimaEstrela_[mundo - 1][fase - 1];
}

int Records::vezesJogadasMundo(int mundo) const {
    int total = 0;
    for (int fase = 1; fase <= 8; ++fase) total += vezesJogadasFase(fase, mundo);
    return total;
}

int Records::vezesJogadas() const {
    int total = 0;
    // Stops at world 4 because each later world would add -8, eight levels answering -1.
    for (int mundo = 1; mundo <= 4; ++mundo) total += vezesJogadasMundo(mundo);
    return total;
}

// --- Reminder texts --------------------------------------------------------------------------------------

int Records::unbeatenLevels() const {
    // Covers worlds 1 to 6, 48 levels; worlds 7 and 8 are left out. With 45 levels holding a star
    // or more the answer is 3.
    int vencidas = 0;
    for (int w = 0; w < 6; ++w)
        for (int f = 0; f < 8; ++f) vencidas += nEstrelasDoMundo_[w][f] >= 1 ? 1 : 0;
    return 48 - vencidas;
}

int Records::missing3Stars() const {
    int completas = 0;
    for (int w = 0; w < 6; ++w)
        for (int f = 0; f < 8; ++f) completas += nEstrelasDoMundo_[w][f] == 3 ? 1 : 0;
    return 48 - completas;
}

std::string Records::getNotificationMessage() const {
    char texto[128];
    // Missing 3-star levels are mentioned only once all 48 levels have a star, and the race text
    // comes when both counts are 0. The single-level case has its own wording for the singular.
    if (int faltam = unbeatenLevels(); faltam > 0) {
        if (faltam == 1) return "Let's beat the only level that is missing!";
        std::snprintf(texto, sizeof texto, "Let's beat the %d levels that are missing!", faltam);
        return texto;
    }
    if (int faltam = missing3Stars(); faltam > 0) {
        if (faltam == 1) return "Let's get 3 stars on the only level that is missing to clear the game!!";
        std::snprintf(texto, sizeof texto, "Let's get 3 stars on the %d levels that are missing!", faltam);
        return texto;
    }
    return "Let's race!";
}

// --- Flags ------------------------------------------------------------------------------------------------

void Records::setinterstitialsConfigurationWhenFirstOpenedIfNecessary(int versao) {
    // The first value recorded stays and later calls change nothing. The field starts at 0, so a
    // call before a load or reset has no effect either.
    if (interstitialsConfigurationWhenFirstOpened == -1) interstitialsConfigurationWhenFirstOpened = versao;
}

// --- Daily streak -------------------------------------------------------------------------------------------

bool Records::dia(int d, int mes, int segueDia, int mesAnterior) {
    // Within a month the day must be exactly one more: the 9th then the 10th counts, the 9th then
    // the 11th does not.
    if (mes == mesAnterior) return d == segueDia + 1;
    if (mes == mesAnterior + 1 && d == 1) {
        if (segueDia >= 30) return true;
        // No year is passed in, so both 28 and 29 February are accepted as the day before 1 March.
        if (segueDia == 28 || segueDia == 29) return mesAnterior == 2;
        return false;
    }
    // The turn of the year needs its own case, as month 1 is not 12 + 1: 31 December then 1
    // January counts.
    if (mesAnterior == 12 && mes == 1) return segueDia == 31 && d == 1;
    return false;
}

bool Records::checkDiasSeguidos() {
    const platform::DateParts d = hoje();
    platform::logf("dia = %d; mes = %d", d.day, d.month);
    platform::logf("ultimo dia = %d; ultimo mes = %d", ultimoDia, ultimoMes);
    bool recompensa;
    // Three outcomes: the next day lengthens the streak, the same day changes nothing, and any
    // other date starts again at 1. The first and the last both earn a reward.
    if (dia(d.day, d.month, ultimoDia, ultimoMes)) {
        diasSeguidos = somaLimitada(diasSeguidos, 1);
        platform::logLine("mais um dia");
        recompensa = true;
    } else if (d.day == ultimoDia && d.month == ultimoMes) {
        platform::logLine("mesmo dia");
        recompensa = false;
    } else {
        diasSeguidos = 1;
        platform::logLine("nova sequencia");
        recompensa = true;
    }
    // Stored after the comparisons, which need the old date. A second check on the same day then
    // finds equal dates and returns false, so a day is not paid twice.
    ultimoDia = d.day;
    ultimoMes = d.month;
    return recompensa;
}

void Records::recompensaDiasSeguidos(bool recompensa) {
    if (!recompensa) return;
    // A new streak of 1 pays 2 fish and a streak of 4 pays 5. The streak must already be updated
    // by checkDiasSeguidos() when this runs.
    const int valor = somaLimitada(diasSeguidos, 1);
    if (loja_) loja_->estoqueDePeixes = somaLimitada(loja_->estoqueDePeixes, valor);
    platform::logLine("recompensa dias seguidos");
    readHook<ProgressionHook>()->displayDailyBonus(valor, diasSeguidos);
}

void Records::verificaRecompensaPorDiasSeguidos() {
    if (!contaDiasSeguidos) return;
    // inicia() has already checked the streak, so on the same day this pays nothing more; it
    // matters when the date changes while the game stays in memory.
    if (recordsForamCarregados || resetouRecords) recompensaDiasSeguidos(checkDiasSeguidos());
}
