// Whatever standard streams a command is started with, a failure is never told as success and
// nothing meant for the terminal lands in the files the program keeps: every command of both
// programs (the game's and vantoro-cloud's) run with its standard output closed, on a full disk
// (/dev/full) and with its standard error closed. Where a run of the command as a user runs it
// prints a result, losing that result fails the run (status 1); a run that fails fails
// whatever its streams; and no line it would have printed shows up afterwards in a file of its
// profiles that the same run with its streams open did not write there.
// An inspection command of vantoro-cloud given a data folder that holds no store says so,
// fails and makes none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/data/json.h"
#include "support/cloud_process.h"
#include "support/python.h"
#include "support/temp_dir.h"

namespace standardstreams {

namespace fs = std::filesystem;

std::string game() { return std::string(std::getenv("VANTORO_BINARY_DIR")) + "/vantoro"; }

// How a run's streams are given to it: as the shell does with these redirections.
struct Streams {
    const char* what;
    const char* redirection;
    bool outputLost;  // what it prints on standard output goes nowhere
};
const Streams kStreams[] = {
    {"standard output closed", ">&-", true},
    {"standard output on a full disk", ">/dev/full", true},
    {"standard error closed", "2>&-", false},
};

// The lines (long enough to be told apart) of every regular file under `folders`.
std::set<std::string> linesKept(const std::vector<fs::path>& folders) {
    std::set<std::string> lines;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->file_size(ec) > (64u << 20)) continue;
            std::istringstream text(testsupport::readFile(it->path()));
            for (std::string line; std::getline(text, line);) lines.insert(line);
        }
    }
    return lines;
}

bool anyHolds(const std::set<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// A line of 12 bytes or more of `printed` that some line of `kept` holds and no line of
// `keptAnyway` (what a run with its streams open keeps of it, its log) does.
std::string printedLineKept(const std::string& printed, const std::set<std::string>& kept, const std::set<std::string>& keptAnyway) {
    std::istringstream text(printed);
    for (std::string line; std::getline(text, line);)
        if (line.size() >= 12 && anyHolds(kept, line) && !anyHolds(keptAnyway, line)) return line;
    return {};
}

// A command as a user runs it: the words after the program, given folders of its own made anew
// for each run, whose files are checked.
struct Command {
    std::string what;
    std::function<std::vector<std::string>(const std::vector<fs::path>&)> words;
    int folders = 0;
};

void checkEveryStream(const std::string& program, const Command& command) {
    SCOPED_TRACE(command.what);
    std::vector<std::unique_ptr<testsupport::TempDir>> own;
    auto run = [&](const std::string& redirection) {
        std::vector<fs::path> folders;
        for (int i = 0; i < command.folders; ++i) {
            own.push_back(std::make_unique<testsupport::TempDir>());
            folders.push_back(own.back()->path());
        }
        std::vector<std::string> argv = {"sh", "-c", "exec \"$@\" " + redirection, "sh", program};
        for (std::string& word : command.words(folders)) argv.push_back(std::move(word));
        return std::make_pair(testsupport::runCommand(argv), folders);
    };
    // A plain run: standard output as the output, standard error in a file.
    testsupport::TempDir errors;
    const auto [printed, plainFolders] = run("2>'" + (errors / "said").string() + "'");
    const std::string said = printed.output + testsupport::readFile(errors / "said");
    const bool fails = printed.exitCode != 0;
    const std::set<std::string> keptAnyway = linesKept(plainFolders);
    for (const Streams& streams : kStreams) {
        SCOPED_TRACE(streams.what);
        const auto [r, folders] = run(streams.redirection);
        const bool resultLost = streams.outputLost && !printed.output.empty();
        if (fails || resultLost) EXPECT_NE(r.exitCode, 0) << r.output;
        if (resultLost) EXPECT_NE(r.output.find("its output could not be written to standard output"), std::string::npos) << r.output;
        EXPECT_EQ(printedLineKept(said, linesKept(folders), keptAnyway), "") << "landed in a kept file";
    }
}

TEST(StandardStreams, EveryGameCommandTellsLostOutputAndKeepsItOutOfTheProfile) {
    testsupport::TempDir files;
    const std::string frame = (files / "frame.png").string();
    auto in = [](const fs::path& folder, std::vector<std::string> words) {
        words.insert(words.begin(), {"--data-dir", folder.string()});
        return words;
    };
    const std::vector<Command> commands = {
        {"a race", [&](const auto& f) { return in(f[0], {"race", "--world", "1", "--level", "1", "--touches", "hold"}); }, 1},
        {"a shot after the race's end",
         [&](const auto& f) { return in(f[0], {"shot", "--world", "1", "--level", "1", "--touches", "hold", "--time", "2000", "--out", frame}); }, 1},
        {"open of a link the game takes not", [&](const auto& f) { return in(f[0], {"open", "javascript:alert(1)"}); }, 1},
        {"a match that cannot start", [&](const auto& f) { return in(f[0], {"match", "--with", f[0].string()}); }, 1},
        {"the help", [&](const auto& f) { return in(f[0], {"--help"}); }, 1},
        {"the version", [&](const auto& f) { return in(f[0], {"--version"}); }, 1},
    };
    for (const Command& command : commands) checkEveryStream(game(), command);
}

TEST(StandardStreams, AMatchTellsLostOutputAndKeepsItOutOfTheProfiles) {
    testsupport::CloudProcess& cloud = testsupport::CloudProcess::shared();
    ASSERT_TRUE(cloud.running());
    testsupport::TempDir files;
    const platform::Json settings = testsupport::gameSettingsFor(cloud.url());
    testsupport::writeFile(files / "settings.json", settings.dump());
    checkEveryStream(game(), {"a match of one turn", [&](const auto& f) {
                                  return std::vector<std::string>{"--settings", (files / "settings.json").string(), "--data-dir",
                                                                  f[0].string(), "match", "--with", f[1].string(), "--turns", "1"};
                              }, 2});
}

TEST(StandardStreams, EveryCloudCommandTellsLostOutputAndKeepsItOutOfTheStore) {
    testsupport::CloudProcess cloud;
    ASSERT_TRUE(cloud.running());
    // Something in each listing: a short link, a social user, a kept promotion.
    cloud.shortLinkOf("vantoro://newgame?id=1&name=a");
    testsupport::TempDir files;
    testsupport::writeFile(files / "promo.json", R"({"url": "http://127.0.0.1:1/", "msg": "a promotion of the week"})");
    testsupport::writeFile(files / "config.json", R"({"defaults": {}})");
    const std::string data = cloud.dataDir().string();
    auto words = [data](std::vector<std::string> w) {
        w.insert(w.end(), {"--data-dir", data});
        return [w](const std::vector<fs::path>&) { return w; };
    };
    const std::vector<Command> commands = {
        {"tables", words({"tables"}), 0},
        {"queue", words({"queue", "zirudov_iveriv_ovar_uru_vavi"}), 0},
        {"a queue that is not there", words({"queue", "nothing-here"}), 0},
        {"pushes", words({"pushes"}), 0},
        {"push", words({"push", "--token", "0123abcd", "--promo", (files / "promo.json").string()}), 0},
        {"put-file", words({"put-file", "/vantoro/config.json", (files / "config.json").string()}), 0},
        {"analytics", words({"analytics"}), 0},
        {"analytics --kept", words({"analytics", "--kept"}), 0},
        {"analytics --service", words({"analytics", "--service"}), 0},
        {"analytics-answer", words({"analytics-answer", "200"}), 0},
        {"social list", words({"social", "list"}), 0},
        {"social add-user", words({"social", "add-user", "Streams Tester"}), 0},
        {"social befriend of nobody", words({"social", "befriend", "1", "999999999"}), 0},
        {"ads", words({"ads"}), 0},
        {"ads-provider", words({"ads-provider", "chartboost", "--fill-rate", "1"}), 0},
        {"the help", words({"--help"}), 0},
        {"an unknown command", words({"frobnicate"}), 0},
    };
    for (const Command& command : commands) checkEveryStream(testsupport::CloudProcess::program().string(), command);
}

TEST(StandardStreams, AnInspectionOfAFolderWithoutAStoreFailsAndMakesNone) {
    testsupport::TempDir files;
    const fs::path empty = files / "empty", missing = files / "missing" / "dir";
    fs::create_directory(empty);
    const std::vector<std::vector<std::string>> inspections = {
        {"tables"}, {"queue", "zirudov_iveriv_ovar_uru_vavi"}, {"pushes"}, {"analytics"}, {"analytics", "--kept"},
        {"analytics", "--service"}, {"social", "list"}, {"ads"}};
    for (const fs::path& folder : {empty, missing}) {
        for (const auto& inspection : inspections) {
            std::vector<std::string> argv = {testsupport::CloudProcess::program().string()};
            argv.insert(argv.end(), inspection.begin(), inspection.end());
            argv.insert(argv.end(), {"--data-dir", folder.string()});
            SCOPED_TRACE(argv[1] + " in " + folder.string());
            const auto r = testsupport::runCommand(argv);
            EXPECT_EQ(r.exitCode, 1) << r.output;
            EXPECT_NE(r.output.find("no cloud store in " + folder.string()), std::string::npos) << r.output;
            EXPECT_EQ(fs::exists(folder), folder == empty);
            EXPECT_FALSE(fs::exists(folder / "cloud.sqlite"));
        }
    }
}

}  // namespace standardstreams
