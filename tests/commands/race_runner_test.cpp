// The headless race runner: scripted races on the real level table, determinism, the game
// over of a race without touches, and the command's words.
#include <cstring>

#include "commands/race_runner.h"
#include "gamecore_fixture.h"

namespace {

using RaceRunner = GameCoreTest;

RaceOptions opcoes(int mundo, int fase, std::vector<ScheduledTouch> toques, int pinguim = 0) {
    RaceOptions o;
    o.world = mundo;
    o.level = fase;
    o.penguin = pinguim;
    o.touches = std::move(toques);
    o.seed = 99;
    return o;
}

bool identicos(const RaceResult& a, const RaceResult& b) {
    return a.finished == b.finished && a.gameOver == b.gameOver && a.stars == b.stars && a.frames == b.frames &&
           std::memcmp(&a.raceTime, &b.raceTime, sizeof a.raceTime) == 0 &&
           std::memcmp(&a.x, &b.x, sizeof a.x) == 0 && std::memcmp(&a.y, &b.y, sizeof a.y) == 0;
}

// Dives on every downslope of the first level: hold for the descents, lift on the climbs.
std::vector<ScheduledTouch> mergulhos() {
    std::vector<ScheduledTouch> toques;
    for (int i = 0; i < 120; ++i) {
        toques.push_back({0.5 * i, true});
        toques.push_back({0.5 * i + 0.3, false});
    }
    return toques;
}

TEST_F(RaceRunner, AScriptedRaceFinishesWithATimeAndStarsAndRepeatsExactly) {
    const RaceOptions o = opcoes(1, 1, {{0.0, true}});
    const RaceResult primeira = runRace(o);
    ASSERT_TRUE(primeira.started);
    EXPECT_TRUE(primeira.finished);
    EXPECT_FALSE(primeira.gameOver);
    EXPECT_GT(primeira.raceTime, 1.0);
    EXPECT_LE(primeira.raceTime, 37.55);
    EXPECT_GE(primeira.stars, 1);
    // The race clock runs inside the frames: from the first touch to the finish, after the
    // camera's opening move.
    const double segundosDeQuadros = primeira.frames / o.fps;
    EXPECT_LE(primeira.raceTime, segundosDeQuadros + 1e-6);
    EXPECT_GT(primeira.raceTime, segundosDeQuadros - 3.0) << primeira.frames << " frames";
    const RaceResult segunda = runRace(o);
    EXPECT_TRUE(identicos(primeira, segunda));
    EXPECT_EQ(raceResultJson(o, primeira), raceResultJson(o, segunda));
}

TEST_F(RaceRunner, RaceTimesStayOnTheFrameGrid) {
    // Left alone at 30 frames a second, the first level runs out at its one-star time of 37.5 s;
    // the race ends on the first frame past it, 37.5 + 1/30 s after the first touch.
    RaceOptions o = opcoes(1, 1, {});
    o.fps = 30;
    const RaceResult r = runRace(o);
    ASSERT_TRUE(r.gameOver);
    EXPECT_EQ(r.frames, 1127);
    EXPECT_NEAR(r.raceTime * 30.0, 1126.0, 1e-5);
}

TEST_F(RaceRunner, RacesOnRandomHillsRepeatWithTheSameSeed) {
    RaceOptions o = opcoes(4, 2, mergulhos());
    const RaceResult a = runRace(o);
    const RaceResult b = runRace(o);
    ASSERT_TRUE(a.started);
    EXPECT_TRUE(identicos(a, b));
    o.seed = 100;
    const RaceResult c = runRace(o);
    EXPECT_FALSE(identicos(a, c));
}

TEST_F(RaceRunner, ARaceWithoutTouchesRunsOutOfTimeInAGameOver) {
    const RaceOptions o = opcoes(1, 5, {});
    const RaceResult r = runRace(o);
    ASSERT_TRUE(r.started);
    EXPECT_TRUE(r.gameOver);
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(r.stars, 0);
    EXPECT_GT(r.raceTime, 67.5);
    EXPECT_LT(r.raceTime, 67.6);
    EXPECT_NE(raceResultJson(o, r).find("\"result\":\"game over\""), std::string::npos);
}

TEST_F(RaceRunner, TheRunnerLeavesTheTestsClockInPlace) {
    runRace(opcoes(1, 1, {{0.0, true}}));
    EXPECT_EQ(&platform::Clock::shared(), &relogio);
}

TEST_F(RaceRunner, TouchScriptsAreReadInRaceTimeOrder) {
    std::string erro;
    auto toques = parseTouchScript("# dive twice\n2.5 down\n0 down\n1 up\n\n3 up  # lift\n", &erro);
    ASSERT_TRUE(toques) << erro;
    ASSERT_EQ(toques->size(), 4u);
    EXPECT_EQ((*toques)[0].time, 0.0);
    EXPECT_TRUE((*toques)[0].down);
    EXPECT_FALSE((*toques)[1].down);
    EXPECT_EQ((*toques)[3].time, 3.0);
    for (const char* ruim : {"1 sideways\n", "x down\n", "-1 down\n", "1 down now\n", "1\n"}) {
        EXPECT_FALSE(parseTouchScript(ruim, &erro)) << ruim;
        EXPECT_NE(erro.find("line 1"), std::string::npos);
    }
}

TEST_F(RaceRunner, CommandWordsAreCheckedBeforeAnythingRuns) {
    std::string erro;
    auto o = parseRaceArguments({"--world", "2", "--level", "3", "--penguin", "4", "--touches", "hold", "--fps", "30",
                                 "--seed", "12"},
                                &erro);
    ASSERT_TRUE(o) << erro;
    EXPECT_EQ(o->world, 2);
    EXPECT_EQ(o->level, 3);
    EXPECT_EQ(o->penguin, 4);
    EXPECT_EQ(o->fps, 30.0);
    EXPECT_EQ(o->seed, 12u);
    ASSERT_EQ(o->touches.size(), 1u);
    EXPECT_TRUE(o->touches[0].down);
    struct Bad {
        std::vector<std::string> palavras;
        std::string mensagem;
    };
    const Bad ruins[] = {
        {{"--world", "7", "--level", "1"}, "--world: worlds are 1 to 6"},
        {{"--world", "0", "--level", "1"}, "--world: worlds are 1 to 6"},
        {{"--world", "1", "--level", "9"}, "--level: levels are 1 to 8"},
        {{"--world", "1"}, "race needs --world W and --level L"},
        {{"--world", "1", "--level"}, "--level needs a value"},
        {{"--world", "1", "--level", "1", "--fps", "0"}, "--fps: between 1 and 1000 frames a second"},
        {{"--world", "1", "--level", "1", "--bogus", "1"}, "unknown race option --bogus"},
        {{"--world", "1", "--level", "1", "--touches", "/nonexistent/touches.txt"},
         "cannot read the touch script /nonexistent/touches.txt (it must be a file)"},
        {{"--world", "1", "--level", "1", "--touches", "/"}, "cannot read the touch script / (it must be a file)"},
        {{"--world", "1", "--level", "1", "--penguin", "14"}, "--penguin: the outfits are 0 (classic) to 13 (spaceman)"},
        {{"--world=1", "--level=1", "--penguin=99"}, "--penguin: the outfits are 0 (classic) to 13 (spaceman)"},
        {{"--world", "1", "--level", "1", "--ghost-time", "3"}, "--ghost FILE and --ghost-time T go together"},
    };
    for (const Bad& r : ruins) {
        erro.clear();
        EXPECT_FALSE(parseRaceArguments(r.palavras, &erro)) << r.mensagem;
        EXPECT_EQ(erro, r.mensagem);
    }
    // --name=value reads as --name value.
    auto juntas = parseRaceArguments({"--world=5", "--level=8", "--penguin=13", "--fps=25"}, &erro);
    ASSERT_TRUE(juntas) << erro;
    EXPECT_EQ(juntas->world, 5);
    EXPECT_EQ(juntas->level, 8);
    EXPECT_EQ(juntas->penguin, 13);
    EXPECT_EQ(juntas->fps, 25.0);
}

}  // namespace

namespace {

// A steady rhythm: the finger goes down for `baixo` seconds, then up for `cima`, over and over.
std::vector<ScheduledTouch> ritmo(double baixo, double cima) {
    std::vector<ScheduledTouch> toques;
    for (double t = 0.0; t < 200.0; t += baixo + cima) {
        toques.push_back({t, true});
        toques.push_back({t + baixo, false});
    }
    return toques;
}

}  // namespace

// Each world's rhythm is the one of a grid (down 0.2 to 2 s, up 0.1 to 1.5 s, in tenths) whose
// race of that level finishes soonest, as the runner races it. The race is the same wherever on
// the clock it runs: a race started at another time ends at the very step.
TEST_F(RaceRunner, EveryWorldHasALevelARhythmicFingerFinishes) {
    struct Case { int mundo, fase; double baixo, cima; };
    const Case casos[] = {
        {1, 1, 1.2, 1.3}, {2, 6, 1.9, 0.7}, {3, 8, 2.0, 0.1},
        {4, 1, 0.7, 0.7}, {5, 1, 1.1, 0.8}, {6, 1, 0.7, 0.6},
    };
    for (const auto& c : casos) {
        RaceOptions o = opcoes(c.mundo, c.fase, ritmo(c.baixo, c.cima));
        o.seed = 7;
        const RaceResult a = runRace(o);
        EXPECT_TRUE(a.finished) << "world " << c.mundo << " level " << c.fase << ": " << raceResultJson(o, a);
        EXPECT_GE(a.stars, 1) << "world " << c.mundo;
        EXPECT_TRUE(identicos(a, runRace(o))) << "world " << c.mundo;
        RaceOptions tarde = o;
        tarde.startTime = 1.7e9;  // a wall clock's seconds, whose doubles round otherwise than the default start's
        EXPECT_TRUE(identicos(a, runRace(tarde))) << "world " << c.mundo << ": " << raceResultJson(tarde, runRace(tarde));
    }
}

