// Hill patterns: the points the design gives, as single-precision values.
#include <gtest/gtest.h>

#include "gamecore/game_state.h"
#include "gamecore/hill_patterns.h"

namespace {

class HillPatternsTest : public ::testing::Test {
protected:
    // The core state is shared between tests, so points left by an earlier pattern must not leak
    // in.
    void SetUp() override { resetGameCore(); }
    GameCoreState& s() { return gameCore(); }
    // Expected values are worked out in double and rounded to float; the comparison tolerates four
    // units in the last place.
    void ponto(int i, double x, double y) {
        EXPECT_FLOAT_EQ(s().montanhasX[i], static_cast<float>(x)) << "point " << i;
        EXPECT_FLOAT_EQ(s().montanhasY[i], static_cast<float>(y)) << "point " << i;
    }
};

TEST_F(HillPatternsTest, PatternEightOfTheFirstFunction) {
    startMontanhas(8);
    ponto(0, 0, 7.0 / 3);
    ponto(1, 4, 7.0 / 3);
    ponto(2, 16.0 / 3, 1);           // group 0, first valley
    ponto(3, 20.0 / 3, 1 + 4.0 / 3);
    ponto(11, 18, 14.0 / 3);         // first tall hill
    ponto(17, 24 + 20.0 / 3, 10.0 / 3);  // the raised crest
    // Groups span 14 points and 24 units: point 53 is point 11 three groups on, at 18 + 3 * 24 =
    // 90, and one unit higher.
    ponto(53, 72 + 18, 1 + 14.0 / 3);
    ponto(62, 96 + 32.0 / 3, 2.0 / 3);   // the finish of world 1 level 8
    // Point 30 is the first valley of group 2, compared exactly, unlike in the helper.
    EXPECT_EQ(s().montanhasY[2 + 14 * 2], 5.0f / 3.0f);  // valleys by a single-precision division
    for (int i = 0; i <= 62; ++i) {
        EXPECT_GE(s().montanhasY[i], 0.0f);
        EXPECT_LE(s().montanhasY[i], 17.0f / 3.0f + 1e-6f);
    }
}

TEST_F(HillPatternsTest, PatternSevenOfTheFirstFunction) {
    // Set before the call: 37 hills put the finish at point 2 * 37 - 2 = 72.
    s().numeroDeMontanhas = 37;
    startMontanhas(7);
    ponto(0, 0, 4);
    ponto(1, 5.0 / 3, 4);
    ponto(2, 3, 11.0 / 3);
    ponto(3, 3 + 4.0 / 3, 4);  // motif A's first crest
    ponto(72, 75, 3);  // the finish, after three hills of the last motif
}

TEST_F(HillPatternsTest, OtherNumbersWriteNothing) {
    // Marker values that a stray write would change.
    s().montanhasX[5] = 123.0f;
    s().numeroDeMontanhas = 12;
    startMontanhas(3);
    startMontanhas2(2);
    EXPECT_EQ(s().montanhasX[5], 123.0f);
    EXPECT_EQ(s().numeroDeMontanhas, 12);
}

TEST_F(HillPatternsTest, SecondFunctionSetsItsHillCount) {
    const struct {
        int padrao, n;
        double altura, chegada;
    } casos[] = {{1, 43, 3.5, 152}, {4, 75, 8, 143.3}, {5, 31, 5.5, 61}, {8, 51, 8, 120.17}};
    for (const auto& c : casos) {
        // Differs from each expected count, so a pattern that left it alone would fail.
        s().numeroDeMontanhas = 7;
        startMontanhas2(c.padrao);
        EXPECT_EQ(s().numeroDeMontanhas, c.n) << "pattern " << c.padrao;
        EXPECT_EQ(s().montanhasY[0], static_cast<float>(c.altura));
        // For 43 hills this is point 84; the tolerance covers rounding gathered over the float
        // steps.
        EXPECT_NEAR(s().montanhasX[2 * c.n - 2], c.chegada, 1e-4) << "pattern " << c.padrao;
    }
}

TEST_F(HillPatternsTest, PatternSixLeavesTheCountToTheLevel) {
    s().numeroDeMontanhas = 32;
    startMontanhas2(6);
    EXPECT_EQ(s().numeroDeMontanhas, 32);
    EXPECT_NEAR(s().montanhasX[62], 329.0 / 3, 1e-4);
    ponto(1, 5.0 / 3, 3);
    ponto(2, 5.0 / 3 + 2, 3 - 2.0 / 3);
}

TEST_F(HillPatternsTest, EachPointAddsItsStepInDoublePrecision) {
    MountainProfile p(1);
    p.morros(4, 0.6, 0.4, 0.6, 0.4);
    float x = 0.0f;
    for (int i = 1; i <= 8; ++i) {
        // Repeats the rounding to float after each addition; a single 0.6 * i could differ in the
        // last bits and fail the exact comparison.
        x = static_cast<float>(static_cast<double>(x) + 0.6);
        EXPECT_EQ(s().montanhasX[i], x);
    }
    // Four hills at two points each end at point 8, leaving hill 4 as the next to write.
    EXPECT_EQ(p.ultimoPonto(), 8);
    EXPECT_EQ(p.proximoMorro(), 4);
}

}  // namespace
