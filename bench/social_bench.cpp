// The social module's friends list: a signed-in player with 500 friends who play the game (the
// seeded alice with 500 more), answered from the cache database within the 15 s in which no
// fetch is made (aim: under 5 ms), and fetched from vantoro-cloud's social service on this
// machine into an empty cache together with every friend's picture (aim: under 200 ms).
// The player signs in once, through the test opener and `vantoro open`, as in the game.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "social/QVOFacebookCache.h"
#include "social/QVOFacebookSessionWithCache.h"
#include "social/ZulFacebookManager.h"
#include "base/ZulFileSaver.h"
#include "cloud_process.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/data/json.h"
#include "platform/device/settings.h"
#include "platform/services/link_socket.h"
#include "platform/services/social_client.h"
#include "platform/storage/profile.h"
#include "platform/storage/user_defaults.h"

namespace {

constexpr int kFriends = 500;
constexpr const char* kAlice = "100000000000001";

// Runs the main run loop until `done` (at most 60 s).
bool pumpUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        if (platform::RunLoop::main().runOnce() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// A profile signed in as alice, whose 500 more friends play the game; set up once a program.
struct SignedIn {
    benchsupport::Cloud cloud{VANTORO_CLOUD_PROGRAM};
    std::filesystem::path profile = benchsupport::scratchFolder() / "profile";
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<platform::LinkSocket> socket;
    std::vector<std::string> friendIds;
    bool ready = false;

    SignedIn() {
        platform::setLogSink([](std::string_view) {});
        platform::RunLoop::main().adoptCurrentThread();
        platform::Profile::setShared(profile);
        platform::Profile::shared().ensureFolders();
        defaults = std::make_unique<platform::UserDefaults>(profile / "defaults.plist");
        ZulFileSaver::setUserDefaults(defaults.get());
        if (cloud.port == 0 || !addFriends()) return;
        platform::Settings& settings = platform::Settings::shared();
        settings.setString("socialGraphURL", cloud.url() + "/graph");
        settings.setString("socialDialogURL", cloud.url() + "/dialog");
        settings.setString("socialOpener", VANTORO_OPENER_SCRIPT);
        setenv("VANTORO_OPENER_GAME", VANTORO_GAME_PROGRAM, 1);
        setenv("VANTORO_OPENER_DATA_DIR", profile.c_str(), 1);
        setenv("VANTORO_OPENER_ACCOUNT", "alice", 1);
        socket = platform::LinkSocket::listen(profile / "vantoro.sock", [](const std::string& link) {
            return platform::SocialClient::shared().handleOpenURL(link);
        });
        auto& session = QVOFacebookSessionWithCache::instance();
        bool opened = false;
        session.openSessionWithAllowLoginUI(true, {}, [&opened](bool open, const QVOError&) { opened = opened || open; });
        if (!pumpUntil([&] { return opened; })) return;
        session.setLoggedUserId(kAlice);
        ready = true;
    }

    // 500 new players, each a friend of alice, through the cloud's own commands.
    bool addFriends() {
        std::string names;
        for (int i = 0; i < kFriends; ++i) names += " Racer" + std::to_string(1000 + i);
        const std::string cloudProgram = VANTORO_CLOUD_PROGRAM, data = cloud.dataDir().string();
        const std::string add = cloudProgram + " social add-user" + names + " --game --data-dir " + data + " > " +
                                (benchsupport::scratchFolder() / "added.json").string();
        if (std::system(add.c_str()) != 0) return false;
        std::ifstream added(benchsupport::scratchFolder() / "added.json");
        for (std::string line; std::getline(added, line);)
            if (auto user = platform::parseJson(line)) friendIds.push_back(user->value("id", ""));
        if (friendIds.size() != kFriends) return false;
        std::string befriend = cloudProgram + " social befriend " + kAlice;
        for (const auto& id : friendIds) befriend += " " + id;
        return std::system((befriend + " --data-dir " + data).c_str()) == 0;
    }
};

// Made on first use; ended at the program's end (which stops its vantoro-cloud).
SignedIn& signedIn() {
    static SignedIn s;
    return s;
}

// One friends request of the cached session, answered.
size_t askFriends() {
    size_t count = 0;
    bool answered = false;
    QVOFacebookSessionWithCache::instance().requestOrderedUserFriendsWithApp(
        true, [&](std::optional<QVOFacebookUserList> users, const QVOError&) {
            count = users ? users->size() : 0;
            answered = true;
        });
    pumpUntil([&] { return answered; });
    return count;
}

void BM_FriendsListFromTheCache(benchmark::State& state) {
    SignedIn& s = signedIn();
    if (!s.ready) {
        state.SkipWithError("no signed-in player");
        return;
    }
    // The clock stands still: every request falls within the 15 s after the first fetch.
    platform::ManualClock clock(platform::Clock::shared().now());
    platform::Clock::setShared(&clock);
    if (askFriends() < kFriends) state.SkipWithError("the first fetch did not bring the friends");
    for (auto _ : state) {
        if (askFriends() < kFriends) {
            state.SkipWithError("a friend is missing");
            break;
        }
    }
    state.counters["friends"] = static_cast<double>(askFriends());
    platform::Clock::setShared(nullptr);
}
BENCHMARK(BM_FriendsListFromTheCache)->Unit(benchmark::kMillisecond);

struct PictureCounter : ZulFacebookManagerEventListener {
    size_t pictures = 0;
    void handleReceivedPicture(const ZulFacebookUser::Picture&, const std::string&) override { ++pictures; }
};

void BM_FriendsListWithPicturesFromTheService(benchmark::State& state) {
    SignedIn& s = signedIn();
    if (!s.ready) {
        state.SkipWithError("no signed-in player");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // An empty cache and no fetch made yet: everything comes from the service.
        QVOFacebookSessionWithCache::resetForTests();
        QVOFacebookCache::resetForTests();
        std::filesystem::remove_all(QVOFacebookCache::directoryPath());
        QVOFacebookSessionWithCache::instance().setLoggedUserId(kAlice);
        state.ResumeTiming();
        const size_t friends = askFriends();
        PictureCounter counter;
        ZulFacebookManager::getInstance().requestPicturesForUsers(s.friendIds, &counter);
        pumpUntil([&] { return counter.pictures == s.friendIds.size(); });
        if (friends < kFriends || counter.pictures != s.friendIds.size()) {
            const std::string why = std::to_string(friends) + " friends, " + std::to_string(counter.pictures) + " pictures";
            state.SkipWithError(why.c_str());
            break;
        }
    }
}
BENCHMARK(BM_FriendsListWithPicturesFromTheService)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
