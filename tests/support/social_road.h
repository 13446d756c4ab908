// The road of the social service in tests: a real vantoro-cloud's social service behind the game's
// settings, the test opener (tests/support/social_opener.py) as the desktop's opener, and a link
// socket in the test's profile that takes what `vantoro open` brings back, as the running game's
// socket does, and hands it to `onLink` on the main run loop (without `onLink`, a game running on
// the profile takes the links through its own socket).
//
//   testsupport::CloudProcess cloud;
//   testsupport::SocialRoad road(cloud, profileDir, [](const std::string& link) { return client.handleOpenURL(link); });
//   road.pickAccount("alice");
//   client.openActiveSession({}, true, handler);          // the opener signs alice in
//   testsupport::pumpMainLoopUntil([&] { return opened; });
//
// The opener's choices are environment variables it inherits from the test process; the object
// puts back the settings and variables it changed when it goes.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/cloud_process.h"

namespace platform {
class LinkSocket;
}

namespace testsupport {

class SocialRoad {
public:
    using LinkHandler = std::function<bool(const std::string& link)>;

    SocialRoad(CloudProcess& cloud, const std::filesystem::path& profile, LinkHandler onLink);
    ~SocialRoad();
    SocialRoad(const SocialRoad&) = delete;
    SocialRoad& operator=(const SocialRoad&) = delete;

    // The sign-in page's choice: an account by id or name, or a new account.
    void pickAccount(const std::string& account);
    void newAccount(const std::string& name);
    // "accept" or "cancel" on every page.
    void answer(const std::string& answer);
    // The friends ticked on a general request page ("," between ids).
    void recipients(const std::string& ids);
    // The opener's log: one JSON object a run.
    std::vector<std::string> openerRuns() const;

    // The links that came back, and whether the handler took each.
    std::vector<std::pair<std::string, bool>> links() const;
    // Waits (running the main run loop) until `n` links have come back.
    bool waitForLinks(size_t n);

    static std::filesystem::path vantoroProgram();
    static std::filesystem::path openerScript();

private:
    void setEnv(const std::string& name, const std::string& value);

    std::filesystem::path logFile_;
    std::map<std::string, std::optional<std::string>> savedEnv_;
    std::map<std::string, std::string> savedSettings_;
    std::unique_ptr<platform::LinkSocket> socket_;
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// The seeded users of a fresh social service.
inline constexpr const char* kAliceId = "100000000000001";
inline constexpr const char* kAnnaId = "100000000000002";
inline constexpr const char* kBenId = "100000000000004";

}  // namespace testsupport
