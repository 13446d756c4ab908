// Screens. A ViewController owns one screen's view, made from the layout file named after the
// screen class (see layout_loader.h and screen_metrics.h) or by loadView, and follows the
// life cycle: viewDidLoad once, then viewWillAppear / viewDidAppear and viewWillDisappear /
// viewDidDisappear as it comes on and goes off screen.
//
// Screens present other screens modally over themselves, one at a time; the presented screen
// covers the window. The "did" calls and the completion come at the end of the transition, on
// the main run loop (never inside a draw or the call that asked). Screens are shared objects
// (std::make_shared): a presenter keeps what it presents, a window its root screen.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/ui/layout_loader.h"
#include "platform/ui/view.h"

namespace platform {

class NavigationController;
class Window;

class ViewController : public std::enable_shared_from_this<ViewController>, public LayoutOwner {
public:
    // `layoutName` is the screen class whose layout file makes the view; empty: a plain view.
    explicit ViewController(std::string layoutName = {});
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    const std::string& layoutName() const { return layoutName_; }

    // The screen's view, loaded (and viewDidLoad called) on first use.
    View* view();
    std::shared_ptr<View> sharedView();
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded() { view(); }
    // Top-level views of the layout besides the screen's view.
    const std::vector<std::shared_ptr<View>>& layoutObjects() const { return layoutObjects_; }

    // Life cycle, for screens to override.
    virtual void loadView();  // makes the view from the layout; override to build it in code
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    // From viewWillAppear until viewWillDisappear.
    bool isOnScreen() const { return appearance_ == Appearance::Appearing || appearance_ == Appearance::Shown; }
    // The back button (Esc on the desktop) while this screen is on top: true when the screen
    // did something with it. The default does nothing.
    virtual bool handleBackAction() { return false; }

    // Modal presentation. Presenting while this screen already presents one is refused with a log
    // line (the completion never runs), as is presenting a screen that is already shown.
    void present(std::shared_ptr<ViewController> screen, bool animated, std::function<void()> completion = {});
    // Dismisses what this screen presents (with everything above it), or, when it presents
    // nothing, this screen itself. The completion runs once the transition is over.
    void dismiss(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const { return presented_.get(); }
    ViewController* presentingViewController() const { return presenting_; }

    ViewController* parent() const { return parent_; }        // the container holding this screen
    NavigationController* navigationController() const;       // the nearest one among the containers
    Window* window() const;                                   // the window this screen is shown in

    static constexpr double kTransitionSeconds = 0.3;

    // Outlets and actions, registered in the constructor (before the layout loads).
    template <class T> void outlet(const std::string& name, T** slot);
    // A collection outlet: every view the layout binds under `name` is appended, in layout order.
    template <class T> void outletCollection(const std::string& name, std::vector<T*>* slots);
    void action(const std::string& name, std::function<void()> callback);
    void action(const std::string& name, Control::Action callback);

    // LayoutOwner
    bool bindOutlet(const std::string& name, const std::shared_ptr<View>& view) override;
    Control::Action actionNamed(const std::string& name) override;
    std::string layoutOwnerName() const override;

protected:
    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }
    // The child screen whose appearance follows this one's (a navigation controller's top).
    virtual ViewController* appearanceChild() const { return nullptr; }
    void setParent(ViewController* parent) { parent_ = parent; }

    // Appearance transitions: begin sends the "will" call, end the "did" call; each reaches the
    // appearance child too. A call that would not change the state is dropped.
    void beginAppearance(bool appearing, bool animated);
    void endAppearance();

private:
    friend class Window;
    friend class NavigationController;
    enum class Appearance { Hidden, Appearing, Shown, Disappearing };
    ViewController* presentationHost();  // the outermost container of this screen

    std::string layoutName_;
    std::shared_ptr<View> view_;
    std::vector<std::shared_ptr<View>> layoutObjects_;
    std::vector<std::shared_ptr<View>> outletViews_;  // outlets keep their views
    std::map<std::string, std::function<bool(View&)>> outlets_;
    std::map<std::string, Control::Action> actions_;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
    ViewController* parent_ = nullptr;
    Window* window_ = nullptr;  // set on the window's root screen
    Appearance appearance_ = Appearance::Hidden;
    bool appearanceAnimated_ = false;
};

template <class T> void ViewController::outlet(const std::string& name, T** slot) {
    outlets_[name] = [this, name, slot](View& view) {
        T* typed = dynamic_cast<T*>(&view);
        if (!typed) {
            logf("%s: outlet %s is a %s, not the type the screen expects", layoutOwnerName().c_str(), name.c_str(),
                 view.typeName());
            return false;
        }
        *slot = typed;
        return true;
    };
}

template <class T> void ViewController::outletCollection(const std::string& name, std::vector<T*>* slots) {
    outlets_[name] = [this, name, slots](View& view) {
        T* typed = dynamic_cast<T*>(&view);
        if (!typed) {
            logf("%s: outlet %s is a %s, not the type the screen expects", layoutOwnerName().c_str(), name.c_str(),
                 view.typeName());
            return false;
        }
        slots->push_back(typed);
        return true;
    };
}

// Begins a screen transition of `window` (Window::beginTransition); the call returned ends it,
// once, and does nothing once the window has gone.
std::function<void()> beginTransitionOf(Window* window);

}  // namespace platform
