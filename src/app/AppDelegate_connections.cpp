// The application delegate connects the lower libraries to the game: each library owns the hook
// through which it reaches what lies above it, and the delegate sets every hook here, when it is
// made, with setHook (src/base/SharedHook.h): a struct hook with every field named, an
// interface hook with the way to the object above that implements it. The hooks reach the
// delegate only while it lives; the singletons of the libraries above are reached inside the
// hooks, so each is still made on first use.
#include "app/AppDelegate.h"
#include "app/AppDelegate_connections.h"

#include "app/MainMenuViewController.h"
#include "app/PushNotificationManager.h"
#include "base/screens/VantoroViewController.h"
#include "app/WorldViewController.h"
#include "base/SharedHook.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/MultiplayerFlowHook.h"
#include "Multiplayer/MultiplayerGameState.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "Multiplayer/User.h"
#include "Multiplayer/AmazonClientManager.h"
#include "Multiplayer/screens/ChooseLoginTypeViewController.h"
#include "social/ZulFacebookRandomAppUserRequestManager.h"
#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/GameThreadManager.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/game_core_hook.h"
#include "gamecore/game_logic.h"
#include "gamecore/level_checker.h"
#include "progression/screens/AchievementsAlertViewController.h"
#include "progression/screens/BonusRoundToViewManager.h"
#include "progression/screens/DailyBonusManager.h"
#include "progression/GameProgress.h"
#include "progression/ProgressionHook.h"
#include "progression/Records.h"
#include "progression/screens/ShopViewController.h"
#include "services/ads/InterstitialsManager.h"
#include "services/analytics/UserRetentionManager.h"
#include "services/promo/RatingPopupManager.h"
#include "services/remote_config/ZoraduvAROverEvedeza.h"

namespace {
MultiplayerFlowManager& multiplayerFlow() { return MultiplayerFlowManager::sharedFlowManager(); }
}  // namespace

ProgressionHook progressionHookOfTheGame() {
    return ProgressionHook{
        .isMultiplayerModeAvailable = [] { return MultiplayerUtils::isMultiplayerModeAvailable(); },
        .eventoFlurryE = [](const std::string& name) { GameLogic::eventoFlurryE(name); },
        .displayDailyBonus = [](int fish, int day) { DailyBonusManager::sharedInstance().displayDailyBonus(fish, day); },
        .showAchievementText =
            [](const std::string& text, AchievementsManagerDelegate* delegate) {
                std::make_shared<AchievementsAlertViewController>()->showAchievementText(text, delegate);
                return true;
            },
        .tempoTresEstrelas = [](int mundo, int fase) { return tempoTresEstrelasDaFase(mundo, fase); },
    };
}

void AppDelegate::connectLibraries() {
    const auto self = [alive = std::weak_ptr<std::atomic<bool>>(alive_), this]() -> AppDelegate* {
        auto vivo = alive.lock();
        return vivo && *vivo ? this : nullptr;
    };
    // Progression reaches the multiplayer switch, the game's events and its own screens through this.
    setHook(progressionHookOfTheGame());
    // The shop screens reach the signed-in player's name, the layout switch and whether multiplayer is up.
    setHook(ShopHook{
        .currentUserName = []() -> std::string {
            const auto usuario = GameLevelManager::sharedGameLevelManager().currentUser();
            return usuario ? usuario->getName() : ShopHook::kUnnamedPlayer;
        },
        .isUsingSeparateLayoutForShopAndAchievements =
            [] { return MultiplayerUtils::isUsingSeparateLayoutForShopAndAchievements(); },
        .isInMultiplayer = [] { return multiplayerFlow().isInMultiplayerMode; },
    });
    // The game core reaches the game screen and the bonus round through this, and hands a
    // multiplayer race's result to the multiplayer flow.
    setHook(GameCoreHook{
        .controladorJogo = [self]() -> GameScreenState* { return self() ? self()->controladorJogo : nullptr; },
        .showBonusRoundOnTopOfController =
            [](GameScreenState* tela, int fase, int mundo) {
                return BonusRoundToViewManager::showBonusRoundOnTopOfController(dynamic_cast<VantoroViewController*>(tela),
                                                                                fase, mundo);
            },
    });
    setHook(MultiplayerRaceHook{
        .isGoingBackToMenu = [] { GameThreadManager::sharedGameThreadManager().isGoingBackToMenu(); },
        .finishedRaceWithBestTime =
            [](float tempo, const RaceFrame* corrida, int vectorSize, int moto, const std::string* userComments,
               bool replaceLast) {
                multiplayerFlow().finishedRaceWithBestTime(tempo, corrida, vectorSize, moto, userComments, replaceLast);
            },
        .finishedShowingRace = [] { multiplayerFlow().finishedShowingRace(); },
        .finishedViewingResults = [] { multiplayerFlow().finishedViewingResults(); },
    });
    // Multiplayer's models (the games manager, the synchroniser, the cloud client manager) reach
    // the multiplayer flow's alerts, loading overlay and screens: the flow implements their hook.
    setHook<MultiplayerFlowHook>([]() -> MultiplayerFlowHook& { return multiplayerFlow(); });
    // The game and pause screens reach the menu music, the world screen, the multiplayer entry and
    // the multiplayer home screen through this.
    const auto mundo = [self](void (WorldViewController::*acao)()) {
        return [self, acao] {
            if (WorldViewController* m = self() ? self()->controladorMundo() : nullptr) (m->*acao)();
        };
    };
    setHook(GameScreenHook{
        .audioPlayer = [self]() -> platform::MusicPlayer* { return self() ? self()->audioPlayer.get() : nullptr; },
        .retry = mundo(&WorldViewController::retry),
        .menu = mundo(&WorldViewController::menu),
        .next = mundo(&WorldViewController::next),
        .noAds = mundo(&WorldViewController::noAds),
        .dismissScreensAbove = mundo(&WorldViewController::dismissScreensAbove),
        .addChooseLoginToCurrentView =
            [self](platform::ViewController* view, std::function<void()> leaveCalledController) {
                ChooseLoginTypeViewController::sharedChooseLoginTypeViewController().addChooseLoginToCurrentView(
                    view, self() ? self()->controladorMainMenu : nullptr, std::move(leaveCalledController));
            },
        .shouldUseMultiplayer =
            [] { return MultiplayerConfiguration::sharedMultiplayerConfiguration().shouldUseMultiplayer(); },
        .showMultiplayerLockedPopup = [] { MultiplayerUtils::showMultiplayerLockedPopup(); },
        .callMultiplayerMainController = [] { multiplayerFlow().callMainController(); },
    });
    // Not a hook: plain values of multiplayer's that the delegate hands down as they change, the
    // push token and the country code the pushes are kept under (the cloud's queues read them);
    // none yet.
    MultiplayerGameState::setPushToken(std::nullopt);
    MultiplayerGameState::setCountryCodeForPush(std::nullopt);
    // The social module's random-user exchange runs over multiplayer's cloud queue.
    setHook(RandomAppUserHook{.queueUrl = &AmazonClientManager::queueUrl, .withSqs = &AmazonClientManager::withSqs});
    // The new-install flag of the return-rate manager decides the A/B tests' groups.
    setHook(RetentionHook{
        .newUserOfApp = [](bool newUser) { ZoraduvAROverEvedeza::sharedABTestManager().setNewUserOfApp(newUser); },
    });
    // The interstitial gate reads the no-ads purchase and the progress record through this.
    setHook(AdsHook{
        .comprouNoAds = [self] { return self() && self()->controladorLoja && self()->controladorLoja->comprouNoAds; },
        .interstitialsConfigurationWhenFirstOpened =
            [self] {
                return self() && self()->recordsJogo ? self()->recordsJogo->interstitialsConfigurationWhenFirstOpened : 0;
            },
        .shouldAskRating = [self] { return self() && self()->recordsJogo && self()->recordsJogo->shouldAskRating; },
    });
    // The rating prompt remembers in the progress record that the player went to rate the game.
    setHook(RatingHook{
        .wasRedirectedToRatingPage =
            [self] { return self() && self()->recordsJogo && self()->recordsJogo->wasRedirectedToRatingPage; },
        .setWasRedirectedToRatingPage =
            [self](bool redirected) {
                if (self() && self()->recordsJogo) self()->recordsJogo->wasRedirectedToRatingPage = redirected;
            },
        .saveRecords = [] { GameProgress::shared().save(); },
    });
    // Every full screen opens this shop screen (on its achievements layout when asked), and
    // tells the shop's display event when the player is sent there to use an item.
    setHook(ShopScreenHook{
        .shopScreen =
            [loja = std::weak_ptr<ShopViewController>(loja_)](bool achievements) {
                std::shared_ptr<ShopViewController> tela = loja.lock();
                if (tela) tela->setMustDisplayAchievementsWhenAppearing(achievements);
                return std::shared_ptr<VantoroViewController>(std::move(tela));
            },
        .shopUseItEvent = [] { ShopViewController::sendShopDisplayEvent(kShopDisplayUseIt); },
    });
}
