// The window: what is on the screen, from the bottom up: the root screen, the screens presented
// over it (each over its presenter), screens sliding away, views laid straight into the window
// over every screen, and alerts. The host feeds it touches and keyboard text; it delivers
// touches by hit testing the topmost layer that takes input (the top alert while one is shown,
// else a window view whose interactive part is under the finger, else the top presented
// screen) and draws everything on a canvas. While a screen slides in or out (a modal
// presentation or dismissal, a navigation push or pop), a finger that goes down is dropped, as
// the phone ignores touches during its transitions: a quick second tap never lands on the
// screen on its way in.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/screen_metrics.h"
#include "platform/ui/touch.h"
#include "platform/ui/view.h"

namespace platform {

class Alert;
class Canvas;
class TextField;
class ViewController;

class Window {
public:
    explicit Window(const ScreenMetrics& metrics = ScreenMetrics::current());
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The window alerts show in: the one made last, or the one made current.
    static Window* current();
    void makeCurrent();

    const ScreenMetrics& metrics() const { return metrics_; }
    Rect bounds() const { return metrics_.bounds(); }
    Color backgroundColor = Color::black();

    // The root screen appears at once (its "did" call on the run loop); a former root disappears.
    void setRootViewController(std::shared_ptr<ViewController> root);
    ViewController* rootViewController() const { return root_.get(); }
    // The screen on top of the presented chain (the root when nothing is presented).
    ViewController* topViewController() const;

    // Views laid straight into the window, over every screen and under the alerts, the last
    // added on top. Their frames are in window coordinates. A view given `onBack` is closed by
    // the back button before the screen under it sees it (a pop-up over every screen).
    void addSubview(std::shared_ptr<View> view, std::function<void()> onBack = {});
    void removeSubview(View* view);
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }

    // Alerts, the last shown on top. Only the top one is seen: one under it waits, hidden, until
    // those over it have gone (as the phone shows them; its box would show around a smaller one
    // on top of it, its title over the other's).
    Alert* topAlert() const;
    size_t alertCount() const { return alerts_.size(); }
    const std::vector<std::shared_ptr<Alert>>& alerts() const { return alerts_; }

    // Screen transitions under way (ViewController, NavigationController): from begin to end,
    // fingers that go down are dropped (one already down goes on).
    void beginTransition() { ++transitions_; }
    void endTransition() {
        if (transitions_ > 0) --transitions_;
    }
    bool isInTransition() const { return transitions_ > 0; }

    // Input from the host (points, window coordinates). A finger that went down a moment before
    // the host could hand it over carries the shared clock's time it went down at.
    void touchBegan(int id, Point location);
    void touchBegan(int id, Point location, double timestamp);
    void touchMoved(int id, Point location);
    void touchEnded(int id, Point location);
    void touchCancelled(int id);
    void tap(Point location, int id = 1);  // a finger down and up at one place
    // The mouse wheel turned by `notches` over `location` (ScrollView::scrollWheel): the
    // innermost scroll view under it that can move that way moves. True when one did.
    bool scrollWheel(Point location, Point notches);
    // The view a finger going down at `location` would hit.
    View* hitTest(Point location);
    // The same among the screens and the views laid over them, as if no alert were shown.
    View* hitTestScreens(Point location);
    // The back button: the top alert's declining button (Alert::backButtonIndex), else the top
    // window view that closes on it (one given a back handler, or one whose
    // View::handleBackAction takes it), else the top screen's handleBackAction. True when
    // something took it.
    bool backAction();

    // Keyboard input for the focused text field.
    TextField* focusedTextField() const { return focused_.get(); }
    void setFocusedTextField(std::shared_ptr<TextField> field) { focused_ = std::move(field); }
    void insertText(const std::string& utf8);
    void deleteBackward();
    void returnKey();
    // The desktop's paste by the middle button: the text `text` gives goes into the text field
    // under `location` (in the layer a finger there would reach), which takes the focus first.
    // `text` is asked only when an enabled field lies there; false when none does or the text is
    // empty.
    bool pasteAt(Point location, const std::function<std::string()>& text);

    // Runs pending layouts, then draws every layer (the canvas is in window points).
    void layoutIfNeeded();
    void draw(Canvas& canvas);
    // The view of outlet `name` on the top screen, then further down the chain; nullptr if none.
    // Of several views of one outlet on a screen, the first one shown in this window wins.
    View* findView(const std::string& outletName) const;
    // The views on screen, bottom layer first (for dumps and tests).
    std::vector<View*> layers() const;

    // Used by screens and alerts.
    void addDeparting(std::shared_ptr<View> view);
    void removeDeparting(View* view);
    void attachView(View& rootView) { rootView.hostWindow_ = this; }
    void detachView(View& rootView) {
        if (rootView.hostWindow_ == this) rootView.hostWindow_ = nullptr;
    }
    void addAlert(std::shared_ptr<Alert> alert);
    void removeAlert(Alert* alert);
    std::weak_ptr<void> lifetime() const { return alive_; }

private:
    enum class Phase { Began, Moved, Ended, Cancelled };
    void showTopAlertAlone();
    void deliver(Phase phase, Touch& touch);

    ScreenMetrics metrics_;
    std::shared_ptr<ViewController> root_;
    std::vector<std::shared_ptr<View>> departing_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::map<const View*, std::function<void()>> backHandlers_;
    std::vector<std::shared_ptr<Alert>> alerts_;
    std::map<int, std::unique_ptr<Touch>> touches_;
    std::shared_ptr<TextField> focused_;
    int transitions_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace platform
