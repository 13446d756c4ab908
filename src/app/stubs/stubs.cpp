// The shell's stand-ins for services of later subsystems (see the headers in this folder).
#include <algorithm>
#include <filesystem>

#include "app/AppDelegate.h"
#include "app/stubs/multiplayer.h"
#include "app/stubs/notifications.h"
#include "app/stubs/stand_in_calls.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/core/run_loop.h"
#include "platform/host/application.h"
#include "platform/services/local_notifications.h"
#include "platform/services/push_registration.h"
#include "platform/ui/alert.h"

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

// --- Multiplayer ----------------------------------------------------------------------------------

GameLevelManager& GameLevelManager::sharedGameLevelManager() {
    static auto* manager = new GameLevelManager();
    return *manager;
}

void GameLevelManager::registerPushNotifications() {
    recordCall("GameLevelManager.registerPushNotifications");
    MultiplayerConfiguration& configuration = MultiplayerConfiguration::sharedMultiplayerConfiguration();
    if (!configuration.hasAskedForToken()) {
        platform::PushRegistration::registerForRemoteNotificationTypes(
            platform::kRemoteNotificationAlert | platform::kRemoteNotificationBadge | platform::kRemoteNotificationSound);
        configuration.setHasAskedForToken(true);
        configuration.save();
        return;
    }
    if (const auto& token = AppDelegate::shared().pushNotificationToken) sendPushNotificationToken(*token);
}

void GameLevelManager::sendPushNotificationToken(const std::optional<std::string>& token) {
    if (!token) return;
    recordCall("GameLevelManager.sendPushNotificationToken");
    tokensSent.push_back(*token);
}

void GameLevelManager::trySyncAllGames() { recordCall("GameLevelManager.trySyncAllGames"); }

MultiplayerFlowManager& MultiplayerFlowManager::sharedFlowManager() {
    static auto* flow = new MultiplayerFlowManager();
    return *flow;
}

void MultiplayerFlowManager::finishedRaceWithBestTime(float tempo, const RaceFrame* corrida, int vectorSize, int moto,
                                                      const std::string*, bool) {
    CorridaEntregue entregue;
    entregue.tempo = tempo;
    entregue.moto = moto;
    const int quadros = corrida ? std::clamp(vectorSize, 0, kTamanhoDaCorrida) : 0;
    entregue.corrida.assign(corrida, corrida + quadros);
    ultimaCorrida = std::move(entregue);
    ++corridasEntregues;
}

void MultiplayerFlowManager::handleUrl(const std::string& url) {
    recordCall("MultiplayerFlowManager.handleUrl");
    platform::logLine("multiplayer: a game link reached the multiplayer flow");
    handledUrls.push_back(url);
}

void MultiplayerFlowManager::showPopUpWithTitle(const std::string& title, const std::string& message,
                                                bool UseOkForCancellingPopup) {
    recordCall("MultiplayerFlowManager.showPopUpWithTitle");
    popUps.emplace_back(title, message);
    platform::Alert::make(title, message, nullptr, UseOkForCancellingPopup ? "Ok" : "Cancel")->show();
}

}  // namespace app_stubs
