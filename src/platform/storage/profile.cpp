#include "platform/storage/profile.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {
std::mutex gProfileMutex;
std::unique_ptr<Profile>& sharedSlot() {
    static auto* slot = new std::unique_ptr<Profile>();
    return *slot;
}
// Profiles that were replaced. Work queued on other threads may still read the one it was given
// by shared(), so a replaced profile is kept, never freed (a folder path each).
std::vector<std::unique_ptr<Profile>>& retiredProfiles() {
    static auto* retired = new std::vector<std::unique_ptr<Profile>>();
    return *retired;
}
}  // namespace

Profile::Profile(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path Profile::defaultRoot() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "vantoro";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "vantoro";
    return std::filesystem::current_path() / ".vantoro";
}

Profile& Profile::shared() {
    std::lock_guard lock(gProfileMutex);
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_unique<Profile>(defaultRoot());
    return *slot;
}

void Profile::setShared(const std::filesystem::path& root) {
    std::lock_guard lock(gProfileMutex);
    auto& slot = sharedSlot();
    if (slot) retiredProfiles().push_back(std::move(slot));
    slot = std::make_unique<Profile>(root);
}

void Profile::ensureFolders() const {
    std::error_code ec;
    for (const auto& folder : {documents(), caches(), preferences()}) std::filesystem::create_directories(folder, ec);
    std::filesystem::create_directories(keychainFolder(), ec);
    std::filesystem::permissions(keychainFolder(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
}

}  // namespace platform
