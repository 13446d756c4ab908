// The same touches give the same race in the game's own window as in `vantoro race`, on every
// device: a touch script raced on the game screen in a window (Xvfb) ends at the very step, with
// the very time, that the built program's headless race of the same script gives, whatever the
// window's clock reads, whenever before the race the first finger comes (while the camera's
// opening move still frames the course, or after), and whatever the run did before: the run's
// first race, a race against a ghost, a race after watching a replay. Each window is a run of the
// window race player (window_race_player.cpp), on a profile of its own.
//
// The space: each device x each level x those three races. The levels are world 1's: a level
// whose hills are drawn at random at every start (world 4) is another course in each race. CI
// races level 6, the shortest, where the course takes longest to frame and a race run on the
// window's clock strays from the headless one within seconds; VANTORO_WINDOW_RACES=all races all
// eight.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <filesystem>
#include <iomanip>
#include <string>
#include <vector>

#include "commands/child_process.h"
#include "platform/data/json.h"
#include "platform/device/device_profile.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "support/xvfb.h"

namespace {

using platform::Json;

constexpr int kWorld = 1;
constexpr double kAnswerSeconds = 2.0 * testsupport::kRealTimeLimit.count();

// Lifted and pressed again a few times at moments off the step grid, then held to the end.
constexpr const char* kTouchScript =
    "0 down\n"
    "1.3 up\n"
    "1.93 down\n"
    "4.41 up\n"
    "4.8 down\n"
    "9.07 up\n"
    "9.3 down\n";

std::string vantoro() { return std::string(std::getenv("VANTORO_BINARY_DIR")) + "/vantoro"; }

std::vector<std::string> devices() {
    std::vector<std::string> names;
    for (const auto kind : {platform::DeviceKind::Phone, platform::DeviceKind::Phone4, platform::DeviceKind::Pad})
        names.push_back(platform::DeviceProfile::make(kind).name);
    return names;
}

std::vector<int> levels() {
    const char* all = std::getenv("VANTORO_WINDOW_RACES");
    if (all && std::string(all) == "all") return {1, 2, 3, 4, 5, 6, 7, 8};
    return {6};
}

// `vantoro race` on `profile` with the script and `more`: its result.
Json headlessRace(const std::filesystem::path& profile, const std::string& device, int level,
                  const std::filesystem::path& script, const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments{vantoro(), "--data-dir", profile.string(), "--device", device, "race",
                                       "--world", std::to_string(kWorld), "--level", std::to_string(level),
                                       "--touches", script.string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    ChildProcess race = ChildProcess::start(arguments);
    const std::string output = race.readAll(kAnswerSeconds);
    EXPECT_EQ(race.wait(kAnswerSeconds), 0) << output;
    const auto result = platform::parseJson(output, "race result");
    return result && result->is_object() ? *result : Json::object();
}

// A race's outcome as both tell it: how it ended, and its time, a whole number of steps of the
// race's 60 a second.
struct Outcome {
    std::string result;
    double time = -1;
    bool operator==(const Outcome&) const = default;
};
void PrintTo(const Outcome& o, std::ostream* os) {
    *os << o.result << " in " << std::setprecision(17) << o.time << " s (" << o.time * 60 << " steps)";
}
Outcome outcome(const Json& race) { return {race.value("result", std::string("(none)")), race.value("time", -1.0)}; }

// One device a test, so that the program's shards race the devices side by side.
class WindowRaces : public testing::TestWithParam<std::string> {};

TEST_P(WindowRaces, ATouchScriptRacedInTheWindowEndsAtTheHeadlessRacesStep) {
    static auto* display = new testsupport::XvfbDisplay();  // one display a program
    ASSERT_TRUE(display->available()) << "no X display (Xvfb is one of ./dev's packages): " << display->error();
    testsupport::TempDir folder;
    const std::filesystem::path script = folder / "touches.txt";
    testsupport::writeFile(script, kTouchScript);

    const std::string& device = GetParam();
    for (const int level : levels()) {
        SCOPED_TRACE(device + ", world " + std::to_string(kWorld) + " level " + std::to_string(level));
        testsupport::TempDir headless, window;
        // The ghost: the script's own run, as a turn records it.
        const std::filesystem::path run = folder / "run.bin";
        const Json recorded = headlessRace(headless.path(), device, level, script, {"--record", run.string()});
        const std::string ghostTime = Json(recorded.value("time", 0.0)).dump();
        const Json alone = headlessRace(headless.path(), device, level, script);
        const Json againstGhost =
            headlessRace(headless.path(), device, level, script, {"--ghost", run.string(), "--ghost-time", ghostTime});
        ASSERT_EQ(outcome(recorded), outcome(alone)) << "a recorded race is the same race";
        EXPECT_DOUBLE_EQ(alone.value("time", 0.0) * 60, std::round(alone.value("time", 0.0) * 60)) << alone.dump();

        ChildProcess player = ChildProcess::start(
            {WINDOW_RACE_PLAYER, "--profile", window.path().string(), "--device",
             device, "--world", std::to_string(kWorld), "--level", std::to_string(level), "--touches",
             script.string(), "--ghost", run.string(), "--ghost-time", ghostTime});
        std::vector<Json> races;
        while (const auto line = player.readLine(kAnswerSeconds)) {
            const auto answer = platform::parseJson(*line, "window race");
            ASSERT_TRUE(answer && answer->is_object()) << *line;
            ASSERT_FALSE(answer->contains("error")) << answer->dump();
            if (answer->value("done", false)) break;
            races.push_back(*answer);
        }
        EXPECT_EQ(player.wait(kAnswerSeconds), 0);
        ASSERT_EQ(races.size(), 3u);
        EXPECT_EQ(races[0].value("race", ""), "first");
        EXPECT_EQ(outcome(races[0]), outcome(alone)) << "the run's first race: " << alone.dump();
        EXPECT_EQ(races[1].value("race", ""), "ghost");
        EXPECT_EQ(outcome(races[1]), outcome(againstGhost)) << "a race against the ghost: " << againstGhost.dump();
        EXPECT_EQ(races[2].value("race", ""), "replay");
        EXPECT_EQ(outcome(races[2]), outcome(againstGhost))
            << "a race against the ghost after its replay: " << againstGhost.dump();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, WindowRaces, testing::ValuesIn(devices()),
                         [](const testing::TestParamInfo<std::string>& device) {
                             std::string name;
                             for (const char c : device.param)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

}  // namespace
