// The analytics pieces of the game made anew for a test: the facades' shared objects, the
// maker's analytics client and the analytics service's library, all over the shared profile
// installed now. With `keepLocally`, the service's events never leave the profile (no collector)
// and the service's session is started, so a test reads back every event the game logged.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/data/json.h"
#include "platform/services/analytics_service.h"

namespace testsupport {

void resetAnalytics();
void startLocalAnalytics();
// The service's events kept in the profile, oldest first.
std::vector<platform::AnalyticsServiceEvent> loggedEvents();
std::vector<std::string> loggedEventNames();

// Every upload of the maker's analytics client that the vantoro-cloud of data folder
// `cloudDataDir` kept, oldest first, as Python's json reads the bodies: a list of uploads, each
// {"headers": {...}, "lines": [record, ...]}; each record also holds its field names in their
// order under "@keys" (and those of its "attrs" under "@attrs").
platform::Json analyticsUploadsReadByPython(const std::filesystem::path& cloudDataDir);
// The records of one kind ("dt": "h", "s", "e", "f", "c") among `records`, in order.
std::vector<platform::Json> recordsOfKind(const std::vector<platform::Json>& records, const std::string& kind);
// A record's field names in the order they were sent (its "@keys").
std::vector<std::string> fieldNames(const platform::Json& record);

}  // namespace testsupport
