#include "progression/screens/PopUpPersonalizadoViewController.h"

#include "platform/ui/animation.h"
#include "progression/GameProgress.h"
#include "progression/screens/ShopViewController.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"
#include "progression/ShopProducts.h"
#include "progression/ShopState.h"


PopUpPersonalizadoViewController::PopUpPersonalizadoViewController(std::string title_, std::string message_,
                                                                   std::string button0Text_, std::string penguin_,
                                                                   PopUpPersonalizadoDelegate* delegate_)
    : BaseViewController("PopUpPersonalizadoViewController"),
      delegate(delegate_),
      title(std::move(title_)),
      message(std::move(message_)),
      button0Text(std::move(button0Text_)),
      penguin(std::move(penguin_)) {
    outlet("lblTitle", &lblTitle);
    outlet("lblMessage", &lblMessage);
    outlet("lblButton0Text", &lblButton0Text);
    outlet("lblButton1Text", &lblButton1Text);
    outlet("imgPenguin", &imgPenguin);
    outlet("imgFish", &imgFish);
    outlet("button0", &button0);
    action("getItButtonWasPressed", [this] { getItButtonWasPressed(); });
    action("dismissButtonWasPressed", [this] { dismissButtonWasPressed(); });
    action("dismissPopup", [this] { dismissPopup(); });
}

PopUpPersonalizadoViewController::~PopUpPersonalizadoViewController() { if (Shop* l = GameProgress::shared().shop) l->deregisterShopEventListener(this); }

std::string PopUpPersonalizadoViewController::pictureForProduct(const std::string& id) {
    // A fish offer shows the layout's own fish; a product the offers never name, the super penguin.
    if (ShopProducts::adds(id, &ShopState::estoqueDePeixes)) return "";
    const ShopProducts::Product* product = ShopProducts::offered(id);
    if (product == nullptr) product = ShopProducts::ofType(kPenguinSuper);
    return product->offer.popUpPicture;
}

void PopUpPersonalizadoViewController::viewDidLoad() {
    // The pop-up base's stretch on four-inch phones, then the fit to the window: the desktop
    // window is already landscape, so the pop-up covers it without turning.
    BaseViewController::viewDidLoad();
    if (platform::Window* w = platform::Window::current()) view()->setFrame(w->bounds());
    if (lblTitle) lblTitle->setText(title);
    if (lblMessage) lblMessage->setText(message);
    if (lblButton0Text) lblButton0Text->setText(button0Text);
    if (lblButton1Text) lblButton1Text->setText(button1Text);
    showButton0();
    const std::string picture = pictureForProduct(penguin);
    if (imgFish) imgFish->setHidden(!picture.empty());
    if (imgPenguin) {
        imgPenguin->setHidden(picture.empty());
        if (!picture.empty()) imgPenguin->setImage(picture);
    }
}

void PopUpPersonalizadoViewController::showOnTopOfEverything() {
    platform::Window* w = platform::Window::current();
    if (w == nullptr) return;
    // The back button closes it, as its close button does: it never buys.
    w->addSubview(sharedView(), [fraco = weak_from_this()] {
        if (auto eu = std::dynamic_pointer_cast<PopUpPersonalizadoViewController>(fraco.lock())) eu->dismiss();
    });
    onScreen_ = true;
    // Zooms in from a tenth of its size (the view tree draws no transforms: the frame grows).
    platform::View* v = view();
    const platform::Rect full = w->bounds();
    const platform::Point c = full.center();
    v->setFrame({c.x - full.size.width * 0.05f, c.y - full.size.height * 0.05f, full.size.width * 0.1f,
                 full.size.height * 0.1f});
    platform::animate(0.2, [v, full] { v->setFrame(full); });
}

void PopUpPersonalizadoViewController::getItButtonWasPressed() {
    if (Shop* l = GameProgress::shared().shop) l->registerShopEventListener(this);
    if (delegate) delegate->handleTriedToBuyProduct(penguin);
    hideButton0();
}

void PopUpPersonalizadoViewController::hideButton0() {
    if (button0) button0->setHidden(true);
    if (lblButton0Text) lblButton0Text->setHidden(true);
}

void PopUpPersonalizadoViewController::showButton0() {
    if (button0) button0->setHidden(false);
    if (lblButton0Text) lblButton0Text->setHidden(false);
}

void PopUpPersonalizadoViewController::handleOnShopTransactionCompleted(const std::string& productId, bool withSuccess) {
    // Only the result of this pop-up's own product counts.
    if (productId != penguin) return;
    if (Shop* l = GameProgress::shared().shop) l->deregisterShopEventListener(this);
    if (withSuccess) {
        dismiss();
    } else {
        showButton0();
    }
}

void PopUpPersonalizadoViewController::dismiss() {
    if (Shop* l = GameProgress::shared().shop) l->deregisterShopEventListener(this);
    const bool wasOnScreen = onScreen_;
    onScreen_ = false;
    if (isViewLoaded()) {
        if (platform::Window* w = platform::Window::current()) w->removeSubview(view());
    }
    // The delegate may let go of this pop-up: nothing is touched after it is told.
    if (wasOnScreen && delegate) delegate->handlePopupWasDimissed();
}
