/*
 * Tracks whether a screen is on display and uses that to decide which one reacts to the shop's
 * use-it notification. Loading the view subscribes to it; the handler then goes through showShop
 * and presentShopScreen to the modal presentation, which runs directly or through the shared
 * guard. Separate helpers widen and recentre layouts on four-inch phones.
 */
#include "base/screens/VantoroViewController.h"

#include "base/screens/ViewControllersPresentationManager.h"
#include "base/Utils.h"
#include "base/layout_types.h"
#include "platform/core/log.h"
#include "services/remote_config/RemoteConfig.h"
#include "base/SharedHook.h"

VantoroViewController::VantoroViewController(std::string className) : ViewController(std::move(className)) {
    registerShellLayoutTypes();
}

VantoroViewController::~VantoroViewController() {
    // Zero means viewDidLoad never subscribed. The observer's callback captures `this`, so it must
    // be removed before the object goes away.
    if (shopObserver_ != 0) platform::NotificationCenter::shared().removeObserver(shopObserver_);
}

void VantoroViewController::viewDidLoad() {
    viewIsBeingDisplayed = false;
    ViewController::viewDidLoad();
    // A loaded screen keeps listening while covered by another; the isModal checks make it ignore
    // the notification then.
    shopObserver_ = platform::NotificationCenter::shared().addObserver(
        kPressedUseItOfShopViewController, [this](const platform::Notification& n) { receivedShowShop(n); });
}

void VantoroViewController::viewWillAppear(bool animated) {
    viewIsBeingDisplayed = true;
    ViewController::viewWillAppear(animated);
}

void VantoroViewController::viewWillDisappear(bool animated) {
    viewIsBeingDisplayed = false;
    ViewController::viewWillDisappear(animated);
}

bool VantoroViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == 3 || orientation == 4;
}

bool VantoroViewController::isFourInchDisplay() { return Utils::isFourInchDisplay(); }

void VantoroViewController::adjustView(platform::View* view) {
    // Landscape size: the sides are swapped compared with the portrait bounds that Utils reads.
    if (view && isFourInchDisplay()) view->setFrame({0, 0, 568, 320});
}

void VantoroViewController::centreOnFourInchDisplay(platform::View* view) {
    if (!view || !isFourInchDisplay()) return;
    // Must be read before adjustView, which overwrites the width that centreContent needs for its
    // offset.
    const float antes = view->frame().size.width;
    adjustView(view);
    centreContent(view, antes);
}

void VantoroViewController::centreContent(platform::View* view, float widthBefore) {
    if (!view) return;
    const float largura = view->frame().size.width;
    // Half of the added width: from 480 to 568 points gives 44.
    const float desvio = (largura - widthBefore) / 2;
    // Also makes a repeated centreOnFourInchDisplay harmless: the width is already 568, the offset
    // is 0 and nothing shifts twice.
    if (desvio <= 0) return;
    for (const auto& sub : view->subviews()) {
        platform::Rect f = sub->frame();
        // With the offset of 44, a backdrop at x 0 and 480 wide becomes 568 wide, while a button
        // at x 100 moves to 144 and keeps its width.
        if (f.origin.x <= 0 && f.size.width >= widthBefore) f.size.width = largura;
        else f.origin.x += desvio;
        sub->setFrame(f);
    }
}

void VantoroViewController::receivedShowShop(const platform::Notification& notification) {
    // The method is public, so it checks the name itself and does not rely on the subscription's
    // filter.
    if (notification.name != kPressedUseItOfShopViewController) return;
    // The shop's display event "Use it" (source 7), once: from the screen on display, which opens
    // the shop (or, when it is the shop, turns to its achievements). Screens under it stay quiet.
    if (isModal()) readHook<ShopScreenHook>()->shopUseItEvent();
    // The virtual overload, so a subclass can answer the button in its own way.
    showShop(true);
}

void VantoroViewController::showShop() { showShop(false); }

void VantoroViewController::showShop(bool achievements) {
    if (!isModal()) return;
    presentShopScreen(achievements);
}

void VantoroViewController::presentShopScreen(bool achievements) {
    // Without a shop hook set, the default answers an empty pointer and the request ends in the
    // log line below.
    std::shared_ptr<VantoroViewController> loja = readHook<ShopScreenHook>()->shopScreen(achievements);
    if (!loja) {
        platform::logf("%s: there is no shop screen to open", layoutName().c_str());
        return;
    }
    presentModalViewController(std::move(loja), true);
}

bool VantoroViewController::presentModalViewController(std::shared_ptr<platform::ViewController> controller,
                                                       bool animated) {
    // With the switch off the guard is neither asked nor told: its time and flag stay as they
    // were, and the answer is true.
    if (RemoteConfig::sharedInstance().useViewControllerPresentManager)
        return ViewControllersPresentationManager::sharedInstance().presentModalViewController(std::move(controller),
                                                                                              animated, this);
    present(std::move(controller), animated);
    return true;
}

bool VantoroViewController::presentModalViewController(std::shared_ptr<platform::ViewController> controller,
                                                       bool animated, std::function<void()> completion) {
    // Ignores the remote switch, unlike the overload without a completion.
    return ViewControllersPresentationManager::sharedInstance().presentModalViewController(
        std::move(controller), animated, this, std::move(completion));
}
