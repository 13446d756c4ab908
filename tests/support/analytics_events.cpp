#include "support/analytics_events.h"

#include "platform/device/settings.h"
#include "services/analytics/EventDataManager.h"
#include "services/analytics/GameAnalytics.h"
#include "services/analytics/ZulAnalytics.h"
#include "services/analytics/ZulUserRetentionManager.h"
#include "services/analytics/analytics_install.h"

namespace testsupport {

void resetAnalytics() {
    ZulAnalytics::resetForTests();
    platform::AnalyticsService::resetShared();
    GameAnalytics::resetForTests();
    GameAnalyticsOneTimeEvents::resetForTests();
    EventDataManager::resetForTests();
    ZulUserRetentionManager::resetForTests();
    analytics_install::resetForTests();
}

void startLocalAnalytics() {
    resetAnalytics();
    platform::Settings::shared().setString("analyticsServiceURL", "");
    platform::AnalyticsService::shared().startSession("TESTKEY");
}

std::vector<platform::AnalyticsServiceEvent> loggedEvents() { return platform::AnalyticsService::shared().keptEvents(); }

std::vector<std::string> loggedEventNames() {
    std::vector<std::string> names;
    for (const auto& event : loggedEvents()) names.push_back(event.name);
    return names;
}

}  // namespace testsupport
