// Alerts: a title, a message and buttons in a box over everything else, blocking the screens
// under it. The cancel button, when there is one, has index 0 and the other buttons follow in
// order. A press tells the delegate the button's index, then the alert goes away. Tests read
// the top alert from the window and press its buttons by index.
//
// The back button (Esc) presses the button that declines: the cancel button, unless the alert
// names another one (an alert whose cancel button accepts an offer). A finger that went down
// before the alert was shown presses none of its buttons: a click meant for the screen under it
// never answers an alert that popped up under the pointer. An alert that comes up by itself
// (an offer) may keep the click it took as it came up (one that went down before it was shown),
// meant for the screen under it: once the player declines the alert, the click goes on there.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/view.h"

namespace platform {

class Alert;

class AlertDelegate {
public:
    virtual ~AlertDelegate() = default;
    // A button was pressed (before the alert leaves the screen).
    virtual void alertButtonClicked(Alert& alert, int buttonIndex) {}
    // The alert has left the screen (on the main run loop, after the press).
    virtual void alertDidDismiss(Alert& alert, int buttonIndex) {}
};

class Alert : public std::enable_shared_from_this<Alert> {
public:
    // `cancelButton` may be empty (no cancel button).
    static std::shared_ptr<Alert> make(std::string title, std::string message, AlertDelegate* delegate,
                                       std::string cancelButton, std::vector<std::string> otherButtons = {});

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    const std::vector<std::string>& buttonTitles() const { return buttons_; }  // in index order
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    int cancelButtonIndex() const { return cancelIndex_; }  // -1 without one
    // The button the back button presses: the one set, else the cancel button, else the only
    // button of a one-button alert; -1 when there is none.
    int backButtonIndex() const;
    void setBackButtonIndex(int index) { backIndex_ = index; }
    // Keep the click the alert took as it came up (a finger that went down before it was shown
    // and lifted beside its box or on its texts; clicks that begin on the alert are its own);
    // when the alert is declined (its back button, pressed or by Esc) and has left, the click is
    // made again where it landed, provided the same view of the screens is still there and no
    // other alert is on top. Off by default.
    void setPassesClickOnWhenDeclined(bool on) { passesClickOn_ = on; }
    // When the alert was last shown (the shared clock).
    double shownAt() const { return shownAt_; }
    AlertDelegate* delegate = nullptr;                       // not owned
    int tag = 0;

    // Shows it on the current window, on top of everything (and of earlier alerts).
    void show();
    bool isVisible() const { return window_ && !windowAlive_.expired(); }
    // Presses button `index` as a finger would; false (and nothing happens) for no such button
    // or an alert not on show.
    bool clickButton(int index);
    // Takes it off screen as if button `index` had been pressed, without the "clicked" call.
    void dismiss(int index);

    // The alert's layer while it is shown (a dimming backdrop holding the box).
    View* view() const { return view_.get(); }

private:
    Alert() = default;
    class Backdrop;
    void build();
    void close(int index, bool clicked);
    void keepClick(Point location);

    std::string title_, message_;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    int backIndex_ = -1;
    bool passesClickOn_ = false;
    // The click it took as it came up, and the view under it then.
    std::optional<Point> keptClick_;
    std::weak_ptr<View> keptClickView_;
    double shownAt_ = 0;
    Window* window_ = nullptr;
    std::weak_ptr<void> windowAlive_;
    std::shared_ptr<View> view_;
};

}  // namespace platform
