// The level table: every level against its design, the first level in full, and the rules
// that hold across levels (kids mode, random worlds, shared profiles, world 6's islands).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gamecore/game_state.h"
#include "gamecore/level_checker.h"
#include "gamecore/level_table.h"
#include "gamecore_fixture.h"
#include "platform/data/json.h"
#include "progression/worldinfo/WorldInfoManager.h"

// Names a level in failure messages.
void PrintTo(const LevelSummary& r, std::ostream* os) { *os << "world " << r.world << " level " << r.level; }

namespace {

class LevelTableTest : public GameCoreTest {
protected:
    // Takes the world first, unlike GameLogic::carregaFase, which takes the level first. It calls
    // the table directly instead of the level start, so it can also load a world that the start
    // refuses, such as 7.
    void carrega(int mundo, int fase) {
        s().mundoAtual = mundo;
        s().faseAtual = fase;
        s().fatorDeDeslizamento = 0.5f;
        carregaFase();
    }
    // Copies all 2N + 1 points, both ends included, so that a profile can still be compared after
    // the next load has overwritten the arrays.
    std::vector<Vec2> pontos() const {
        std::vector<Vec2> v;
        for (int i = 0; i <= 2 * gameCore().numeroDeMontanhas; ++i) {
            v.push_back({gameCore().montanhasX[i], gameCore().montanhasY[i]});
        }
        return v;
    }
};

// Passing both ends of both lists makes profiles of different length unequal instead of reading
// past the shorter one. Coordinates are compared exactly, without a tolerance.
bool mesmosPontos(const std::vector<Vec2>& a, const std::vector<Vec2>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Vec2& p, const Vec2& q) { return p.x == q.x && p.y == q.y; });
}

// One case per level: the checker compares it with its design (hills, start, heights, finish,
// fish, star times, settings, islands, pinned fish, the tail's rules).
class EveryLevelTest : public LevelTableTest, public ::testing::WithParamInterface<LevelSummary> {};

TEST_P(EveryLevelTest, HoldsToItsDesign) {
    const std::vector<std::string> erros = checkLevel(GetParam());
    std::string texto;
    // All deviations are joined into one message, so a single run shows everything that is wrong
    // with a level.
    for (const std::string& e : erros) {
        texto += e + "\n";
    }
    EXPECT_TRUE(erros.empty()) << texto;
}

INSTANTIATE_TEST_SUITE_P(AllLevels, EveryLevelTest, ::testing::ValuesIn(levelSummaries()),
                         [](const ::testing::TestParamInfo<LevelSummary>& info) {
                             // The test framework accepts only letters, digits and underscores
                             // here and needs each name to be unique, which world and level
                             // together give, as in World3Level4.
                             return "World" + std::to_string(info.param.world) + "Level" +
                                    std::to_string(info.param.level);
                         });

TEST(LevelSummariesTest, CoverAllFortyEightLevels) {
    // Stops the test on a wrong size, since the loop below indexes the list up to 47. The order is
    // world by world: index 19 is world 19 / 8 + 1 = 3, level 19 % 8 + 1 = 4.
    ASSERT_EQ(levelSummaries().size(), 48u);
    for (int i = 0; i < 48; ++i) {
        EXPECT_EQ(levelSummaries()[i].world, i / 8 + 1);
        EXPECT_EQ(levelSummaries()[i].level, i % 8 + 1);
    }
}

TEST_F(LevelTableTest, FirstLevelOfWorldOneInFull) {
    carrega(1, 1);
    const float* X = s().montanhasX;
    const float* Y = s().montanhasY;
    EXPECT_EQ(s().numeroDeMontanhas, 36);
    EXPECT_EQ(X[0], -5.0f);
    EXPECT_EQ(Y[0], 1.0f);
    EXPECT_EQ(X[1], 0.6f);
    EXPECT_EQ(Y[1], 1.4f);
    // With 36 hills the last point is 72. Points 71 and 72 form the flat tail, each 8 further than
    // the one before: 61.2, 69.2, 77.2, all at the height of point 70.
    EXPECT_EQ(X[70], 61.199978f);
    EXPECT_EQ(Y[70], 1.0f);
    EXPECT_FLOAT_EQ(X[71], 69.2f);
    EXPECT_FLOAT_EQ(X[72], 77.2f);
    EXPECT_EQ(Y[71], 1.0f);
    EXPECT_EQ(Y[72], 1.0f);
    // The penguin starts over the first crest, point 1, at its x of 0.6 and 0.04 above its height
    // of 1.4.
    EXPECT_EQ(s().sPinguim.x, 0.6f);
    EXPECT_FLOAT_EQ(s().sPinguim.y, 1.44f);
    EXPECT_EQ(s().referenciaAnteriorDaCamera.x, 0.6f);
    EXPECT_EQ(s().vPinguim.x, 0.2f);
    EXPECT_EQ(s().vPinguim.y, 1.5f);
    EXPECT_EQ(s().numeroDePeixes, 9);  // index 84 is not below 72
    EXPECT_EQ(s().peixes[0].x, 2.4f);
    EXPECT_FLOAT_EQ(s().peixes[0].y, 1.05f);
    EXPECT_EQ(s().gravidadeComToque, -12.8f);
    EXPECT_EQ(s().gravidadeSemToque, -1.6f);
    // The addresses are compared, so this tells which sprite table was chosen, not merely that its
    // values are equal.
    EXPECT_EQ(s().montanhaTexCoords, &geloTexCoords);
    EXPECT_EQ(s().fundoTexCoords, &fundoGeloTexCoords);
    EXPECT_EQ(s().tempoUmaEstrela, 37.5f);
}

TEST_F(LevelTableTest, ResetsThePerLevelSettings) {
    carrega(4, 7);  // heavy physics, long drag
    // Leftovers of a played level, set by hand so that the next load has something to clear; fresh
    // state would pass without any reset.
    s().initialZoomWasSet = true;
    s().lastTeleportPosition = {3, 4};
    s().zoomDaCamera = 2.0f;
    carrega(2, 1);
    EXPECT_EQ(s().gravidadeComToque, -20.0f);
    EXPECT_EQ(s().gravidadeSemToque, -2.5f);
    EXPECT_EQ(s().arrastoVertical, 0.12f);
    EXPECT_EQ(s().arrastoHorizontal, 0.05f);
    EXPECT_EQ(s().tempoDeAntecipacaoDaCamera, 1.5f);
    EXPECT_EQ(s().zoomDaCamera, 1.0f);
    EXPECT_FALSE(s().initialZoomWasSet);
    EXPECT_EQ(s().lastTeleportPosition.x, 0.0f);
    EXPECT_EQ(s().montanhaTexCoords, &dunaTexCoords);
}

TEST_F(LevelTableTest, KidsModeLiftsOnlyTheOneStarTime) {
    // The penguin has to be chosen before the levels load, because the star times are set during
    // the load.
    loja().usePenguin(kPenguinKids);
    for (const auto& [mundo, fase] : {std::pair{1, 1}, {4, 5}, {6, 3}}) {
        carrega(mundo, fase);
        EXPECT_EQ(s().tempoUmaEstrela, 3000.0f);
    }
    // These belong to the last level of the list, world 6 level 3. Its one-star time would
    // otherwise be 26, while the two- and three-star times stay as they are.
    EXPECT_EQ(s().tempoDuasEstrelas, 24.0f);
    EXPECT_EQ(s().tempoTresEstrelas, 21.5f);
}

TEST_F(LevelTableTest, WorldFourDrawsNewHillsWithFixedTimes) {
    carrega(4, 5);
    const std::vector<Vec2> primeira = pontos();
    EXPECT_EQ(s().tempoDeAntecipacaoDaCamera, 1.0f);
    // The same world and level again, with no reseed in between: the hills must differ while the
    // times and gravity remain fixed.
    carrega(4, 5);
    EXPECT_EQ(s().numeroDeMontanhas, 50);
    EXPECT_FALSE(mesmosPontos(pontos(), primeira));
    EXPECT_EQ(s().tempoUmaEstrela, 36.0f);
    EXPECT_EQ(s().gravidadeComToque, -50.0f);
}

TEST_F(LevelTableTest, OtherWorldsTakeTheRandomRoadAndKeepTimesAndSprites) {
    // Loaded first only to leave its star times and sprites behind; the load of world 7 after it
    // draws random hills and must not touch them.
    carrega(3, 2);
    carrega(7, 3);
    EXPECT_EQ(s().numeroDeMontanhas, 35);
    EXPECT_EQ(s().tempoUmaEstrela, 33.0f);
    EXPECT_EQ(s().tempoTresEstrelas, 23.3f);
    EXPECT_EQ(s().montanhaTexCoords, &morroTexCoords);
}

TEST_F(LevelTableTest, LevelsSharingAProfileHaveTheSamePoints) {
    carrega(2, 6);
    const std::vector<Vec2> seis = pontos();
    carrega(5, 7);
    EXPECT_TRUE(mesmosPontos(pontos(), seis));
    carrega(6, 5);
    EXPECT_TRUE(mesmosPontos(pontos(), seis));
    carrega(2, 8);
    const std::vector<Vec2> oito = pontos();
    carrega(5, 8);
    EXPECT_TRUE(mesmosPontos(pontos(), oito));
}

TEST_F(LevelTableTest, WorldFiveWavesAndFish) {
    carrega(5, 1);
    // The cut works as in the first level: an index must be below twice the number of hills.
    EXPECT_EQ(s().numeroDePeixes, 14);  // the world's list, cut at index 60
    EXPECT_EQ(s().amplitudeDasOndas[0], -0.5f);
    EXPECT_EQ(s().amplitudeDasOndas[29], -0.5f);
    EXPECT_EQ(s().amplitudeDasOndas[30], 0.1f);
    carrega(5, 6);
    EXPECT_EQ(s().amplitudeDasOndas[1], 0.65f);
    EXPECT_EQ(s().amplitudeDasOndas[54], 2.4f);
    EXPECT_EQ(s().amplitudeDasOndas[59], 1.0f);
    EXPECT_EQ(s().periodoDasOndas, 2.0f);
}

TEST_F(LevelTableTest, WorldThreeLaysItsOwnFish) {
    carrega(3, 6);
    ASSERT_EQ(s().numeroDePeixes, 32);
    for (int k = 0; k < 16; ++k) {
        // Points 5, 9 and so on up to 65 carry two fish each: the even one is checked 1.4 to the
        // right of its point, the odd one 1.8 above it.
        const int c = 5 + 4 * k;
        EXPECT_EQ(s().peixes[2 * k].x, static_cast<float>(s().montanhasX[c] + 1.4));
        EXPECT_EQ(s().peixes[2 * k + 1].y, static_cast<float>(s().montanhasY[c] + 1.8));
    }
    carrega(3, 8);
    EXPECT_EQ(s().numeroDePeixes, 8);
    EXPECT_EQ(s().peixes[7].y, static_cast<float>(s().montanhasY[44] + 6.0));
}

TEST_F(LevelTableTest, WorldSixLevelTwoPinsAFishOnEveryIsland) {
    carrega(6, 2);
    ASSERT_EQ(s().montanhasVoadoras.size(), 9u);
    ASSERT_EQ(s().numeroDePeixes, 9);
    for (int k = 0; k < 9; ++k) {
        // The islands repeat every 8.7 units, so the fish run from x = 18.9 to 18.9 + 8.7 * 8 =
        // 88.5.
        EXPECT_FLOAT_EQ(s().peixes[k].x, static_cast<float>(18.9 + 8.7 * k));
        // The order of the sum matters for the exact comparison: 3.8 + 0.75 is added in float,
        // then 0.05 in double, and the result, about 4.6, is narrowed.
        EXPECT_EQ(s().peixes[k].y, static_cast<float>((3.8f + 0.75f) + 0.05));
    }
    const FlyingMountain& primeira = *s().montanhasVoadoras[0];
    EXPECT_EQ(primeira.getFloorSecondPointForMountainIndex(13).x, 20.5f);
    EXPECT_EQ(primeira.getFloorSecondPointForMountainIndex(13).y, 3.8f + 1.25f);
}

TEST_F(LevelTableTest, WorldSixLevelFiveIsWrappedByTwoIslands) {
    carrega(6, 5);
    ASSERT_EQ(s().montanhasVoadoras.size(), 2u);
    EXPECT_FLOAT_EQ(s().montanhasVoadoras[0]->yReference(), 7.166667f);
    EXPECT_FLOAT_EQ(s().montanhasVoadoras[1]->yReference(), 9.166667f);
    // The first hill of each island starts on its reference height.
    const FlyingMountain& primeira = *s().montanhasVoadoras[0];
    EXPECT_EQ(primeira.getFloorFirstPointForMountainIndex(16).y, primeira.yReference());
}

TEST_F(LevelTableTest, IslandsDoNotOutliveTheirLevel) {
    // This level must really have islands first, or the empty list after the next load would prove
    // nothing.
    carrega(6, 8);
    EXPECT_EQ(s().montanhasVoadoras.size(), 15u);
    carrega(1, 2);
    EXPECT_TRUE(s().montanhasVoadoras.empty());
}

TEST_F(LevelTableTest, WorldSixTakesItsTimesFromTheStarTable) {
    WorldInfoManager tabela;
    // Kept so that the last line can put it back; tabela is local, and the game core would
    // otherwise hold a pointer to a destroyed object.
    const WorldInfoManager* antes = GameLogic::worldInfoManager();
    GameLogic::setWorldInfoManager(&tabela);  // as the delegate gives the game core its table
    carrega(6, 3);
    // The table is still empty here, so the level falls back on its own time of 26.
    EXPECT_EQ(s().tempoUmaEstrela, 26.0f);
    // The keys are world, level and number of stars. The new values are read only by a load, so
    // the level is loaded again before they are checked.
    tabela.setValues(*platform::parseJson(R"({"6": {"3": {"1": 30, "2": 28, "3": 26}}})"), "WI");
    carrega(6, 3);
    EXPECT_EQ(s().tempoUmaEstrela, 30.0f);
    EXPECT_EQ(s().tempoDuasEstrelas, 28.0f);
    EXPECT_EQ(s().tempoTresEstrelas, 26.0f);
    GameLogic::setWorldInfoManager(antes);
}

}  // namespace
