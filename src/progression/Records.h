// Records: the player's progress. Stars, level-unlocked flags and best times of every level of
// worlds 1 to 8, plays of worlds 1 to 4, the launch count, the daily-streak fields, and the
// flags of the rating prompt, the leaderboard explanation, multiplayer and interstitials.
// One instance for the run (the application delegate's recordsJogo).
//
// Stored form: the positional progress array (271 entries, format version 46, the shop's own
// array at index 135) inside "nometres.plist" (see ProgressFile). inicia() loads every older
// length and version, toObject() writes the current one. Levels and worlds count from 1; a bad
// index is reported as an "Erro: Index ..." analytics event and answered neutrally.
//
// Best times are the leaderboard scores: a world's board holds the sum of its eight best times,
// the overall board the sum over worlds 1 to 5, in hundredths of a second, lower is better; both
// are reported whenever a best time improves (Records_leaderboard.cpp).
// Main thread only.
// Depends on: ShopState (the shop's stored state), platform services (leaderboards),
// platform ui (the leaderboard screen and its explanation).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/services/leaderboard_screen.h"
#include "platform/storage/kept_entries.h"
#include "platform/storage/plist_value.h"
#include "platform/ui/alert.h"

class ShopState;

// Whether the leaderboard service exists on this device and its system is recent enough.
bool isGameCenterAPIAvailable();

class Records : public platform::LeaderboardScreenDelegate, public platform::AlertDelegate {
public:
    static constexpr int kTamanhoDoArray = 271;   // entries of the progress array
    static constexpr int kVersaoDoFormato = 46;   // entry 134 of what toObject writes
    static constexpr int kIndiceDaLoja = 135;     // the shop's array
    static constexpr float kSemTempo = 60.0f;     // the best time of a level without a time

    // `loja` is the shop whose state travels inside the progress array (the application
    // delegate's controladorLoja); not owned, may be null (shop steps are then skipped).
    explicit Records(ShopState* loja = nullptr);

    ShopState* loja() const { return loja_; }

    // --- Loading and saving ----------------------------------------------------------------
    void inicia(const platform::Value& array);
    // The format version a stored progress array names (entry 134, as inicia reads it); 0 for
    // an array without one.
    static int arrayVersion(const platform::Value::Array& array);
    // The table of the progress array's entries, in order (Records_entries.cpp): what each holds,
    // the values the game writes there, and what it goes back to when it cannot be read.
    static std::vector<platform::KeptEntry> storedEntries();
    platform::Value toObject();
    void reset();
    void resetMelhorTempo();
    void resetWorlds5to8();
    void zeraEstrelasMundo(int mundo);

    // Copying between C arrays and stored arrays; a count below 1 does nothing.
    static void add(int elementes, const int* ofIntArray, platform::Value::Array& toNSArray);
    static void add(int elementes, const float* ofFloatArray, platform::Value::Array& toNSArray);
    static void add(int elementes, const bool* ofBoolArray, platform::Value::Array& toNSArray);
    // The stored entries from `startingAt` on (missing ones read as 0).
    static void add(int elementes, const platform::Value::Array& ofNSArray, int* toIntArray, int startingAt);
    static void add(int elementes, const platform::Value::Array& ofNSArray, float* toFloatArray, int startingAt);
    static void add(int elementes, const platform::Value::Array& ofNSArray, bool* toBoolArray, int startingAt);

    // --- Stars and unlocks -------------------------------------------------------------------
    int nEstrelasFase(int fase, int mundo) const;
    int nEstrelasMundo(int mundo) const;
    int nEstrelas() const;  // bonus stars plus the stars of worlds 1 to 8
    int needNEstrelasToUnlockMundo(int mundo) const;
    void setNEstrelas(int n, int fase, int mundo);
    bool isUnlockedFase(int fase, int mundo) const;
    void setUnlocked(bool unlocked, int fase, int mundo);
    bool isUnlockedMundo(int mundo) const;
    bool isMultiplayerUnlocked() const;

    // --- Plays (worlds 1 to 4) --------------------------------------------------------------------
    void jogouFase(int fase, int mundo);
    int vezesJogadasFase(int fase, int mundo) const;
    int vezesJogadasDesdeUltimaEstrelaFase(int fase, int mundo) const;
    int vezesJogadasMundo(int mundo) const;
    int vezesJogadas() const;

    // --- Reminder texts ---------------------------------------------------------------------------
    int unbeatenLevels() const;
    int missing3Stars() const;
    std::string getNotificationMessage() const;

    // --- Daily streak ------------------------------------------------------------------------
    // At each activation once the progress is loaded: the streak checked and its reward granted,
    // when the progress was read or reset this run.
    void verificaRecompensaPorDiasSeguidos();
    // Updates the streak from today's date; YES when a reward is due.
    bool checkDiasSeguidos();
    // Whether today (dia/mes) is the day after the last one.
    static bool dia(int d, int mes, int segueDia, int mesAnterior);
    // Grants the reward when due: streak + 1 fish into the shop, then the daily-bonus manager
    // tells the player (through ProgressionHook) (the fish are granted first; the screens only announce them).
    void recompensaDiasSeguidos(bool recompensa);
    int getCurrentDailyBonusValue() const { return diasSeguidos + 1; }

    // --- Best times and leaderboards ----------------------------------------------------------
    static std::string categoriaMundo(int mundo);
    float somaTempoMundo(int mundo) const;
    float somaTempoTotal() const;
    std::vector<float> arrayBestTimesMundo(int mundo) const;
    float melhorTempoFase(int fase, int mundo) const;
    void fezTempo(float tempo, int naFase, int mundo);
    void reportScore(float segundos, const std::string& forCategory);
    // The score value of a time: hundredths of a second.
    static long long valorDoScore(float segundos);
    void showLeaderboard(int categoria, platform::ViewController* onViewController);
    void explainGameCenter();
    void alertButtonClicked(platform::Alert& alert, int buttonIndex) override;  // alertView:clickedButtonAtIndex:
    void leaderboardScreenDidFinish(platform::LeaderboardScreen& screen) override;  // leaderboardViewControllerDidFinish:

    // --- Achievements (Records_achievements.cpp) ---------------------------------------------------
    // Gives the open star achievements the stars won ("kAchivGetStars" all of them, bonus stars
    // included, then the 24 of each of worlds 1 to 5); YES when one of them was completed
    // (its banner is on its way), which stops the check there.
    bool verifyAchievementsOfStars();
    // The open achievements of that id take the world's stars; YES when one was completed.
    bool verifyGotAllStarsAchievement(const std::string& achievementId, int mundo);

    // --- Flags ------------------------------------------------------------------------------------------
    int nActive = 0;
    bool shouldAskRating = false;
    bool multiplayerWasActivatedInThePast = false;
    int interstitialsConfigurationWhenFirstOpened = 0;
    int ultimaVersaoJogada = 0;
    bool mostrouPopupGameCenter = false;
    int ultimoDia = 0, ultimoMes = 0, diasSeguidos = 0;
    bool recordsForamCarregados = false;
    bool resetouRecords = false;
    // NO for a headless run: the daily streak is left as stored, neither checked nor rewarded.
    bool contaDiasSeguidos = true;
    bool wasRedirectedToRatingPage = false;
    void setinterstitialsConfigurationWhenFirstOpenedIfNecessary(int versao);

private:
    static bool faseValida(int fase) { return fase >= 1 && fase <= 8; }
    static bool mundoValido(int mundo) { return mundo >= 1 && mundo <= 8; }

    ShopState* loja_;
    // nEstrelas1 .. nEstrelas8, unlocked1 .. unlocked8, melhorTempo1 .. melhorTempo8: [mundo - 1][fase - 1].
    int nEstrelasDoMundo_[8][8] = {};
    bool unlockedDoMundo_[8][8] = {};
    float melhorTempoDoMundo_[8][8] = {};
    // vezesJogadas1 .. 4 and vezesJogadasDesdeUltimaEstrela1 .. 4.
    int vezesJogadas_[4][8] = {};
    int vezesJogadasDesdeUltimaEstrela_[4][8] = {};
    bool unlockedMundo_[4] = {};  // loaded and saved; nothing else reads it
};
