// A command that could not do its work never exits with status 0: each command's ways to fail
// (race, shot, open, match, play, the window game and the options), run as a user runs them,
// end with a non-zero status and say what failed on standard error. Among them, a result that
// cannot be written (standard output on a full disk: /dev/full) fails the run that printed it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/bundle.h"
#include "platform/storage/profile_lock.h"
#include "support/damaged_art.h"
#include "support/python.h"
#include "support/temp_dir.h"

namespace commandfailures {

namespace fs = std::filesystem;

std::string program() { return std::string(std::getenv("VANTORO_BINARY_DIR")) + "/vantoro"; }

// The number of an X display no server listens at, in the file system or the abstract sockets.
std::string unservedDisplay() {
    const std::string sockets = testsupport::readFile("/proc/net/unix");
    for (int n = 7000;; ++n) {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
        if (!fs::exists(path) && sockets.find(path + "\n") == std::string::npos) return std::to_string(n);
    }
}

struct Failure {
    const char* what;
    std::vector<std::string> argv;  // after the program and its profile
    std::string said;               // on standard error
    std::vector<std::string> environment = {};  // `env` words before the program ("-u", "DISPLAY")
    bool outputToAFullDisk = false;             // standard output is /dev/full
};

TEST(CommandFailures, ACommandThatCouldNotDoItsWorkNeverExitsZero) {
    testsupport::TempDir profile, busy, files;
    // A profile another vantoro holds (this test), a file where a folder belongs, settings that
    // name a cloud nobody answers for, the game's art without world 1's atlas.
    platform::ProfileLock::Outcome outcome;
    const auto held = platform::ProfileLock::tryAcquire(busy.path(), &outcome);
    ASSERT_NE(held, nullptr);
    testsupport::writeFile(files / "a-file", "not a folder");
    testsupport::writeFile(files / "nobody.json", R"({"tokenVendingHost": "http://127.0.0.1:1", "cloudDatabaseEndpoint":)"
                                                  R"( "http://127.0.0.1:1", "cloudQueueEndpoint": "http://127.0.0.1:1",)"
                                                  R"( "pushRelayURL": "http://127.0.0.1:1", "fileServerURL": "http://127.0.0.1:1"})");
    const testsupport::DamagedArt art(platform::Bundle::builtInFolders().front(),
                                      {{"TexturaAntartida_Old.png", testsupport::ArtDamage::Missing}});
    const std::string frame = (files / "frame.png").string();
    const std::vector<std::string> race = {"race", "--world", "1", "--level", "1", "--touches", "hold"};
    auto plus = [](std::vector<std::string> words, const std::vector<std::string>& more) {
        words.insert(words.end(), more.begin(), more.end());
        return words;
    };
    const std::vector<Failure> failures = {
        // race
        {"a race with an unknown flag", plus(race, {"--bogus", "1"}), "vantoro race: unknown race option --bogus"},
        {"a race of a world that is not there", {"race", "--world", "7", "--level", "1"}, "vantoro race: --world: worlds are 1 to 6"},
        {"a race with a touch script that is not there", plus(race, {"--touches", "/nonexistent"}),
         "cannot read the touch script /nonexistent"},
        {"a race whose run goes into a missing folder", plus(race, {"--record", (files / "no" / "run").string()}),
         "vantoro race: --record: the folder"},
        {"a race on a profile in use", {"--data-dir", busy.path().string(), "--profile-wait", "0", "race", "--world", "1", "--level", "1"},
         "is in use by another vantoro"},
        {"a race whose result cannot be written", race, "its output could not be written to standard output", {}, true},
        // shot
        {"a shot with no picture to write", {"shot", "--world", "1", "--level", "1", "--time", "1"},
         "vantoro shot: shot needs --time T and --out FILE.png"},
        {"a shot after the race's end", {"shot", "--world", "1", "--level", "1", "--touches", "hold", "--time", "2000", "--out", frame},
         "before --time 2000: no frame to save"},
        {"a shot into a missing folder", {"shot", "--world", "1", "--level", "1", "--time", "1", "--out", (files / "no" / "x.png").string()},
         "vantoro shot: --out: the folder"},
        {"a shot of a level whose picture is missing", {"shot", "--world", "1", "--level", "1", "--time", "1", "--out", frame},
         "vantoro shot: the game's picture TexturaAntartida_Old.png cannot be read", {"VANTORO_BUNDLE_DIR=" + art.folder().string()}},
        {"a shot on a profile in use",
         {"--data-dir", busy.path().string(), "--profile-wait", "0", "shot", "--world", "1", "--level", "1", "--time", "1", "--out", frame},
         "is in use by another vantoro"},
        // open
        {"open with two links", {"open", "vantoro://newgame?id=1&name=a", "vantoro://newgame?id=2&name=b"}, "vantoro open: give one link"},
        {"open with a link the game takes not", {"open", "javascript:alert(1)"}, "vantoro open: the game takes no such link"},
        {"open with no link and no display", {"open"}, "No display to open the game window on", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"}},
        // play and the window game
        {"play with no display", {"play"}, "No display to open the game window on", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"}},
        {"the game with no display", {}, "No display to open the game window on", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"}},
        // A display named but not served: never an off-screen window nobody sees.
        {"the game on a display nobody serves", {}, "No display answers to open the game window on",
         {"-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER", "DISPLAY=:" + unservedDisplay()}},
        {"play on a display nobody serves", {"play"}, "No display answers to open the game window on",
         {"-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER", "DISPLAY=:" + unservedDisplay()}},
        {"play of a world that is not there", {"play", "--world", "9"}, "vantoro play: --world: from 1 to 6"},
        {"play with a stray word", {"play", "extra"}, "vantoro play: unexpected argument extra"},
        // match
        {"a match without the other profile", {"match"}, "vantoro match: give the other profile: --with DIR"},
        {"a match of a profile with itself", {"match", "--with", profile.path().string()}, "the two players need two profiles"},
        {"a match of no turns", {"match", "--with", (files / "b").string(), "--turns", "0"}, "vantoro match: --turns: 1 to 20"},
        {"a match through a cloud nobody answers for",
         {"--settings", (files / "nobody.json").string(), "match", "--with", (files / "b").string(), "--step-limit", "30"},
         "vantoro match: "},
        // the options
        {"an unknown option", {"--bogus"}, "vantoro: unknown option --bogus"},
        {"an unknown command", {"frobnicate"}, "vantoro: unknown command frobnicate"},
        {"an unknown device", {"--device", "watch", "race"}, "vantoro: unknown device watch"},
        {"settings that are not there", {"--settings", "/nonexistent", "race"}, "cannot use the settings file"},
        {"a data folder that is a file", {"--data-dir", (files / "a-file").string(), "race"}, "cannot make the data folder"},
        {"an unknown store answer", {"--store-answer", "maybe"}, "vantoro: --store-answer: buy, cancel, fail or ask"},
        {"a negative profile wait", {"--profile-wait", "-1"}, "vantoro: --profile-wait: seconds from 0 to 86400"},
        {"the help on a full disk", {"--help"}, "its output could not be written to standard output", {}, true},
        {"the version on a full disk", {"--version"}, "its output could not be written to standard output", {}, true},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        std::vector<std::string> argv = {"env"};
        argv.insert(argv.end(), f.environment.begin(), f.environment.end());
        if (f.outputToAFullDisk) argv.insert(argv.end(), {"sh", "-c", "exec \"$@\" >/dev/full", "sh"});
        argv.push_back(program());
        const bool ownProfile = f.argv.empty() || f.argv[0] != "--data-dir";
        if (ownProfile) argv.insert(argv.end(), {"--data-dir", profile.path().string()});
        argv.insert(argv.end(), f.argv.begin(), f.argv.end());
        const auto r = testsupport::runCommand(argv);
        EXPECT_NE(r.exitCode, 0) << r.output;
        EXPECT_GT(r.exitCode, 0) << "ended by a signal or not started: " << r.output;
        EXPECT_NE(r.output.find(f.said), std::string::npos) << r.output;
    }
    EXPECT_FALSE(fs::exists(frame)) << "no shot wrote its frame";
}

}  // namespace commandfailures
