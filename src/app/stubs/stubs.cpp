// The shell's stand-ins for services of later subsystems (see the headers in this folder).
#include <algorithm>
#include <filesystem>

#include "app/AppDelegate.h"
#include "app/stubs/facebook.h"
#include "app/stubs/notifications.h"
#include "app/stubs/stand_in_calls.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/core/random.h"
#include "platform/device/device_identifier.h"
#include "platform/core/run_loop.h"
#include "platform/host/application.h"
#include "platform/services/local_notifications.h"

namespace app_stubs {

// --- Notifications ------------------------------------------------------------------------------

NotificationHandler& NotificationHandler::sharedInstance() {
    static auto* handler = new NotificationHandler();
    return *handler;
}

void NotificationHandler::handleReceivedNotificationWithUserInfo(const platform::Json& userInfo, int state, double delay) {
    recordCall("NotificationHandler.handleReceivedNotificationWithUserInfo");
    platform::RunLoop::main().after(delay, [userInfo, state] { sharedInstance().handled.push_back({userInfo, state}); });
}

void QVOLocalNotification::sendNotification(const std::string& message, const std::string& button, double afterTime) {
    platform::LocalNotification n;
    n.alertBody = message;
    n.alertAction = button;
    n.fireDate = platform::Clock::shared().now() + afterTime;
    n.badgeNumber = 1;
    platform::LocalNotifications::shared().schedule(n);
}

void QVOLocalNotification::clearAllNotifications() {
    platform::LocalNotifications::shared().cancelAll();
    platform::Application::shared().setIconBadgeNumber(0);
}

QVOLocalNotificationAsPushModule::QVOLocalNotificationAsPushModule() {
    platform::NotificationCenter& center = platform::NotificationCenter::shared();
    activeToken_ = center.addObserver(platform::kApplicationDidBecomeActiveNotification,
                                      [](const platform::Notification&) { QVOLocalNotification::clearAllNotifications(); });
    // At every resignation its remote-defined notifications would be scheduled: none yet.
    resignToken_ = center.addObserver(platform::kApplicationWillResignActiveNotification, [](const platform::Notification&) {});
}

QVOLocalNotificationAsPushModule::~QVOLocalNotificationAsPushModule() {
    platform::NotificationCenter::shared().removeObserver(activeToken_);
    platform::NotificationCenter::shared().removeObserver(resignToken_);
}

void CrossPromoPopupManager::tryToShowPopupAtStartup(bool firstRun, const std::function<bool()>& critical) {
    recordCall(std::string("CrossPromoPopupManager.tryToShowPopupAtStartup ") + (firstRun ? "YES" : "NO"));
}

// --- Facebook -------------------------------------------------------------------------------------

ZulFacebookManager& ZulFacebookManager::getInstance() {
    static auto* manager = new ZulFacebookManager();
    return *manager;
}

void ZulFacebookManager::registerAuthenticationEventListener(ZulFacebookManagerEventListener* listener) {
    for (auto* l : listeners_)
        if (l == listener) return;
    listeners_.push_back(listener);
}

void ZulFacebookManager::performLoginForced(bool forced) {
    recordCall(std::string("ZulFacebookManager.performLoginForced ") + (forced ? "YES" : "NO"));
    // No social network on this desktop: the login fails, and each listener hears it once.
    platform::RunLoop::main().post([] {
        std::vector<ZulFacebookManagerEventListener*> listeners;
        listeners.swap(getInstance().listeners_);
        for (auto* l : listeners) l->handleFinishedLoginProcedureWithSuccess(false);
    });
}

void ZulFacebookManager::migrateToFBSDK3() { recordCall("ZulFacebookManager.migrateToFBSDK3"); }

void ZulFacebookManager::requestRandomFacebookAppUserWithUserIdNotIn(const std::optional<std::vector<std::string>>&, bool,
                                                                     ZulFacebookManagerEventListener* listener,
                                                                     const std::optional<std::string>&, double) {
    recordCall("ZulFacebookManager.requestRandomFacebookAppUserWithUserIdNotIn");
    if (listener) platform::RunLoop::main().post([listener] { listener->handleReceivedRandomFacebookAppUserInformation(std::nullopt); });
}

std::string GuestManager::createNewGuestName() {
    return "Guest_" + std::to_string(platform::Random::shared().next32() % 99999u);
}

bool GuestManager::logIn() {
    recordCall("GuestManager.logIn");
    userId_ = "b" + platform::deviceIdentifier();
    return true;
}

std::string GuestManager::getGuestName() {
    if (!userName_) userName_ = createNewGuestName();
    return *userName_;
}

}  // namespace app_stubs
