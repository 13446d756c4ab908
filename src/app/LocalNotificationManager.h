// LocalNotificationManager: the game's reminder notifications. When nothing is scheduled, one
// reminder (the progress record's text, button "Play") for each day of the remote list of
// reminder days, then one with the daily-bonus text for each day of the daily-bonus list,
// each that many whole days from now. Class methods only; main thread.
#pragma once
#include <string>

class LocalNotificationManager {
public:
    static void scheduleLocalNotifications();
    static void sendNotification(const std::string& message, const std::string& Button, double afterTime);
    static void clearAllNotifications();
};
