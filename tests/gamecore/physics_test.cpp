// The penguin's physics through the frame step, on hand-built levels.
#include <cmath>

#include "gamecore_fixture.h"

namespace {

using Physics = GameCoreTest;

// Puts the penguin high above the flat ground with the given velocity, so that the next
// step is a free flight.
void noAr(GameCoreState& s, Vec2 v) {
    // Position, speed and stored height are all set by hand and have to agree: the flat ground
    // lies at y = 0, so a height of 3.0 goes with y = 3.0.
    s.sPinguim = {5.5f, 3.0f};
    s.vPinguim = v;
    s.distanciaAoChao = 3.0f;
}

TEST_F(Physics, LongFramesAreCutToATenthOfASecondButTheClockKeepsAllOfIt) {
    for (const double parada : {0.05, 0.1, 0.5}) {
        SCOPED_TRACE(parada);
        comecaFase(nivelPlano);
        noAr(s(), {0.0f, 0.0f});
        // Worked out before the frame, because the frame moves both the clock and lastDrawTime. It
        // repeats the clock arithmetic instead of using parada directly: the sum and difference
        // may round, and the results below are compared without tolerance.
        const double passo = std::min(0.1, (relogio.now() + parada) - s().lastDrawTime);
        quadro(parada);
        const float g = -2.5f;
        EXPECT_EQ(s().vPinguim.y, static_cast<float>(0.0 + passo * g));
        // The position moves with the speed already updated in this step. For the 0.5 s stall the
        // step is 0.1, so vy becomes -0.25 and y = 3.0 - 0.025 = 2.975; with the old speed of zero
        // it would stay at 3.0.
        EXPECT_EQ(s().sPinguim.y, static_cast<float>(3.0f + passo * s().vPinguim.y));
        // The race clock keeps the whole stall.
        EXPECT_NEAR(s().tempoSoFar, relogio.now() - s().ultimoPlay, 1e-9);
    }
}

// The first frame after the starting touch leaves the penguin exactly in place although 0.05 s
// went by. It stores the time from which the next frame measures its step.
TEST_F(Physics, TheFirstFrameAfterALevelStartOnlyTakesTheTime) {
    GameLogic::setLevelTable(nivelPlano);
    ASSERT_TRUE(GameLogic::carregaFase(1, 1));
    GameLogic::touchesBegan();
    const Vec2 inicio = s().sPinguim;
    quadro(0.05);
    EXPECT_EQ(s().sPinguim.x, inicio.x);
    EXPECT_EQ(s().sPinguim.y, inicio.y);
    EXPECT_EQ(s().lastDrawTime, relogio.now());
}

TEST_F(Physics, GravityFollowsTheFingerTheOutfitAndTheMode) {
    struct Case {
        const char* nome;
        int pinguim;
        bool dedo;
        float vy0;
        float g;
    };
    const Case casos[] = {
        {"diving", 0, true, -1.0f, -20.0f},
        {"diving, super", 2, true, -1.0f, -20.0f * 1.2f},
        {"rising with the finger down", 0, true, 0.0f, -20.0f * 0.7f},
        {"gliding", 0, false, -1.0f, -2.5f},
        {"gliding, kids", 1, false, -1.0f, -2.5f / 1.3f},
        {"gliding, magic", 4, false, -1.0f, -2.5f},
    };
    for (const Case& c : casos) {
        SCOPED_TRACE(c.nome);
        comecaFase(nivelPlano, 1, 1, c.pinguim);
        noAr(s(), {0.0f, c.vy0});
        s().tocandoTela = c.dedo;
        // Half a second is cut to a step of 0.1, so the speed changes by a tenth of g: diving goes
        // from -1 to -3, the super penguin to -3.4, gliding to -1.25.
        quadro(0.5);
        EXPECT_EQ(s().vPinguim.y, static_cast<float>(c.vy0 + 0.1 * c.g));
    }
}

TEST_F(Physics, TouchdownReboundsWithATenthOfTheImpactSpeed) {
    comecaFase(nivelPlano);
    // The penguin rests 0.06 above the ground. One step of 0.001 s at -10 would take it from 0.065
    // to about 0.055, so the contact falls inside this single step and has to lift it back to
    // 0.06.
    s().sPinguim = {5.5f, 0.065f};
    s().vPinguim = {0.0f, -10.0f};
    s().tocandoTela = false;
    quadro(0.001);
    // The normal component points out of the ground with a tenth of the impact speed.
    EXPECT_NEAR(s().normal.y, 1.0f, 1e-3);
    EXPECT_NEAR(s().sPinguim.y, 0.06f, 1e-5);
}

TEST_F(Physics, InTheSeaWorldAPenguinLeavingTheSurfaceKeepsItsNormalSpeed) {
    comecaFase(nivelPlano, 5);
    // Already below the resting height of 0.06, so the step has contact to deal with although the
    // penguin is moving outwards. The tenth kept at a touchdown would leave 0.2 of the 2.0.
    s().sPinguim = {5.5f, 0.03f};
    s().vPinguim = {3.0f, 2.0f};
    quadro(0.001);
    EXPECT_GT(s().normal.y, 1.9f);  // not cut to a tenth
    EXPECT_GE(s().vPinguim.x, 0.0f);
}

TEST_F(Physics, InTheSeaWorldThePenguinNeverMovesBackwards) {
    comecaFase(nivelPlano, 5);
    // High in the air no ground contact can change the speed, so the exact zero comes from the
    // limit on backward movement alone.
    noAr(s(), {-2.0f, 0.0f});
    quadro();
    EXPECT_EQ(s().vPinguim.x, 0.0f);
}

TEST_F(Physics, OnTheGroundTheSpeedAlongItIsHeldAtTheMinimum) {
    struct Case {
        const char* nome;
        int pinguim;
        bool dedo;
        bool chegou;
        float minimo;
    };
    const Case casos[] = {
        {"finger up", 0, false, false, 1.0f},    {"finger down", 0, true, false, 0.8f},
        {"super, finger up", 2, false, false, 2.0f}, {"magic, finger up", 4, false, false, 2.0f},
        {"after the finish", 0, false, true, 0.0f},
    };
    for (const Case& c : casos) {
        SCOPED_TRACE(c.nome);
        comecaFase(nivelPlano, 1, 1, c.pinguim);
        if (c.chegou) {
            // Crossing the finish line sets both of these speeds to zero, so the case reproduces
            // that effect without a finish.
            s().velocidadeDeTeleporte = s().velocidadeMinimaComToque = 0.0f;
        }
        // Just under the resting height and with no speed along the ground, so whatever tangential
        // speed is measured afterwards was supplied by the minimum.
        s().sPinguim = {5.5f, 0.05f};
        s().vPinguim = {0.0f, -0.1f};
        s().tocandoTela = c.dedo;
        quadro(0.01);
        EXPECT_NEAR(std::hypot(s().tangencial.x, s().tangencial.y), c.minimo, 1e-5);
    }
}

TEST_F(Physics, FishAreEatenWithinReachOnly) {
    comecaFase(nivelPlano);
    struct Case {
        float distancia;
        bool comido;
    };
    // The reach is a strict limit: a fish at 0.3 stays, one at 0.29 is eaten. The fish is put back
    // in each round because eating overwrites its x with -1.
    for (const Case c : {Case{0.3f, false}, Case{0.29f, true}}) {
        s().numeroDePeixes = 1;
        s().peixes[0] = {1.0f, 0.0f};
        EXPECT_EQ(comeuPeixe(1.0f, c.distancia), c.comido) << c.distancia;
        EXPECT_EQ(s().peixes[0].x == -1.0f, c.comido);
    }
}

TEST_F(Physics, AnEatenFishGivesExactlyThreeOnce) {
    comecaFase(nivelPlano, 1, 1, 2);  // the super penguin has no horizontal drag
    noAr(s(), {1.0f, 0.0f});
    // Where one gliding step of 0.1 s ends: vy = -0.25, so the point is (5.6, 2.975). The gain of
    // 3 comes after the move; a speed of 4 during it would have reached 5.9 and missed this x.
    const Vec2 destino{static_cast<float>(5.5f + 0.1 * 1.0f), static_cast<float>(3.0f + 0.1 * -0.25f)};
    s().numeroDePeixes = 2;
    s().peixes[0] = destino;
    s().peixes[1] = {destino.x + 10.0f, destino.y};
    quadro(0.5);
    EXPECT_EQ(s().sPinguim.x, destino.x);
    EXPECT_EQ(s().vPinguim.x, 4.0f);
    EXPECT_EQ(s().peixes[0].x, -1.0f);
    EXPECT_EQ(sons, std::vector<std::string>{"toinhoin"});
}

TEST_F(Physics, FishSearchStaysInsideTheList) {
    comecaFase(nivelPlano);
    s().numeroDePeixes = 0;
    EXPECT_FALSE(comeuPeixe(1.0f, 1.0f));
    s().numeroDePeixes = 3;
    // The fish are listed by rising x, which a search for the first fish ahead relies on.
    s().peixes[0] = {1.0f, 0.0f};
    s().peixes[1] = {2.0f, 0.0f};
    s().peixes[2] = {3.0f, 0.0f};
    EXPECT_FALSE(comeuPeixe(9.0f, 0.0f));   // past the last fish
    // Fish 0 is 0.9 behind and out of reach, while fish 1 is only 0.1 ahead.
    EXPECT_TRUE(comeuPeixe(1.9f, 0.0f));    // the first fish ahead is number 1
    EXPECT_EQ(s().peixes[1].x, -1.0f);
}

TEST_F(Physics, PassingAControlPointFastOnTheGroundGoesPlum) {
    struct Case {
        const char* nome;
        int pinguim;
        float vx;
        bool noChao;
        bool chegou;
        std::vector<std::string> sons;
        float ganho;
    };
    const Case casos[] = {
        {"slow", 2, 3.9f, true, false, {}, 0.0f},
        {"fast on the ground", 2, 4.5f, true, false, {"plum"}, 0.0f},
        {"fast in the air", 2, 4.5f, false, false, {}, 0.0f},
        {"after the finish", 2, 4.5f, true, true, {}, 0.0f},
        {"magic", 4, 4.5f, true, false, {"plum", "toin"}, 3.0f},
    };
    for (const Case& c : casos) {
        SCOPED_TRACE(c.nome);
        comecaFase(nivelPlano, 1, 1, c.pinguim);
        // Point 6 lies at x = 6, and 0.01 s at 3.9 already carries the penguin from 5.99 to about
        // 6.03, so every case passes it.
        s().proximoPontoDeControle = 6;
        s().chegouNoFimDaFase = c.chegou;
        s().sPinguim = {5.99f, c.noChao ? 0.06f : 2.0f};
        s().vPinguim = {c.vx, 0.0f};
        s().pinguimAndando = true;
        // The stored height is the same for the case in the air, so only the y set above separates
        // it from the ground cases.
        s().distanciaAoChao = 0.06f;
        quadro(0.01);
        // The counter moves on by a whole hill, two points, even when the pass is too slow, in the
        // air or after the finish. Only the sounds and the gain depend on those conditions.
        EXPECT_EQ(s().proximoPontoDeControle, 8);
        EXPECT_EQ(sons, c.sons);
        if (c.ganho > 0.0f) {
            EXPECT_GT(s().vPinguim.x, c.vx + 2.9f);
        }
    }
}

TEST_F(Physics, DragSlowsAllButTheSuperPenguin) {
    for (int pinguim : {0, 2}) {
        comecaFase(nivelPlano, 1, 1, pinguim);
        noAr(s(), {3.0f, 2.0f});
        quadro(0.1);
        EXPECT_EQ(s().vPinguim.x < 3.0f, pinguim == 0) << pinguim;
        EXPECT_LT(s().vPinguim.y, 2.0f);
    }
}

TEST_F(Physics, SuperFishGivesSixFromTheStockOnlyWhileRunning) {
    comecaFase(nivelPlano);
    loja().estoqueDePeixes = 1;
    noAr(s(), {1.0f, 0.0f});
    GameLogic::tryToUseSuperFish();
    EXPECT_EQ(s().vPinguim.x, 7.0f);
    EXPECT_EQ(loja().estoqueDePeixes, 0);
    EXPECT_TRUE(s().hasJustUsedSuperFish);
    EXPECT_EQ(s().impulsoPinguim.contadorDeAneis, 1);
    EXPECT_FALSE(tela().superFishButtonVisible);
    GameLogic::tryToUseSuperFish();  // empty stock
    EXPECT_EQ(s().vPinguim.x, 7.0f);
    // The stock is refilled so that the pause is the only thing left that can refuse the fish.
    loja().estoqueDePeixes = 5;
    GameLogic::pause();
    GameLogic::tryToUseSuperFish();  // not running
    EXPECT_EQ(loja().estoqueDePeixes, 5);
}

TEST_F(Physics, TheWalkingMagicPenguinTeleportsUphill) {
    comecaFase(nivelPlano, 1, 1, 4);
    // Hill 2 (points 4, 5, 6): its end is higher than its crest.
    s().montanhasY[5] = 0.5f;
    // On the flat level point i lies at x = i, with crests at odd points and hill ends at even
    // ones. From x = 4.5 the choice is between the crest at 5 and the end at 6, and the higher end
    // wins.
    s().montanhasY[6] = 0.8f;
    s().sPinguim = {4.5f, 0.3f};
    GameLogic::teleportUphill();
    EXPECT_EQ(s().sPinguim.x, 6.0f);
    EXPECT_EQ(s().sPinguim.y, 0.8f + 0.06f);
    EXPECT_EQ(s().vPinguim.x, 2.0f);
    EXPECT_EQ(s().vPinguim.y, 0.0f);
    EXPECT_EQ(sons, std::vector<std::string>{"plum"});
    // Not twice in a row to the same place: the next hill's crest instead.
    s().sPinguim = {4.5f, 0.3f};
    // The start is the same as before, so without a memory of the last destination the answer
    // would be x = 6 again.
    GameLogic::teleportUphill();
    EXPECT_EQ(s().sPinguim.x, 7.0f);
    // On the last hill the same place is allowed.
    s().sPinguim = {38.5f, 0.3f};
    GameLogic::teleportUphill();
    const Vec2 primeiro = s().sPinguim;
    s().sPinguim = {38.5f, 0.3f};
    GameLogic::teleportUphill();
    EXPECT_EQ(s().sPinguim.x, primeiro.x);
}

TEST_F(Physics, SeaWavesMoveTheMeshByTheChangeOfTheWaveSinceTheLastStep) {
    comecaFase(nivelPlano, 5);
    const int c = s().verticesPorMontanha;
    // The index arithmetic below needs this: each hill takes c + 3 vertices, the shape starts 2
    // in, and c / 2 is its exact middle.
    ASSERT_EQ(c, 60);
    s().amplitudeDasOndas[3] = 0.4f;
    const int meio = 3 * (c + 3) + 2 + c / 2;
    const float antes = s().montanhasVertices[meio].y;
    const double t0 = s().tempoAnterior;
    noAr(s(), {1.0f, 0.0f});
    quadro(0.25);
    // Read back from the state, since the mesh moves by the difference between two wave times and
    // not to an absolute height.
    const double t1 = s().tempoAnterior;
    const double pi = 3.14159265358979323846;
    // The cosine factor is 0 at the ends of a hill and 1 in its middle, and the sine has a period
    // of 2 s. A wave clock going from 0 to 0.5 would lift the middle by the full 0.4.
    const double esperado = antes + 0.4f * 0.5 * (1.0 - std::cos(2.0 * pi * (c / 2) / c)) *
                                        (std::sin(2.0 * pi * t1 / 2.0) - std::sin(2.0 * pi * t0 / 2.0));
    EXPECT_EQ(s().montanhasVertices[meio].y, static_cast<float>(esperado));
    // A hill without amplitude, and the hill's right end, stay where they were.
    EXPECT_EQ(s().montanhasVertices[4 * (c + 3) + 2 + c / 2].y, 0.0f);
    EXPECT_EQ(s().montanhasVertices[3 * (c + 3) + 2].y, 0.0f);
}

TEST_F(Physics, AWaveClockAheadOfTheNewLevelIsFirstSetBack) {
    gameCore().tempoAnterior = 500.0;  // left by an earlier level
    comecaFase(nivelPlano, 5);
    s().amplitudeDasOndas[3] = 1.0f;
    const float antes = s().montanhasVertices[3 * 63 + 32].y;
    noAr(s(), {1.0f, 0.0f});
    quadro();
    EXPECT_LT(s().tempoAnterior, 1.0);
    // This is the middle vertex of hill 3 again. With amplitude 1, a frame of a sixtieth of a
    // second can move it by about 0.052 at most.
    EXPECT_NEAR(s().montanhasVertices[3 * 63 + 32].y, antes, 0.1);
}

TEST_F(Physics, BinarySearchesAnswerTheLastIndexNotAboveTheValue) {
    const float subindo[] = {0, 1, 2, 3};
    const float descendo[] = {3, 2, 1, 0};
    struct Case {
        const float* valores;
        int lo, hi;
        float v;
        int esperado;
    };
    // The answer stays between lo and hi - 1, so the next index is valid too, and with lo == hi it
    // is lo. On an exact match rising values give the match itself, while falling values give the
    // index before it: 1.0 sits at index 2 and the answer is 1.
    const Case casos[] = {
        {subindo, 0, 3, 2.5f, 2}, {subindo, 0, 3, 5.0f, 2}, {subindo, 0, 3, -1.0f, 0},
        {subindo, 0, 3, 1.0f, 1}, {subindo, 2, 2, 9.0f, 2}, {subindo, 1, 2, 9.0f, 1},
        {descendo, 0, 3, 2.5f, 0}, {descendo, 0, 3, 0.5f, 2}, {descendo, 0, 3, 1.0f, 1},
    };
    for (const Case& c : casos) {
        EXPECT_EQ(indexMaxBeforeValue(c.valores, c.lo, c.hi, c.v), c.esperado) << c.v;
        Vec2 pontos[4];
        // A constant y shows that the second search compares x alone.
        for (int i = 0; i < 4; ++i) pontos[i] = {c.valores[i], 7.0f};
        EXPECT_EQ(indexMaxBeforeXValue(pontos, c.lo, c.hi, c.v), c.esperado) << c.v;
    }
}

TEST_F(Physics, TheFinishLineEndsTheRaceOnceAndThePenguinCoastsOut) {
    comecaFase(nivelPlano);
    s().sPinguim = {37.99f, 0.06f};
    s().vPinguim = {5.0f, 0.0f};
    quadro(0.01);
    // The first frame crosses x = 38 and the second is already beyond it, so a finish handled on
    // every frame would count two wins.
    quadro(0.01);
    EXPECT_TRUE(s().chegouNoFimDaFase);
    EXPECT_EQ(s().atrito, 1.0f);
    EXPECT_EQ(s().velocidadeDeTeleporte, 0.0f);
    EXPECT_EQ(s().velocidadeMinimaComToque, 0.0f);
    EXPECT_EQ(std::count(sons.begin(), sons.end(), "win"), 1);
    EXPECT_FALSE(GameLogic::isPlaying());
    EXPECT_EQ(s().gameState, kGameStateRodando);
}

TEST_F(Physics, TheOneStarTimeEndsTheRaceInAGameOverUnlessTheFinishCameFirst) {
    for (bool naChegada : {false, true}) {
        comecaFase(nivelPlano);
        s().tempoUmaEstrela = 1.0f;
        noAr(s(), {0.0f, 0.0f});
        if (naChegada) s().sPinguim = {38.0f, 0.06f};
        // The step is cut to 0.1 s but the race clock takes all 1.2 s, past the limit of 1.0. With
        // the penguin on the line, finish and timeout fall in the same frame and the finish has to
        // win.
        quadro(1.2);
        EXPECT_EQ(s().gameState == kGameStateTerminado, !naChegada);
        EXPECT_EQ(s().chegouNoFimDaFase, naChegada);
    }
}

TEST_F(Physics, ThePenguinLandsOnAFloatingMountainAndBumpsItsUnderside) {
    comecaFase(nivelComIlha, 6);
    ASSERT_EQ(s().montanhasVoadoras.size(), 1u);
    // Falling onto the flat top at y = 2.5.
    s().sPinguim = {7.5f, 2.6f};
    s().vPinguim = {1.0f, -3.0f};
    s().distanciaAoChao = 2.6f;
    // One second of frames: below 2.5 the penguin would have sunk through the top, and above 2.8
    // it would have bounced away. The assertions stop at the first bad frame.
    for (int i = 0; i < 60; ++i) {
        quadro();
        ASSERT_GE(s().sPinguim.y, 2.5f) << i;
        ASSERT_LT(s().sPinguim.y, 2.8f) << i;
    }
    // Rising into the underside at y = 1.5: pushed down, no longer rising.
    s().sPinguim = {7.5f, 1.40f};
    s().vPinguim = {1.0f, 3.0f};
    // Unhindered, this step would lift the penguin to about 1.43. The contact has to put it at
    // 1.33 or lower.
    quadro(0.01);
    EXPECT_LE(s().sPinguim.y, 1.5f - 0.17f);
    EXPECT_LE(s().vPinguim.y, 0.31f);
}

}  // namespace

namespace {

// Rolling hills: crests 0.6 high, valleys alternating 0 and 0.2, half-widths of 1 and 1.5.
void nivelOndulado() {
    GameCoreState& s = gameCore();
    s.numeroDeMontanhas = 30;
    float x = 0.0f;
    // Thirty hills share their end points, so there are 61 points. Every four points repeat a
    // stretch of 1 + 1 + 1.5 + 1.5 = 5, which makes the course 75 long.
    for (int i = 0; i <= 60; ++i) {
        s.montanhasX[i] = x;
        s.montanhasY[i] = (i % 2 == 1) ? 0.6f : ((i % 4 == 0) ? 0.0f : 0.2f);
        x = static_cast<float>(x + ((i % 4 < 2) ? 1.0 : 1.5));
    }
    // Far above the ten seconds played, so the run can't end in a game over.
    s.tempoUmaEstrela = 60.0f;
    s.numeroDePeixes = 3;
    // These are point indices, as many as numeroDePeixes. All are odd and therefore crests, at x =
    // 6, 13.5 and 26.
    const int lugares[] = {5, 11, 21};
    GameLogic::poePeixes(s.peixes, lugares, s.montanhasX, s.montanhasY);
    s.sPinguim = {s.montanhasX[1], s.montanhasY[1] + 0.04f};
    s.vPinguim = {0.2f, 1.5f};
}

using PhysicsGolden = GameCoreTest;

// Ten seconds over rolling hills, diving on a fixed rhythm: the penguin ends at the same bits
// every time. A change here is a change of the game's physics.
TEST_F(PhysicsGolden, TenSecondsOverRollingHillsEndAtFixedBits) {
    comecaFase(nivelOndulado);
    for (int quadroN = 0; quadroN < 600; ++quadroN) {
        // The finger goes down at frame 10 of each 40 and up at frame 30, so half of every cycle
        // is a dive.
        if (quadroN % 40 == 10) GameLogic::touchesBegan();
        if (quadroN % 40 == 30) GameLogic::touchesEnded();
        quadro();
    }
    // Hexadecimal literals name the exact float, with no decimal rounding. The end is near (30.45,
    // 0.244) with a speed of about (5.18, 3.44).
    EXPECT_EQ(s().sPinguim.x, 0x1.e73c0ap+4f);
    EXPECT_EQ(s().sPinguim.y, 0x1.f3be38p-3f);
    EXPECT_EQ(s().vPinguim.x, 0x1.4b575ep+2f);
    EXPECT_EQ(s().vPinguim.y, 0x1.b7f362p+1f);
    // Point 24 lies at x = 30, just behind the penguin, so the next even point is 26.
    EXPECT_EQ(s().proximoPontoDeControle, 26);
}

}  // namespace
