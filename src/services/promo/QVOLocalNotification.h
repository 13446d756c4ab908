// QVOLocalNotification: the game's scheduling of local notifications (class level), over the
// platform's local notifications kept in the profile and shown on the desktop. Used by the
// remote-defined notifications and by the shell's reminders.
// Main thread. Depends on: platform services (local notifications), host (badge), core (clock).
#pragma once
#include <string>

#include "platform/data/json.h"

class QVOLocalNotification {
public:
    // sendNotification:Button:atTime:WithUserInfo: one notification at the moment `atTime`
    // (reference seconds): the message as its text, the button as its action, badge 1, the
    // payload when it is not null; no repeat.
    static void sendNotificationAtTime(const std::string& message, const std::string& Button, double atTime,
                                       const platform::Json& WithUserInfo = nullptr);
    // sendNotification:Button:afterTime:[WithUserInfo:]: the same `afterTime` seconds from now.
    static void sendNotification(const std::string& message, const std::string& Button, double afterTime,
                                 const platform::Json& WithUserInfo = nullptr);
    // Cancels every scheduled local notification of the game and sets the badge to 0.
    static void clearAllNotifications();
};
