// The shell's stand-ins for services of later subsystems (see the headers in this folder).
#include <algorithm>
#include <filesystem>

#include "app/AppDelegate.h"
#include "app/stubs/notifications.h"
#include "app/stubs/stand_in_calls.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/core/run_loop.h"
#include "platform/host/application.h"
#include "platform/services/local_notifications.h"

namespace app_stubs {

// --- Notifications ------------------------------------------------------------------------------

NotificationHandler& NotificationHandler::sharedInstance() {
    // Made with new and never deleted, so a delayed task that runs late in the program still finds
    // it.
    static auto* handler = new NotificationHandler();
    return *handler;
}

// The call is recorded at once, while the entry in `handled` is left to a main run loop task timed
// by `delay`, so the two lists need not fill together.
void NotificationHandler::handleReceivedNotificationWithUserInfo(const platform::Json& userInfo, int state, double delay) {
    recordCall("NotificationHandler.handleReceivedNotificationWithUserInfo");
    // userInfo is captured by copy, because the caller's object may be gone when the task runs.
    platform::RunLoop::main().after(delay, [userInfo, state] { sharedInstance().handled.push_back({userInfo, state}); });
}

void QVOLocalNotification::sendNotification(const std::string& message, const std::string& button, double afterTime) {
    platform::LocalNotification n;
    n.alertBody = message;
    n.alertAction = button;
    // The fire date is absolute: a clock reading of 1000 and an afterTime of 60 give 1060.
    n.fireDate = platform::Clock::shared().now() + afterTime;
    // The badge is a fixed number, not a running count: two notifications both ask for 1.
    n.badgeNumber = 1;
    platform::LocalNotifications::shared().schedule(n);
}

void QVOLocalNotification::clearAllNotifications() {
    platform::LocalNotifications::shared().cancelAll();
    platform::Application::shared().setIconBadgeNumber(0);
}

QVOLocalNotificationAsPushModule::QVOLocalNotificationAsPushModule() {
    platform::NotificationCenter& center = platform::NotificationCenter::shared();
    // The observer captures nothing, so it does not lean on this object; the token is kept for the
    // destructor.
    activeToken_ = center.addObserver(platform::kApplicationDidBecomeActiveNotification,
                                      [](const platform::Notification&) { QVOLocalNotification::clearAllNotifications(); });
    // At every resignation its remote-defined notifications would be scheduled: none yet.
    resignToken_ = center.addObserver(platform::kApplicationWillResignActiveNotification, [](const platform::Notification&) {});
}

QVOLocalNotificationAsPushModule::~QVOLocalNotificationAsPushModule() {
    // Without the removal, each activation would go on clearing notifications after the module is
    // gone.
    platform::NotificationCenter::shared().removeObserver(activeToken_);
    platform::NotificationCenter::shared().removeObserver(resignToken_);
}

void CrossPromoPopupManager::tryToShowPopupAtStartup(bool firstRun, const std::function<bool()>& critical) {
    // The flag is part of the recorded text, so a first run is matched by the ending " YES".
    recordCall(std::string("CrossPromoPopupManager.tryToShowPopupAtStartup ") + (firstRun ? "YES" : "NO"));
}

}  // namespace app_stubs
