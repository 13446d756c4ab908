// A shot of a level that loads a picture of the game's art that is damaged or missing (a broken
// installation, a failing disk) fails, as a player runs it: status 1, that picture named on
// standard error and no frame written, never an all-white frame with status 0. The pictures are
// those the game's own tables give a level start (each world's atlas, each outfit's sheet),
// each damaged in one of the ways in turn; the two pictures of one level's shot with an outfit
// (world 1's atlas and the sheet) in every way. The game is pointed at a damaged copy of the
// build's art (VANTORO_BUNDLE_DIR); the same copy undamaged gives the frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "commands/command_words.h"
#include "gamecore/game_logic.h"
#include "platform/core/bundle.h"
#include "platform/device/device_profile.h"
#include "support/damaged_art.h"
#include "support/python.h"
#include "support/temp_dir.h"

namespace damagedart {

namespace fs = std::filesystem;
using testsupport::ArtDamage;

std::string program() { return std::string(std::getenv("VANTORO_BINARY_DIR")) + "/vantoro"; }

struct ShotCase {
    std::string picture;
    ArtDamage damage;
    std::vector<std::string> level;  // the shot's words that make its level start load the picture
};

// `vantoro shot` of `c.level` at 1 s on a fresh profile, with the art of `art`: its status and
// output, and whether it wrote a frame.
struct ShotOutcome {
    testsupport::ProcessResult result;
    bool wroteFrame = false;
};
ShotOutcome shoot(const fs::path& art, const std::vector<std::string>& level) {
    testsupport::TempDir profile, out;
    std::vector<std::string> argv = {"env", "VANTORO_BUNDLE_DIR=" + art.string(), program(), "--data-dir",
                                     profile.path().string(), "shot"};
    argv.insert(argv.end(), level.begin(), level.end());
    argv.insert(argv.end(), {"--time", "1", "--out", (out / "frame.png").string()});
    ShotOutcome outcome;
    outcome.result = testsupport::runCommand(argv);
    outcome.wroteFrame = fs::exists(out / "frame.png");
    return outcome;
}

TEST(DamagedArt, AShotOfALevelWhosePictureIsDamagedOrMissingFailsNamingIt) {
    const fs::path bundle = platform::Bundle::builtInFolders().front();
    // The shot's own device (its default), whose atlases the level starts load.
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::make(platform::DeviceKind::Phone));
    auto levelOf = [](int world, int penguin) {
        return std::vector<std::string>{"--world", std::to_string(world), "--level", "1", "--penguin", std::to_string(penguin)};
    };
    std::vector<ShotCase> cases;
    std::set<std::pair<std::string, ArtDamage>> taken;
    auto add = [&](const std::string& picture, ArtDamage damage, std::vector<std::string> level) {
        if (taken.insert({picture, damage}).second) cases.push_back({picture, damage, std::move(level)});
    };
    size_t turn = 0;
    for (int world = 1; world <= 6; ++world)
        add(GameLogic::texturaDoMundo(world), testsupport::kArtDamages[turn++ % 6], levelOf(world, kPenguinClassic));
    for (int penguin = kPenguinClassic; isKnownPenguin(penguin); ++penguin)
        if (const auto sheet = GameLogic::folhaDoPinguim(penguin, true))
            add(*sheet, testsupport::kArtDamages[turn++ % 6], levelOf(1, penguin));
    const int outfit = kPenguinGirl;
    for (ArtDamage damage : testsupport::kArtDamages)
        for (const std::string& picture : {GameLogic::texturaDoMundo(1), *GameLogic::folhaDoPinguim(outfit, true)})
            add(picture, damage, levelOf(1, outfit));
    ASSERT_GE(cases.size(), 12u + 6u);

    // The copy of the art undamaged: the frame of the same level's shot.
    {
        const testsupport::DamagedArt whole(bundle, {});
        const ShotOutcome shot = shoot(whole.folder(), levelOf(1, outfit));
        ASSERT_EQ(shot.result.exitCode, 0) << shot.result.output;
        ASSERT_TRUE(shot.wroteFrame);
    }
    // Three shots at a time, each on its copy of the art and its profile.
    for (size_t first = 0; first < cases.size(); first += 3) {
        std::vector<std::future<void>> running;
        for (size_t i = first; i < std::min(first + 3, cases.size()); ++i)
            running.push_back(std::async(std::launch::async, [&bundle, &c = cases[i]] {
                SCOPED_TRACE(c.picture + " " + testsupport::nameOf(c.damage));
                const testsupport::DamagedArt art(bundle, {{c.picture, c.damage}});
                const ShotOutcome shot = shoot(art.folder(), c.level);
                const std::string named =
                    c.damage == ArtDamage::Missing ? c.picture : (art.folder() / c.picture).string();
                EXPECT_EQ(shot.result.exitCode, 1) << shot.result.output;
                EXPECT_NE(shot.result.output.find("vantoro shot: the game's picture " + named + " cannot be read: "),
                          std::string::npos)
                    << shot.result.output;
                EXPECT_FALSE(shot.wroteFrame) << "a frame drawn without its picture";
            }));
        for (auto& shot : running) shot.get();
    }
}

}  // namespace damagedart
