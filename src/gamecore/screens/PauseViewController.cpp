/*
 * Runs the pause screen and the game-over panel that can be laid over it, choosing which buttons,
 * banners and penguin offer they show. updateLayout sets what is visible from the shop's
 * purchases, the remote configuration and the multiplayer state, and runs at each appearance and
 * after each shop transaction. gameOver picks the next offer and adds the panel;
 * removeGameOverView takes it off again, and isGameOverBeingDisplayed records which of the two is
 * up. The button handlers end or resume the level through GameLogic, the game screen and
 * GameScreenHook. Purchases come back through handleOnShopTransactionCompleted, so this object has
 * to be registered with the shop while one is pending.
 */
#include "gamecore/screens/PauseViewController.h"

#include <algorithm>

#include "base/SharedHook.h"
#include "services/remote_config/RemoteConfig.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/game_logic.h"
#include "services/ads/BannersManager.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "progression/Records.h"
#include "progression/screens/ShopViewController.h"
#include "progression/GameProgress.h"
#include "progression/ProgressionHook.h"
#include "progression/ShopProducts.h"

namespace {

Shop* lojaDoJogo() { return GameProgress::shared().shop; }
// With no shop yet, this answers false, so the screen keeps its ads layout.
bool semAnuncios() { return lojaDoJogo() != nullptr && lojaDoJogo()->comprouNoAds; }
bool multiplayerLiberado() {
    Records* records = GameProgress::shared().records;
    return records != nullptr && records->isMultiplayerUnlocked();
}
// Null until the game screen is made, which is why callers test the result before using it.
GameViewController* jogo() { return GameViewController::gameScreen(); }

constexpr const char* kProdutoNoAds = ShopProducts::kNoAds;

// An offer of a play mode: its name, picture and product, as the product table gives them.
RecommendedPenguinInfo offerOf(PenguinType type) {
    // The type needs a row in the product table, since the lookup's result is dereferenced
    // straight away.
    const ShopProducts::Product& p = *ShopProducts::ofType(type);
    return {p.title, p.picture, p.id, type};
}

}  // namespace

const RecommendedPenguinInfo& PauseViewController::kidsModePenguinInfo() {
    // Built on the first call and kept for the rest of the program, so the pointers
    // getCurrentlyRecommendedPenguin hands out stay valid.
    static const RecommendedPenguinInfo info = offerOf(kPenguinKidsMode);
    return info;
}
const RecommendedPenguinInfo& PauseViewController::superPenguinInfo() {
    static const RecommendedPenguinInfo info = offerOf(kPenguinSuper);
    return info;
}
const RecommendedPenguinInfo& PauseViewController::magicPenguinInfo() {
    static const RecommendedPenguinInfo info = offerOf(kPenguinMagic);
    return info;
}

PauseViewController::PauseViewController() : VantoroViewController("PauseViewController") {
    platform::AdBannerView::registerLayoutType();
    outlet("gameOverView", &gameOverView);
    outlet("buttonsWithNoAdsView", &buttonsWithNoAdsView);
    outlet("buttonsWithoutNoAdsView", &buttonsWithoutNoAdsView);
    outlet("buttonsWithMultiplayerAndNoAdsView", &buttonsWithMultiplayerAndNoAdsView);
    outlet("buttonsWithMultiplayeWithoutNoAdsView", &buttonsWithMultiplayeWithoutNoAdsView);
    outlet("multiplayerButtonsView", &multiplayerButtonsView);
    outlet("buttonsWithNoAdsGameOverView", &buttonsWithNoAdsGameOverView);
    outlet("buttonsWithoutNoAdsGameOverView", &buttonsWithoutNoAdsGameOverView);
    outlet("percentClearedLabel", &percentClearedLabel);
    outlet("retryButton", &retryButton);
    outlet("skipButton", &skipButton);
    outlet("menuButton", &menuButton);
    outlet("shopButton", &shopButton);
    outlet("noAdsButton", &noAdsButton);
    outlet("noAdsGameOverButton", &noAdsGameOverButton);
    outlet("btnMultiplayer", &btnMultiplayer);
    outlet("btnLockMultiplayer", &btnLockMultiplayer);
    outlet("banner", &banner);
    outlet("recommendedPenguinView", &recommendedPenguinView);
    outlet("recommendedPenguinImageView", &recommendedPenguinImageView);
    outlet("recommendedPenguinLabel", &recommendedPenguinLabel);
    outlet("recommendedPenguinUnlockButton", &recommendedPenguinUnlockButton);
    outlet("recommendedPenguinActivityIndicator", &recommendedPenguinActivityIndicator);
    outlet("gameOverImageViewVersion1", &gameOverImageViewVersion1);
    outlet("gameOverImageViewVersion2", &gameOverImageViewVersion2);

    outletCollection("multiplayerLocks", &multiplayerLocks);
    outletCollection("activityIndicators", &activityIndicators);
    action("resumeGame", [this] { resumeGame(); });
    action("restart", [this] { restart(); });
    action("goMenu", [this] { goMenu(); });
    action("shop", [this] { shop(); });
    action("shopGameOver", [this] { shopGameOver(); });
    action("goMultiplayer", [this] { goMultiplayer(); });
    action("noAds", [this] { noAds(); });
    action("recommendedPenguinButtonPressed", [this] { recommendedPenguinButtonPressed(); });
}

PauseViewController::~PauseViewController() {
    // The shop is given a plain pointer to this object, so it must drop it before the object goes,
    // even if a purchase is still pending.
    if (lojaDoJogo()) lojaDoJogo()->deregisterShopEventListener(this);
}

bool PauseViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == 3 || orientation == 4;
}

// --- Appearance ---------------------------------------------------------------------------------

void PauseViewController::viewDidLoad() {
    VantoroViewController::viewDidLoad();
    // -1 means no offer has been picked yet; the first updateRecommendedPenguin then starts the
    // rotation at 0.
    recommendedPenguinIndex = -1;
    // The resting place is read here, before viewWillAppear moves the card. Read any later, it
    // could be the position off the screen, and the slide would end there.
    recommendedPenguinViewOriginalCenterPosition = recommendedPenguinView ? recommendedPenguinView->center()
                                                                          : platform::Point{0, 0};
    // The game core writes the game-over line before this screen's views exist.
    if (GameViewController* tela = jogo()) tela->percentClearedText.liga(percentClearedLabel);
}

void PauseViewController::viewWillAppear(bool animated) {
    // Paired with the deregistration in viewWillDisappear, so transactions reach this screen while
    // it is shown.
    if (lojaDoJogo()) lojaDoJogo()->registerShopEventListener(this);
    if (recommendedPenguinView) {
        const platform::Point c = recommendedPenguinViewOriginalCenterPosition;
        // Negating x parks the card beyond the left edge, ready to slide in: a card 100 wide
        // centred at 120 spans 70 to 170, and centred at -120 it spans -170 to -70.
        recommendedPenguinView->setCenter({-c.x, c.y});
    }
    VantoroViewController::viewWillAppear(animated);
    // Made once, at the first appearance, and kept for later ones. Until then bannersManager is
    // null, so code that can run earlier, such as gameOver, has to test it.
    if (bannersManager == nullptr) {
        bannersManager =
            BannersManagerFactory::createBannersManagerWithParentView(view(), banner, BannerPositionTopRight, this, this);
    }
    bannersManager->updateAdMobId(RemoteConfig::sharedInstance().admobId);
    // Comes after the banners exist, so that a player who bought the ad removal has them hidden at
    // this same appearance.
    updateLayout();
}

void PauseViewController::viewDidAppear(bool animated) {
    VantoroViewController::viewDidAppear(animated);
    // Covers a gameOver called before the screen was in, which skips the animation because
    // viewIsAppearing is still false. A gameOver called later plays it itself, so one call does
    // not play it twice.
    if (isGameOverBeingDisplayed) playRecommendedPenguinAnimation();
    viewIsAppearing = true;
}

void PauseViewController::viewWillDisappear(bool animated) {
    if (lojaDoJogo()) lojaDoJogo()->deregisterShopEventListener(this);
    // The spinners are stopped here because the screen stops listening to the shop, and a
    // transaction that ends later would not reach it to stop them.
    stopIndicators();
    if (recommendedPenguinActivityIndicator) recommendedPenguinActivityIndicator->stopAnimating();
    VantoroViewController::viewWillDisappear(animated);
}

void PauseViewController::viewDidDisappear(bool animated) {
    VantoroViewController::viewDidDisappear(animated);
    viewIsAppearing = false;
}

// --- Game over ------------------------------------------------------------------------------------

void PauseViewController::gameOver() {
    // The offer is chosen before the panel is added, so the panel comes up with its new picture
    // and name already set.
    updateRecommendedPenguin();
    if (gameOverView) {
        // Laid over the whole pause layout.
        gameOverView->setFrame(view()->bounds());
        view()->addSubview(gameOverView->shared_from_this());
    }
    isGameOverBeingDisplayed = true;
    // The banners move into the panel, which would otherwise cover them; removeGameOverView moves
    // them back.
    if (bannersManager) bannersManager->addBannersToView(gameOverView);
    if (viewIsAppearing) playRecommendedPenguinAnimation();
}

// Moves the offer on by one at each game over, passing over penguins already bought. The index is
// 0 for kids mode, 1 for super, 2 for magic and 3 for no offer. With nothing bought it runs 0, 1,
// 2 and back to 0.
void PauseViewController::updateRecommendedPenguin() {
    Shop* l = lojaDoJogo();
    const bool kids = l && l->comprouKidsMode, super = l && l->comprouSuperPenguin, magic = l && l->comprouMagicPenguin;
    // 1.
    int i = recommendedPenguinIndex + 1;
    // An index of 3 from the last round gives 4 here and starts the rotation over at 0.
    if (i > 3 || recommendedPenguinIndex == -1) i = 0;
    // 2.
    if (i == 0 && kids) i = 1;
    if (i == 1 && super) i = 2;
    // The three tests run in rising order so that one skip can lead to the next: with kids mode
    // and super bought, 0 becomes 1 and then 2 in a single pass.
    if (i == 2 && magic) i = 3;
    // 3.
    if (i >= 3) {
        // Past the last offer, the search wraps to the front: after magic (2) comes 3, which goes
        // back to 0 while kids mode is not bought. With all three bought the index stays 3 and the
        // card is hidden.
        if (!kids) i = 0;
        else if (!super) i = 1;
        else i = 3;
    }
    recommendedPenguinIndex = i;
    // 4.
    updateRecommendedPenguinLayout();
}

// Null for -1 and 3, the two states without an offer, so callers test the result first.
const RecommendedPenguinInfo* PauseViewController::getCurrentlyRecommendedPenguin() const {
    switch (recommendedPenguinIndex) {
        case 0: return &kidsModePenguinInfo();
        case 1: return &superPenguinInfo();
        case 2: return &magicPenguinInfo();
        default: return nullptr;
    }
}

bool PauseViewController::isRecommendedPenguinBought(const RecommendedPenguinInfo& offer) {
    Shop* l = lojaDoJogo();
    // Reads the shop's current flag rather than a stored copy, so the answer changes as soon as a
    // purchase is recorded. A missing shop or a product without a flag counts as not bought.
    const bool* bought = l != nullptr ? ShopProducts::boughtFlag(*l, offer.penguinProductId) : nullptr;
    return bought != nullptr && *bought;
}

void PauseViewController::updateRecommendedPenguinLayout() {
    const RecommendedPenguinInfo* offer = getCurrentlyRecommendedPenguin();
    if (offer) {
        // A bought penguin keeps its card and loses only the unlock button; the index moves on at
        // the next game over, not here.
        if (recommendedPenguinUnlockButton) recommendedPenguinUnlockButton->setHidden(isRecommendedPenguinBought(*offer));
        if (recommendedPenguinLabel) recommendedPenguinLabel->setText(offer->penguinName);
        if (recommendedPenguinImageView) recommendedPenguinImageView->setImageName(offer->penguinImageFilename);
        if (recommendedPenguinView) recommendedPenguinView->setHidden(false);
    } else if (recommendedPenguinView) {
        recommendedPenguinView->setHidden(true);
    }
    // Comes last because the remote switch overrides the setHidden(false) above.
    if (!RemoteConfig::sharedInstance().isRecommendedPenguinEnabled && recommendedPenguinView)
        recommendedPenguinView->setHidden(true);
}

void PauseViewController::playRecommendedPenguinAnimation() {
    if (recommendedPenguinView) {
        const platform::Point c = recommendedPenguinViewOriginalCenterPosition;
        // The animation's callbacks copy the view pointer and the point instead of capturing this.
        // The completion sets the final centre whatever its flag says, so the card ends in its
        // place.
        platform::View* container = recommendedPenguinView;
        container->setCenter({-c.x, c.y});
        platform::animate(
            0.3, [container, c] { container->setCenter(c); }, [container, c](bool) { container->setCenter(c); });
    }
    // "mostrou", "Recommended": with the offer's product, or without one when nothing is offered.
    const RecommendedPenguinInfo* offer = getCurrentlyRecommendedPenguin();
    ShopViewController::sendShopEvent(3, 4, offer ? offer->penguinProductId : std::string());
}

// --- Layout ---------------------------------------------------------------------------------------

void PauseViewController::updateLayout() {
    // 1.
    if (semAnuncios() && bannersManager) bannersManager->hideAllBanners();
    // 2.
    if (isFourInchDisplay()) adjustView(gameOverView);
    // 3.
    const bool recomendado = RemoteConfig::sharedInstance().isRecommendedPenguinEnabled;
    //    The four-inch layout already places the large card in the middle of the wider screen:
    //    stretched over the whole screen it would lose the top of its "TIME'S UP!" ribbon.
    if (gameOverImageViewVersion2) gameOverImageViewVersion2->setHidden(!recomendado);
    // The two card pictures take opposite states, so only one of them shows.
    if (gameOverImageViewVersion1) gameOverImageViewVersion1->setHidden(recomendado);
    // Must follow the two setHidden calls above, since it tells which card is in use from whether
    // the large one is hidden.
    centraConteudoDoGameOver();
    // 4.
    if (readHook<ProgressionHook>()->isMultiplayerModeAvailable() && !GameLogic::getIsMultiplayer()) {
        if (readHook<GameScreenHook>()->shouldUseMultiplayer()) {
            if (btnMultiplayer) btnMultiplayer->setHidden(false);
            // The lock goes once multiplayer is unlocked; until then it shows along with the
            // button.
            if (btnLockMultiplayer) btnLockMultiplayer->setHidden(multiplayerLiberado());
        } else {
            if (btnMultiplayer) btnMultiplayer->setHidden(true);
            if (btnLockMultiplayer) btnLockMultiplayer->setHidden(true);
        }
    }
    // 5.
    setButtons();
    // Refreshes the card for the current offer without moving to the next one, so a purchase just
    // made takes its unlock button away.
    updateRecommendedPenguinLayout();
}

void PauseViewController::centraConteudoDoGameOver() {
    // The line and the buttons stand in the middle of the card shown: the whole small card, or
    // the large card's part left of the recommended penguin's frame.
    platform::View* cartao = gameOverImageViewVersion2 && !gameOverImageViewVersion2->isHidden()
                                 ? static_cast<platform::View*>(gameOverImageViewVersion2)
                                 : gameOverImageViewVersion1;
    // A layout with neither picture gives nothing to centre on, so the line and the buttons keep
    // their places.
    if (cartao == nullptr) return;
    float esquerda = cartao->frame().minX(), direita = cartao->frame().maxX();
    if (cartao == gameOverImageViewVersion2 && recommendedPenguinView)
        direita = std::min(direita, recommendedPenguinView->frame().minX());
    const float centro = (esquerda + direita) / 2;
    // The cast on the first element gives the list a single type, View*; a Label* beside the View*
    // entries would not compile.
    for (platform::View* v : {static_cast<platform::View*>(percentClearedLabel), buttonsWithoutNoAdsGameOverView,
                              buttonsWithNoAdsGameOverView}) {
        if (v == nullptr) continue;
        platform::Rect f = v->frame();
        // Only x changes. With the small card spanning 40 to 440 the centre is 240, and a bar 200
        // wide goes to x 140. The frames are compared as they stand, so they need to share one
        // coordinate space.
        f.origin.x = centro - f.size.width / 2;
        v->setFrame(f);
    }
}

// Chooses the single button bar of the pause layout: the multiplayer one during a race, otherwise
// one of four, by whether ads were removed and whether the multiplayer button is wanted.
void PauseViewController::setButtons() {
    if (GameLogic::getIsMultiplayer()) {
        showButtonsView(multiplayerButtonsView);
    } else {
        // Both conditions are needed: the mode has to be available, and the remote configuration
        // has to want its button on this screen.
        const bool comMultiplayer = readHook<ProgressionHook>()->isMultiplayerModeAvailable() &&
                                    RemoteConfig::sharedInstance().displayMultiplayerButtonAtPauseScreen;
        if (semAnuncios()) {
            if (bannersManager) bannersManager->hideAllBanners();
            if (noAdsButton) noAdsButton->setHidden(true);
            showButtonsView(comMultiplayer ? buttonsWithMultiplayeWithoutNoAdsView : buttonsWithoutNoAdsView);
        } else {
            showButtonsView(comMultiplayer ? buttonsWithMultiplayerAndNoAdsView : buttonsWithNoAdsView);
        }
        const bool disponivel = readHook<ProgressionHook>()->isMultiplayerModeAvailable();
        // Uses the same two conditions as goMultiplayer, so a visible lock matches a button that
        // opens the locked pop-up.
        for (platform::View* cadeado : multiplayerLocks)
            if (cadeado) cadeado->setHidden(disponivel && multiplayerLiberado());
    }
    // The game-over panel gets the bar without the ad-removal button whatever was bought, unlike
    // the pause bars above.
    if (buttonsWithoutNoAdsGameOverView) buttonsWithoutNoAdsGameOverView->setHidden(false);
    if (buttonsWithNoAdsGameOverView) buttonsWithNoAdsGameOverView->setHidden(true);
}

// Hides all five bars before showing the chosen one, so no earlier choice stays visible under it.
// A null argument leaves them all hidden.
void PauseViewController::showButtonsView(platform::View* conjunto) {
    for (platform::View* v : {buttonsWithNoAdsView, buttonsWithoutNoAdsView, buttonsWithMultiplayerAndNoAdsView,
                              buttonsWithMultiplayeWithoutNoAdsView, multiplayerButtonsView})
        if (v) v->setHidden(true);
    if (conjunto) conjunto->setHidden(false);
}

// --- Buttons --------------------------------------------------------------------------------------

void PauseViewController::removeGameOverView() {
    // The banners go back to the pause view before the panel that holds them is taken away;
    // otherwise they would leave the screen with it.
    if (bannersManager) bannersManager->addBannersToView(view());
    if (gameOverView) gameOverView->removeFromSuperview();
    // If this stayed set, a later plain pause on this object would play the offer animation, and
    // Esc would leave for the menu instead of resuming.
    isGameOverBeingDisplayed = false;
}

void PauseViewController::resumeGame() {
    // The game screen starts its display link again when it shows; the level waits for a touch.
    dismiss(false);
}

void PauseViewController::restart() {
    if (GameLogic::getIsMultiplayer()) {
        // In a race the pause screen is dismissed first and the game core then starts the retry;
        // the game screen's own retry is for single-player levels.
        resumeGame();
        GameLogic::multiplayerRetry();
        return;
    }
    if (GameViewController* tela = jogo()) tela->retry();
    removeGameOverView();
    dismiss(false);
}

void PauseViewController::goMenu() {
    // Also called when only the pause layout is up; the panel is then not on screen and the
    // banners simply stay with the pause view.
    removeGameOverView();
    if (GameLogic::getIsMultiplayer()) {
        // No world screen lies under a multiplayer race: MENU leaves it for the multiplayer home
        // screen. The race ends unfinished, so nothing of it is handed over or sent, and the match
        // stays the player's move.
        GameLogic::levelAttemptHasFinishedWithResult(0);
        GameLogic::termina();
        dismiss(false);
        readHook<GameScreenHook>()->callMultiplayerMainController();
        return;
    }
    // The world screen's action removes the screens over it, so this branch has no dismiss of its
    // own. The attempt is then closed with result 0 and termina, as in a race.
    readHook<GameScreenHook>()->dismissScreensAbove();
    GameLogic::levelAttemptHasFinishedWithResult(0);
    GameLogic::termina();
}

bool PauseViewController::handleBackAction() {
    // After a game over there is no level to go back to, so Esc acts as the menu button; over a
    // plain pause it resumes.
    if (isGameOverBeingDisplayed) goMenu();
    else resumeGame();
    return true;
}

void PauseViewController::shop() {
    // The event tells where the shop was opened from; that origin is the only difference from
    // shopGameOver.
    ShopViewController::sendShopDisplayEvent(2);  // "Pause"
    presentShopScreen(false);
}

void PauseViewController::shopGameOver() {
    ShopViewController::sendShopDisplayEvent(4);  // "Game Over"
    presentShopScreen(false);
}

void PauseViewController::goMultiplayer() {
    if (multiplayerLiberado() && readHook<ProgressionHook>()->isMultiplayerModeAvailable()) {
        // The game screen does the switch to multiplayer; without one the button does nothing.
        if (GameViewController* tela = jogo()) tela->goToMultiplayer();
    } else {
        readHook<GameScreenHook>()->showMultiplayerLockedPopup();
    }
}

void PauseViewController::noAds() {
    // Registers again because the end of an earlier purchase deregisters this object while the
    // screen is still up. Without it a second try would leave the spinners turning until the
    // screen closes.
    if (lojaDoJogo()) lojaDoJogo()->registerShopEventListener(this);
    for (platform::ActivityIndicator* i : activityIndicators) i->startAnimating();
    readHook<GameScreenHook>()->noAds();
}

void PauseViewController::recommendedPenguinButtonPressed() {
    const RecommendedPenguinInfo* offer = getCurrentlyRecommendedPenguin();
    // Stops a tap from buying a penguin the player already has, or from buying when no offer is
    // current.
    if (offer == nullptr || isRecommendedPenguinBought(*offer)) return;
    if (recommendedPenguinActivityIndicator) recommendedPenguinActivityIndicator->startAnimating();
    // Registered before buyProduct, so an answer that comes during the call itself is not missed.
    if (lojaDoJogo()) lojaDoJogo()->registerShopEventListener(this);
    if (Shop* l = lojaDoJogo()) l->buyProduct(offer->penguinProductId, 4);  // "Recommended"
}

// The success flag is left unnamed and unused: the shop's bought flags decide, and a failed
// purchase leaves them as they were. Products other than the ad removal and the current offer only
// refresh the layout.
void PauseViewController::handleOnShopTransactionCompleted(const std::string& productId, bool) {
    const RecommendedPenguinInfo* offer = getCurrentlyRecommendedPenguin();
    if (productId == kProdutoNoAds) {
        stopIndicators();
        if (lojaDoJogo()) lojaDoJogo()->deregisterShopEventListener(this);
    } else if (offer && productId == offer->penguinProductId) {
        if (recommendedPenguinActivityIndicator) recommendedPenguinActivityIndicator->stopAnimating();
        if (lojaDoJogo()) lojaDoJogo()->deregisterShopEventListener(this);
        // Puts the new penguin to use at once, but only if the shop now counts it as bought.
        if (isRecommendedPenguinBought(*offer) && lojaDoJogo()) lojaDoJogo()->usePenguin(offer->penguinType);
    }
    // Runs for success and failure alike; after an ad removal it hides the banners and changes the
    // button bar.
    updateLayout();
}

void PauseViewController::stopIndicators() {
    for (platform::ActivityIndicator* i : activityIndicators) i->stopAnimating();
}
