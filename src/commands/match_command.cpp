// A whole headless match between two profiles (see match_command.h).
#include "commands/match_command.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "commands/child_process.h"
#include "commands/command_words.h"
#include "commands/match_player.h"
#include "commands/match_talk.h"
#include "gamecore/turn_result.h"
#include "platform/core/console_log.h"
#include "platform/data/json.h"
#include "platform/storage/profile.h"

namespace {

using platform::Json;

struct Race {
    std::string side;
    double time = 0;
    int world = 0, level = 0;
    bool ghost = false;  // raced against the other's run: the second of its turn
};

int fail(const std::string& message) {
    std::fprintf(stderr, "vantoro match: %s\n", message.c_str());
    return 1;
}

// The winner of a turn by the game's win rule (turn_result.h), on the times the players handed
// to their matches; "" for nobody.
std::string winner(const Race& first, const Race& second) {
    switch (turnWinner(static_cast<float>(first.time), static_cast<float>(second.time))) {
        case TurnWinner::FirstRacer: return first.side;
        case TurnWinner::SecondRacer: return second.side;
        case TurnWinner::Nobody: break;
    }
    return "";
}

struct Options {
    std::filesystem::path other;
    int turns = 3;
    int stepLimit = kDefaultMatchStepLimit;  // seconds a step may wait for a player
};

int usageError(const std::string& message) {
    std::fprintf(stderr, "vantoro match: %s\n", message.c_str());
    return 2;
}

// Step 1: the options; the exit status of a usage error when they are wrong.
std::optional<int> readOptions(const std::vector<std::string>& arguments, Options& options) {
    const std::vector<std::string> words = splitFlagValues(arguments);
    std::optional<std::filesystem::path> other;
    for (size_t i = 0; i < words.size(); i += 2) {  // an option and its value
        if (!isFlagWord(words[i])) return usageError(unexpectedArgumentMessage(words[i]));
        if (i + 1 >= words.size()) return usageError(words[i] + " needs a value");
        const std::string& value = words[i + 1];
        if (words[i] == "--with") {
            other = value;
        } else if (words[i] == "--turns") {
            if (!readNumber(value, 1, 20, options.turns)) return usageError("--turns: 1 to 20");
        } else if (words[i] == "--step-limit") {
            if (!readNumber(value, 1, kLongestMatchStepLimit, options.stepLimit))
                return usageError("--step-limit: 1 to " + std::to_string(kLongestMatchStepLimit) + " seconds");
        } else {
            return usageError("unknown option " + words[i]);
        }
    }
    if (!other) return usageError("give the other profile: --with DIR");
    options.other = *other;
    return std::nullopt;
}

// The process groups of the players, for a signal that ends the match: each player and what it
// started go with it.
volatile sig_atomic_t playerGroups[2] = {0, 0};

void endWithThePlayers(int signalNumber) {
    for (const sig_atomic_t group : playerGroups)
        if (group > 0) kill(-static_cast<pid_t>(group), SIGKILL);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// Step 2: the two match players, A on this profile holding the finger down, B on the other
// diving and gliding in a rhythm, each in a process group of its own (its races are in it too).
// The match's own step limit governs the waits: the players wait for the other side as long as
// a step may.
void startPlayers(MatchSide (&sides)[2], const Options& options, const std::filesystem::path& ownProfile,
                  const platform::LaunchOptions& launch) {
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    auto startPlayer = [&](const std::filesystem::path& profile, const char* name, const char* touches) {
        std::vector<std::string> a{program, "--data-dir", profile.string(), "--device", launch.device};
        if (launch.settingsFile) a.insert(a.end(), {"--settings", launch.settingsFile->string()});
        if (launch.verbose) a.push_back("--verbose");
        a.insert(a.end(), {"match-player", "--turns", std::to_string(options.turns), "--name", name, "--touches", touches,
                           "--wait-for-opponent", "--step-limit", std::to_string(kLongestMatchStepLimit)});
        return ChildProcess::start(a, true);
    };
    sides[0].label = "A";
    sides[1].label = "B";
    sides[0].process = startPlayer(ownProfile, "Player A", "hold");
    sides[1].process = startPlayer(options.other, "Player B", "rhythm");
    for (int i = 0; i < 2; ++i) playerGroups[i] = sides[i].process.pid();
    for (const int s : {SIGINT, SIGTERM, SIGHUP})
        if (signal(s, endWithThePlayers) == SIG_IGN) signal(s, SIG_IGN);  // one ignored stays ignored
}

// Step 4: the turns of the whole match (a match resumed by another run counts the races of the
// earlier runs too), as each player kept its races: by turn, in the order they were raced.
std::map<int, std::vector<Race>> racesByTurn(const Json& reportA, const Json& reportB) {
    std::map<int, std::vector<Race>> races;
    for (const auto& [side, report] : {std::pair{"A", &reportA}, {"B", &reportB}})
        for (const Json& c : report->value("races", Json::array()))
            races[c.value("turn", 0)].push_back(
                {side, c.value("time", 0.0), c.value("world", 0), c.value("level", 0), c.value("ghost", false)});
    for (auto& [turn, turnRaces] : races)
        std::stable_sort(turnRaces.begin(), turnRaces.end(), [](const Race& a, const Race& b) { return !a.ghost && b.ghost; });
    return races;
}

// Step 5: each turn with its times and its winner by the win rule; `wins` counts those winners.
Json judgeTurns(const std::map<int, std::vector<Race>>& races, std::map<std::string, int>& wins) {
    Json turnsJson = Json::array();
    for (const auto& [turn, turnRaces] : races) {
        Json t{{"turn", turn}, {"world", turnRaces.front().world}, {"level", turnRaces.front().level}};
        for (const Race& c : turnRaces) t[c.side] = c.time;
        if (turnRaces.size() >= 2) {
            const std::string v = winner(turnRaces[0], turnRaces[1]);
            t["winner"] = v.empty() ? Json(nullptr) : Json(v);
            if (!v.empty()) ++wins[v];
        }
        turnsJson.push_back(std::move(t));
    }
    return turnsJson;
}

// The text `item` (an object) holds under `key`; "" for anything else.
std::string textOf(const Json& item, const char* key) {
    const auto value = item.is_object() ? item.find(key) : item.end();
    return value != item.end() && value->is_string() ? value->get<std::string>() : std::string();
}

// Step 6: where the stores differ from the cloud's item: attribute names (runs are long).
Json differencesFromCloud(const Json& cloud, const Json& reportA, const Json& reportB) {
    Json differences = Json::array();
    if (!cloud.is_object()) differences.push_back("A cloud: missing");
    auto compare = [&](const char* who, const Json& copy) {
        if (!copy.is_object()) differences.push_back(std::string(who) + ": missing");
        if (!copy.is_object() || !cloud.is_object()) return;
        for (const auto& [key, value] : cloud.items())
            if (!copy.contains(key) || copy[key] != value) differences.push_back(std::string(who) + " " + key);
        for (const auto& [key, value] : copy.items())
            if (!cloud.contains(key)) differences.push_back(std::string(who) + " " + key);
    };
    compare("A local", reportA.value("local", Json()));
    compare("B local", reportB.value("local", Json()));
    compare("B cloud", reportB.value("cloud", Json()));
    return differences;
}

}  // namespace

int matchCommand(const std::vector<std::string>& arguments, const platform::LaunchOptions& launch) {
    Options options;
    if (const std::optional<int> usage = readOptions(arguments, options)) return *usage;
    const std::filesystem::path ownProfile = platform::Profile::shared().root();
    if (std::filesystem::weakly_canonical(options.other) == std::filesystem::weakly_canonical(ownProfile))
        return usageError("the two players need two profiles");
    // The match takes no profile lock (player A is a run of its own on this profile); its lines
    // go to a log of their own there, standard error only with --verbose.
    const auto log = ownProfile / "Library" / "Logs" / "match.log";
    if (!platform::openConsoleLog(log, launch.verbose))
        std::fprintf(stderr, "vantoro match: cannot write the log %s; its lines go to standard error\n", log.c_str());
    signal(SIGPIPE, SIG_IGN);

    MatchSide sides[2];
    startPlayers(sides, options, ownProfile, launch);
    if (!sides[0].process.running() || !sides[1].process.running()) return fail("cannot start the players");
    // Step 3: the match itself, as the players tell it (match_talk.h).
    MatchTalk talk(sides, options.turns, options.stepLimit);
    const bool played = talk.play();
    for (volatile sig_atomic_t& group : playerGroups) group = 0;
    if (!played) return fail(talk.error());

    const Json& reportA = *sides[0].report;
    const Json& reportB = *sides[1].report;
    // A report that could not read the cloud's item says why.
    for (const MatchSide& l : sides)
        if (l.report->contains("unread"))
            return fail("the reports: " + l.label + " could not read the match in the cloud (" +
                        (*l.report)["unread"].get<std::string>() + ")");
    std::map<std::string, int> expectedWins{{"A", 0}, {"B", 0}};
    const Json turnsJson = judgeTurns(racesByTurn(reportA, reportB), expectedWins);
    // The wins the match holds, and whether both stores hold the cloud's item.
    const Json cloud = reportA.value("cloud", Json());
    const bool agree = cloud.is_object() && reportA.value("local", Json()) == cloud &&
                           reportB.value("local", Json()) == cloud && reportB.value("cloud", Json()) == cloud &&
                           reportA.value("pending", 1) == 0 && reportB.value("pending", 1) == 0;
    const bool aIsCreator = textOf(cloud, "cru") == sides[0].id;
    auto winsOf = [&](const char* key) {
        int wins = 0;
        return readNumber(textOf(cloud, key), 0, 1000000, wins) ? wins : 0;
    };
    const std::map<std::string, int> matchWins{{"A", winsOf(aIsCreator ? "cwc" : "owc")},
                                               {"B", winsOf(aIsCreator ? "owc" : "cwc")}};
    const Json differences = differencesFromCloud(cloud, reportA, reportB);
    Json result{{"game", reportA.value("game", "")},
                {"players",
                 {{"A", {{"id", sides[0].id}, {"name", sides[0].name}, {"profile", ownProfile.string()}}},
                  {"B", {{"id", sides[1].id}, {"name", sides[1].name}, {"profile", options.other.string()}}}}},
                {"turns", turnsJson},
                {"wins", matchWins},
                {"winsByTheRule", expectedWins},
                {"agree", agree}};
    if (!differences.empty()) result["differences"] = differences;
    std::puts(result.dump(2).c_str());
    if (!agree) return fail("the reports: the players' databases and the cloud's item differ (" + differences.dump() + ")");
    if (matchWins != expectedWins) return fail("the reports: the wins the match holds are not those of the game's rule");
    return 0;
}
