// The application object and its delegate: the life cycle the game's delegate is driven
// through (launch, become active, resign, background, foreground, terminate, memory warning),
// opened links and notifications. Hosts (window or headless) turn their events into these calls;
// the Application keeps the order the phone gives them: a resign always comes before entering
// the background, a return to the foreground always before becoming active again.
// The host also hands it the window the delegate shows its screens in.
#pragma once
#include <nlohmann/json.hpp>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class Application;
class View;
class Window;

// Posted on the shared NotificationCenter, with the Application as sender, right after the
// delegate has heard the matching call.
inline constexpr const char* kApplicationDidBecomeActiveNotification = "ApplicationDidBecomeActive";
inline constexpr const char* kApplicationWillResignActiveNotification = "ApplicationWillResignActive";
inline constexpr const char* kApplicationWillTerminateNotification = "ApplicationWillTerminate";

// A state as the game reads it: active 0, inactive 1, background 2.
enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };

struct LocalNotification {
    std::string alertBody;
    std::string alertAction;
    double fireDate = 0;  // reference seconds
    int badgeNumber = 0;
    nlohmann::json userInfo = nlohmann::json::object();
};

// What the application was launched with (a notification or a link). Named apart from the
// command line's LaunchOptions (platform/device), which chooses the device and profile.
struct ApplicationLaunchOptions {
    bool hasLocalNotification = false;
    LocalNotification localNotification;
    nlohmann::json remoteNotification;  // null when the launch carried none
    std::string url;                    // empty when the launch carried none; handed to
                                        // openURL after the launch when the delegate agrees
    std::string sourceApplication;      // who opened the link
};

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(Application&, const ApplicationLaunchOptions&) { return true; }
    virtual void didBecomeActive(Application&) {}
    virtual void willResignActive(Application&) {}
    virtual void didEnterBackground(Application&) {}
    virtual void willEnterForeground(Application&) {}
    virtual void willTerminate(Application&) {}
    virtual void didReceiveMemoryWarning(Application&) {}
    virtual bool openURL(Application&, const std::string& url, const std::string& sourceApplication) { return false; }
    virtual void didReceiveLocalNotification(Application&, const LocalNotification&) {}
    virtual void didReceiveRemoteNotification(Application&, const nlohmann::json& payload) {}
    virtual void didRegisterForRemoteNotifications(Application&, const std::string& deviceToken) {}
    virtual void didFailToRegisterForRemoteNotifications(Application&, const std::string& error) {}
};

class Application {
public:
    static Application& shared();

    void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }  // not owned
    ApplicationDelegate* delegate() const { return delegate_; }
    ApplicationState state() const { return state_; }
    bool isRunning() const { return running_; }

    // The window the host shows (the delegate puts its root screen in it); nullptr before a
    // host is up. Not owned.
    Window* window() const { return window_; }
    void setWindow(Window* window) { window_ = window; }

    // The view that holding the keyboard's Space bar touches, as a finger held at its centre
    // (the game screen registers its view while it is shown). Without one, Space does nothing.
    void setKeyboardFingerTarget(const std::shared_ptr<View>& view) { keyboardFingerTarget_ = view; }
    std::shared_ptr<View> keyboardFingerTarget() const { return keyboardFingerTarget_.lock(); }

    // --- driven by the host ---
    // Launch, the launch's link (if any), then the first activation at once (as the phone does).
    // Returns the delegate's answer.
    bool launch(const ApplicationLaunchOptions& options = {});
    void becomeActive();     // from the background this first returns to the foreground
    void resignActive();     // no-op unless active
    void enterBackground();  // resigns first when active
    void enterForeground();  // no-op unless in the background
    void terminate();        // resigns first when active; then the delegate's willTerminate
    void memoryWarning();
    bool openURL(const std::string& url, const std::string& sourceApplication = {});
    void receiveLocalNotification(const LocalNotification& notification);
    void receiveRemoteNotification(const nlohmann::json& payload);

    // --- asked by the game ---
    int iconBadgeNumber() const { return badge_; }
    void setIconBadgeNumber(int badge) { badge_ = badge; }
    // Brings the game's window to the front and restores it when minimised (a second window of
    // the same profile handed itself over). The host installs how; without one, nothing happens.
    void bringToFront() {
        if (bringToFront_) bringToFront_();
    }
    void setBringToFront(std::function<void()> action) { bringToFront_ = std::move(action); }

    // Back to a fresh, not-running application (tests).
    void reset();

private:
    ApplicationDelegate* delegate_ = nullptr;
    Window* window_ = nullptr;
    std::weak_ptr<View> keyboardFingerTarget_;
    ApplicationState state_ = ApplicationState::Inactive;
    bool running_ = false;
    int badge_ = 0;
    std::function<void()> bringToFront_;
};

}  // namespace platform
