/*
 * Offers one big and three small mode buttons and starts the level with the mode pressed, buying
 * it first when it is a paid one the player lacks. The same slot index addresses the outlet arrays
 * and currentProduct, so exchanging two products exchanges what two buttons show and do. A press
 * leads either straight to proceedToLevelExecution() or into a wait as a shop listener, which a
 * completion, a failure or a timeout ends. Separate timers animate the label, give the buttons
 * back and limit the wait.
 */
#include "app/ModeSelectionViewController.h"

#include "app/AppDelegate.h"
#include "app/MainMenuViewController.h"
#include "app/PlayMenuViewController.h"
#include "app/WorldViewController.h"
#include "gamecore/screens/GameViewController.h"
#include "progression/screens/ShopViewController.h"
#include "platform/core/run_loop.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "services/remote_config/RemoteConfig.h"
#include "progression/ShopProducts.h"

namespace {

// Much shorter than the shop timeout, so between 10 and 120 seconds into an unanswered purchase
// the player can press again.
constexpr double kReenableSeconds = 10;
constexpr double kShopTimeoutSeconds = 120;
constexpr double kLoadingTickSeconds = 0.5;
constexpr int kOrigemModeSelection = 3;  // ShopOrigin "Mode Selection"

// The three paid modes and their buttons' pictures; their names, products and bought flags are
// their rows' in ShopProducts.
struct PaidMode {
    PenguinType tipo;
    const char* bigImage;
    const char* smallImage;
};
// This table decides what counts as paid: a type absent from it is treated as free. Each type
// listed must also have a row in ShopProducts, because the result of ofType() is used directly.
constexpr PaidMode kModosPagos[] = {
    {kPenguinKidsMode, "choose_big_kids.png", "choose_mode_kids.png"},
    {kPenguinSuper, "choose_big_super.png", "choose_mode_super.png"},
    {kPenguinMagic, "choose_big_magic.png", "choose_mode_magic.png"},
};

// Null means the mode is not for sale, and callers use it as that test. Other results point into
// the constant table and stay valid.
const PaidMode* modoPago(PenguinType tipo) {
    for (const PaidMode& m : kModosPagos)
        if (m.tipo == tipo) return &m;
    return nullptr;
}

ShopViewController* lojaDaSelecao() { return AppDelegate::shared().controladorLoja; }

}  // namespace

std::string ModeSelectionViewController::productIdOf(PenguinType tipo) {
    return modoPago(tipo) ? ShopProducts::ofType(tipo)->id : "";
}

ModeSelectionViewController::ModeSelectionViewController() : VantoroViewController("ModeSelectionViewController") {
    // Both lists must follow the order of ModeButton, as b indexes them and the outlet arrays
    // together. With b = 1, smallerLeftButton, smallerLeftButtonLock and smallerLeftUnlockButton
    // are bound to slot 1, and handleSmallerLeftButtonClick reports slot 1.
    static const char* const kNomes[] = {"bigger", "smallerLeft", "smallerRight", "smallerMiddle"};
    static const char* const kAcoes[] = {"handleBiggerButtonClick", "handleSmallerLeftButtonClick",
                                         "handleSmallerRightButtonClick", "handleSmallerMiddleButtonClick"};
    for (int b = 0; b < 4; ++b) {
        const std::string nome = kNomes[b];
        outlet(nome + "ButtonImageView", &buttonImageView[b]);
        outlet(nome + "ButtonLabel", &buttonLabel[b]);
        outlet(nome + "Button", &button[b]);
        // The big slot has no area view, lock or unlock button to bind.
        if (b != kBig) {
            outlet(nome + "ButtonView", &buttonView[b]);
            outlet(nome + "ButtonLock", &buttonLock[b]);
            outlet(nome + "UnlockButton", &unlockButton[b]);
        }
        // b is captured by value, so each action keeps its own slot after the loop has moved on.
        action(kAcoes[b], [this, b] { handleButtonClick(static_cast<ModeButton>(b)); });
    }
    outlet("loadingLabel", &loadingLabel);
    outlet("activityIndicator", &activityIndicator);
    outlet("backgroundImageView", &backgroundImageView);
    outlet("backButton", &backButton);
    action("noAds", [this] { noAds(); });
    action("retry", [this] { retry(); });
    action("next", [this] { next(); });
    action("menu", [this] { menu(); });
    action("goToMenuFromExternalSource", [this] { goToMenuFromExternalSource(); });
    // Fills commonPenguinsDictionary before the first appearance reads it.
    awakeFromNib();
}

ModeSelectionViewController::~ModeSelectionViewController() {
    // The timer callbacks and the shop's listener entry refer to this object, so both are cut
    // before it goes. Pointers are listed so that stop() resets the members themselves and not
    // copies.
    for (auto* timer : {&loadingLabelTimer_, &shopRequestTimeoutTimer_, &reenableButtonsTimer_}) stop(*timer);
    if (ShopViewController* shop = lojaDaSelecao()) shop->deregisterShopEventListener(this);
}

void ModeSelectionViewController::createCommonPenguinInformation(const std::string& name, const std::string& big,
                                                                 const std::string& small, PenguinType tipo) {
    commonPenguinsDictionary[tipo] = ModeSelectionCommonPenguinInfo{name, big, small};
}

// A type found neither here nor in kModosPagos is drawn as Classic Mode by
// updateButtonsAndLabels().
void ModeSelectionViewController::awakeFromNib() {
    auto nome = [](PenguinType t) { return ShopState::getPenguinName(t); };
    createCommonPenguinInformation("Classic Mode", "choose_big_pinguim.png", "choose_mode_V02_pinguim.png", kPenguinClassic);
    createCommonPenguinInformation(nome(3), "choose_big_V02_pinguinette.png", "choose_mode_V02_pinguinette.png", 3);
    createCommonPenguinInformation(nome(5), "choose_big_soldier.png", "choose_mode_V02_soldado.png", 5);
    createCommonPenguinInformation(nome(6), "choose_big_ninja.png", "choose_mode_ninja.png", 6);
    createCommonPenguinInformation(nome(7), "choose_big_quiffo.png", "choose_mode_quiffo.png", 7);
    createCommonPenguinInformation(nome(8), "choose_big_zombie.png", "choose_mode_V02_zombie.png", 8);
    createCommonPenguinInformation(nome(9), "choose_big_punk.png", "choose_mode_punk.png", 9);
    createCommonPenguinInformation(nome(10), "choose_big_viking.png", "choose_mode_V02_viking.png", 10);
    createCommonPenguinInformation(nome(11), "choose_big_fireman.png", "choose_mode_fireman.png", 11);
    createCommonPenguinInformation(nome(12), "choose_big_bear.png", "choose_mode_V02_bear.png", 12);
    createCommonPenguinInformation(nome(13), "choose_big_space.png", "choose_mode_space.png", 13);
}

// Takes the member by reference so that it ends up null as well as cancelled. An empty pointer is
// accepted, which spares callers from checking whether the timer runs.
void ModeSelectionViewController::stop(std::shared_ptr<platform::Timer>& timer) {
    if (timer) timer->invalidate();
    timer.reset();
}

// Free modes count as bought, but only while there is a shop: without one the answer is false for
// them too. That is why the press handler asks modoPago() first.
bool ModeSelectionViewController::isBought(PenguinType tipo) const {
    const ShopViewController* shop = lojaDaSelecao();
    if (!shop) return false;
    // The bought entry is a pointer to a member, so the flag is read live from the shop object.
    return !modoPago(tipo) || shop->*(ShopProducts::ofType(tipo)->bought);
}

// --- Appearance -----------------------------------------------------------------------------------

void ModeSelectionViewController::viewWillAppear(bool animated) {
    VantoroViewController::viewWillAppear(animated);
    // 1.
    if (isFourInchDisplay() && backgroundImageView) backgroundImageView->setImageName("labBackgroundiPhone5.png");
    // 2.
    stop(reenableButtonsTimer_);
    // viewWillDisappear() only deregisters from the shop, so the flags and timers of a wait cut
    // short by leaving are cleared here, before the buttons can be pressed again.
    buttonsEnabled = true;
    waitingForShop = false;
    processingRequest = false;
    hideLoadingLabel();
    if (loadingLabel) loadingLabel->setText("Loading");
    loadingLabelIndex = 0;
    if (activityIndicator) activityIndicator->stopAnimating();
    stop(shopRequestTimeoutTimer_);
    stop(loadingLabelTimer_);
    // 3.
    const PenguinType emUso = lojaDaSelecao() ? lojaDaSelecao()->getCurrentlyUsedPenguin() : kPenguinClassic;
    // The mode in use takes the big slot and no mode appears twice. Type 6 falls to the default
    // and gives 6, kids, magic, super; when a paid mode is in use, the classic one fills the place
    // it leaves.
    switch (emUso) {
    case kPenguinMagic: currentProduct = {kPenguinMagic, kPenguinClassic, kPenguinKidsMode, kPenguinSuper}; break;
    case kPenguinSuper: currentProduct = {kPenguinSuper, kPenguinKidsMode, kPenguinMagic, kPenguinClassic}; break;
    case kPenguinKidsMode: currentProduct = {kPenguinKidsMode, kPenguinClassic, kPenguinMagic, kPenguinSuper}; break;
    default: currentProduct = {emUso, kPenguinKidsMode, kPenguinMagic, kPenguinSuper}; break;
    }
    // Both start equal, so a restore with no swap before it changes nothing.
    previousProduct = currentProduct;
    // 4.
    AppDelegate& app = AppDelegate::shared();
    // Looked up again on each appearance and not owned here. It is null when the menu chain is
    // incomplete, so each use below tests it.
    worldViewController = app.controladorMainMenu && app.controladorMainMenu->controladorPlayMenu
                              ? app.controladorMainMenu->controladorPlayMenu->controladorMundo.get()
                              : nullptr;
    // 5.
    updateButtonsAndLabels();
}

void ModeSelectionViewController::viewDidAppear(bool animated) {
    VantoroViewController::viewDidAppear(animated);
    ShopViewController::sendShopEvent(3, kOrigemModeSelection, "");  // "mostrou"
}

void ModeSelectionViewController::viewWillDisappear(bool animated) {
    // A purchase answered after the screen has gone must not start a level from here.
    if (ShopViewController* shop = lojaDaSelecao()) shop->deregisterShopEventListener(this);
    VantoroViewController::viewWillDisappear(animated);
}

void ModeSelectionViewController::updateButtonsAndLabels() {
    auto mostra = [&](int b, const std::string& imagem, const std::string& nome) {
        if (buttonImageView[b]) buttonImageView[b]->setImageName(imagem);
        if (buttonLabel[b]) buttonLabel[b]->setText(nome);
    };
    // 1-2.
    for (int b = kBig; b <= kMiddle; ++b) {
        const PenguinType tipo = currentProduct[b];
        // Becomes false only for a paid mode not yet bought, so free modes show neither lock nor
        // unlock button.
        bool comprado = true;
        if (const PaidMode* m = modoPago(tipo)) {
            mostra(b, b == kBig ? m->bigImage : m->smallImage, ShopState::getPenguinName(tipo));
            comprado = isBought(tipo);
        } else if (auto it = commonPenguinsDictionary.find(tipo); it != commonPenguinsDictionary.end()) {
            mostra(b, b == kBig ? it->second.penguinBigImageName : it->second.penguinSmallImageName, it->second.penguinName);
        } else {
            mostra(b, b == kBig ? "choose_big_pinguim.png" : "choose_mode_V02_pinguim.png", "Classic Mode");
        }
        if (b == kBig) continue;
        if (buttonLock[b]) buttonLock[b]->setHidden(comprado);
        if (unlockButton[b]) unlockButton[b]->setHidden(comprado);
    }
    // 3.
    if (!RemoteConfig::sharedInstance().showModeSelectionLocks) {
        // Runs after the loop above to override its locks. The unlock buttons keep the visibility
        // they were given and move to the middle of their areas.
        for (int b = kLeft; b <= kMiddle; ++b)
            if (buttonLock[b]) buttonLock[b]->setHidden(true);
        for (int b : {kRight, kMiddle, kLeft}) centerButton(unlockButton[b], buttonView[b]);
    }
}

void ModeSelectionViewController::centerButton(platform::Button* b, platform::View* area) {
    if (!b || !area) return;
    platform::Rect f = b->frame();
    // Adding the area's own x assumes that both views share a parent. An area at x = 100 and 80
    // wide with a button 40 wide gives 100 + (80 - 40) / 2 = 120; the height on screen is
    // untouched.
    f.origin.x = area->frame().origin.x + (area->frame().size.width - f.size.width) / 2;
    b->setFrame(f);
}

// --- Presses ------------------------------------------------------------------------------------------

void ModeSelectionViewController::handleButtonClick(ModeButton b) { tryToUseProductToStartLevel(currentProduct[b], b); }

// A press is dropped only when a request is under way and the buttons are still off. Once the
// 10-second timer has set buttonsEnabled, a press goes through even though waitingForShop is still
// true.
void ModeSelectionViewController::tryToUseProductToStartLevel(PenguinType tipo, int botao) {
    // 1.
    if ((waitingForShop || processingRequest) && !buttonsEnabled) {
        processingRequest = false;
        return;
    }
    // 2.
    showLoadingLabel();
    // Covers just the run of this method and is cleared at its end; the long wait for the shop is
    // marked by waitingForShop.
    processingRequest = true;
    stop(reenableButtonsTimer_);
    reenableButtonsTimer_ = platform::RunLoop::main().after(kReenableSeconds, [this] { reenableButtonsTimerFiredMethod(); });
    buttonsEnabled = false;
    if (!modoPago(tipo) || isBought(tipo)) {
        // 3.
        if (ShopViewController* shop = lojaDaSelecao()) shop->usePenguin(tipo);
        proceedToLevelExecution();
    } else {
        // 4.
        previousProduct = currentProduct;
        // Swaps the wanted mode into the big slot: with 6, kids, magic, super, pressing the left
        // button gives kids, 6, magic, super. A press on the big button needs no swap. tipo is a
        // copy, so the exchange does not alter which product is requested.
        if (botao >= kLeft && botao <= kMiddle) {
            currentProduct[kBig] = tipo;
            currentProduct[botao] = previousProduct[kBig];
        }
        updateButtonsAndLabels();
        requestPurchase(productIdOf(tipo));
    }
    // 5.
    processingRequest = false;
}

// The listener, the timer, the flag and productRequired are all in place before buyProduct() is
// called, so an answer arriving during that call is recognised and ends the wait properly.
void ModeSelectionViewController::requestPurchase(const std::string& productId) {
    // 1-2.
    loadingLabelIndex = 0;
    if (loadingLabel) loadingLabel->setText("Loading");
    ShopViewController* shop = lojaDaSelecao();
    if (shop) shop->registerShopEventListener(this);
    // 3.
    stop(shopRequestTimeoutTimer_);
    // Begins afresh with each request, so a second purchase gets its full 120 seconds.
    shopRequestTimeoutTimer_ =
        platform::RunLoop::main().after(kShopTimeoutSeconds, [this] { shopTimeoutTimerFiredMethod(); });
    // 4-5.
    showLoadingLabel();
    if (activityIndicator) activityIndicator->startAnimating();
    waitingForShop = true;
    productRequired = productId;
    // 6. The one place this screen buys.
    if (shop) shop->buyProduct(productId, kOrigemModeSelection);
}

// --- The shop's answers ------------------------------------------------------------------------------

void ModeSelectionViewController::handleOnShopTransactionCompleted(const std::string& productId, bool withSuccess) {
    // An answer about another product, such as one requested earlier, leaves the current wait
    // running.
    if (productId != productRequired) return;
    // 1.
    ShopViewController* shop = lojaDaSelecao();
    if (shop) shop->deregisterShopEventListener(this);
    stop(shopRequestTimeoutTimer_);
    // 2-3.
    const PaidMode* m = nullptr;
    for (const PaidMode& modo : kModosPagos)
        if (productId == productIdOf(modo.tipo)) m = &modo;
    if (m && isBought(m->tipo)) {
        // What the player owns outweighs withSuccess: a mode marked as bought is used even if the
        // transaction reports failure. shop needs no test here, since isBought() is false without
        // one.
        shop->usePenguin(m->tipo);
    } else if (!withSuccess) {
        handleOnShopTransactionFailed(productId);
        return;
    }
    // 4.
    proceedToLevelExecution();
    // The swapped layout is kept on this path; only a failure or a timeout restores the previous
    // one.
    endWaitForShop();
}

void ModeSelectionViewController::handleOnShopTransactionFailed(const std::string& productId) {
    if (productId != productRequired) return;
    if (ShopViewController* shop = lojaDaSelecao()) shop->deregisterShopEventListener(this);
    stop(shopRequestTimeoutTimer_);
    backToIdle();
}

void ModeSelectionViewController::shopTimeoutTimerFiredMethod() {
    // This timer has just fired, so dropping the handle is enough; stop() is for timers still
    // pending.
    shopRequestTimeoutTimer_.reset();
    // A wait that is already over must not bring up the alert.
    if (!waitingForShop) return;
    if (ShopViewController* shop = lojaDaSelecao()) shop->deregisterShopEventListener(this);
    platform::Alert::make("Failed to connect", "Unable to connect to the Appstore.", this, "", {"Ok"})->show();
    backToIdle();
}

void ModeSelectionViewController::backToIdle() {
    // Undoes the swap made for the purchase, so kids, 6, magic, super becomes 6, kids, magic,
    // super again, and the redraw follows.
    currentProduct = previousProduct;
    updateButtonsAndLabels();
    endWaitForShop();
}

// Gives the buttons back early, without waiting for the rest of the 10 seconds. It leaves the shop
// timeout alone, so callers must have stopped that timer or come from its firing.
void ModeSelectionViewController::endWaitForShop() {
    hideLoadingLabel();
    if (activityIndicator) activityIndicator->stopAnimating();
    waitingForShop = false;
    stop(reenableButtonsTimer_);
    buttonsEnabled = true;
}

void ModeSelectionViewController::reenableButtonsTimerFiredMethod() {
    reenableButtonsTimer_.reset();
    // Only the presses come back; the label, the indicator and the wait for the shop go on.
    buttonsEnabled = true;
}

// --- The loading label ----------------------------------------------------------------------------------

void ModeSelectionViewController::showLoadingLabel() {
    if (loadingLabel) loadingLabel->setHidden(false);
    // A purchase calls this twice, from the press and from requestPurchase(). Stopping the earlier
    // repeating timer keeps the dots from advancing at double speed.
    stop(loadingLabelTimer_);
    loadingLabelTimer_ = platform::RunLoop::main().every(kLoadingTickSeconds, [this] { loadingLabelTimerFiredMethod(); });
}

void ModeSelectionViewController::hideLoadingLabel() {
    if (loadingLabel) loadingLabel->setHidden(true);
    stop(loadingLabelTimer_);
}

void ModeSelectionViewController::loadingLabelTimerFiredMethod() {
    static const char* const kTextos[] = {"Loading", "Loading.", "Loading..", "Loading..."};
    // Runs 0, 1, 2, 3, 0: at 3 the test wraps, which keeps the index inside the four texts.
    loadingLabelIndex = loadingLabelIndex > 2 ? 0 : loadingLabelIndex + 1;
    if (loadingLabel) loadingLabel->setText(kTextos[loadingLabelIndex]);
}

// --- Starting the level ----------------------------------------------------------------------------------

void ModeSelectionViewController::proceedToLevelExecution() {
    // Shared by free, owned and freshly bought modes. The listener and timeout are ended first, so
    // neither can act once the level is starting.
    if (ShopViewController* shop = lojaDaSelecao()) shop->deregisterShopEventListener(this);
    stop(shopRequestTimeoutTimer_);
    // The level is the one the world screen already holds, and it is loaded before the game screen
    // is presented.
    if (worldViewController) worldViewController->carregaFase(worldViewController->fase());
    // Turns the delegate's raw pointer into shared ownership for the presentation, which requires
    // that the controller is already managed by a shared_ptr.
    if (GameViewController* jogo = AppDelegate::shared().controladorJogo) presentModalViewController(jogo->shared_from_this(), true);
}

// --- Forwarded to the world screen --------------------------------------------------------------------------

void ModeSelectionViewController::noAds() {
    if (worldViewController) worldViewController->noAds();
}
void ModeSelectionViewController::retry() {
    if (worldViewController) worldViewController->retry();
}
void ModeSelectionViewController::next() {
    if (worldViewController) worldViewController->next();
}
void ModeSelectionViewController::menu() {
    if (worldViewController) worldViewController->menu();
}
void ModeSelectionViewController::goToMenuFromExternalSource() { menu(); }

bool ModeSelectionViewController::handleBackAction() {
    // Back counts as handled even when there is no world screen for menu() to forward to.
    menu();
    return true;
}
