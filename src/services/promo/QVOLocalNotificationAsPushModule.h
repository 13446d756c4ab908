// QVOLocalNotificationAsPushModule: local notifications that the remote configuration defines
// (section "LocalNotification": one object or a list of them, each with a message, a button
// text, a moment, an optional payload and countries). The entries that apply to this device
// are kept as units when the section is applied; every unit still to come is scheduled each
// time the game stops being active, and every scheduled notification of the game (the shell's
// reminders too) is cancelled each time it becomes active again, so they exist only while the
// game is not in front. A unit's payload travels with its notification to the notification
// handler when the player opens the game from it.
//
// One instance, made by the application delegate. Main thread.
// Depends on: the remote configuration's handler protocol, QVOLocalNotification, platform core
// (notification center, clock), services (push registration), device (profile).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/data/json.h"
#include "services/remote_config/XRBaseRemoteConfigProtocol.h"

struct QVOLocalNotificationUnit {
    std::string message;
    std::string buttonMessage;
    double dateToSend = 0;  // reference seconds
    platform::Json userInfo;  // null: no payload
    std::optional<std::vector<std::string>> countriesWhereMustBeShow;
    bool dontSendIfPushIsEnabled = false;

    // Same message, moments less than 10 s apart.
    bool isEqual(const QVOLocalNotificationUnit& other) const;
};

class QVOLocalNotificationAsPushModule : public XRBaseRemoteConfigProtocol {
public:
    QVOLocalNotificationAsPushModule();
    ~QVOLocalNotificationAsPushModule() override;
    QVOLocalNotificationAsPushModule(const QVOLocalNotificationAsPushModule&) = delete;
    QVOLocalNotificationAsPushModule& operator=(const QVOLocalNotificationAsPushModule&) = delete;

    // The section: the list is emptied, then each entry that applies is added.
    void setValues(const platform::Json& value, const std::string& FromKey) override;
    void addNotificationUnit(const platform::Json& entry);
    // One entry as a unit; nothing without a message or a readable date.
    static std::optional<QVOLocalNotificationUnit> convertDictionaryToNoticationUnit(const platform::Json& entry);
    // No list or an empty one: everywhere; else only where the device's country is listed.
    static bool isInTheRightCountry(const std::optional<std::vector<std::string>>& countries);
    static bool arePushNotificationsEnabled();

    void willResignActive();
    void didBecomeActive();
    // Every unit whose moment is still to come, in list order.
    void scheduleNotifications();
    void scheduleNotification(const QVOLocalNotificationUnit& unit);
    void cancelNotifications();

    const std::vector<QVOLocalNotificationUnit>& localNotificationsToSchedule() const { return units_; }

private:
    std::vector<QVOLocalNotificationUnit> units_;
    unsigned long long activeToken_ = 0, resignToken_ = 0;
};
