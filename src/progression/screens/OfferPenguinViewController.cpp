/*
 * Shows an offer banner, starts the purchase and reacts to its result. addOfferToView fills the
 * banner and slides it in; buy locks it, registers with the shop and asks for the product; the
 * shop's answer comes back through handleOnShopTransactionCompleted, which tells the delegate.
 * waiting_ links the two halves: an answer counts while it is set, and close clears it. Each step
 * along the way also sends an analytics event.
 */
#include "progression/screens/OfferPenguinViewController.h"

#include <cstdio>

#include "gamecore/game_logic.h"
#include "platform/data/json.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "progression/GameProgress.h"
#include "progression/screens/ShopViewController.h"
#include "progression/screens/picture_fit.h"
#include "services/analytics/DoroduvOzurOzorevize.h"
#include "progression/ShopProducts.h"

namespace {
// Looked up at each use and checked there, as there may be no shop.
Shop* loja() { return GameProgress::shared().shop; }
}  // namespace

OfferPenguinViewController::OfferPenguinViewController() : VantoroViewController("OfferPenguinViewController") {
    outlet("lblBikeName", &lblBikeName);
    outlet("lblTitle", &lblTitle);
    outlet("imgBikeImage", &imgBikeImage);
    outlet("btnGetIt", &btnGetIt);
    outlet("labelGetIt", &labelGetIt);
    action("buy", [this] { buy(); });
    action("close", [this] { close(); });
}

// The shop must not keep a pointer to a listener that is gone.
OfferPenguinViewController::~OfferPenguinViewController() { if (Shop* l = loja()) l->deregisterShopEventListener(this); }

int OfferPenguinViewController::penguinTypeForProduct(const std::string& id) {
    const ShopProducts::Product* product = ShopProducts::find(id);
    // A row of type kPenguinClassic is treated like a missing one: both give kids mode.
    return product != nullptr && product->type != kPenguinClassic ? product->type : kPenguinKidsMode;
}

void OfferPenguinViewController::viewDidLoad() {
    VantoroViewController::viewDidLoad();
    setOfferInformationForProductId(productToOfferId);
}

void OfferPenguinViewController::setOfferInformationForProductId(const std::string& productId) {
    const int tipo = penguinTypeForProduct(productId);
    if (lblBikeName) lblBikeName->setText(ShopState::getPenguinName(tipo));
    mostraFiguraAjustada(imgBikeImage, ShopState::getPenguinRecommendedInGamePopupImage(tipo));
}

void OfferPenguinViewController::addOfferToView(platform::View* parent, const std::string& bikeToOffer,
                                                OfferPenguinDelegate* delegate_) {
    delegate = delegate_;
    // Set before view(), since viewDidLoad reads it.
    productToOfferId = bikeToOffer;
    platform::View* v = view();  // loads: name and picture are filled
    // Needed when the view was already loaded for an earlier offer: viewDidLoad does not run
    // again, and the old name and picture would stay.
    setOfferInformationForProductId(productToOfferId);
    const float meiaAltura = v->frame().size.height / 2;
    // Starts just above the parent's top edge: a banner 80 high has its centre at -40 and slides
    // down to 40.
    v->setCenter({parent->bounds().size.width / 2, -meiaAltura});
    v->userInteractionEnabled = false;
    parent->addSubview(sharedView());
    sendEvent("01. Impression");
    // An animated removal leaves the view at alpha 0.
    v->setAlpha(1);
    const float x = parent->bounds().size.width / 2;
    // The banner may go while it slides in (the game screen pauses, or the next offer takes its
    // place): its entrance then has nothing left to finish.
    platform::animate(
        0.25, [v, x, meiaAltura] { v->setCenter({x, meiaAltura}); },
        [shown = std::weak_ptr<platform::View>(sharedView())](bool) {
            if (std::shared_ptr<platform::View> banner = shown.lock()) banner->userInteractionEnabled = true;
        });
    // Undoes what prepareToProcess did to the button, for a banner shown again after a purchase
    // attempt.
    if (btnGetIt) btnGetIt->setEnabled(true);
    if (labelGetIt) labelGetIt->setHidden(false);
}

void OfferPenguinViewController::removeOfferAnimated(bool animated) {
    if (!isViewLoaded()) return;
    platform::View* v = view();
    // The immediate removal sends no closing event; a failed purchase takes this path and has its
    // own.
    if (!animated) {
        v->removeFromSuperview();
        return;
    }
    sendEvent("02. Closed Offer");
    if (v->superview() == nullptr) return;
    v->userInteractionEnabled = false;
    // The view is kept alive by the animation's completion until it has left its parent.
    std::shared_ptr<platform::View> guarda = sharedView();
    platform::animate(1.0, [v] { v->setAlpha(0); }, [guarda](bool) {
        const float meiaAltura = guarda->frame().size.height / 2;
        guarda->setCenter({guarda->center().x, -meiaAltura});
        guarda->userInteractionEnabled = true;
        guarda->removeFromSuperview();
    });
}

void OfferPenguinViewController::close() {
    removeOfferAnimated(true);
    // A purchase still running is no longer followed: its result would be ignored even if it
    // reached this object.
    waiting_ = false;
    if (Shop* l = loja()) l->deregisterShopEventListener(this);
}

void OfferPenguinViewController::prepareToProcess() {
    platform::View* v = view();
    v->userInteractionEnabled = false;
    if (lblTitle) lblTitle->setText("Processing");
    if (!spinner_) spinner_ = std::make_shared<platform::ActivityIndicator>();
    if (btnGetIt) {
        const platform::Point c = btnGetIt->center();
        // A 30 point square centred on the button: a centre of (100, 50) puts its corner at (85,
        // 35).
        spinner_->setFrame({c.x - 15, c.y - 15, 30, 30});
        btnGetIt->setEnabled(false);
    }
    v->addSubview(spinner_);
    spinner_->startAnimating();
    if (labelGetIt) labelGetIt->setHidden(true);
}

void OfferPenguinViewController::buy() {
    prepareToProcess();
    if (delegate) delegate->startedShopTransfer();
    sendEvent("03. Clicked Get It");
    // Registration and waiting_ come before buyProduct, so that an answer given during that call
    // is not missed.
    if (Shop* l = loja()) l->registerShopEventListener(this);
    waiting_ = true;
    if (Shop* l = loja()) l->buyProduct(productToOfferId, 5);  // "RecommendedInGamePopup"
}

void OfferPenguinViewController::handleOnShopTransactionCompleted(const std::string& productId, bool withSuccess) {
    // Only the purchase of the offered penguin counts: another purchase that ends while the
    // offer shows is not this offer's.
    if (!waiting_ || productId != productToOfferId) return;
    // Cleared before anything else, so a repeated answer for the same product is ignored.
    waiting_ = false;
    // The game screen lets go of its offer when it pauses after a failed purchase: this offer
    // lives on until its handler is done.
    const std::shared_ptr<platform::ViewController> vivo = shared_from_this();
    if (Shop* l = loja()) l->deregisterShopEventListener(this);
    if (withSuccess) {
        sendEvent("04. Finished Purchased");
        // The penguin just bought races the level the player keeps failing.
        if (Shop* l = loja()) l->usePenguin(penguinTypeForProduct(productToOfferId));
        if (delegate) delegate->finishedShopTransferWithSucess();
    } else {
        sendEvent("05. Purchased Cancelled");
        if (spinner_) spinner_->stopAnimating();
        if (delegate) delegate->finishedShopTransferWithError();
        // Comes after the delegate call, which may already have removed the banner or let go of
        // this offer; vivo keeps the object valid for it.
        removeOfferAnimated(false);
    }
}

void OfferPenguinViewController::sendEvent(const std::string& step) {
    char mundoFase[32];
    // World and level joined, such as 3_7. The event name carries step and product, as in
    // "[OFFERBIKE] 01. Impression - " followed by the id.
    std::snprintf(mundoFase, sizeof mundoFase, "%d_%d", GameLogic::getWorld(), GameLogic::getLevel());
    DoroduvOzurOzorevize::sendEvent("[OFFERBIKE] " + step + " - " + productToOfferId,
                                    platform::Json{{"mundo_fase", mundoFase}});
}
