// The command line: parsing as a table, and the built program run as a player would.
#include "platform/device/launch_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/python.h"
#include "support/temp_dir.h"

namespace {

using platform::parseLaunchOptions;

TEST(LaunchOptionsTest, ParsesFlagsAndCommands) {
    // One command line and what it must parse to. As with dataDir, nullptr in settings means the
    // option was not given.
    struct Case {
        std::vector<std::string> args;
        bool help, version;
        const char* dataDir;  // nullptr: not given
        const char* device;
        const char* settings;
        const char* command;
        std::vector<std::string> commandArguments;
    };
    // Known options count on either side of the command: in the race row --device is taken out,
    // while --world, 2 and 3 stay in order as the command's arguments. After "--" nothing is read
    // as an option, so "--device x" goes to shot, and in the last row "--help" itself becomes the
    // command.
    const Case cases[] = {
        {{}, false, false, nullptr, "phone", nullptr, "", {}},
        {{"--help"}, true, false, nullptr, "phone", nullptr, "", {}},
        {{"-h"}, true, false, nullptr, "phone", nullptr, "", {}},
        {{"--version"}, false, true, nullptr, "phone", nullptr, "", {}},
        {{"--data-dir", "/tmp/d", "--device", "pad", "--settings", "s.json"}, false, false, "/tmp/d", "pad", "s.json", "", {}},
        {{"--data-dir=/tmp/e", "--device=phone4"}, false, false, "/tmp/e", "phone4", nullptr, "", {}},
        {{"race", "--world", "2", "--device", "pad", "3"}, false, false, nullptr, "pad", nullptr, "race", {"--world", "2", "3"}},
        {{"--device", "pad", "shot", "--", "--device", "x"}, false, false, nullptr, "pad", nullptr, "shot", {"--device", "x"}},
        {{"--", "--help"}, false, false, nullptr, "phone", nullptr, "--help", {}},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        auto parsed = parseLaunchOptions(c.args);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        const auto& o = parsed.options;
        EXPECT_EQ(o.help, c.help);
        EXPECT_EQ(o.version, c.version);
        EXPECT_EQ(o.dataDir.value_or(""), c.dataDir ? c.dataDir : "");
        EXPECT_EQ(o.device, c.device);
        EXPECT_EQ(o.settingsFile.value_or(""), c.settings ? c.settings : "");
        EXPECT_EQ(o.command, c.command);
        EXPECT_EQ(o.commandArguments, c.commandArguments);
    }
}

TEST(LaunchOptionsTest, RejectsBadCommandLines) {
    // Besides unknown flags, these are options whose value is missing, empty or not a known
    // device, and a plain flag given a value. "-x" is refused because it stands before the
    // command; the unknown --world after race was accepted above.
    const std::vector<std::vector<std::string>> bad = {
        {"--frobnicate"}, {"--device"}, {"--device", "tv"}, {"--device="}, {"--data-dir"},
        {"--settings"}, {"--help=yes"}, {"-x", "race"},
    };
    for (const auto& args : bad) {
        auto parsed = parseLaunchOptions(args);
        EXPECT_FALSE(parsed.ok()) << args[0];
    }
}

// Runs the built program as a separate process, so these tests see only its exit code and output
// and the files it leaves behind.
class ProgramTest : public ::testing::Test {
protected:
    // The program of this build: VANTORO_BINARY_DIR/vantoro, else the path the build gave.
    std::string program() const {
        // A variable that is set but empty counts as not set; otherwise the path would become
        // "/vantoro" at the root.
        if (const char* dir = std::getenv("VANTORO_BINARY_DIR"); dir && *dir) return std::string(dir) + "/vantoro";
        return VANTORO_PROGRAM;
    }
    testsupport::ProcessResult run(std::vector<std::string> args) const {
        // args is the method's own copy, so putting the program in front does not touch the
        // caller's list.
        args.insert(args.begin(), program());
        return testsupport::runCommand(args);
    }
};

TEST_F(ProgramTest, HelpAndVersion) {
    auto help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* flag : {"--data-dir", "--device", "--settings", "--version", "--help"})
        EXPECT_NE(help.output.find(flag), std::string::npos) << flag;

    auto version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "vantoro 1.0.0\n");
}

TEST_F(ProgramTest, UnknownFlagOrCommandPrintsErrorAndHelp) {
    // The vector type is spelled out because a range-for cannot deduce an element type from nested
    // braces. The parser accepts any word as a command, as the "--help" row above shows, so "fly"
    // is refused only after parsing.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--frobnicate"},
                                                 std::vector<std::string>{"--device", "tv"},
                                                 std::vector<std::string>{"fly"}}) {
        auto result = run(args);
        // Exit code 2 stands for a command line the program cannot use; a game that fails to start
        // ends with 1 instead.
        EXPECT_EQ(result.exitCode, 2) << args[0];
        EXPECT_NE(result.output.find("vantoro: "), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("Usage: vantoro"), std::string::npos) << result.output;
    }
}

TEST_F(ProgramTest, PlainRunMakesTheProfileFolders) {
    // No window can open on SDL's dummy video driver, so the game stops right after set-up.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The profile folder is not made beforehand, so the folders checked below must come from the
    // program.
    testsupport::TempDir temp;
    // The settings name a loopback address as the file server, so the run does not depend on an
    // outside one.
    testsupport::writeFile(temp / "s.json", R"({"fileServerURL": "http://127.0.0.1:9"})");
    auto result = run({"--data-dir", (temp / "profile").string(), "--device", "phone4",
                       "--settings", (temp / "s.json").string()});
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("Cannot open the game window"), std::string::npos) << result.output;
    // The folders must exist although the run failed: they are made before the window is opened.
    EXPECT_TRUE(std::filesystem::is_directory(temp / "profile/Documents"));
    EXPECT_TRUE(std::filesystem::is_directory(temp / "profile/Library/Preferences"));

    // Here the profile is usable and only the settings file is missing. That ends with 2, not 1,
    // and the message names the file.
    auto missing = run({"--data-dir", (temp / "profile").string(), "--settings", (temp / "none.json").string()});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.output.find("none.json"), std::string::npos) << missing.output;
}

}  // namespace
