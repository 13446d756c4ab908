/*
 * Queues the reminder and daily-bonus texts, with scheduleLocalNotifications() acting only when
 * nothing is pending, so changed texts or days take effect once the earlier queue is gone.
 */
#include "app/LocalNotificationManager.h"

#include "app/AppDelegate.h"
#include "services/promo/QVOLocalNotification.h"
#include "services/remote_config/RemoteConfig.h"
#include "platform/services/local_notifications.h"
#include "progression/Records.h"

void LocalNotificationManager::scheduleLocalNotifications() {
    // 1.
    Records* records = AppDelegate::shared().recordsJogo;
    // Without a progress record the bonus notices are skipped too, as this return precedes both
    // lists.
    if (records == nullptr) return;
    const std::string lembrete = records->getNotificationMessage();
    const RemoteConfig& config = RemoteConfig::sharedInstance();
    const std::string bonus = config.dailyBonusNotificationMessage;
    // 2.
    if (!platform::LocalNotifications::shared().scheduled().empty()) return;
    // 3-4.
    for (int dia : config.localNotificationsDays) sendNotification(lembrete, "Play", dia * 86400.0);
    // Days become seconds: 3 gives 3 * 86400.0 = 259200.
    for (int dia : config.dailyBonusNotificationDays) sendNotification(bonus, "Play", dia * 86400.0);
}

void LocalNotificationManager::sendNotification(const std::string& message, const std::string& button, double afterTime) {
    QVOLocalNotification::sendNotification(message, button, afterTime);
}

void LocalNotificationManager::clearAllNotifications() { QVOLocalNotification::clearAllNotifications(); }
