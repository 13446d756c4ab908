/*
 * Moves unreadable files to a free name beside them, and keeps a queue of damage messages for the
 * player. Reports and their listener share one mutex, as they may come from different threads;
 * messages wait in the queue until taken.
 */
#include "platform/storage/damaged_file.h"

#include <mutex>
#include <string>
#include <utility>

#include "platform/core/console_log.h"
#include "platform/core/log.h"

namespace platform {

std::optional<std::filesystem::path> moveDamagedFileAside(const std::filesystem::path& file, std::string_view what) {
    const std::string name = std::string(what);
    std::error_code ec;
    std::filesystem::path target = file.string() + ".damaged";
    // With ".damaged" and ".damaged-1" taken, the file becomes ".damaged-2".
    for (int n = 1; std::filesystem::exists(target, ec) && n < 1000; ++n)
        target = file.string() + ".damaged-" + std::to_string(n);
    std::filesystem::rename(file, target, ec);
    if (ec) {
        logf("%s: %s is damaged and could not be moved aside (%s); it is left as it is", name.c_str(), file.c_str(),
             ec.message().c_str());
        return std::nullopt;
    }
    logf("%s: %s is damaged; kept as %s", name.c_str(), file.c_str(), target.filename().c_str());
    return target;
}

namespace {
std::mutex gReportsMutex;
std::vector<std::string>& reports() {
    // Never freed, so a report made while the program's statics are being destroyed still finds
    // its list.
    static auto* kept = new std::vector<std::string>();
    return *kept;
}
std::function<void()>& reportListener() {
    static auto* set = new std::function<void()>();
    return *set;
}
}  // namespace

void reportDamageToPlayer(const std::string& text) {
    logError(text);
    std::function<void()> tell;
    {
        std::lock_guard lock(gReportsMutex);
        reports().push_back(text);
        // Copied under the lock but called after it is released: a listener that takes the reports
        // at once would otherwise block on the same mutex.
        tell = reportListener();
    }
    if (tell) tell();
}

void setDamageReportListener(std::function<void()> listener) {
    std::lock_guard lock(gReportsMutex);
    reportListener() = std::move(listener);
}

std::vector<std::string> takeDamageReports() {
    std::lock_guard lock(gReportsMutex);
    return std::exchange(reports(), {});
}

}  // namespace platform
