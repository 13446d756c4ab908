// Benchmarks of vantoro-cloud's social service, spoken to over HTTP on 127.0.0.1 with kept-alive
// connections, by players signed in through the sign-in page and the code exchange.
//   FriendsQueryRoundTrip: the game's query for the friends who play, of the user with 25
//   friends (aim: under 2 ms).
//   EightClientsSocialRequests: 8 clients, each on its own thread with its own player, making
//   250 requests each, in turn the current user, the friends query, five users by id, the app
//   requests and a picture; items per second are requests a second (aim: 2,000 or more), and
//   "failed" (answers other than 200) must stay 0.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cloud_process.h"
#include "social_sign_in.h"

namespace {

using benchsupport::Cloud;

constexpr std::int64_t kFirstUser = 100000000000001;
const std::string kFriendsQuery =
    "SELECT uid, name FROM user WHERE uid in(SELECT uid2 FROM friend WHERE uid1 = me()) AND is_app_user = 1  ORDER BY "
    "name";
const std::string kUsersQuery =
    "SELECT uid, name FROM user WHERE uid in (100000000000002,100000000000005,100000000000009,100000000000017,"
    "100000000000026)";

Cloud& nuvem() {
    static Cloud cloud(VANTORO_CLOUD_PROGRAM);
    return cloud;
}

// The token of the seeded user `user`.
std::optional<std::string> signIn(std::int64_t user) { return benchsupport::socialSignIn(nuvem().port, user); }

// One of the game's requests, the `turn`th of the mix; its status.
int request(httplib::Client& client, const std::string& token, int turn) {
    const httplib::Headers none;
    const std::string picture = "/graph/" + std::to_string(kFirstUser + turn % 30) + "/picture?type=square";
    const httplib::Result answer = [&] {
        switch (turn % 5) {
        case 0:
            return client.Get("/graph/me", httplib::Params{{"access_token", token}}, none);
        case 1:
            return client.Get("/graph/fql", httplib::Params{{"q", kFriendsQuery}, {"access_token", token}}, none);
        case 2:
            return client.Get("/graph/fql", httplib::Params{{"q", kUsersQuery}, {"access_token", token}}, none);
        case 3:
            return client.Get("/graph/me/apprequests", httplib::Params{{"limit", "100000"}, {"access_token", token}},
                              none);
        default:
            return client.Get(picture.c_str());
        }
    }();
    return answer ? answer->status : -1;
}

void FriendsQueryRoundTrip(benchmark::State& state) {
    const auto token = nuvem().port ? signIn(kFirstUser) : std::nullopt;
    if (!token) return state.SkipWithError("cannot sign in to vantoro-cloud");
    httplib::Client client("127.0.0.1", nuvem().port);
    client.set_keep_alive(true);
    for (auto _ : state)
        if (request(client, *token, 1) != 200) return state.SkipWithError("the friends query failed");
}
BENCHMARK(FriendsQueryRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void EightClientsSocialRequests(benchmark::State& state) {
    constexpr int kClients = 8, kPerClient = 250;
    std::vector<std::string> tokens;
    for (int c = 0; c < kClients; ++c) {
        const auto token = nuvem().port ? signIn(kFirstUser + c) : std::nullopt;
        if (!token) return state.SkipWithError("cannot sign in to vantoro-cloud");
        tokens.push_back(*token);
    }
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", nuvem().port));
        clients.back()->set_keep_alive(true);
    }
    std::atomic<int> failed{0};
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int c = 0; c < kClients; ++c) {
            threads.emplace_back([&, c] {
                for (int i = 0; i < kPerClient; ++i)
                    if (request(*clients[c], tokens[c], c + i) != 200) ++failed;
            });
        }
        for (auto& t : threads) t.join();
    }
    state.SetItemsProcessed(state.iterations() * kClients * kPerClient);
    state.counters["failed"] = failed.load();
}
BENCHMARK(EightClientsSocialRequests)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
