/*
 * Keeps one process-wide life cycle as a state plus a running flag, and passes accepted changes to
 * the delegate. Moves between states check both first and store the new state before calling out,
 * so a callback reading state() sees the new value. Inactive lies between Active and Background,
 * and a call that would skip it makes the neighbouring move first. Links, notifications and memory
 * warnings reach the delegate only while running.
 */
#include "platform/host/application.h"

#include "platform/core/notification_center.h"

namespace platform {

Application& Application::shared() {
    // Never deleted, so it stays usable by code that runs during static destruction.
    static auto* app = new Application();
    return *app;
}

bool Application::launch(const ApplicationLaunchOptions& options) {
    running_ = true;
    state_ = ApplicationState::Inactive;
    bool answer = delegate_ ? delegate_->didFinishLaunching(*this, options) : true;
    // A launch with a link hands the link over before the first activation, as the phone does.
    if (answer && !options.url.empty()) openURL(options.url, options.sourceApplication);
    // Runs even when the delegate answered false; that answer only goes back to the caller.
    becomeActive();
    return answer;
}

void Application::becomeActive() {
    if (!running_) return;
    // From Background this leaves Inactive, which the next check needs; a call while already
    // Active stops there.
    if (state_ == ApplicationState::Background) enterForeground();
    if (state_ != ApplicationState::Inactive) return;
    state_ = ApplicationState::Active;
    if (delegate_) delegate_->didBecomeActive(*this);
    NotificationCenter::shared().post(kApplicationDidBecomeActiveNotification, this);
}

void Application::resignActive() {
    if (!running_ || state_ != ApplicationState::Active) return;
    state_ = ApplicationState::Inactive;
    if (delegate_) delegate_->willResignActive(*this);
    NotificationCenter::shared().post(kApplicationWillResignActiveNotification, this);
}

void Application::enterBackground() {
    if (!running_) return;
    if (state_ == ApplicationState::Active) resignActive();
    if (state_ != ApplicationState::Inactive) return;
    state_ = ApplicationState::Background;
    if (delegate_) delegate_->didEnterBackground(*this);
}

void Application::enterForeground() {
    if (!running_ || state_ != ApplicationState::Background) return;
    state_ = ApplicationState::Inactive;
    if (delegate_) delegate_->willEnterForeground(*this);
}

void Application::terminate() {
    if (!running_) return;
    resignActive();
    if (delegate_) delegate_->willTerminate(*this);
    NotificationCenter::shared().post(kApplicationWillTerminateNotification, this);
    // Cleared last, so the delegate and observers still find isRunning() true; a second
    // terminate() then does nothing.
    running_ = false;
}

void Application::memoryWarning() {
    if (running_ && delegate_) delegate_->didReceiveMemoryWarning(*this);
}

bool Application::openURL(const std::string& url, const std::string& sourceApplication) {
    if (!running_ || !delegate_) return false;
    return delegate_->openURL(*this, url, sourceApplication);
}

void Application::receiveLocalNotification(const LocalNotification& notification) {
    if (running_ && delegate_) delegate_->didReceiveLocalNotification(*this, notification);
}

void Application::receiveRemoteNotification(const nlohmann::json& payload) {
    if (running_ && delegate_) delegate_->didReceiveRemoteNotification(*this, payload);
}

// Drops everything without calling the delegate; willTerminate is heard only if terminate() ran
// before.
void Application::reset() {
    delegate_ = nullptr;
    window_ = nullptr;
    keyboardFingerTarget_.reset();
    state_ = ApplicationState::Inactive;
    running_ = false;
    badge_ = 0;
    bringToFront_ = nullptr;
}

}  // namespace platform
