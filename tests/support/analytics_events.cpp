/*
 * Discards the shared analytics objects around a test and reads back what they recorded, either
 * from the events the service kept or from the uploads in a cloud's SQLite database. Python does
 * the second reading, so the bodies are judged by a parser other than the game's. Its result
 * returns as JSON with added key lists, on which recordsOfKind and fieldNames rely.
 */
#include "support/analytics_events.h"

#include "platform/device/settings.h"
#include "services/analytics/EventDataManager.h"
#include "services/analytics/GameAnalytics.h"
#include "services/analytics/ZulAnalytics.h"
#include "services/analytics/ZulUserRetentionManager.h"
#include "services/analytics/analytics_install.h"
#include "support/python.h"

#include <gtest/gtest.h>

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

// The setting is written after the reset and before startSession, so the new service already finds
// it when its session begins.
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

platform::Json analyticsUploadsReadByPython(const std::filesystem::path& cloudDataDir) {
    // Each body must end in a newline; splitting "a\nb\n" leaves an empty last piece, which [:-1]
    // drops. The key lists are arrays, so the field order survives the way back.
    const ProcessResult read = runPython(
        "import sqlite3, json, sys\n"
        "db = sqlite3.connect(sys.argv[1])\n"
        "out = []\n"
        "for app, iid, t, cv, first, text in db.execute('SELECT app_key, install_id, upload_time, client_version,"
        " first_session, text FROM analytics_uploads ORDER BY id'):\n"
        "    text = text.decode('utf-8')\n"
        "    assert text.endswith('\\n')\n"
        "    lines = [json.loads(line) for line in text.split('\\n')[:-1]]\n"
        "    for l in lines:\n"
        "        l['@keys'] = list(l.keys())\n"
        "        if isinstance(l.get('attrs'), dict): l['@attrs'] = list(l['attrs'].keys())\n"
        "    out.append({'headers': {'app': app, 'x-install-id': iid, 'x-upload-time': t,"
        " 'x-client-version': cv, 'll-first-session': first}, 'lines': lines})\n"
        "print(json.dumps(out))\n",
        {(cloudDataDir / "cloud.sqlite").string()});
    // A failed read is reported but does not stop the function; output that is not JSON then
    // yields an empty array.
    EXPECT_EQ(read.exitCode, 0) << read.output;
    return platform::parseJson(read.output).value_or(platform::Json::array());
}

std::vector<platform::Json> recordsOfKind(const std::vector<platform::Json>& records, const std::string& kind) {
    std::vector<platform::Json> found;
    for (const platform::Json& r : records) {
        if (r.value("dt", "") == kind) found.push_back(r);
    }
    return found;
}

std::vector<std::string> fieldNames(const platform::Json& record) {
    // Works only on records from analyticsUploadsReadByPython, which adds "@keys".
    return record["@keys"].get<std::vector<std::string>>();
}

}  // namespace testsupport
