/*
 * Builds one-shot local notifications and hands them to the platform's scheduler; the delay form
 * only adds its delay to the clock and goes through the moment form.
 */
#include "services/promo/QVOLocalNotification.h"

#include "platform/core/clock.h"
#include "platform/host/application.h"
#include "platform/services/local_notifications.h"

void QVOLocalNotification::sendNotificationAtTime(const std::string& message, const std::string& button, double atTime,
                                                  const platform::Json& userInfo) {
    platform::LocalNotification n;
    n.alertBody = message;
    n.alertAction = button;
    n.fireDate = atTime;
    n.badgeNumber = 1;
    // A null payload leaves the notification's own userInfo as constructed.
    if (!userInfo.is_null()) n.userInfo = userInfo;
    platform::LocalNotifications::shared().schedule(n);
}

void QVOLocalNotification::sendNotification(const std::string& message, const std::string& button, double afterTime,
                                            const platform::Json& userInfo) {
    sendNotificationAtTime(message, button, platform::Clock::shared().now() + afterTime, userInfo);
}

void QVOLocalNotification::clearAllNotifications() {
    // This takes no account of who scheduled what, so a caller that still wants a notification has
    // to schedule it again afterwards.
    platform::LocalNotifications::shared().cancelAll();
    platform::Application::shared().setIconBadgeNumber(0);
}
