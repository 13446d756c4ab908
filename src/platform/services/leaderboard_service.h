// The leaderboard service stand-in: a local player that signs in, and score reports to named
// leaderboards. Every accepted report is kept in the profile, in Library/leaderboards.json
// ({"player": {"id", "alias"}, "scores": [{"category", "value", "player", "date"}, ...]}), so
// tests and curious players can see what the game sent. Nothing leaves the machine.
//
// Answers come later, on the main run loop, as they would from the network. Tests can make
// the service missing, make the sign-in fail, or make the next reports fail with an error.
// Thread-safe.
// Depends on: platform core (run loop, clock, log), storage (profile, atomic files), data (JSON).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct LeaderboardError {
    int code = 0;
    std::string domain = "LeaderboardService";
    std::string description;
};

// Error codes of the stand-in.
inline constexpr int kLeaderboardErrorNotAuthenticated = 6;
inline constexpr int kLeaderboardErrorCancelled = 2;
inline constexpr int kLeaderboardErrorCommunication = 3;

struct LeaderboardScore {
    std::string category;
    std::int64_t value = 0;
    std::string playerId;
    double date = 0;  // reference seconds when it was accepted
};

class LeaderboardService {
public:
    using Completion = std::function<void(const std::optional<LeaderboardError>& error)>;

    // A service keeping its reports in `file`.
    explicit LeaderboardService(std::filesystem::path file);
    // The service of the run; its file follows the shared profile.
    static LeaderboardService& shared();

    // Whether the device has the service at all (yes unless turned off).
    bool isAvailable() const;
    void setAvailable(bool available);

    // Signs the local player in. The completion runs on the main run loop: no error, or the
    // injected one (the player stays signed out). The player's id is made once per profile.
    void authenticateLocalPlayer(Completion completion);
    bool isLocalPlayerAuthenticated() const;
    std::string localPlayerId() const;  // empty before the first sign-in of the profile

    // Reports `value` to leaderboard `category`. Accepted only for a signed-in player of an
    // available service and no injected failure; the completion runs on the main run loop.
    void reportScore(const std::string& category, std::int64_t value, Completion completion);

    // Every accepted report, oldest first, as kept in the file.
    std::vector<LeaderboardScore> reportedScores() const;

    // Error injection: the next sign-in fails / the next `count` reports fail with `error`.
    void failNextAuthentication(LeaderboardError error);
    void failNextReports(int count, LeaderboardError error);
    // Back to a signed-out player with no injected failures (the file stays).
    void resetSession();

    std::filesystem::path file() const;

private:
    LeaderboardService() = default;  // the shared one: file from the shared profile
    void deliver(Completion completion, std::optional<LeaderboardError> error);

    std::optional<std::filesystem::path> file_;
    mutable std::mutex mutex_;
    bool available_ = true;
    bool authenticated_ = false;
    std::optional<LeaderboardError> authenticationFailure_;
    int reportFailures_ = 0;
    LeaderboardError reportFailure_;
};

}  // namespace platform
