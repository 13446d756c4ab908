/*
 * Fills the level selection from the progress records at each appearance and turns button presses
 * into level loads. The constructor ties layout names to outlets and actions; viewWillAppear then
 * sets stars, locks and titles, and goFase reads a lock's hidden state to decide whether levels 2
 * to 8 may open. goToLevel either hands over to the mode selection with the level kept in fase_,
 * or presents the game screen and loads at once. retry and next work from that same fase_ and end
 * the running level before they load another.
 */
#include "app/WorldViewController.h"

#include <cstdio>

#include "app/AppDelegate.h"
#include "app/ModeSelectionViewController.h"
#include "base/Utils.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/game_logic.h"
#include "services/ads/BannersManager.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "progression/Records.h"
#include "progression/screens/ShopViewController.h"
#include "services/remote_config/RemoteConfig.h"

namespace {
constexpr const char* kEstrelaGanha = "estrela1.png";
constexpr const char* kEstrelaFaltando = "estrela2.png";
const char* const kWorldLabels[] = {"Antarctic", "Sahara", "Brazil", "Rainbow", "Hawaii", "Flying Mountains"};

Records* registrosDoJogo() { return AppDelegate::shared().recordsJogo; }
ShopViewController* lojaDoJogo() { return AppDelegate::shared().controladorLoja; }
}  // namespace

const char* WorldViewController::worldName(int mundo) {
    // The range check keeps the index inside the six labels: world 6 gives index 5, "Flying
    // Mountains", while 0 or 7 falls back to index 0.
    return mundo >= 2 && mundo <= 6 ? kWorldLabels[mundo - 1] : kWorldLabels[0];
}

WorldViewController::WorldViewController() : VantoroViewController("WorldViewController") {
    platform::AdBannerView::registerLayoutType();
    static const char kLetras[] = {'A', 'B', 'C'};
    for (int n = 1; n <= 8; ++n) {
        const std::string numero = std::to_string(n);
        // Level 3 with i = 1 ties "estrela3B" to estrela[3][1]. Level 1 has no lock outlet, so
        // lock[1] stays null.
        for (int i = 0; i < 3; ++i) outlet("estrela" + numero + kLetras[i], &estrela[n][i]);
        if (n >= 2) outlet("lock" + numero, &lock[n]);
        outlet("fase" + numero + "Button", &faseButton[n]);
        action("goFase" + numero, [this, n] { goFase(n); });
    }
    outlet("shortWorldNameView", &shortWorldNameView);
    outlet("longWorldNameView", &longWorldNameView);
    outlet("worldLabel", &worldLabel);
    outlet("starsInCurrentWorldLabel", &starsInCurrentWorldLabel);
    outlet("worldLongNameLabel", &worldLongNameLabel);
    outlet("starsInCurrentWorldLongNameLabel", &starsInCurrentWorldLongNameLabel);
    outlet("helpView", &helpView);
    outlet("banner", &banner);
    outlet("noAdsButton", &noAdsButton);
    outlet("backButton", &backButton);
    outlet("leaderboardButton", &leaderboardButton);
    outlet("helpPlayButton", &helpPlayButton);
    action("goFase1FromHelp", [this] { goFase1FromHelp(); });
    action("goBack", [this] { goBack(); });
    action("noAds", [this] { noAds(); });
    action("showLeaderboard", [this] { showLeaderboard(); });
}

WorldViewController::~WorldViewController() = default;

// --- Appearance -----------------------------------------------------------------------------------

void WorldViewController::viewWillAppear(bool animated) {
    Records* r = registrosDoJogo();
    // 1. Stars.
    for (int n = 1; n <= 8; ++n) {
        // Without records s is 0 and all three stars show as missing. With s = 2 the images at i =
        // 0 and 1 are won and the one at 2 is missing.
        const int s = r ? r->nEstrelasFase(n, mundo_) : 0;
        for (int i = 0; i < 3; ++i)
            if (platform::ImageView* image = estrela[n][i]) image->setImageName(s >= i + 1 ? kEstrelaGanha : kEstrelaFaltando);
    }
    // 2. Locks.
    for (int n = 2; n <= 8; ++n)
        if (lock[n]) lock[n]->setHidden(r && r->isUnlockedFase(n, mundo_));
    // 3-4. Star total and name.
    char total[16];
    // Sixteen bytes hold any 32-bit count: at most 11 characters, then "/24" and the terminator,
    // make 15.
    std::snprintf(total, sizeof total, "%d/24", r ? r->nEstrelasMundo(mundo_) : 0);
    for (platform::Label* l : {starsInCurrentWorldLabel, starsInCurrentWorldLongNameLabel})
        if (l) l->setText(total);
    for (platform::Label* l : {worldLabel, worldLongNameLabel})
        if (l) l->setText(worldName(mundo_));
    // 5. World 6's long name takes the long title area.
    Utils::showOrHideOpositeView(shortWorldNameView, longWorldNameView, mundo_ == 6);
    // 6. Banners.
    if (bannersManager == nullptr)
        bannersManager =
            BannersManagerFactory::createBannersManagerWithParentView(view(), banner, BannerPositionTopCenter, this, this);
    // The manager is made once, but the id is handed over at each appearance, so a changed remote
    // value reaches it.
    bannersManager->updateAdMobId(RemoteConfig::sharedInstance().admobId);
    // 7.
    if (ShopViewController* shop = lojaDoJogo(); shop && shop->comprouNoAds) {
        // Checked after the manager exists and at each appearance, so a purchase made since the
        // last one takes effect here.
        bannersManager->hideAllBanners();
        if (noAdsButton) noAdsButton->setHidden(true);
    }
    // 8.
    VantoroViewController::viewWillAppear(animated);
}

// --- Level buttons ------------------------------------------------------------------------------------

void WorldViewController::goFase(int fase) {
    // This range also keeps the index into lock valid further down.
    if (fase < 1 || fase > 8) return;
    if (fase == 1) {
        if (mundo_ != 1) {
            goToLevel(1);
            return;
        }
        // World 1 level 1: the help view first.
        if (helpView == nullptr) {
            goToLevel(1);
            return;
        }
        // The outlet is a raw pointer, so the shared pointer is recovered from the view itself to
        // add it. Once the view has a superview, isShowingHelp returns true.
        view()->addSubview(helpView->weak_from_this().lock());
        view()->bringSubviewToFront(helpView);
        helpView->setHidden(false);
        if (isFourInchDisplay()) adjustView(helpView);
        return;
    }
    // A locked level's button does nothing.
    if (lock[fase] && lock[fase]->isHidden()) goToLevel(fase);
}

void WorldViewController::goFase1FromHelp() {
    // Taken off first, so isShowingHelp is false again and a later back action leaves the screen
    // instead of closing the help.
    if (helpView) helpView->removeFromSuperview();
    goToLevel(1);
}

bool WorldViewController::isShowingHelp() const { return helpView != nullptr && helpView->superview() != nullptr; }

void WorldViewController::goToLevel(int fase) {
    AppDelegate& app = AppDelegate::shared();
    // 1.
    if (!(fase == 1 && mundo_ == 1) && RemoteConfig::sharedInstance().isModeSelectionEnabled &&
        app.modeSelectionViewController) {
        // Only the level number is kept on this path; loading waits for a later carregaFase. World
        // 1 level 1 skips it, while level 1 of world 2 can take it.
        fase_ = fase;
        presentModalViewController(app.modeSelectionViewController->shared_from_this(), true);
        return;
    }
    // 2. A presentation the guard drops does not stop the level from loading.
    if (app.controladorJogo) presentModalViewController(app.controladorJogo->shared_from_this(), true);
    carregaFase(fase);
}

bool WorldViewController::carregaFase(int fase) {
    // Stored before the load and whatever its result, so retry repeats this level and next counts
    // from it.
    fase_ = fase;
    return GameLogic::carregaFase(fase, mundo_);
}

void WorldViewController::retry() {
    GameLogic::termina();
    carregaFase(fase_);
}

void WorldViewController::next() {
    GameLogic::termina();
    // A world ends at level 8: next from 7 loads 8, next from 8 returns to this screen.
    if (fase_ > 7) dismissScreensAbove();
    else carregaFase(fase_ + 1);
}

void WorldViewController::menu() {
    GameLogic::termina();
    dismissScreensAbove();
}

void WorldViewController::dismissScreensAbove() {
    // With nothing presented, dismiss would close this screen itself, which is how goBack uses it.
    if (presentedViewController()) dismiss(true);
}

void WorldViewController::goBack() { dismiss(true); }

bool WorldViewController::handleBackAction() {
    // Back with the help open only takes the help away: no level starts, and the screen stays.
    if (isShowingHelp()) helpView->removeFromSuperview();
    else goBack();
    return true;
}

void WorldViewController::noAds() {
    // The removal of ads: the one place this screen buys.
    if (ShopViewController* shop = lojaDoJogo()) shop->buyNoAds();
    // Logged even when there is no shop to buy from.
    GameLogic::eventoFlurryE("No Ads popUp");
}

void WorldViewController::showLeaderboard() {
    if (Records* r = registrosDoJogo()) r->showLeaderboard(mundo_, this);
}

bool WorldViewController::bannerActionShouldBegin(platform::AdBannerView&, bool) {
    AppDelegate::shared().saveRecords();
    return true;
}
