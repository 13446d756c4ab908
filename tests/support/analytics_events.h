// The analytics pieces of the game made anew for a test: the facades' shared objects, the
// maker's analytics client and the analytics service's library, all over the shared profile
// installed now. With `keepLocally`, the service's events never leave the profile (no collector)
// and the service's session is started, so a test reads back every event the game logged.
#pragma once
#include <string>
#include <vector>

#include "platform/services/analytics_service.h"

namespace testsupport {

void resetAnalytics();
void startLocalAnalytics();
// The service's events kept in the profile, oldest first.
std::vector<platform::AnalyticsServiceEvent> loggedEvents();
std::vector<std::string> loggedEventNames();

}  // namespace testsupport
