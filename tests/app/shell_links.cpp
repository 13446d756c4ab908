/*
 * Lets tests run the game as a separate program against a test cloud. A settings file pointing at
 * that cloud is written first, and the command line naming it is the base for later launches. A
 * short `match-player` run on a profile then yields the player's id, by which the cloud's rows are
 * searched for opponents.
 */
#include "shell_links.h"

#include <gtest/gtest.h>

#include <optional>

#include "commands/child_process.h"
#include "platform/data/json.h"
#include "support/wait_until.h"

namespace shelltest {

// The command refers to a file inside `scratch`, so the directory must still be there whenever the
// command is run.
std::vector<std::string> gameOfTheCloud(const std::string& program, const testsupport::TempDir& scratch,
                                        testsupport::CloudProcess& cloud, bool social) {
    platform::Json settings = testsupport::gameSettingsFor(cloud.url());
    if (social) {
        // Without the variable the opener's path is relative to the current directory.
        const char* source = std::getenv("VANTORO_SOURCE_DIR");
        settings["socialGraphURL"] = cloud.url("/graph");
        settings["socialDialogURL"] = cloud.url("/dialog");
        settings["socialOpener"] = (std::filesystem::path(source ? source : ".") / "tests" / "support" / "social_opener.py").string();
        settings["urlOpener"] = "/bin/true";
    }
    testsupport::writeFile(scratch / "settings.json", settings.dump());
    return {program, "--settings", (scratch / "settings.json").string()};
}

std::string playerOfTheCloud(const std::vector<std::string>& vantoro, const std::filesystem::path& profile,
                             const std::string& name) {
    std::vector<std::string> argv = vantoro;
    // Gives program, `--data-dir`, `--settings`, then `match-player`; `vantoro` must hold at least
    // the program.
    argv.insert(argv.begin() + 1, {"--data-dir", profile.string()});
    argv.insert(argv.end(), {"match-player", "--name", name});
    ChildProcess player = ChildProcess::start(argv);
    std::string id;
    // Other output is skipped until a ready event carries an id; the time limit applies to each
    // line, not to the whole wait.
    while (id.empty()) {
        const std::optional<std::string> line = player.readLine(static_cast<double>(testsupport::kRealTimeLimit.count()));
        if (!line) break;
        const auto event = platform::parseJson(*line);
        if (event && event->is_object() && event->value("event", "") == "ready") id = event->value("id", "");
    }
    player.writeLine(R"({"cmd": "quit"})");
    EXPECT_EQ(player.wait(static_cast<double>(testsupport::kRealTimeLimit.count())), 0);
    // The check does not stop the test: the caller then gets an empty id.
    EXPECT_FALSE(id.empty()) << name << " never signed in";
    return id;
}

std::vector<std::string> opponentsOf(testsupport::CloudProcess& cloud, const std::string& id) {
    std::vector<std::string> others;
    const auto tables = platform::parseJson(cloud.command({"tables"}));
    if (!tables || !tables->contains("revarid_uvar_ivazovod_arod")) return others;
    for (const auto& item : (*tables)["revarid_uvar_ivazovod_arod"]) {
        const auto idOf = [&](const char* key) {
            return item.contains(key) && item[key].contains("S") ? item[key]["S"].get<std::string>() : std::string();
        };
        const std::string creator = idOf("cru"), opponent = idOf("opu");
        // For b5, rows b5→b6 and b7→b5 give b6, b7; repeated opponents stay repeated, and a row
        // lacking the other side's id adds an empty string.
        if (creator == id) others.push_back(opponent);
        else if (opponent == id) others.push_back(creator);
    }
    return others;
}

}  // namespace shelltest
