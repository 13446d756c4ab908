// VantoroViewController: the base of the game's full screens (the game screen, the pause
// screen, the menus, the mode selection, the options, help and unlock screens, and later the
// shop). Its layout file is named after the screen class (the platform picks the "iPad" and
// "Iphone5" variants by device); it keeps landscape, tracks whether it is the screen on display,
// opens the shop when the shop's use-it button is pressed, and routes modal presentations
// through the presentation guard.
// Depends on: platform ui, platform core (notifications), base (Utils, the text and touch
// controls its layouts use); the shop screen and its display event through hooks the
// application delegate sets.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/core/notification_center.h"
#include "platform/ui/view_controller.h"

class VantoroViewController;

// The shop screen (owned by the application delegate; on its achievements layout when asked) and
// its display event "Use it" (source 7), read as readHook<ShopScreenHook>()->field(...). The
// fields' defaults are its answers while it is unset: no shop screen to open, no event sent.
struct ShopScreenHook {
    std::function<std::shared_ptr<VantoroViewController>(bool achievements)> shopScreen = [](bool) {
        return std::shared_ptr<VantoroViewController>();
    };
    std::function<void()> shopUseItEvent = [] {};
};

class VantoroViewController : public platform::ViewController {
public:
    // initWithClassName: the screen's class name names its layout file.
    explicit VantoroViewController(std::string className);
    ~VantoroViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // Full screens keep their views for the whole run: a memory warning does nothing.
    virtual void didReceiveMemoryWarning() {}

    // Landscape only: orientations 3 and 4 (landscape right and left).
    virtual bool shouldAutorotateToInterfaceOrientation(int orientation) const;

    static bool isFourInchDisplay();
    // On a four-inch phone: the view's frame becomes 0, 0, 568 x 320.
    static void adjustView(platform::View* view);
    // On a four-inch phone, for a view laid out for the 480-point phone: the view takes the whole
    // screen, a subview that filled it (a backdrop) is widened with it, the others move to the
    // middle. Nothing elsewhere.
    static void centreOnFourInchDisplay(platform::View* view);
    // For a view that was `widthBefore` points wide when its subviews were laid out and is wider
    // now: a subview that filled it is widened with it, the others move to the middle.
    static void centreContent(platform::View* view, float widthBefore);

    void receivedShowShop(const platform::Notification& notification);
    // YES while this screen is the one on display (from viewWillAppear to viewWillDisappear).
    bool isModal() const { return viewIsBeingDisplayed; }
    void showShop();
    virtual void showShop(bool achievements);
    // Presents the shop screen over this one, animated (on its achievements layout when asked).
    void presentShopScreen(bool achievements);

    // Presents over this screen: through the guard when the remote switch
    // useViewControllerPresentManager is on, else straight away. False when the guard dropped it.
    bool presentModalViewController(std::shared_ptr<platform::ViewController> controller, bool animated);
    // Always through the guard. False when the guard dropped it (the completion then never runs).
    bool presentModalViewController(std::shared_ptr<platform::ViewController> controller, bool animated,
                                    std::function<void()> completion);

    // The screen that presented this one through addToController (not retained); null otherwise.
    // (The platform's own parent() is the container a screen sits in.)
    VantoroViewController* parentController() const { return parentController_; }
    void setParentController(VantoroViewController* parent) { parentController_ = parent; }

    // Makes a new screen of class T, presents it over `controller` without the guard and with
    // no completion, makes `controller` its parent and returns it.
    template <class T> static std::shared_ptr<T> addToController(VantoroViewController* controller, bool animated = true) {
        auto screen = std::make_shared<T>();
        if (controller) controller->present(screen, animated);
        screen->setParentController(controller);
        return screen;
    }

    static constexpr const char* kPressedUseItOfShopViewController = "PressedUseItOfShopViewController";

protected:
    bool viewIsBeingDisplayed = false;

private:
    platform::NotificationCenter::Token shopObserver_ = 0;
    VantoroViewController* parentController_ = nullptr;
};
