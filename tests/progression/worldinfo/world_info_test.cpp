// The star-time table: built-in times of world 6 and the remote "WI" section.
#include <gtest/gtest.h>

#include <string>

#include "platform/data/json.h"
#include "progression/worldinfo/WorldInfoManager.h"

namespace {

// Dereferences the parse result unchecked, so every text handed in must be valid JSON. A bare null
// counts as valid and gives a null value.
platform::Json json(const std::string& texto) { return *platform::parseJson(texto); }

// Looks the level up in world 6 and compares the floats exactly. The ASSERT leaves just this
// helper when there is no level; the calling test goes on, which is why each message names the
// level.
void esperaTempos(const WorldInfoManager& t, int fase, float um, float dois, float tres) {
    const std::optional<LevelInfo> info = t.getInfoForLevelNumber(fase, 6);
    ASSERT_TRUE(info) << "level " << fase;
    EXPECT_EQ(info->oneStarTime(), um) << "level " << fase;
    EXPECT_EQ(info->twoStarTime(), dois) << "level " << fase;
    EXPECT_EQ(info->threeStarTime(), tres) << "level " << fase;
}

TEST(WorldInfoManagerTest, BuiltInTimesOfWorldSix) {
    const WorldInfoManager t;
    // One row per level, with the times for one, two and three stars. They fall from left to
    // right, since more stars ask for a faster run.
    const float tempos[8][3] = {{25.0f, 12.0f, 10.1f}, {26.0f, 21.0f, 19.0f}, {26.0f, 24.0f, 21.5f},
                                {25.8f, 21.8f, 19.2f}, {28.0f, 26.0f, 24.0f}, {25.0f, 23.0f, 21.1f},
                                {27.0f, 25.5f, 23.5f}, {25.3f, 23.3f, 21.3f}};
    for (int fase = 1; fase <= 8; ++fase) {
        esperaTempos(t, fase, tempos[fase - 1][0], tempos[fase - 1][1], tempos[fase - 1][2]);
    }
    // World 5 has no times, neither built in nor remote, and world 6 ends at level 8.
    EXPECT_FALSE(t.getInfoForLevelNumber(3, 5));
    EXPECT_FALSE(t.getInfoForLevelNumber(9, 6));
    EXPECT_EQ(t.getInfoForWorldNumber(5), nullptr);
    // Pointers are compared: with no remote section, the lookup hands out the built-in world
    // object itself.
    EXPECT_EQ(t.getInfoForWorldNumber(6), t.getDefaultInfoForWorldNumber(6));
}

TEST(WorldInfoManagerTest, RemoteSectionReplacesOnlyTheLevelsItCarries) {
    WorldInfoManager t;
    t.setValues(json(R"({"6": {"3": {"1": 30, "2": 28, "3": 26}, "4": {"1": "29.5", "2": " 27", "3": "25s"}}})"),
                "WI");
    esperaTempos(t, 3, 30, 28, 26);
    esperaTempos(t, 4, 29.5f, 27, 25);  // strings that read as numbers
    // Level 1 is not in the section, so the lookup falls through to its built-in times although a
    // remote world 6 exists.
    esperaTempos(t, 1, 25.0f, 12.0f, 10.1f);
    EXPECT_NE(t.getInfoForWorldNumber(6), t.getDefaultInfoForWorldNumber(6));
}

TEST(WorldInfoManagerTest, ALaterValidDocumentReplacesTheWholeRemoteWorld) {
    WorldInfoManager t;
    t.setValues(json(R"({"6": {"3": {"1": 30, "2": 28, "3": 26}}})"), "WI");
    t.setValues(json(R"({"6": {"5": {"1": 40, "2": 30, "3": 20}}})"), "WI");
    // The second document carries level 5 alone, so the remote 30, 28, 26 of level 3 are gone and
    // its built-in times show again.
    esperaTempos(t, 3, 26.0f, 24.0f, 21.5f);
    esperaTempos(t, 5, 40, 30, 20);
}

TEST(WorldInfoManagerTest, MalformedSectionsLeaveTheEarlierState) {
    WorldInfoManager t;
    t.setValues(json(R"({"6": {"2": {"1": 33, "2": 32, "3": 31}}})"), "WI");
    // Either the root is no object, "6" is absent, or its value is no object. The manager is
    // shared by all rounds, so each text must leave the 33, 32, 31 set above.
    for (const char* texto : {R"({"5": {"2": {"1": 1, "2": 1, "3": 1}}})", R"({"6": 7})", R"({"6": [1, 2]})",
                              R"([1, 2, 3])", R"("WI")", R"(null)"}) {
        t.setValues(json(texto), "WI");
        esperaTempos(t, 2, 33, 32, 31);
    }
    // An object without any usable level is an empty remote world: every level built-in.
    t.setValues(json(R"({"6": {"2": {"1": 33, "2": 32}}})"), "WI");
    esperaTempos(t, 2, 26.0f, 21.0f, 19.0f);
}

TEST(WorldInfoManagerTest, UnusableTimesFallBackToTheBuiltInLevel) {
    const char* niveis[] = {
        R"({"1": 30, "2": 28})",                 // a key missing
        R"({"1": 0, "2": 0, "3": 0})",           // not above zero
        R"({"1": 30, "2": -1, "3": 20})",
        R"({"1": "nan", "2": 28, "3": 26})",     // not finite
        R"({"1": 1e300, "2": 28, "3": 26})",     // too large for a float
        R"({"1": 20, "2": 28, "3": 26})",        // out of order
        R"({"1": 30, "2": 28, "3": 29})",
        R"({"1": "fast", "2": 28, "3": 26})",    // not a number
        R"({"1": true, "2": 28, "3": 26})",
        R"({"1": null, "2": 28, "3": 26})",
        R"([30, 28, 26])",
    };
    for (const char* nivel : niveis) {
        // A new manager for each text, so that no round can pass on what an earlier one left
        // behind.
        WorldInfoManager t;
        t.setValues(json(std::string(R"({"6": {"3": )") + nivel + "}}"), "WI");
        // One unusable time drops the whole level: for 30, -1, 20 the good 30 is not kept either.
        esperaTempos(t, 3, 26.0f, 24.0f, 21.5f);
    }
}

TEST(WorldInfoManagerTest, LevelAndWorldBuilders) {
    EXPECT_FALSE(LevelInfo::buildWorldInfoFromInfo(json(R"({"1": 3, "2": 2})")));
    // Equal neighbours are in order: 3, 3, 1 is taken, while a time that rises with the stars,
    // such as 20 then 28, is refused.
    const std::optional<LevelInfo> nivel = LevelInfo::buildWorldInfoFromInfo(json(R"({"1": 3, "2": 3, "3": 1})"));
    ASSERT_TRUE(nivel);
    EXPECT_EQ(nivel->twoStarTime(), 3.0f);

    EXPECT_FALSE(WorldInfo::buildWorldInfoFromInfo(json("12")));
    const std::optional<WorldInfo> mundo = WorldInfo::buildWorldInfoFromInfo(json(R"({"9": {"1": 3, "2": 2, "3": 1}})"));
    ASSERT_TRUE(mundo);
    EXPECT_TRUE(mundo->levelsInfo().empty());  // only levels 1 to 8 are read

    WorldInfo w;
    w.setLevelInfo(std::nullopt, 2);
    EXPECT_FALSE(w.getLevelInfoForLevelNumber(2));
    w.setLevelInfo(LevelInfo(3, 2, 1), 2);
    EXPECT_TRUE(w.getLevelInfoForLevelNumber(2));
}

}  // namespace
