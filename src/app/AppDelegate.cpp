// The application delegate's launch, life cycle, progress file, remote configuration and ads
// controller. Notifications, the push token and links are in AppDelegate_notifications.cpp.
#include "app/AppDelegate.h"

#include <unistd.h>

#include <cstdlib>

#include "app/MainMenuViewController.h"
#include "app/ModeSelectionViewController.h"
#include "app/PlayMenuViewController.h"
#include "base/screens/VantoroViewController.h"

#include "app/PushNotificationManager.h"
#include "app/WorldViewController.h"
#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/MultiplayerGameState.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "social/GuestManager.h"
#include "social/ZulFacebookManager.h"
#include "base/Utils.h"
#include "base/ZulFileSaver.h"
#include "platform/services/store.h"
#include "platform/storage/user_defaults.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/game_logic.h"
#include "platform/audio/music_player.h"
#include "platform/core/console_log.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/device/settings.h"
#include "platform/gfx/art.h"
#include "platform/services/crash_reporter.h"
#include "platform/services/leaderboard_service.h"
#include "platform/services/link_socket.h"
#include "platform/services/push_relay.h"
#include "platform/services/local_notifications.h"
#include "platform/services/push_registration.h"
#include "platform/storage/damaged_file.h"
#include "platform/storage/profile.h"
#include "platform/ui/alert.h"
#include "platform/ui/window.h"
#include "progression/AchievementsManager.h"
#include "services/promo/CrossPromoPopupManager.h"
#include "services/promo/QVOLocalNotificationAsPushModule.h"
#include "services/promo/RatingPopupManager.h"
#include "progression/ProgressFile.h"
#include "progression/Records.h"
#include "progression/screens/ShopViewController.h"
#include "progression/worldinfo/WorldInfoManager.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "services/analytics/DoroduvOzurOzorevize.h"
#include "services/analytics/GameAnalytics.h"
#include "services/analytics/PerformanceManager.h"
#include "services/analytics/UserRetentionManager.h"
#include "services/ads/AdsController.h"
#include "services/ads/InterstitialsManager.h"
#include "services/remote_config/RemoteConfig.h"
#include "services/remote_config/ZoraduvAROverEvedeza.h"

bool isGameCenterAPIAvailable();

namespace {
AppDelegate*& instanceSlot() {
    static AppDelegate* instance = nullptr;
    return instance;
}
}  // namespace

AppDelegate& AppDelegate::shared() {
    AppDelegate*& instance = instanceSlot();
    if (instance == nullptr) instance = new AppDelegate();
    return *instance;
}

AppDelegate::AppDelegate()
    : loja_(std::make_shared<ShopViewController>()),
      mainMenu_(std::make_shared<MainMenuViewController>()),
      modeSelection_(std::make_shared<ModeSelectionViewController>()) {
    controladorLoja = loja_.get();
    // A new run's progress: no record yet, this shop, the switches' defaults.
    GameProgress::shared() = GameProgress{};
    GameProgress::shared().shop = controladorLoja;
    controladorMainMenu = mainMenu_.get();
    modeSelectionViewController = modeSelection_.get();
    connectLibraries();
}

AppDelegate::~AppDelegate() {
    *alive_ = false;
    // Gone with it: the record, the shop, the run's switches and the star-time table.
    GameProgress::shared() = GameProgress{};
    GameLogic::setWorldInfoManager(nullptr);
    controladorJogo = nullptr;  // the game screen it made goes with it
    // Gone with it: the push token and the push section's country code.
    MultiplayerGameState::setPushToken(std::nullopt);
    MultiplayerGameState::setCountryCodeForPush(std::nullopt);
    stopDesktopServices();
    if (adsController) adsController->setIsInterstitialEnabled(false);
}

template <class F> void AppDelegate::later(double delay, F step) {
    platform::RunLoop::main().after(delay, [alive = std::weak_ptr<std::atomic<bool>>(alive_), step] {
        if (auto vivo = alive.lock(); vivo && *vivo) step();
    });
}

std::filesystem::path AppDelegate::filePath() { return ProgressFile::filePath(); }

WorldViewController* AppDelegate::controladorMundo() const {
    if (!controladorMainMenu || !controladorMainMenu->controladorPlayMenu) return nullptr;
    return controladorMainMenu->controladorPlayMenu->controladorMundo.get();
}

std::filesystem::path AppDelegate::linkSocketPath() { return platform::Profile::shared().root() / "vantoro.sock"; }

// --- Launch ---------------------------------------------------------------------------------------

bool AppDelegate::didFinishLaunching(platform::Application& app, const platform::ApplicationLaunchOptions& options) {
    // 1. (A launch starts with nothing loaded: tests launch one delegate more than once.)
    isNewUserOpeningApp = false;
    hasFinishedInitialization = false;
    recordsAreLoaded = false;
    remoteConfigIsLoaded = false;
    // 2. The crash reporter, and the desktop's other services.
    const std::filesystem::path logs = platform::Profile::shared().root() / "Library" / "Logs";
    platform::CrashReporter::start(platform::Settings::shared().string("crashReporterKey"), logs / "crashes");
    startDesktopServices();
    // 3.
    userRetention = UserRetentionManager::load();
    // 4.
    authenticateLocalPlayer();
    // 5.
    window = app.window();
    showRootScreen(app);
    // 6.
    urlSaved.reset();
    // 7.
    MultiplayerConfiguration::sharedMultiplayerConfiguration().load();
    // 8.
    AdsController::instance().startWitRootViewController(window ? window->rootViewController() : nullptr);
    AdsController::instance().setHasShowedInterstitialToNow();
    // 9.
    if (options.hasLocalNotification) localNotificationReceivedAtStartup = options.localNotification;
    else if (missedNotification_) localNotificationReceivedAtStartup = missedNotification_;
    missedNotification_.reset();
    if (!options.remoteNotification.is_null()) remoteNotificationInformationReceivedAtStartup = options.remoteNotification;
    // 10.
    later(0.01, [this] { initializeRecords(); });
    later(0.01, [this] { createAdsController(); });
    return true;
}

// Launch step 5: the game screen, and the main menu as the window's root. A level chosen with
// `vantoro play` opens over the menus once the progress is loaded.
void AppDelegate::showRootScreen(platform::Application& app) {
    gameScreen_ = std::make_shared<GameViewController>();
    controladorJogo = gameScreen_.get();
    if (window) window->setRootViewController(mainMenu_);
    if (launchChoice_) openChosenLevelOnceRecordsAreLoaded();
}

// The play menu, the chosen world and the game screen on the chosen level, each presented over
// the one before as the player's taps would, without the help view or the mode selection.
void AppDelegate::openChosenLevelOnceRecordsAreLoaded() {
    if (!recordsAreLoaded) {
        later(0.01, [this] { openChosenLevelOnceRecordsAreLoaded(); });
        return;
    }
    const PlayChoice choice = *launchChoice_;
    if (choice.penguin && controladorLoja) controladorLoja->usePenguin(*choice.penguin);
    std::shared_ptr<PlayMenuViewController> play = mainMenu_->controladorPlayMenu;
    std::shared_ptr<WorldViewController> world = play->controladorMundo;
    world->setMundo(choice.world);
    std::weak_ptr<std::atomic<bool>> alive = alive_;
    mainMenu_->present(play, false, [this, alive, play, world, choice] {
        play->present(world, false, [this, alive, world, choice] {
            auto vivo = alive.lock();
            if (!vivo || !*vivo) return;
            world->present(gameScreen_, false);
            if (!world->carregaFase(choice.level))
                platform::logf("world %d level %d cannot be started", choice.world, choice.level);
        });
    });
}

void AppDelegate::startDesktopServices() {
    // Damage found once the window is open (a copy that cannot be written at a save) is told as
    // it comes; what the loading finds is told with the rest when the progress is loaded.
    platform::setDamageReportListener([alive = std::weak_ptr<std::atomic<bool>>(alive_), this] {
        platform::RunLoop::main().post([alive, this] {
            if (auto vivo = alive.lock(); vivo && *vivo && recordsAreLoaded && !headlessRun) tellPlayerAboutProfile();
        });
    });
    // A picture of the game's art that cannot be read is told as it is found; those found before
    // (the launch image) with the first frames.
    const auto tellArt = [alive = std::weak_ptr<std::atomic<bool>>(alive_), this] {
        platform::RunLoop::main().post([alive, this] {
            if (auto vivo = alive.lock(); vivo && *vivo && !headlessRun) tellPlayerAboutArt();
        });
    };
    platform::setArtFaultListener(tellArt);
    tellArt();
    missedNotification_.reset();
    for (const platform::LocalNotification& missed : platform::LocalNotifications::shared().start())
        if (missed.userInfo.is_object() && !missed.userInfo.empty()) missedNotification_ = missed;
    linkSocket_ = platform::LinkSocket::listen(
        linkSocketPath(),
        platform::LinkSocket::Decider([this, alive = std::weak_ptr<std::atomic<bool>>(alive_)](
                                          const std::string& link, const platform::LinkSocket::Answer& answer) {
            if (const auto vivo = alive.lock(); !vivo || !*vivo) return answer(platform::LinkVerdict{false, "the game is ending"});
            openLinkFromOutside(
                link, [answer](bool taken, const std::string& why, bool held) { answer(platform::LinkVerdict{taken, why, held}); },
                [answer] { return answer.senderWaiting(); });
        }),
        [] {
            platform::logLine("links: another window of this profile handed itself over; the game comes to the front");
            platform::Application::shared().bringToFront();
        });
}

void AppDelegate::stopDesktopServices() {
    platform::setDamageReportListener({});
    platform::setArtFaultListener({});
    linkSocket_.reset();
    platform::PushRelay::shared().stop();
    platform::LocalNotifications::shared().stop();
}

void AppDelegate::authenticateLocalPlayer() {
    if (!isGameCenterAPIAvailable()) return;
    // The answer only tells whether the player is signed in; nothing changes with it.
    platform::LeaderboardService::shared().authenticateLocalPlayer([](const auto&) {});
}

// --- The progress -----------------------------------------------------------------------------------

void AppDelegate::initializeRecords() {
    // 1. A new record, whose stored form carries the shop's.
    records_ = std::make_unique<Records>(controladorLoja);
    recordsJogo = records_.get();
    GameProgress::shared().records = recordsJogo;
    recordsJogo->contaDiasSeguidos = !headlessRun;
    // 2. The progress file, or a new game.
    const ProgressFile::Initialization inicio = ProgressFile::initializeRecords(*recordsJogo, filePath());
    playMusic = inicio.playMusic;
    playSoundFX = inicio.playSoundFX;
    isNewUserOpeningApp = inicio.isNewUserOpeningApp;
    // 3-5. The analytics sessions (none for a headless run: no one plays a session there).
    GameAnalytics::setFlurryID(platform::Settings::shared().string("analyticsServiceKey"));
    if (isNewUserOpeningApp && !headlessRun) GameAnalytics::considerUserForRetention(true);
    if (!headlessRun) GameAnalytics::startSessionWithFirstSession(isNewUserOpeningApp);
    // 6.
    recordsAreLoaded = true;
    // 7.
    if (remoteConfigIsLoaded)
        recordsJogo->setinterstitialsConfigurationWhenFirstOpenedIfNecessary(
            RemoteConfig::sharedInstance().interstitialsConfigurationCurrentVersion);
    // 8.
    if (controladorMainMenu) {
        controladorMainMenu->setMultiplayerVisibilityFromUnlocked(recordsJogo->isMultiplayerUnlocked(),
                                                                  MultiplayerUtils::isMultiplayerModeAvailable());
        controladorMainMenu->configureMultiplayerViews();
    }
    // 9.
    if (playMusic && audioPlayer) audioPlayer->play();
    // 10. The desktop draws the enhanced scene (clouds and snow) on every device profile.
    useEnhancedGraphics = true;
    // 11.
    AchievementsManager::sharedAchievementsManager().initialize();
    AchievementsManager::sharedAchievementsManager().setCompletedAchievementGroupDelegate(controladorLoja);
    // 12. (A headless run schedules no reminders: they would replace the player's.)
    if (!headlessRun) registerForPushNotifications();
    // What the player must know about his profile (a headless run has said it on standard error).
    if (!headlessRun) tellPlayerAboutProfile();
}

namespace {
// Whether a byte can be written to a new file in the profile's documents folder (not in a
// read-only profile, one of another user's, or on a full disk).
bool profileTakesSaves() {
    std::string pattern = (platform::Profile::shared().documents() / ".vantoro-write-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    const bool written = ::write(fd, "x", 1) == 1;
    ::close(fd);
    ::unlink(pattern.c_str());
    return written;
}
}  // namespace

void AppDelegate::tellPlayerAboutProfile() {
    std::vector<std::string> paragraphs = platform::takeDamageReports();
    bool& told = GameProgress::shared().toldSavesFail;
    if (!told && !profileTakesSaves()) {
        told = true;
        platform::logLine("the profile " + platform::Profile::shared().root().string() + " cannot be written");
        paragraphs.push_back(GameProgress::saveFailureMessage());
    }
    if (paragraphs.empty()) return;
    std::string message;
    for (const std::string& p : paragraphs) message += (message.empty() ? "" : "\n\n") + p;
    platform::Alert::make("Your saved game", message, nullptr, "OK")->show();
}

void AppDelegate::tellPlayerAboutArt() {
    const std::vector<platform::ArtFault> faults = platform::takeArtFaults();
    if (faults.empty()) return;
    // Pictures found while the alert is up (the launch image, then the menu's) join it: one
    // alert for what a start or a level finds, never one over another.
    const bool up = artAlert_ && artAlert_->isVisible();
    if (!up) damagedPictures_.clear();
    for (const platform::ArtFault& fault : faults) damagedPictures_.push_back(std::filesystem::path(fault.picture).filename().string());
    // A few by name, so that the alert fits the smallest window with its button (the log names
    // each with its file and why).
    constexpr size_t kNamed = 3;
    const size_t count = damagedPictures_.size();
    const bool one = count == 1;
    std::string message = one ? "This picture of the game is damaged or missing:\n" : "These pictures of the game are damaged or missing:\n";
    for (size_t i = 0; i < count && i < kNamed; ++i) message += "\n" + damagedPictures_[i];
    if (count > kNamed) message += "\nand " + std::to_string(count - kNamed) + " more (the log names them)";
    message += std::string("\n\nInstall the game again to bring ") + (one ? "it" : "them") + " back.";
    if (up) artAlert_->dismiss(artAlert_->cancelButtonIndex());
    artAlert_ = platform::Alert::make("Damaged game files", message, nullptr, "OK");
    artAlert_->show();
}

// --- Remote configuration and ads --------------------------------------------------------------------

void AppDelegate::makeRemoteConfigHandlers() {
    // 1. The handler objects, once a run.
    if (!localAsPushModule) localAsPushModule = std::make_unique<QVOLocalNotificationAsPushModule>();
    if (!pushManager_) {
        pushManager_ = std::make_unique<PushNotificationManager>();
        pushNotificationManager = pushManager_.get();
    }
    if (!crossPromoPopupManager) crossPromoPopupManager = std::make_unique<CrossPromoPopupManager>();
    if (worldInfoManager == nullptr) {
        tabelaDeTempos_ = std::make_unique<WorldInfoManager>();
        worldInfoManager = tabelaDeTempos_.get();
        GameLogic::setWorldInfoManager(worldInfoManager);
    }
}

void AppDelegate::applyStoredRemoteConfig() {
    makeRemoteConfigHandlers();
    // 3.
    RemoteConfig& config = RemoteConfig::sharedInstance();
    config.mapRemoteKeyPath("LocalNotification", localAsPushModule.get());
    config.mapRemoteKeyPath("PushNotifications", pushNotificationManager);
    config.mapRemoteKeyPath("CrossPromoPopup", crossPromoPopupManager.get());
    config.mapRemoteKeyPath("WI", worldInfoManager);
    // 4.
    config.loadDefaults();
}

void AppDelegate::updateRemoteConfig() {
    makeRemoteConfigHandlers();
    // 2.
    if (!recordsAreLoaded) {
        later(0.1, [this] { updateRemoteConfig(); });
        return;
    }
    applyStoredRemoteConfig();
    // 5-6.
    RemoteConfig& config = RemoteConfig::sharedInstance();
    config.executeBlockWhenDownloaded(
        [alive = std::weak_ptr<std::atomic<bool>>(alive_), this] {
            auto vivo = alive.lock();
            if (!vivo || !*vivo) return;
            if (recordsAreLoaded)
                recordsJogo->setinterstitialsConfigurationWhenFirstOpenedIfNecessary(
                    RemoteConfig::sharedInstance().interstitialsConfigurationCurrentVersion);
            updateAdsController();
            if (controladorMainMenu) controladorMainMenu->configureMultiplayerViews();
            crossPromoPopupManager->tryToShowPopupAtStartup(isNewUserOpeningApp, [] { return GameLogic::isPlaying(); });
            remoteConfigIsLoaded = true;
        },
        [](const RemoteConfigError&) {});
    config.downloadRemoteFile();
}

void AppDelegate::createAdsController() {
    RemoteConfig& config = RemoteConfig::sharedInstance();
    if (!config.adsControllerIsEnabled || adsController != nullptr) return;
    adsController = &AdsController::instance();
    adsController->setIsBannerEnabled(false);
    adsController->isBannerEnabledOnFirstSession = false;
    adsController->bannerProviders.reset();
    adsController->interstitialProviders = config.getInterstitialsProviders();
    const platform::Settings& settings = platform::Settings::shared();
    adsController->initChartboostWithId(settings.string("chartboostAppId"), settings.string("chartboostAppSignature"));
    adsController->initAppLovin();
    adsController->setIsInterstitialEnabled(InterstitialsManager::areinterstitialsEnabled());
    adsController->minInterstitialIntervalInSec = config.interstitialsTimeDelta;
}

void AppDelegate::updateAdsController() {
    if (!RemoteConfig::sharedInstance().adsControllerIsEnabled) {
        destroyAdsController();
        return;
    }
    if (adsController == nullptr) {
        createAdsController();
        if (adsController == nullptr) return;
    }
    // The same configuration again, with new adapters.
    adsController = nullptr;
    createAdsController();
    AdsController::instance().didBecomeActive();
    InterstitialsManager::cacheAllInterstitials();
}

void AppDelegate::destroyAdsController() {
    if (adsController == nullptr) return;
    adsController->setIsInterstitialEnabled(false);
    adsController = nullptr;
}

// --- Activation and the steps it schedules ----------------------------------------------------------

void AppDelegate::didBecomeActive(platform::Application&) {
    // 1-2.
    updateRemoteConfig();
    updateAdsController();
    if (controladorJogo) controladorJogo->resumeAfterActivation();
    // 3.
    if (playMusic && audioPlayer) audioPlayer->play();
    // 4-5.
    if (MultiplayerUtils::isMultiplayerModeAvailable()) later(0.02, [this] { multiplayerInitialization(); });
    later(0.02, [this] { checaRecompensaPorDiasSeguidosJogando(); });
    // 6-9.
    PerformanceManager::sharedPerformanceManager().finishMeasure("OpenApp", false);
    if (userRetention) userRetention->userHasEnteredApplicationWithTimeToSendEvent(RemoteConfig::sharedInstance().retentionDays);
    ZoraduvAROverEvedeza::sharedABTestManager().updateInformationFromServer();
    RatingPopupManager::sharedInstance().checkUserReturnFromRatingPage();
    // 10.
    later(0.1, [this] { handleNotificationsReceivedAtStartup(); });
}

void AppDelegate::checaRecompensaPorDiasSeguidosJogando() {
    if (!recordsAreLoaded) {
        later(0.2, [this] { checaRecompensaPorDiasSeguidosJogando(); });
        return;
    }
    if (!isNewUserOpeningApp) recordsJogo->verificaRecompensaPorDiasSeguidos();
}

void AppDelegate::multiplayerInitialization() {
    // 1-2.
    ZulFacebookManager::getInstance().migrateToFBSDK3();
    if (playMusic && audioPlayer) audioPlayer->play();
    // 3. (The progress is loaded before the first multiplayer initialisation can run; a later
    // one finds it too.)
    if (recordsJogo) recordsJogo->verifyAchievementsOfStars();
    // 4.
    clearAllNotifications();
    // 5.
    MultiplayerConfiguration& configuration = MultiplayerConfiguration::sharedMultiplayerConfiguration();
    if (configuration.hasAskedForToken())
        platform::PushRegistration::registerForRemoteNotificationTypes(
            platform::kRemoteNotificationAlert | platform::kRemoteNotificationBadge | platform::kRemoteNotificationSound);
    // 6. A login that shows nothing; its answers come to this delegate.
    ZulFacebookManager::getInstance().registerAuthenticationEventListener(this);
    ZulFacebookManager::getInstance().performLoginForced(false);
    // 7.
    configuration.updateConfigurationFromServer();
    // 8.
    if (!configuration.hasAskedForToken())
        DoroduvOzurOzorevize::sendEvent("Never asked for push notification");
    else if (platform::PushRegistration::enabledRemoteNotificationTypes() & platform::kRemoteNotificationAlert)
        DoroduvOzurOzorevize::sendEvent("Enabled push notification");
    else
        DoroduvOzurOzorevize::sendEvent("Disabled push notification");
    // 9-10.
    checkAchievementsForSpecificDevices();
    hasFinishedInitialization = true;
    // From here on a game link goes straight to the multiplayer flow (one that came earlier waits
    // for the login's answer).
    platform::logLine("multiplayer: started; game links go straight to it");
}

// A desktop sends no text messages, so the game-by-text-message achievement is given a step,
// as on phones without messages.
void AppDelegate::checkAchievementsForSpecificDevices() {
    for (const auto& pending : AchievementsManager::sharedAchievementsManager().getPendingAchievement("kAchivCreateGameWithSMS"))
        pending->addNumber();
}

bool AppDelegate::isIphone3GSOrIphone4() { return false; }  // no desktop is one of those phones

// --- Resign, background, foreground, terminate, memory ------------------------------------------------

void AppDelegate::willResignActive(platform::Application&) {
    if (controladorJogo) {
        controladorJogo->stopAnimation();
        controladorJogo->pause();
    }
    saveRecords();
    MultiplayerConfiguration::sharedMultiplayerConfiguration().save();
    ZulFileSaver::userDefaults().synchronize();
}

void AppDelegate::didEnterBackground(platform::Application&) {
    GameAnalytics::sessionDidEnterBackground();
    MultiplayerConfiguration::sharedMultiplayerConfiguration().save();
    DoroduvOzurOzorevize::sessionDidEnterBackground();
    if (!GameLevelManager::sharedGameLevelManager().gameList().empty()) {
        DoroduvOzurOzorevize::sendEvent("Tem jogo no multiplayer");
        DoroduvOzurOzorevize::sendEvent(ZulFacebookManager::getInstance().checkIfUserIsCurrentlyLoggedIn() ? "Loggado Facebook"
                                                                                                       : "Loggado Guest");
    }
    sendNotification();
    isNewUserOpeningApp = false;
    ZulFileSaver::userDefaults().synchronize();
}

void AppDelegate::willEnterForeground(platform::Application&) {
    GameAnalytics::sessionDidEnterForeground();
    GameLevelManager::sharedGameLevelManager().trySyncAllGames();
}

void AppDelegate::willTerminate(platform::Application& app) {
    GameAnalytics::finishSession();
    willResignActive(app);
    if (controladorJogo) controladorJogo->stopAnimation();
    stopDesktopServices();
}

void AppDelegate::didReceiveMemoryWarning(platform::Application&) { useEnhancedGraphics = false; }

// --- Tests ----------------------------------------------------------------------------------------------

void AppDelegate::resetForTests() {
    delete instanceSlot();
    instanceSlot() = nullptr;
    platform::Store::resetShared();  // a new game's store: default answers, nothing in flight
    AppDelegate& d = shared();
    // No achievements table until the progress is loaded; completed groups reach the new shop.
    AchievementsManager::resetForTests();
    AchievementsManager::sharedAchievementsManager().setCompletedAchievementGroupDelegate(d.controladorLoja);
    d.records_ = std::make_unique<Records>(d.controladorLoja);
    d.recordsJogo = d.records_.get();
    GameProgress::shared().records = d.recordsJogo;
    d.recordsJogo->reset();
    d.recordsAreLoaded = true;
    ZulFacebookManager::resetForTests();
}
