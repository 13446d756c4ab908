// The leaderboards the game has: their titles and how their scores read, as the leaderboard
// service's own set-up gives them (assets/leaderboards/catalog.json). A board it does not know
// shows under its id with plain numbers.
// Depends on: platform core (bundle, log), data (JSON).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct LeaderboardInfo {
    std::string id;
    std::string title;
    bool timeInHundredths = false;  // scores are hundredths of a second
    bool lowerIsBetter = false;
};

// The board of id `category`, read from the catalogue once a run.
std::optional<LeaderboardInfo> leaderboardInfo(const std::string& category);
// A score as its board shows it: a time in hundredths as seconds with two decimals ("448.39 s"),
// anything else as the whole number.
std::string formatLeaderboardScore(const LeaderboardInfo* board, std::int64_t value);

}  // namespace platform
