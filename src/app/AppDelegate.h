// AppDelegate: the application's root object, holding for the whole run the objects that exist
// once: the progress record (recordsJogo), the shop (controladorLoja), the game screen
// (controladorJogo), the star-time table (worldInfoManager) and the music and sound flags. It
// loads the progress file at start (initializeRecords) and writes it on demand (saveRecords).
//
// This is the delegate in its least form, enough for the game core to keep its progress: the
// launch and life-cycle steps, the remote configuration, ads, analytics sessions, notifications
// and multiplayer start-up come with the application shell. The game screen is made with the
// screens, not here; the delegate only holds it.
// Made on first use and never destroyed. Main thread only.
// Depends on: progression (Records, ShopViewController, ProgressFile, WorldInfoManager),
// platform services (the leaderboard player).
#pragma once
#include <filesystem>
#include <memory>

class GameViewController;
class Records;
class ShopViewController;
class WorldInfoManager;

class AppDelegate {
public:
    static AppDelegate& shared();

    GameViewController* controladorJogo = nullptr;    // the game screen; not owned
    ShopViewController* controladorLoja = nullptr;    // the shop; made with the delegate
    Records* recordsJogo = nullptr;                   // null until initializeRecords has run
    WorldInfoManager* worldInfoManager = nullptr;     // made by updateRemoteConfig
    bool playMusic = true;
    bool playSoundFX = true;
    bool useEnhancedGraphics = false;
    bool recordsAreLoaded = false;
    bool isNewUserOpeningApp = false;
    bool remoteConfigLoaded = false;  // a download (or the fall-back to the stored copy) ended

    // The progress file: Documents/nometres.plist of the profile.
    static std::filesystem::path filePath();
    // Loads the progress: a new record, filled from the progress file (with the shop's stored
    // state and the music and sound flags), or a new game when there is none.
    void initializeRecords();
    // Writes [progress array, playMusic, playSoundFX] to the progress file now, atomically.
    // Nothing is written before the progress is loaded; a failed write is only logged.
    void saveRecords();
    // Signs the local player in to the leaderboards (done at launch when the service exists).
    void authenticateLocalPlayer();
    // The remote configuration at activation: the handler objects that are missing are made (for
    // now the star-time table) and mapped, the stored document applies, and a download starts
    // whose success records the first-seen interstitial version and marks the configuration
    // loaded. The other handlers and the ads set-up come with the shell.
    void updateRemoteConfig();
    // The same without the download: the handlers and the stored document only (a headless race).
    void applyStoredRemoteConfig();

    // A new game in memory: a new shop and a new record after reset, music and sound on. The
    // game screen and the star-time table stay. For tests and benchmarks.
    static void resetForTests();

private:
    AppDelegate();

    std::unique_ptr<ShopViewController> loja_;
    std::unique_ptr<Records> records_;
    std::unique_ptr<WorldInfoManager> tabelaDeTempos_;
};
