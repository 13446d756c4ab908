/*
 * Reads the board catalogue from the bundle into a map on first use, answers lookups from it and
 * turns raw scores into text. A missing or malformed catalogue gives an empty map, so lookups find
 * nothing and callers fall back to plain numbers.
 */
#include "platform/services/leaderboard_catalog.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/bundle.h"
#include "platform/core/log.h"
#include "platform/data/json.h"

namespace platform {

namespace {
std::map<std::string, LeaderboardInfo> readCatalogue() {
    std::map<std::string, LeaderboardInfo> boards;
    const auto file = Bundle::main().pathForResource("leaderboards/catalog", "json");
    if (!file) {
        logLine("leaderboards: no catalogue in the bundle; boards show their ids");
        return boards;
    }
    std::ifstream in(*file);
    std::stringstream text;
    text << in.rdbuf();
    const auto json = parseJson(text.str(), "leaderboard catalogue");
    if (!json || !json->is_object() || !json->contains("leaderboards") || !(*json)["leaderboards"].is_array()) {
        logf("leaderboards: the catalogue %s cannot be read", file->c_str());
        return boards;
    }
    for (const Json& entry : (*json)["leaderboards"]) {
        // One bad entry is skipped without losing the rest. For a repeated id, the last entry
        // wins.
        if (!entry.is_object() || !entry.value("id", Json()).is_string()) continue;
        LeaderboardInfo info;
        info.id = entry["id"].get<std::string>();
        info.title = entry.value("title", Json()).is_string() ? entry["title"].get<std::string>() : info.id;
        info.timeInHundredths = entry.value("format", Json()) == "elapsedTimeHundredths";
        info.lowerIsBetter = entry.value("order", Json()) == "ascending";
        boards[info.id] = info;
    }
    return boards;
}
}  // namespace

std::optional<LeaderboardInfo> leaderboardInfo(const std::string& category) {
    // Static initialisation runs once even with several threads. A failed read is remembered as
    // well, so the file is not tried again in this run.
    static const auto* boards = new std::map<std::string, LeaderboardInfo>(readCatalogue());
    auto found = boards->find(category);
    if (found == boards->end()) return std::nullopt;
    return found->second;
}

std::string formatLeaderboardScore(const LeaderboardInfo* board, std::int64_t value) {
    char text[48];
    if (board != nullptr && board->timeInHundredths) {
        const char* sign = value < 0 ? "-" : "";
        // Negated as unsigned, because the lowest 64-bit value has no positive counterpart. The
        // sign is printed apart, as the whole seconds can be zero: -5 gives magnitude 5 and "-0.05
        // s", while 44839 gives "448.39 s".
        const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        std::snprintf(text, sizeof text, "%s%" PRIu64 ".%02" PRIu64 " s", sign, magnitude / 100, magnitude % 100);
    } else {
        std::snprintf(text, sizeof text, "%" PRId64, value);
    }
    return text;
}

}  // namespace platform
