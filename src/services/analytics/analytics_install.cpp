/*
 * Checks the documents folder for traces of an earlier run and keeps the answer for the whole
 * process, guarded by a mutex.
 */
#include "services/analytics/analytics_install.h"

#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/storage/profile.h"

namespace analytics_install {

namespace {
std::mutex gMutex;
std::optional<bool> gAnswer;
}  // namespace

bool hadEarlierInstall() {
    std::lock_guard lock(gMutex);
    if (!gAnswer) {
        const std::filesystem::path documents = platform::Profile::shared().documents();
        // With an error code, a failed lookup counts as "not found" instead of throwing, and that
        // answer is kept too.
        std::error_code ignored;
        // Any one file is enough.
        gAnswer = std::filesystem::exists(documents / "nometres.plist", ignored) ||
                  std::filesystem::exists(documents / "UserRetentionManager.plist", ignored) ||
                  std::filesystem::exists(documents / "UserRetentionManager.plist.bak0", ignored);
    }
    return *gAnswer;
}

void resetForTests() {
    std::lock_guard lock(gMutex);
    gAnswer.reset();
}

}  // namespace analytics_install
