/*
 * Points the process-wide social settings at a test cloud and hands the opener its choices through
 * environment variables, keeping the earlier values so the destructor can put them back. Links
 * that reach the socket are offered to the handler and recorded with its answer under a mutex, and
 * waitForLinks turns the main loop until that record is long enough. A process gets its
 * environment when it starts, so a choice must be made before the opener run it is meant for.
 */
#include "support/social_road.h"

#include <cstdlib>
#include <mutex>
#include <sstream>

#include "platform/device/settings.h"
#include "platform/services/link_socket.h"
#include "support/temp_dir.h"

#ifndef VANTORO_GAME_PROGRAM
#define VANTORO_GAME_PROGRAM "vantoro"
#endif

namespace testsupport {

// Owned by the object and only weakly held by the socket's callback, so a callback that outlives
// the object finds nothing to record into instead of touching freed memory.
struct SocialRoad::Shared {
    std::mutex mutex;
    std::vector<std::pair<std::string, bool>> links;
};

std::filesystem::path SocialRoad::vantoroProgram() { return VANTORO_GAME_PROGRAM; }

std::filesystem::path SocialRoad::openerScript() {
    const char* source = std::getenv("VANTORO_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "tests" / "support" / "social_opener.py";
}

SocialRoad::SocialRoad(CloudProcess& cloud, const std::filesystem::path& profile, LinkHandler onLink)
    : logFile_(profile / "opener-runs.jsonl"), shared_(std::make_shared<Shared>()) {
    platform::Settings& settings = platform::Settings::shared();
    const std::pair<const char*, std::string> values[] = {
        {"socialGraphURL", cloud.url("/graph")},
        {"socialDialogURL", cloud.url("/dialog")},
        {"socialOpener", openerScript().string()},
    };
    for (const auto& [key, value] : values) {
        savedSettings_[key] = settings.string(key);
        settings.setString(key, value);
    }
    setEnv("VANTORO_OPENER_GAME", vantoroProgram().string());
    setEnv("VANTORO_OPENER_DATA_DIR", profile.string());
    setEnv("VANTORO_OPENER_GAME_ARGS", "");
    setEnv("VANTORO_OPENER_LOG", logFile_.string());
    setEnv("VANTORO_OPENER_ACCOUNT", "");
    setEnv("VANTORO_OPENER_NEW_ACCOUNT", "");
    setEnv("VANTORO_OPENER_ANSWER", "accept");
    setEnv("VANTORO_OPENER_RECIPIENTS", "");
    std::filesystem::create_directories(profile);
    if (!onLink) return;  // the game's own socket takes the links
    std::weak_ptr<Shared> shared = shared_;
    socket_ = platform::LinkSocket::listen(profile / "vantoro.sock", [shared, onLink](const std::string& link) {
        // The handler runs before the mutex is taken, so it may itself call links() without
        // deadlocking.
        const bool taken = onLink ? onLink(link) : false;
        if (auto s = shared.lock()) {
            std::lock_guard lock(s->mutex);
            s->links.emplace_back(link, taken);
        }
        return taken;
    });
}

SocialRoad::~SocialRoad() {
    socket_.reset();
    for (const auto& [key, value] : savedSettings_) platform::Settings::shared().setString(key, value);
    for (const auto& [name, value] : savedEnv_) {
        // An empty optional means the variable did not exist; it is removed, since getenv tells an
        // empty value from a missing one.
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

void SocialRoad::setEnv(const std::string& name, const std::string& value) {
    // Only the first change saves the old value: after the constructor's "accept",
    // answer("cancel") must not record "accept" as the value to restore. The value is copied
    // before setenv, which may invalidate getenv's pointer.
    if (!savedEnv_.count(name)) {
        const char* old = std::getenv(name.c_str());
        savedEnv_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name.c_str(), value.c_str(), 1);
}

void SocialRoad::pickAccount(const std::string& account) {
    setEnv("VANTORO_OPENER_ACCOUNT", account);
    setEnv("VANTORO_OPENER_NEW_ACCOUNT", "");
}

void SocialRoad::newAccount(const std::string& name) { setEnv("VANTORO_OPENER_NEW_ACCOUNT", name); }
void SocialRoad::answer(const std::string& answer) { setEnv("VANTORO_OPENER_ANSWER", answer); }
void SocialRoad::recipients(const std::string& ids) { setEnv("VANTORO_OPENER_RECIPIENTS", ids); }

// Before the opener's first run there is no log file, which gives an empty list.
std::vector<std::string> SocialRoad::openerRuns() const {
    std::vector<std::string> runs;
    std::istringstream lines(std::filesystem::exists(logFile_) ? readFile(logFile_) : std::string());
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) runs.push_back(line);
    return runs;
}

std::vector<std::pair<std::string, bool>> SocialRoad::links() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->links;
}

// Counts links since construction, not since the call: with one already recorded, waiting for the
// next takes waitForLinks(2). Returns false if the time limit passes first.
bool SocialRoad::waitForLinks(size_t n) {
    return pumpMainLoopUntil([&] { return links().size() >= n; });
}

}  // namespace testsupport
