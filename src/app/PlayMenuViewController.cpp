/*
 * Shows which worlds are open and how many stars each has earned, and leads on to a world, its
 * purchase or another screen. The lock images serve as state too: updateLayout() hides the lock of
 * an open world, and goWorld() reads that visibility to let the player in. For a locked world,
 * popUpMundoLockedHave() keeps its number, alertButtonClicked() starts the purchase with it, and
 * handleOnShopTransactionCompleted() works out the locks again. The screen listens to the shop
 * between viewWillAppear() and viewWillDisappear(), and a fresh layout at each appearance catches
 * up with changes in between.
 */
#include "app/PlayMenuViewController.h"

#include <cstdio>
#include <string>

#include "Multiplayer/screens/ChooseLoginTypeViewController.h"
#include "app/AppDelegate.h"
#include "app/MainMenuViewController.h"
#include "app/WorldViewController.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "gamecore/game_logic.h"
#include "progression/screens/ShopViewController.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_metrics.h"
#include "platform/ui/scroll_view.h"
#include "progression/Records.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "services/remote_config/RemoteConfig.h"

namespace {
// Fetched from the delegate at each use and not kept, so callers have to test the result for null.
Records* records() { return AppDelegate::shared().recordsJogo; }
ShopViewController* loja() { return AppDelegate::shared().controladorLoja; }
}  // namespace

PlayMenuViewController::PlayMenuViewController()
    : VantoroViewController("PlayMenuViewController"), controladorMundo(std::make_shared<WorldViewController>()) {
    outlet("scrollView", &scrollView);
    // World 1 is open from the start and has no lock or area, and worlds 7 and 8 have no star
    // label or area. For n = 7 the loop binds lock7, world7Button and goWorld7 alone.
    for (int n = 1; n <= 8; ++n) {
        const std::string numero = std::to_string(n);
        if (n >= 2) outlet("lock" + numero, &lock[n]);
        if (n <= 6) outlet("label" + numero, &label[n]);
        if (n >= 2 && n <= 6) outlet("world" + numero + "View", &worldView[n]);
        outlet("world" + numero + "Button", &worldButton[n]);
        // n is captured by value, so each action keeps its own world number after the loop has
        // moved on.
        action("goWorld" + numero, [this, n] { goWorld(n); });
    }
    outlet("multiplayerButton", &multiplayerButton);
    outlet("activityIndicator", &activityIndicator);
    outlet("achievementsButton", &achievementsButton);
    outlet("backButton", &backButton);
    outlet("shopButton", &shopButton);
    outlet("leaderboardButton", &leaderboardButton);
    action("shop", [this] { shop(); });
    action("goToAchievementsScreen", [this] { goToAchievementsScreen(); });
    action("showLeaderboard", [this] { showLeaderboard(); });
    action("goBack", [this] { goBack(); });
    action("goMultiplayer", [this] { goMultiplayer(); });
}

PlayMenuViewController::~PlayMenuViewController() {
    // Covers a screen destroyed while still registered: the shop must not be left with a listener
    // that is gone.
    if (ShopViewController* shop = loja()) shop->deregisterShopEventListener(this);
}

// --- Set-up and appearance -------------------------------------------------------------------------

void PlayMenuViewController::viewDidLoad() {
    // The worlds' area shows all eight worlds at once, below the screen's fixed buttons, on every
    // device: nothing scrolls (on a pad no world starts below the bottom edge or passes under
    // the buttons).
    if (scrollView) {
        const bool pad = platform::ScreenMetrics::current().idiom == platform::Idiom::Pad;
        // Content as large as the frame leaves a pad nothing to scroll; other devices get a fixed
        // size.
        scrollView->setContentSize(pad ? scrollView->frame().size : platform::Size{100, 320});
    }
    VantoroViewController::viewDidLoad();
}

void PlayMenuViewController::viewWillAppear(bool animated) {
    // 1-2.
    if (ShopViewController* shop = loja()) shop->registerShopEventListener(this);
    // Locks and stars are worked out at each appearance, so stars earned in a world show on the
    // way back.
    updateLayout();
    // 3.
    VantoroViewController::viewWillAppear(animated);
    // 4.
    if (achievementsButton)
        achievementsButton->setHidden(!(MultiplayerUtils::isUsingSeparateLayoutForShopAndAchievements() &&
                                        RemoteConfig::sharedInstance().displayAchievementsButtonAtWorldMenu));
}

void PlayMenuViewController::viewWillDisappear(bool animated) {
    // Pairs with the registration in viewWillAppear(); a change to one needs the same change in
    // the other.
    if (ShopViewController* shop = loja()) shop->deregisterShopEventListener(this);
    VantoroViewController::viewWillDisappear(animated);
}

void PlayMenuViewController::updateLayout() {
    // The ranges match the outlets bound in the constructor; showLock() and showLabel() skip an
    // entry that stayed null.
    for (int n = 2; n <= 8; ++n) showLock(lock[n], n);
    for (int n = 1; n <= 6; ++n) showLabel(label[n], n);
    Records* r = records();
    if (multiplayerButton)
        multiplayerButton->setHidden(!(MultiplayerUtils::isMultiplayerModeAvailable() && r && r->isMultiplayerUnlocked()));
}

// Stars are asked first and the shop only when they have not opened the world. With neither
// records nor shop the lock shows, and goWorld() then treats the world as closed.
void PlayMenuViewController::showLock(platform::ImageView* lockView, int mundo) {
    if (lockView == nullptr) return;
    Records* r = records();
    if (r && r->isUnlockedMundo(mundo)) {
        lockView->setHidden(true);
        return;
    }
    ShopViewController* shop = loja();
    lockView->setHidden(shop != nullptr && shop->checkIfWorldIsBought(mundo));
}

void PlayMenuViewController::showLabel(platform::Label* labelView, int mundo) {
    if (labelView == nullptr) return;
    // Sixteen bytes are enough for any 32-bit int: "-2147483648/24" takes 15 with its terminator.
    // Seven stars give "7/24", and missing records give "0/24".
    char texto[16];
    std::snprintf(texto, sizeof texto, "%d/24", records() ? records()->nEstrelasMundo(mundo) : 0);
    labelView->setText(texto);
}

void PlayMenuViewController::centerActvityIndicator(platform::ActivityIndicator* indicator, platform::View* inView,
                                                    float xOffset, float yOffset) {
    // The centre is taken over without converting coordinates, so the indicator and inView need
    // the same parent for the spinner to land on the view.
    if (!indicator || !inView) return;
    const platform::Point c = inView->center();
    indicator->setCenter({c.x + xOffset, c.y + yOffset});
}

// --- Buttons ------------------------------------------------------------------------------------------

void PlayMenuViewController::goWorld(int mundo) {
    // Keeps the index inside the nine entries of lock, of which 0 and 1 are unused.
    if (mundo < 1 || mundo > 8) return;
    // World 1 passes without a lock. For the others a lock that was not bound counts as closed,
    // just like a visible one.
    if (mundo == 1 || (lock[mundo] && lock[mundo]->isHidden())) {
        // One world screen serves all eight worlds, so its world is set before it is presented.
        controladorMundo->setMundo(mundo);
        presentModalViewController(controladorMundo, true);
        return;
    }
    Records* r = records();
    if (!r) return;
    popUpMundoLockedHave(r->nEstrelas(), r->needNEstrelasToUnlockMundo(mundo), mundo);
    GameLogic::eventoFlurryE("Tentou entrar no mundo " + std::to_string(mundo) + " travado");
}

// The shop and the achievements are opened by the same call; its flag, false here, is true for the
// achievements page.
void PlayMenuViewController::shop() {
    ShopViewController::sendShopDisplayEvent(1);  // "World Screen"
    presentShopScreen(false);
}

void PlayMenuViewController::goToAchievementsScreen() {
    ShopViewController::sendShopDisplayEvent(6);  // "Achievements"
    presentShopScreen(true);
}

void PlayMenuViewController::showLeaderboard() {
    if (Records* r = records()) r->showLeaderboard(0, this);
}

void PlayMenuViewController::goBack() {
    AppDelegate& app = AppDelegate::shared();
    // The main menu is given the current unlock state before it comes back into view. If the menu
    // or the records are missing, the screen still closes.
    if (app.controladorMainMenu && app.recordsJogo)
        app.controladorMainMenu->setMultiplayerVisibilityFromUnlocked(app.recordsJogo->isMultiplayerUnlocked(),
                                                                      MultiplayerUtils::isMultiplayerModeAvailable());
    dismiss(true);
}

bool PlayMenuViewController::handleBackAction() {
    goBack();
    return true;
}

void PlayMenuViewController::goMultiplayer() {
    Records* r = records();
    const bool unlocked = r && r->isMultiplayerUnlocked();
    // The unlock is decided first: a player without it, or without records, gets the locked pop-up
    // whatever the configuration says. The maintenance notice is for unlocked players while
    // multiplayer is switched off.
    if (unlocked && MultiplayerConfiguration::sharedMultiplayerConfiguration().shouldUseMultiplayer()) {
        AppDelegate& app = AppDelegate::shared();
        ChooseLoginTypeViewController::sharedChooseLoginTypeViewController().addChooseLoginToCurrentView(
            this, app.controladorMainMenu);
    } else if (unlocked) {
        // Made without a delegate, since alertButtonClicked() would take its button for an answer
        // to the locked world pop-up.
        platform::Alert::make("Multiplayer is under maintenance", "Multiplayer is under maintenance. Please come back later.",
                              nullptr, "", {"Ok"})
            ->show();
    } else {
        MultiplayerUtils::showMultiplayerLockedPopup();
    }
}

// --- The locked world ----------------------------------------------------------------------------------

void PlayMenuViewController::popUpMundoLockedHave(int have, int need, int mundo) {
    // 1.
    currentlySelectedWorld = mundo;
    // 2. One star is "star". Worlds 7 and 8 cannot be bought (the store sells no product for
    //    them): their pop-up offers no purchase.
    char mensagem[200];
    // With need 1 and have 12 the text reads "You need 1 star" and "You have 12 stars".
    std::snprintf(mensagem, sizeof mensagem,
                  "You need %d %s to unlock this world. You have %d %s.\nEarn more stars by clearing levels with a "
                  "faster time.",
                  need, need == 1 ? "star" : "stars", have, have == 1 ? "star" : "stars");
    // "OK" is button 0 and an entry here is button 1, the index alertButtonClicked() takes as a
    // purchase. With the list empty, that index cannot come back.
    std::vector<std::string> compra;
    if (ShopViewController::worldCanBeBought(mundo)) compra.push_back("Get it now");
    platform::Alert::make("This world is locked", mensagem, this, "OK", compra)->show();
    // 3.
    GameLogic::eventoFlurryE("Mundo travado popUp");
}

// The alert brings no world number, so the answer applies to currentlySelectedWorld, set just
// before the pop-up was shown.
void PlayMenuViewController::alertButtonClicked(platform::Alert&, int buttonIndex) {
    // The two event texts name the other button; the game's reports read them as they are.
    if (buttonIndex != 1) {
        GameLogic::eventoFlurryE("Mundo travado - clicou <Unlock $0.99> ");
        return;
    }
    // Worlds 2 to 6 are the ones with an area to centre on. The spinner is optional: the purchase
    // below is requested even when it cannot be shown.
    if (currentlySelectedWorld >= 2 && currentlySelectedWorld <= 6 && worldView[currentlySelectedWorld] && activityIndicator) {
        centerActvityIndicator(activityIndicator, worldView[currentlySelectedWorld], 0, 0);
        activityIndicator->startAnimating();
    }
    // The world's purchase: the one place this screen buys.
    if (ShopViewController* shop = loja()) shop->tryToBuyWorld(currentlySelectedWorld);
    GameLogic::eventoFlurryE("Mundo travado - clicou <OK> ");
}

// Neither the product nor the result is looked at. The spinner stops in both cases, and the locks
// are read afresh from the records and the shop.
void PlayMenuViewController::handleOnShopTransactionCompleted(const std::string&, bool) {
    if (activityIndicator) activityIndicator->stopAnimating();
    updateLayout();
}
