// The level start: refusals, the hill mesh, fish placement, the random profile, the game
// screen's buttons and the play counter.
#include <cmath>

#include "gamecore_fixture.h"

namespace {

using LevelStart = GameCoreTest;

// One hill: valley (0, 0), crest (crestX, 1), valley (2, 0); N = 2 so the level has a run-out.
float gCrista = 1.0f;
// A hill count of N needs 2N + 1 points, hence five for N = 2: points 0 to 2 make the hill and 2
// to 4 the flat run-out. The crest's x comes from gCrista because the table function takes no
// arguments; a test that moves it has to put it back to 1 for the others.
void umMorro() {
    GameCoreState& s = gameCore();
    s.numeroDeMontanhas = 2;
    const float x[] = {0.0f, gCrista, 2.0f, 3.0f, 4.0f};
    const float y[] = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 5; ++i) {
        s.montanhasX[i] = x[i];
        s.montanhasY[i] = y[i];
    }
    s.numeroDePeixes = 0;
}

void semMorros() {
    gameCore().numeroDeMontanhas = 0;
    gameCore().numeroDePeixes = 0;
}

// The points come from the flat level and only the count is raised afterwards, so the level start
// meets a count of 250 that its table never filled.
void morrosDemais() {
    GameCoreTest::nivelPlano();
    gameCore().numeroDeMontanhas = 250;
}

TEST_F(LevelStart, WorldsAndLevelsOutsideTheTableAreRefused) {
    GameLogic::setLevelTable(nivelPlano);
    // Values that no refused pair below contains as a whole, so a refusal that still wrote its
    // world or level would show.
    s().mundoAtual = 2;
    s().faseAtual = 3;
    // Each pair is level first, then world, as carregaFase takes them: worlds 0, 7 and -1 with
    // level 1, then levels 0 and 9 in world 1. Both forms of the call have to refuse them.
    for (const auto& [fase, mundo] : {std::pair{1, 0}, {1, 7}, {1, -1}, {0, 1}, {9, 1}}) {
        EXPECT_FALSE(GameLogic::carregaFase(fase, mundo));
        EXPECT_FALSE(GameLogic::carregaFase(fase, mundo, true, true, 0, 0));
    }
    EXPECT_EQ(s().mundoAtual, 2);
    EXPECT_EQ(s().faseAtual, 3);
    EXPECT_EQ(s().gameState, kGameStateSemFase);
    EXPECT_EQ(records().vezesJogadasFase(1, 1), 0);
}

TEST_F(LevelStart, EveryStartCountsAPlayAndEndsWaitingForATouch) {
    GameLogic::setLevelTable(nivelPlano);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(GameLogic::carregaFase(4, 2));
        EXPECT_EQ(records().vezesJogadasFase(4, 2), i);
    }
    // The long form, as a multiplayer race that is not a replay, adds to the same counter as the
    // three short starts, so the count goes on to 4.
    ASSERT_TRUE(GameLogic::carregaFase(4, 2, true, false, 0, 3));
    EXPECT_EQ(records().vezesJogadasFase(4, 2), 4);
    EXPECT_EQ(s().gameState, kGameStateEsperando);
    EXPECT_EQ(s().proximoPontoDeControle, 2);
    EXPECT_EQ(s().tipoDoPinguimDoAdversario, 3);
    EXPECT_TRUE(tela().waitingTextVisible);
    // Levels are numbered through the worlds, eight to each: level 4 of world 2 is (2 - 1) * 8 + 4
    // = 12.
    EXPECT_EQ(GameLogic::getLevelGeneralNumber(), 12);
}

TEST_F(LevelStart, ButtonsFollowTheReplayAndTheFishStock) {
    struct Case {
        const char* nome;
        bool multiplayer, assistindo;
        int estoque;
        bool pular, pausa, superPeixe;
    };
    // The replay row has three fish in stock, so its hidden super fish button can only come from
    // watching, not from an empty stock.
    const Case casos[] = {
        {"single player with fish", false, false, 3, false, true, true},
        {"single player without fish", false, false, 0, false, true, false},
        {"replay", true, true, 3, true, false, false},
    };
    GameLogic::setLevelTable(nivelPlano);
    for (const Case& c : casos) {
        SCOPED_TRACE(c.nome);
        // The stock has to be set before the start, since the buttons are read straight after it
        // with no frame in between.
        loja().estoqueDePeixes = c.estoque;
        ASSERT_TRUE(GameLogic::carregaFase(1, 1, c.multiplayer, c.assistindo, 0, 0));
        EXPECT_EQ(tela().skipWatchButtonVisible, c.pular);
        EXPECT_EQ(tela().pauseButtonVisible, c.pausa);
        EXPECT_EQ(tela().superFishButtonVisible, c.superPeixe);
    }
}

TEST_F(LevelStart, TheHillMeshFollowsTwoHalfCosinesFromTheRightEnd) {
    GameLogic::setLevelTable(umMorro);
    ASSERT_TRUE(GameLogic::carregaFase(1, 1));
    const int n = s().verticesPorMontanha;
    ASSERT_EQ(n, 80);
    // With n = 80 the first hill takes n + 3 = 83 vertices: 0 and 1 at the bottom, 2 to 81 along
    // the surface, and 82 at the bottom left.
    const Vec2* v = s().montanhasVertices;
    // Bottom vertices under the crest, the right end and the left end.
    EXPECT_EQ(v[0].x, 1.0f);
    EXPECT_EQ(v[0].y, -1.0f);
    EXPECT_EQ(v[1].x, 2.0f);
    EXPECT_EQ(v[n + 2].x, 0.0f);
    // The surface runs from the right end to the left end; x falls along the row.
    EXPECT_EQ(v[2].x, 2.0f);
    EXPECT_NEAR(v[2].y, 0.0f, 1e-6);
    EXPECT_EQ(v[n + 1].x, 0.0f);
    EXPECT_NEAR(v[n + 1].y, 0.0f, 1e-6);
    // The fall is strict, so the two halves may not repeat a column where they meet.
    for (int i = 3; i <= n + 1; ++i) EXPECT_LT(v[i].x, v[i - 1].x) << i;
    // A symmetric hill switches halves at its crest: columns 2 to 41 lie right of it.
    EXPECT_GT(v[41].x, 1.0f);
    EXPECT_LT(v[42].x, 1.0f);
    // The crest at x = 1 lies between columns 41 and 42, so neither reaches it exactly and the
    // height needs a tolerance.
    EXPECT_NEAR(v[41].y, 1.0f, 0.01);
    // Colours: bluish bottom, white surface.
    EXPECT_EQ(s().montanhasCores[0].r, 100);
    EXPECT_EQ(s().montanhasCores[10].r, 255);
    // The vertices handed to the buffers and the fan's index count.
    EXPECT_EQ(s().numeroDeVerticesDasMontanhas, 2 * (n + 3));
    EXPECT_EQ(s().numeroDeIndices, 3 * 2 * (n + 3) - 6);
}

TEST_F(LevelStart, AnOffCentreCrestIsKeptAndTheSlideVanishesAtTheEnds) {
    gCrista = 1.5f;
    GameLogic::setLevelTable(umMorro);
    ASSERT_TRUE(GameLogic::carregaFase(1, 1));
    // The mesh is already built, so putting the crest back here leaves the vertices under test as
    // they are.
    gCrista = 1.0f;
    const int n = s().verticesPorMontanha;
    const Vec2* v = s().montanhasVertices;
    float maisAlto = -1.0f;
    int coluna = 0;
    // Only the surface columns are searched; the bottom vertices 0, 1 and n + 2 stay out. The
    // highest column need not fall exactly on the crest, hence the tolerances below.
    for (int i = 2; i <= n + 1; ++i) {
        if (v[i].y > maisAlto) {
            maisAlto = v[i].y;
            coluna = i;
        }
    }
    EXPECT_NEAR(v[coluna].x, 1.5f, 0.03f);
    EXPECT_NEAR(maisAlto, 1.0f, 0.002f);
}

TEST_F(LevelStart, ALevelWithoutHillsBuildsNoMeshAndNoTriangles) {
    GameLogic::setLevelTable(semMorros);
    ASSERT_TRUE(GameLogic::carregaFase(1, 1));
    EXPECT_EQ(s().numeroDeVerticesDasMontanhas, 0);
    EXPECT_EQ(s().numeroDeIndices, 0);
    EXPECT_EQ(s().numeroDeNuvens, 0);
    // The frame step runs without ground.
    GameLogic::touchesBegan();
    // Nothing is asserted after these steps: the test passes if five frames of 1/60 s run through
    // with no hill to look up.
    for (int i = 0; i < 5; ++i) {
        relogio.advance(1.0 / 60);
        GameLogic::drawFrame();
    }
}

TEST_F(LevelStart, AHillCountBeyondTheArraysIsCut) {
    GameLogic::setLevelTable(morrosDemais);
    ASSERT_TRUE(GameLogic::carregaFase(1, 1));
    EXPECT_EQ(s().numeroDeMontanhas, kMaxMontanhas);
}

TEST_F(LevelStart, FishArePlacedOnControlPointsUntilThePlacesLeaveTheHills) {
    nivelPlano();  // N = 20: places 0 ... 39
    struct Case {
        std::vector<int> lugares;
        int numero;
        int colocados;
    };
    const Case casos[] = {
        {{4, 8, 18}, 3, 3},
        {{4, 8, 40, 12}, 4, 2},
        {{4, -3, 12}, 3, 1},
        {{4}, 0, 0},
    };
    for (const Case& c : casos) {
        // numeroDePeixes is both the number asked for and the number placed, so it has to be set
        // again for each case. Placing stops at the first place outside 0 to 39: in {4, 8, 40, 12}
        // the 40 ends it with two fish, and the valid 12 after it is not used.
        s().numeroDePeixes = c.numero;
        s().montanhasY[8] = 0.25f;
        GameLogic::poePeixes(s().peixes, c.lugares.data(), s().montanhasX, s().montanhasY);
        EXPECT_EQ(s().numeroDePeixes, c.colocados);
        if (c.colocados >= 2) {
            EXPECT_EQ(s().peixes[1].x, 8.0f);
            // The sum is made in double and then narrowed, because the comparison is exact and a
            // float sum could differ in the last bit.
            EXPECT_EQ(s().peixes[1].y, static_cast<float>(0.25f + 0.05));
        }
    }
}

TEST_F(LevelStart, TheRandomProfileAlternatesCrestsAndValleysAndStaysAboveZero) {
    s().numeroDeMontanhas = 40;
    s().alturaAleatoria = 2.0f;
    s().variacaoAleatoria = 1.0f;
    s().passoAleatorio = 1.5f;
    GameLogic::carregaFaseAleatoria();
    EXPECT_EQ(s().montanhasX[0], 0.0f);
    // Forty hills have points 0 to 80. The gap between neighbours lies between one and two steps,
    // here 1.5 to 3; without spread, below, it is exactly one step.
    for (int i = 1; i <= 80; ++i) {
        EXPECT_GE(s().montanhasY[i], 0.0f);
        EXPECT_GE(s().montanhasX[i] - s().montanhasX[i - 1], 1.5f);
        EXPECT_LE(s().montanhasX[i] - s().montanhasX[i - 1], 3.0f);
    }
    // Without spread the heights alternate exactly: 1, 0, 1, 0 every 3 units.
    s().alturaAleatoria = 1.0f;
    s().variacaoAleatoria = 0.0f;
    s().passoAleatorio = 3.0f;
    GameLogic::carregaFaseAleatoria();
    for (int i = 0; i <= 80; ++i) {
        EXPECT_EQ(s().montanhasY[i], i % 2 == 1 ? 1.0f : 0.0f);
        EXPECT_EQ(s().montanhasX[i], 3.0f * i);
    }
}

TEST_F(LevelStart, EqualSeedsGiveEqualRandomLevels) {
    auto perfil = [&](uint64_t semente) {
        // Reseeding before each profile restarts the random sequence, so the seed alone decides
        // whether two results match.
        aleatorio.reseed(semente);
        s().numeroDeMontanhas = 30;
        GameLogic::carregaFaseAleatoria();
        // Thirty hills have 2 * 30 + 1 = 61 heights. They are copied out because the next call
        // writes over the same array.
        return std::vector<float>(s().montanhasY, s().montanhasY + 61);
    };
    EXPECT_EQ(perfil(7), perfil(7));
    EXPECT_NE(perfil(7), perfil(8));
}

}  // namespace
