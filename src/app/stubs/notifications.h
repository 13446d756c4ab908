// Least forms of the notification pieces of remote configuration, ads and analytics, until
// that subsystem lands: the notification handler (keeps what it is handed; only promotions
// would lead to an action, and there are none yet), the local-notification module (schedules
// through the platform's local notifications; clears them all at every activation, as the
// real module does; no remote-defined notifications yet) and the cross-promotion pop-up
// (never shows).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/data/json.h"
#include "services/remote_config/XRBaseRemoteConfigProtocol.h"

namespace app_stubs {

class NotificationHandler {
public:
    static NotificationHandler& sharedInstance();
    // After `AfterDelay` seconds on the main run loop, the payload is handled: kept, so tests
    // can see it (a promotion would be acted on here).
    void handleReceivedNotificationWithUserInfo(const platform::Json& userInfo, int AndApplicationState, double AfterDelay);

    struct Handled {
        platform::Json userInfo;
        int applicationState = 0;
    };
    std::vector<Handled> handled;
    static void resetForTests() { sharedInstance().handled.clear(); }
};

class QVOLocalNotification {
public:
    // One local notification `afterTime` seconds from now: the message as its text, the button
    // as its action, badge 1, no user information.
    static void sendNotification(const std::string& message, const std::string& Button, double afterTime);
    // Cancels every scheduled local notification and sets the badge to 0.
    static void clearAllNotifications();
};

class QVOLocalNotificationAsPushModule : public XRBaseRemoteConfigProtocol {
public:
    QVOLocalNotificationAsPushModule();
    ~QVOLocalNotificationAsPushModule();
    QVOLocalNotificationAsPushModule(const QVOLocalNotificationAsPushModule&) = delete;
    QVOLocalNotificationAsPushModule& operator=(const QVOLocalNotificationAsPushModule&) = delete;
    // The "LocalNotification" section: nothing is kept yet.
    void setValues(const platform::Json& value, const std::string& FromKey) override {}

private:
    unsigned long long activeToken_ = 0, resignToken_ = 0;
};

class CrossPromoPopupManager : public XRBaseRemoteConfigProtocol {
public:
    void setValues(const platform::Json& value, const std::string& FromKey) override {}
    void tryToShowPopupAtStartup(bool firstRun, const std::function<bool()>& isDisplyaingCriticalSectionBlock);
};

}  // namespace app_stubs

using app_stubs::CrossPromoPopupManager;
using app_stubs::NotificationHandler;
using app_stubs::QVOLocalNotification;
using app_stubs::QVOLocalNotificationAsPushModule;
