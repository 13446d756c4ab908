// AppDelegate: the application's root object. The platform drives it through the life cycle
// (launch, activation, resign, background, foreground, terminate, memory warning) and hands it
// notifications, the push token and opened links. It starts every other subsystem in a fixed
// order and owns for the whole run the objects that exist once: the progress record
// (recordsJogo), the shop (controladorLoja), the game screen (controladorJogo), the root menu
// (controladorMainMenu), the star-time table (worldInfoManager), the remote configuration's
// handler objects and the music and sound flags (the run's GameSettings). It hands the record,
// the shop and the star-time table down to progression (GameProgress) and the game core as it
// makes them. It loads the progress file 0.01 s after the launch (initializeRecords) and writes
// it on demand and whenever the game loses the focus (saveRecords).
//
// On the desktop it also starts what the phone would have running for it: the crash reporter,
// the local notifications kept in the profile, and the link socket through which a second
// process hands a game link to this one.
//
// Made on first use and never destroyed (tests make a fresh one). Main thread only.
// Depends on: the game core (game screen, GameLogic), progression (Records, shop, star times,
// progress file), the remote configuration, analytics, ads and promotions, multiplayer and the
// social module (login, flow, pushes), platform host, services, audio and storage: every
// library of the game. It connects the lower libraries' hooks when it is made
// (AppDelegate_connections.cpp).
#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "social/GuestManager.h"
#include "social/ZulFacebookManagerEventListener.h"
#include "platform/data/json.h"
#include "platform/host/application.h"
#include "gamecore/screens/GameViewController.h"
#include "progression/GameProgress.h"

class AdsController;
class CrossPromoPopupManager;
class QVOLocalNotificationAsPushModule;
class UserRetentionManager;
namespace platform {
class Alert;
class LinkSocket;
class MusicPlayer;
class Window;
}  // namespace platform
class MainMenuViewController;
class ModeSelectionViewController;
class PushNotificationManager;
class Records;
class ShopViewController;
class WorldInfoManager;
class WorldViewController;

// A level to open at once over the menus (`vantoro play`), as the world screen opens it; the
// player's own outfit when no penguin is given.
struct PlayChoice {
    int world = 1;
    int level = 1;
    std::optional<int> penguin;  // PenguinType
};

class AppDelegate : public platform::ApplicationDelegate, public ZulFacebookManagerEventListener {
public:
    static AppDelegate& shared();
    ~AppDelegate() override;

    // --- The objects that exist once -----------------------------------------------------------
    platform::Window* window = nullptr;
    GameViewController*& controladorJogo = GameViewController::gameScreenSlot();  // the game screen
    ShopViewController* controladorLoja = nullptr;            // the shop; made with the delegate
    MainMenuViewController* controladorMainMenu = nullptr;    // the root menu; made with the delegate
    ModeSelectionViewController* modeSelectionViewController = nullptr;  // made with the delegate
    Records* recordsJogo = nullptr;                           // null until initializeRecords has run
    std::shared_ptr<platform::MusicPlayer> audioPlayer;       // the menu music; set by the main menu
    // The player's switches, the run's GameSettings (a new delegate starts from their defaults).
    bool& playMusic = GameProgress::shared().settings.playMusic;                      // kept in the progress file
    bool& playSoundFX = GameProgress::shared().settings.playSoundFX;                  // kept in the progress file
    bool& useEnhancedGraphics = GameProgress::shared().settings.useEnhancedGraphics;  // clouds and snow are drawn
    std::shared_ptr<UserRetentionManager> userRetention;  // made at launch
    AdsController* adsController = nullptr;                   // held while the remote switch allows ads
    bool recordsAreLoaded = false;
    bool remoteConfigIsLoaded = false;  // the remote configuration ran this run's success handler
    bool isNewUserOpeningApp = false;   // the first run after installation, until the background
    std::unique_ptr<QVOLocalNotificationAsPushModule> localAsPushModule;
    PushNotificationManager* pushNotificationManager = nullptr;
    std::unique_ptr<CrossPromoPopupManager> crossPromoPopupManager;
    WorldInfoManager* worldInfoManager = nullptr;
    std::optional<platform::LocalNotification> localNotificationReceivedAtStartup;
    std::optional<platform::Json> remoteNotificationInformationReceivedAtStartup;
    std::optional<std::string> pushNotificationToken;  // lower-case hex; none until registered (set by setPushToken)
    // The guest account's Game Center name; nothing assigns it.
    std::optional<std::string>& gameCenterName = GuestManager::gameCenterName();
    // The multiplayer initialisation has run to its end; a game link waiting to be handled
    // (until multiplayer has started, and for a player with no login yet until he has chosen one).
    bool hasFinishedInitialization = false;
    std::optional<std::string> urlSaved;
    // A headless command's run (race, shot): GameProgress's headlessRun.
    bool& headlessRun = GameProgress::shared().headlessRun;

    // The world screen, as the game, pause and mode-selection screens reach it: the main menu's
    // play menu's controladorMundo. Null only before the menus exist.
    WorldViewController* controladorMundo() const;

    void setAudioPlayer(std::shared_ptr<platform::MusicPlayer> player) { audioPlayer = std::move(player); }
    void setPlayMusic(bool on) { playMusic = on; }
    void setPlaySoundFX(bool on) { playSoundFX = on; }
    // A level to open over the menus once the progress is loaded (see PlayChoice).
    void setLaunchChoice(const PlayChoice& choice) { launchChoice_ = choice; }

    // --- The life cycle -------------------------------------------------------------------------
    bool didFinishLaunching(platform::Application& app, const platform::ApplicationLaunchOptions& options) override;
    void didBecomeActive(platform::Application& app) override;
    void willResignActive(platform::Application& app) override;
    void didEnterBackground(platform::Application& app) override;
    void willEnterForeground(platform::Application& app) override;
    void willTerminate(platform::Application& app) override;
    void didReceiveMemoryWarning(platform::Application& app) override;

    // --- Notifications, the push token and links (AppDelegate_notifications.cpp) ---------------------
    bool openURL(platform::Application& app, const std::string& url, const std::string& sourceApplication) override;
    // A link given from outside through the profile's link socket (`vantoro open`): taken as
    // openURL takes it, a short link of the game's short-link service first followed to its game
    // link (WebLinkToGame.h). `answer` hears once whether the game took it, and why not (or,
    // `held`, that the game keeps it waiting, and for what). A link
    // whose sender has stopped waiting (`senderWaiting` false) by the time the game would take
    // it is not taken.
    void openLinkFromOutside(const std::string& link, std::function<void(bool taken, const std::string& why, bool held)> answer,
                             std::function<bool()> senderWaiting = {});
    void didReceiveLocalNotification(platform::Application& app, const platform::LocalNotification& notification) override;
    void didReceiveRemoteNotification(platform::Application& app, const platform::Json& payload) override;
    void didRegisterForRemoteNotifications(platform::Application& app, const std::string& deviceToken) override;
    void didFailToRegisterForRemoteNotifications(platform::Application& app, const std::string& error) override;
    // Sets pushNotificationToken and hands it to multiplayer (MultiplayerGameState).
    void setPushToken(std::optional<std::string> token);
    // Schedules the reminders and registers for pushes; a device registered before hears its
    // pushes through the relay from then on, with or without multiplayer.
    void registerForPushNotifications();
    // The relay of the local cloud brings the pushes of `token` (hex) to the running game, each
    // wait signed with the device's credentials from the token-vending server.
    static void startPushRelay(const std::string& token);
    void sendNotification();
    static void clearAllNotifications();
    void handleNotificationsReceivedAtStartup();
    // The Facebook facade's answers to the silent login of the multiplayer initialisation.
    bool handleFinishedLoginProcedureWithSuccess(bool success) override;
    void handleReceivedCurrentUserInformation(const std::optional<ZulFacebookUser>& user) override;

    // --- Steps ------------------------------------------------------------------------------------------
    // The progress file: Documents/nometres.plist of the profile.
    static std::filesystem::path filePath();
    // Loads the progress (a new game when there is no file), starts the analytics sessions and
    // the achievements, and schedules the reminders and the push registration.
    void initializeRecords();
    // Writes [progress array, playMusic, playSoundFX] to the progress file now (GameProgress::save).
    bool saveRecords() { return GameProgress::shared().save(); }  // YES when the progress file was written
    int failedSaves() const { return GameProgress::shared().failedSaves; }
    void createAdsController();
    void updateAdsController();
    void destroyAdsController();
    // The remote configuration at activation (see the .cpp file).
    void updateRemoteConfig();
    // The handlers and the stored document only, without the download (a headless race).
    void applyStoredRemoteConfig();
    void multiplayerInitialization();
    void checaRecompensaPorDiasSeguidosJogando();
    // Signs the local player in to the leaderboards when the service exists.
    void authenticateLocalPlayer();
    static bool isIphone3GSOrIphone4();
    void checkAchievementsForSpecificDevices();

    // Where the link socket of the profile lies.
    static std::filesystem::path linkSocketPath();

    // A fresh delegate for the next test: a new game in memory (records reset, music and sound
    // on), nothing scheduled, no screens. The old one is destroyed.
    static void resetForTests();

private:
    AppDelegate();
    // The hooks through which the lower libraries reach the game (AppDelegate_connections.cpp).
    void connectLibraries();
    // Launch step 5: the game screen made, the main menu the window's root.
    void showRootScreen(platform::Application& app);
    // The remote configuration's handler objects that are missing, made once a run.
    void makeRemoteConfigHandlers();
    void openChosenLevelOnceRecordsAreLoaded();
    // In a window, once the progress is loaded: one alert telling the player of damaged files
    // and what came back of them, and of a profile where nothing can be saved.
    void tellPlayerAboutProfile();
    // In a window: one alert naming the pictures of the game's art that could not be read since
    // the last one was answered (each is told once a run; those found while it is up join it);
    // the game plays on without them.
    void tellPlayerAboutArt();
    // The desktop's own services that the phone runs for the game. Of the notifications that
    // came due while the game was closed, the last one that carries user information is the one
    // the game is taken to be opened from (the desktop showed it; the player came).
    void startDesktopServices();
    std::optional<platform::LocalNotification> missedNotification_;
    void stopDesktopServices();
    // openURL's decision; `why` (when given) gets the reason of a refusal. `held` (when given)
    // is set when the game only keeps the link it took, waiting (for multiplayer to start, or for
    // the login choice), `why` then saying for what.
    bool takeURL(const std::string& url, std::string* why, bool* held = nullptr);
    // The saved game link's way to its game (AppDelegate_gameLinks.cpp): in multiplayer it goes
    // to the flow at once; otherwise through the login choice, which a player with a login passes
    // at once and a new player passes once he has signed in or become the guest. A choice that
    // ends without multiplayer drops the link, telling the player.
    void leadSavedLinkToItsGame();
    void startLoginChoiceForSavedLink();
    void loginChoiceEnded(bool multiplayerStarted, bool social);
    // The saved link to the flow: at once, or (`social`) once the social account's player is the
    // current one (up to a minute), so that the flow's short wait for a player is not spent on
    // the sign-in.
    void handSavedLinkToTheFlow(bool social);
    void handSavedLinkOncePlayerKnown(int triesLeft);
    bool linkAwaitsLoginChoice_ = false;
    // Whatever a call scheduled on the run loop needs to know that this delegate still lives.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    template <class F> void later(double delay, F step);

    std::shared_ptr<ShopViewController> loja_;  // a screen: shared, as presented screens are
    std::unique_ptr<Records> records_;
    std::unique_ptr<WorldInfoManager> tabelaDeTempos_;
    std::unique_ptr<PushNotificationManager> pushManager_;
    std::shared_ptr<MainMenuViewController> mainMenu_;
    std::shared_ptr<ModeSelectionViewController> modeSelection_;
    std::shared_ptr<GameViewController> gameScreen_;
    std::unique_ptr<platform::LinkSocket> linkSocket_;
    // The alert telling damaged pictures, while it is up, and the pictures it names.
    std::shared_ptr<platform::Alert> artAlert_;
    std::vector<std::string> damagedPictures_;
    std::optional<PlayChoice> launchChoice_;
};
