/*
 * Steers the multiplayer screens: it starts and leaves the mode, pushes screens on one navigation
 * controller, lays pop-ups and the loading overlay over them, and turns picks and links into
 * games. tryToStartMultiplayer must run first, since it builds the home screen, navigation
 * controller and loading screen; before that most methods find no front screen and do nothing.
 * Game state lives in GameLevelManager, which this code asks for games and users and whose answers
 * come back through callbacks. What is in front, above all a running race, decides whether a
 * loading text, pop-up or refresh shows now, waits or is dropped.
 */
#include "Multiplayer/screens/MultiplayerFlowManager.h"

#include <algorithm>

#include "base/SharedHook.h"
#include "social/GuestManager.h"
#include "Multiplayer/screens/GuestToFacebookHelper.h"
#include "social/ZulFacebookManager.h"
#include "social/ZulFacebookRandomAppUserRequestManager.h"
#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/GameSyncronizer.h"
#include "Multiplayer/MultiplayerFlowHook.h"
#include "Multiplayer/screens/LinkToCreateGameViewController.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/screens/MultiplayerPopUps.h"
#include "Multiplayer/screens/MultiplayerInitialViewController.h"
#include "Multiplayer/screens/RankingViewController.h"
#include "Multiplayer/screens/ZulFacebookUsersListViewController.h"
#include "base/GameLink.h"
#include "base/Utils.h"
#include "gamecore/screens/GameViewController.h"
#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/core/run_loop.h"
#include "platform/services/url_opener.h"
#include "platform/ui/alert.h"
#include "platform/ui/navigation_controller.h"
#include "progression/AchievementsManager.h"
#include "progression/screens/ShopViewController.h"
#include "services/analytics/DoroduvOzurOzorevize.h"

namespace {

constexpr const char* kNotificacaoDaLoja = "PressedUseItOfShopViewController";

GameLevelManager& jogos() { return GameLevelManager::sharedGameLevelManager(); }

// The layout file of a screen: the pad's, the four-inch phone's (when the screen has one) or the phone's.
std::string layoutPara(const std::string& tela, const char* sufixoDoTablet, bool temQuatroPolegadas = false) {
    if (Utils::isIPad()) return tela + sufixoDoTablet;
    if (temQuatroPolegadas && Utils::isFourInchDisplay()) return tela + "Iphone5";
    return tela;
}

// Gives an empty string while no current user is known, so callers need no separate check.
std::string idDoJogador() {
    const auto eu = jogos().currentUser();
    return eu ? eu->getUserId() : std::string();
}

}  // namespace

MultiplayerFlowManager::MultiplayerFlowManager() {
    observerToken_ = platform::NotificationCenter::shared().addObserver(
        kNotificacaoDaLoja, [this](const platform::Notification& n) { receivedShowShop(n); });
}

// The instance is created on first use and never destroyed, which keeps the captured this valid in
// the timers, the notification observer and the game callbacks.
MultiplayerFlowManager& MultiplayerFlowManager::sharedFlowManager() {
    static auto* flow = new MultiplayerFlowManager();
    return *flow;
}

void MultiplayerFlowManager::resetForTests() {
    MultiplayerFlowManager& flow = sharedFlowManager();
    // The old observer goes before a new one is added at the end; otherwise one shop notification
    // would be handled twice. The instance itself stays, so references to it remain good.
    platform::NotificationCenter::shared().removeObserver(flow.observerToken_);
    RandomGameManager::sharedRandomGameManager().deregisterParent();
    flow.navigationController.reset();
    flow.loadingScreen.reset();
    flow.rootController.reset();
    flow.randomFacebookSelectionViewController.reset();
    flow.friendsList_.reset();
    flow.linkScreen_.reset();
    flow.overlays_.clear();
    flow.loadingCounter = 0;
    flow.showingLoadingMainScreen = false;
    flow.isInMultiplayerMode = false;
    flow.friendsDictionary.reset();
    flow.pendingCallOfLoading.reset();
    flow.savedUrl_.reset();
    flow.popUps.clear();
    flow.loadingTexts.clear();
    flow.lastLoadingOnMainScreen = {0, 0};
    flow.refreshesOfMainScreen = 0;
    flow.ultimaCorrida.reset();
    flow.corridasEntregues = flow.replaysTerminados = flow.resultadosVistos = 0;
    flow.observerToken_ = platform::NotificationCenter::shared().addObserver(
        kNotificacaoDaLoja, [&flow](const platform::Notification& n) { flow.receivedShowShop(n); });
}

// --- Start and leave ------------------------------------------------------------------------------------

int MultiplayerFlowManager::tryToStartMultiplayer(int loginType) {
    // 1.
    if (MultiplayerConfiguration::sharedMultiplayerConfiguration().minMultiplayerVersion() > kMultiplayerVersion) return 2;
    // 2.
    if (!rootController) buildScreens();
    // 3.
    if (loginType == GameLevelManager::kLoginGuest) {
        DoroduvOzurOzorevize::sendEvent("Login Guest");
    } else {
        ZulFacebookManager::getInstance().requestCurrentUserFriendsThatHaveTheAppWithPictures(false, this);
        DoroduvOzurOzorevize::sendEvent("Login FB");
    }
    // 4.
    rootController->setLoginType(loginType);
    jogos().setLoginType(loginType);
    // 5.
    platform::RunLoop::main().after(0.01, [this] { requestUser(); });
    // 6.
    isInMultiplayerMode = true;
    return 0;
}

void MultiplayerFlowManager::buildScreens() {
    rootController = std::make_shared<MultiplayerInitialViewController>();
    navigationController = std::make_shared<RotavoViewController>(rootController);
    loadingScreen = std::make_shared<LoadingViewController>();
}

// The flag falls first, so a shop notification or home screen refresh that arrives while the
// screens are leaving is ignored. The dismissal goes through the controller that presented the
// navigation controller; the screens stay in memory for the next start.
void MultiplayerFlowManager::leaveMultiplayer() {
    isInMultiplayerMode = false;
    if (!jogos().gameList().empty()) DoroduvOzurOzorevize::sendEvent("Tem jogo no multiplayer");
    // The multiplayer screens leave together, with whatever they present.
    if (navigationController) {
        if (platform::ViewController* menu = navigationController->presentingViewController()) menu->dismiss(true);
    }
}

// Ends both kinds of session, guest and social, whichever was active, then refreshes the home
// screen so it no longer shows the old player's state. It shows no overlay and does not leave the
// mode, unlike the logout asked for from the friends list.
void MultiplayerFlowManager::logout() {
    GuestManager::sharedGuestManager().logOut();
    jogos().logout();
    ZulFacebookManager::getInstance().performLogout();
    shouldUpdateMainScreen(false);
}

// --- Screens ------------------------------------------------------------------------------------------------

platform::ViewController* MultiplayerFlowManager::frontScreen() const {
    return navigationController ? navigationController->topViewController() : nullptr;
}

bool MultiplayerFlowManager::isGameScreenInFront() const {
    platform::ViewController* frente = frontScreen();
    return frente != nullptr && frente == GameViewController::gameScreen();
}

void MultiplayerFlowManager::showShop() {
    std::shared_ptr<VantoroViewController> loja = readHook<ShopScreenHook>()->shopScreen(false);
    // A shop that is already presented must not be presented again. The display event is sent
    // after this check, so it counts only shops that are really shown.
    if (!loja || loja->isModal() || !navigationController) return;
    ShopViewController::sendShopDisplayEvent(5);
    navigationController->present(std::move(loja), true);
}

void MultiplayerFlowManager::receivedShowShop(const platform::Notification& notification) {
    // During a race the notification is left alone here, and outside multiplayer there is no
    // multiplayer screen to present the shop on.
    if (notification.name == kNotificacaoDaLoja && !isGameScreenInFront() && isInMultiplayerMode) showShop();
    platform::logLine("Successfully received PressedUseItOfShopViewController notification!");
}

void MultiplayerFlowManager::showRanking() {
    if (!navigationController) return;
    navigationController->push(
        std::make_shared<RankingViewController>(idDoJogador()),
        true);
}

// Attaches the pop-up to the front screen's own view, so it belongs to that screen and is covered
// when another is pushed. overlays_ keeps it alive while shown. Its old entry is erased before the
// new one is added, so a pop-up shown again is listed once and counts as the newest for
// backAction.
void MultiplayerFlowManager::addOverlay(const std::shared_ptr<MultiplayerInterfaceViewController>& popUp) {
    platform::ViewController* frente = frontScreen();
    if (!popUp || !frente) return;
    // Pop-ups that have left the screen are let go, but for the ones the flow keeps for the run.
    std::erase_if(overlays_, [&](const auto& o) { return !o->isShown() || o == popUp; });
    frente->view()->addSubview(popUp->sharedView());
    frente->view()->bringSubviewToFront(popUp->view());
    overlays_.push_back(popUp);
}

void MultiplayerFlowManager::createNewGame() {
    // 1.
    platform::ViewController* frente = frontScreen();
    // Nothing opens over the friends list, over a race, or before the screens exist.
    if (!frente || dynamic_cast<ZulFacebookUsersListViewController*>(frente) || isGameScreenInFront()) return;
    // 2.
    if (!randomFacebookSelectionViewController) {
        randomFacebookSelectionViewController = std::make_shared<RandomFacebookOptionPopUpViewController>(
            layoutPara("RandomFacebookOptionPopUpViewController", "iPad"));
        randomFacebookSelectionViewController->registerParent(this);
    }
    // 3.
    randomFacebookSelectionViewController->setFacebooksIdsNotAllowedDuringRandomSelection(
        jogos().getAllUserIdsCurrentlyPlayingGames(), idDoJogador());
    addOverlay(randomFacebookSelectionViewController);
}

void MultiplayerFlowManager::createNewFacebookGame() {
    // 1.
    if (!ZulFacebookManager::getInstance().checkIfUserIsCurrentlyLoggedIn()) {
        // The move to the social account ends on the home screen, not in the friends list, so the
        // player asks for the game again once signed in.
        GuestToFacebookHelper::sharedGuestToFacebookHelper().migrateGuestAccountToFacebook();
        return;
    }
    // 2.
    if (!navigationController || dynamic_cast<ZulFacebookUsersListViewController*>(frontScreen())) return;
    // 3.
    sendRandomPopUpToBack();
    // 4.
    const auto eu = jogos().currentUser();
    friendsList_ = std::make_shared<ZulFacebookUsersListViewController>(
        eu ? std::optional<std::string>(eu->getName()) : std::nullopt);
    friendsList_->registerParent(this);
    const auto emJogo = jogos().getAllUserIdsCurrentlyPlayingGames();
    friendsList_->setUsersThatMustNotBeDisplayed(emJogo);
    friendsList_->setFacebooksIdsNotAllowedDuringRandomSelection(emJogo, idDoJogador());
    navigationController->push(friendsList_, true);
}

void MultiplayerFlowManager::callShowLinkScreen() {
    if (!frontScreen()) return;
    // One screen for the run: the games manager answers it once the short link is back.
    if (!linkScreen_) linkScreen_ = std::make_shared<LinkToCreateGameViewController>(layoutPara("LinkToCreateGameViewController", "Ipad"));
    // The order matters. Clearing the old links first makes the screen show its loading state
    // instead of an earlier link. The name is set without touching the labels, so the second
    // update is what displays it. The link is requested last, when the screen is ready to receive
    // it through setLink.
    linkScreen_->clearLink();
    linkScreen_->update();
    const auto eu = jogos().currentUser();
    if (eu) linkScreen_->setUserName(eu->getName(), eu->getUserId());
    linkScreen_->setParentController(frontScreen());
    addOverlay(linkScreen_);
    linkScreen_->update();
    jogos().tryToSetLinkToDelegate(linkScreen_.get());
}

void MultiplayerFlowManager::callMainController() {
    // 1.
    jogos().setCurrentGame(nullptr);
    // 2.
    if (!navigationController || frontScreen() == rootController.get()) return;
    // 3.
    navigationController->popToRoot(true);
    if (rootController) rootController->updateTable();
    // 4. The held-back request was counted when it was made.
    if (pendingCallOfLoading) {
        const std::string texto = *pendingCallOfLoading;
        pendingCallOfLoading.reset();
        presentLoading(texto);
    }
}

void MultiplayerFlowManager::showUpdatingGamesByGamesUpdated(int updated, int total) {
    if (rootController) rootController->showUpdatingGamesByGamesUpdated(updated, total);
}

void MultiplayerFlowManager::dismissUpdatingGames() {
    if (rootController) rootController->hideUpdatingGames();
}

// The counter rises for every request, even one that is ignored because another screen is in front
// or the mode is off. The progress display is hidden only when the synchronisation is over; while
// it goes on, the table is refreshed beneath it.
void MultiplayerFlowManager::shouldUpdateMainScreen(bool stillSyncing) {
    ++refreshesOfMainScreen;
    if (!navigationController || frontScreen() != rootController.get() || !isInMultiplayerMode) return;
    rootController->update();
    rootController->updateTable();
    if (!stillSyncing) rootController->hideUpdatingGames();
}

void MultiplayerFlowManager::shouldShowLoadingOnMainScreen(int updated, int total) {
    // Progress is recorded whatever screen is in front, but drawn only on the home screen.
    lastLoadingOnMainScreen = {updated, total};
    if (!navigationController || frontScreen() != rootController.get()) return;
    showingLoadingMainScreen = true;
    showUpdatingGamesByGamesUpdated(updated, total);
}

// The delegate receives the entered text or the cancellation. The keyboard opens last, once the
// pop-up is in the view tree.
void MultiplayerFlowManager::showPopUpToEnterTextTitle(const std::string& title, EnterTextPopUpDelegate* delegate) {
    if (!navigationController) return;
    auto popUp = std::make_shared<EnterTextPopUpViewController>(layoutPara("EnterTextPopUpViewController", "Ipad"), title,
                                                                 delegate);
    // Over the whole navigation controller, above any pop-up of the front screen.
    std::erase_if(overlays_, [](const auto& o) { return !o->isShown(); });
    navigationController->view()->addSubview(popUp->sharedView());
    navigationController->view()->bringSubviewToFront(popUp->view());
    overlays_.push_back(popUp);
    popUp->openKeyboard();
}

// Offers the back action to pop-ups from newest to oldest, then to the front screen. A pop-up
// counts if it lies on the navigation controller's view or on the front screen's view. With the
// link pop-up on the home screen and the friends list pushed over it, the link pop-up is skipped
// and the list gets the action.
bool MultiplayerFlowManager::backAction() {
    if (!navigationController) return false;
    platform::ViewController* frente = frontScreen();
    for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it) {
        std::shared_ptr<MultiplayerInterfaceViewController> popUp = *it;  // it may take itself away
        // Only what lies over the front screen: pop-ups of a screen under it wait for its return.
        if (!popUp->isShown()) continue;
        platform::View* sobre = popUp->view()->superview();
        if (sobre != navigationController->view() && (!frente || sobre != frente->view())) continue;
        // Returning at once also matters for the loop: closing may change overlays_, after which
        // the iterator could no longer be used.
        if (popUp->closeFromBackButton()) return true;
    }
    return frente && frente->handleBackAction();
}

// --- Loading overlay and alerts -------------------------------------------------------------------------

void MultiplayerFlowManager::showLoading(const std::string& text) {
    ++loadingCounter;
    loadingTexts.push_back(text);
    if (isGameScreenInFront()) {
        pendingCallOfLoading = text;
        return;
    }
    presentLoading(text);
}

void MultiplayerFlowManager::presentLoading(const std::string& text) {
    platform::ViewController* frente = frontScreen();
    if (!loadingScreen || !frente) return;
    platform::View* overlay = loadingScreen->view();
    frente->view()->addSubview(loadingScreen->sharedView());
    loadingScreen->setLoadingText(text);
    // The overlay sits right of centre by an amount that depends on the display. On a phone view
    // of 480 by 320 that is not four-inch, the centre (240, 160) gives an overlay centre of (300,
    // 160).
    const float deslocamento = Utils::isIPad() ? 120.0f : Utils::isFourInchDisplay() ? 100.0f : 60.0f;
    const platform::Point centro = frente->view()->bounds().center();
    overlay->setCenter({centro.x + deslocamento, centro.y});
    frente->view()->bringSubviewToFront(overlay);
}

// The overlay leaves with the last of the nested requests. After two showLoading calls the count
// is 2: the first dismissal finds 2 and returns, the second finds 1 and removes the overlay. A
// surplus call takes the count from 0 to -1, and the clamp at the end restores 0, so the next
// showLoading starts from a sound count.
void MultiplayerFlowManager::dismissLoading() {
    const int antes = loadingCounter--;
    if (antes > 1) return;
    // A text still held back for the home screen is dropped too, so a wait that ended during a
    // race does not appear afterwards.
    pendingCallOfLoading.reset();
    if (loadingScreen && loadingScreen->isViewLoaded()) loadingScreen->view()->removeFromSuperview();
    loadingCounter = std::max(loadingCounter, 0);
}

bool MultiplayerFlowManager::showPopUpWithTitle(const std::string& title, const std::string& message,
                                                bool UseOkForCancellingPopup, bool ForceGamePause) {
    return showPopUpWithTitle(title, message, UseOkForCancellingPopup, ForceGamePause, kOkButton);
}

// Returns whether the pop-up was shown. With a race in front, an unforced pop-up is dropped and
// gives false; a forced one pauses the race first. A race that is presented modally but is not the
// front screen of this navigation controller is paused in either case, and the pop-up follows.
bool MultiplayerFlowManager::showPopUpWithTitle(const std::string& title, const std::string& message,
                                                bool UseOkForCancellingPopup, bool ForceGamePause,
                                                const char* buttonTitle) {
    GameViewController* jogo = GameViewController::gameScreen();
    if (isGameScreenInFront()) {
        if (!ForceGamePause) return false;
        if (jogo) jogo->pause();
    } else if (jogo && jogo->isModal()) {
        jogo->pause();
    }
    justShowPopUpWithTitle(title, message, UseOkForCancellingPopup, buttonTitle);
    return true;
}

void MultiplayerFlowManager::justShowPopUpWithTitle(const std::string& title, const std::string& message,
                                                    bool UseOkForCancellingPopup, const char* buttonTitle) {
    popUps.emplace_back(title, message);
    auto alerta = platform::Alert::make(title, message, this, "", {buttonTitle});
    // Each alert keeps its own mode: one shown later never changes what an earlier one's button does.
    alerta->tag = UseOkForCancellingPopup ? 0 : 1;
    alerta->show();
}

void MultiplayerFlowManager::alertButtonClicked(platform::Alert& alert, int) {
    if (alert.tag == 1) leaveMultiplayer();
}

void MultiplayerFlowManager::popUpInternetConnection() {
    showPopUpWithTitle("Internet is down!", "Multiplayer is not available. But you can still play offline!", false);
}

void MultiplayerFlowManager::popUpGenericError() {
    showPopUpWithTitle("An error occurred!", "Sorry, an unexpected error occurred. Please, try again!", true);
}

// --- Friends list and random pick -------------------------------------------------------------------------

void MultiplayerFlowManager::handleZulFacebookUsersListViewControllerStartedActionThatRequiresLoading() {
    if (randomFacebookSelectionViewController) randomFacebookSelectionViewController->closeView();
    showLoading("Checking with facebook");
}

void MultiplayerFlowManager::handleZulFacebookUsersListViewControllerFinishedActionThatRequiresLoading() { dismissLoading(); }

// The result code selects the action: 0 ends a random pick, 1 closes the friends list, 2 reports a
// friend chosen from it, and 3 asks for a logout. Other codes are ignored. In cases 0 and 2 the
// user may be absent, which leads to a pop-up instead of a game.
void MultiplayerFlowManager::handleZulFacebookUsersListViewControllerIsReadyToBeDismissedWithSelectedUser(
    const std::optional<ZulFacebookUser>& user, int result) {
    switch (result) {
    case 0:
        sendRandomPopUpToBack();
        if (user) {
            openOrCreateGameWith(*user, 1);
        } else if (!ZulFacebookManager::getInstance().randomRequestManager().isUserAllowedToGetUser()) {
            // A missing user has two explanations: the daily allowance is used up, or no opponent
            // could be found. The request manager tells which message fits.
            showPopUpWithTitle("Reached the max allowed", "Sorry, but you can only create 5 random games per day.", true);
        } else {
            showPopUpWithTitle("Could not start a game", "Could not start a random game. Please try again later!", true);
        }
        break;
    case 1:
        if (friendsList_ && frontScreen() == friendsList_.get()) {
            // The list is released only if it is really the front screen, as the pop removes
            // whatever is on top. Its link to this parent is cut before it goes.
            friendsList_->deregisterParent();
            navigationController->pop(true);
            friendsList_.reset();
        } else {
            popUpGenericError();
        }
        break;
    case 2:
        if (user) openOrCreateGameWith(*user, 0);
        else popUpGenericError();
        break;
    case 3:
        // The listener is registered before the logout starts, so the answer reaches
        // handleFinishedLogoutProcedureWithSuccess, which takes down this overlay and leaves
        // multiplayer.
        ZulFacebookManager::getInstance().registerAuthenticationEventListener(this);
        showLoading("Logging out");
        jogos().logout();
        ZulFacebookManager::getInstance().performLogout();
        break;
    default:
        break;
    }
}

// An existing game with this player is opened instead of a second one being created. The type is 0
// for a chosen friend and 1 for a random opponent, and it matters only for the achievement when a
// new game is made.
void MultiplayerFlowManager::openOrCreateGameWith(const ZulFacebookUser& user, int type) {
    if (jogos().setCurrentGameBasedOnOtherPlayer(user.facebookId)) {
        jogos().recoverAllInformationFromCurrentGame(false);
        return;
    }
    tryToCreateGameWith(user.facebookId, user.name.value_or(""), type);
}

void MultiplayerFlowManager::tryToCreateGameWith(const std::string& userId, const std::string& name, int type) {
    // The id and name are captured by value because the answer may come after the caller's strings
    // are gone. A friend's pick, type 0, passes true to justCreatedGameByFacebook; a random one,
    // type 1, passes false.
    jogos().tryToCreateGameWithUser(User(userId, name), [this, type, userId, name](const std::optional<SyncError>& error) {
        if (!error) justCreatedGameByFacebook(type == 0);
        else if (error->domain == GameSyncronizer::kAlreadyHasGameError) matchAlreadyGoingOn(userId, name);
    });
}

void MultiplayerFlowManager::sendRandomPopUpToBack() {
    if (!randomFacebookSelectionViewController || !randomFacebookSelectionViewController->isShown()) return;
    platform::View* popUp = randomFacebookSelectionViewController->view();
    popUp->superview()->sendSubviewToBack(popUp);
}

void MultiplayerFlowManager::dismissRandomFacebookPopup() {
    if (randomFacebookSelectionViewController) randomFacebookSelectionViewController->closeView();
}

// --- Social facade answers --------------------------------------------------------------------------------

void MultiplayerFlowManager::handleReceivedCurrentUserFriends(const ZulFacebookUsers& friends) {
    // Stored before the achievement update. Until this answer comes, friendsDictionary is empty
    // and numberOfFriendsPlayingWith reports -1.
    friendsDictionary = friends;
    jogos().updateFacebookFriendsAchievement();
}

// The result is ignored, so a failed logout leaves multiplayer as well. The overlay goes first,
// then the stack returns to the home screen, so the next entry begins there.
bool MultiplayerFlowManager::handleFinishedLogoutProcedureWithSuccess(bool) {
    dismissLoading();
    callMainController();
    leaveMultiplayer();
    return true;
}

// --- Game links ---------------------------------------------------------------------------------------------

void MultiplayerFlowManager::handleUrl(const std::optional<std::string>& url) {
    if (!url) {
        showPopUpWithTitle("Invalid new game", "Sorry but it was not possible to start the new game", true);
        return;
    }
    platform::logLine("links: a game link reached the multiplayer flow");
    savedUrl_ = url;
    // The link is kept in savedUrl_ and read half a second later from the run loop, not inside the
    // call that delivered it.
    platform::RunLoop::main().after(0.5, [this] { handleSavedUrl(); });
}

// A link comes from outside the game: it is read as a game link only when every piece of it is
// sound (GameLink.h), and a link of the player's own never starts a game with himself.
void MultiplayerFlowManager::handleSavedUrl() {
    if (!savedUrl_) return;
    std::string link = *savedUrl_;
    // The scheme's case does not matter to a link handed in from a pasted text.
    if (platform::UrlOpener::schemeOf(link) == "vantoro") link.replace(0, link.find(':'), "vantoro");
    const std::optional<GameLink> jogo = parseGameLink(link);
    if (!jogo) {
        showPopUpWithTitle("Invalid new game", "Sorry but it was not possible to start the new game", true);
        return;
    }
    if (jogo->id == idDoJogador()) {
        showPopUpWithTitle(multiplayerflow::kRacingYourselfTitle, "Do you want to race against yourself? Sorry that can't happen.", true);
        return;
    }
    const std::string id = jogo->id, nome = jogo->name;
    jogos().tryToCreateGameWithUser(User(id, nome), [this, id, nome](const std::optional<SyncError>& error) {
        // A link can come from anyone, so the friend achievement counts only when the sender is in
        // the loaded friends list. Without that list the game is still created, but nothing is
        // counted.
        if (!error && friendsDictionary && friendsDictionary->count(id)) justCreatedGameByFacebook(true);
        if (error && error->domain == GameSyncronizer::kAlreadyHasGameError) matchAlreadyGoingOn(id, nome);
    });
}

// A new game asked for with a player the player already has a match with. The games manager has
// opened that match where there is something to play (its race or its replay, or an alert said
// why not). A match that waits for the other player opens on the home screen, which the link
// screen (or any screen in front) gives way to; one the list does not hold yet comes with a
// synchronisation. As the home screen may look just as it did, a line tells why no new game began.
void MultiplayerFlowManager::matchAlreadyGoingOn(const std::string& userId, const std::string& name) {
    if (isGameScreenInFront()) return;  // the match's race or replay, or a race the alert paused
    std::shared_ptr<MultiplayerGame> match;
    for (const auto& jogo : jogos().gameList())
        if (jogo && jogo->getOtherUser().getUserId() == userId) match = jogo;
    // A match missing from the list is treated as state 1, so it takes the same way to the home
    // screen as one that waits. States 0 and 2 stop here, with no move home and no pop-up.
    const int estado = match ? match->getCurrentState() : 1;
    if (estado == 0 || estado == 2) return;
    platform::logLine("links: the new game asked for is a match already going on; it is on the home screen");
    // The link pop-up closes itself first, because it may lie on the home screen, where
    // callMainController returns early and would leave it open.
    if (linkScreen_ && linkScreen_->isShown()) linkScreen_->goBack();
    callMainController();
    if (!match) jogos().trySyncAllGames();
    // The name in the game list is preferred; the name from the link or pick serves when the match
    // is not listed or its opponent has no name.
    const std::string outro = match && !match->getOtherUser().getName().empty() ? match->getOtherUser().getName() : name;
    showPopUpWithTitle(kMatchGoingOnTitle, "A match with " + outro + " is already going on.", true, false, kOKButton);
}

// --- Achievements and counts --------------------------------------------------------------------------------

void MultiplayerFlowManager::justCreatedGameByFacebook(bool byFacebook) {
    const char* conquista = byFacebook ? "kAchivCreateGameWithFacebook" : "kAchivCreateRandomGame";
    GameLevelManager::addOneToAllAchivements(AchievementsManager::sharedAchievementsManager().getPendingAchievement(conquista));
}

// Counts games, not distinct friends: two games against the same friend add 2. It gives -1 both
// when the friends list has not arrived and when no game is with a friend, so 0 is never returned.
int MultiplayerFlowManager::numberOfFriendsPlayingWith() const {
    if (!friendsDictionary) return -1;
    int comAmigos = 0;
    for (const auto& jogo : jogos().gameList())
        if (jogo && friendsDictionary->count(jogo->getOtherUser().getUserId())) ++comAmigos;
    return comAmigos == 0 ? -1 : comAmigos;
}

void MultiplayerFlowManager::requestUser() { jogos().requestCurrentUser(); }
