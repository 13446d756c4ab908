// The play-state machine, the race clock, the camera's opening move and zoom, and the
// analytics helpers.
#include <cmath>

#include "gamecore_fixture.h"
#include "services/remote_config/RemoteConfig.h"

namespace {

using PlayState = GameCoreTest;

// Loads the level and leaves it waiting for the first touch. A failed ASSERT_TRUE returns from
// this helper only; the calling test is marked as failed but goes on.
void carrega() {
    GameLogic::setLevelTable(GameCoreTest::nivelPlano);
    ASSERT_TRUE(GameLogic::carregaFase(1, 1));
}

TEST_F(PlayState, OnlyTheFirstTouchStartsTheClock) {
    carrega();
    // In these states a touch may only change the finger flag. The 5.0 is a marker that would be
    // overwritten if the touch restarted the clock.
    for (int estado : {kGameStateRodando, kGameStatePausado, kGameStateTerminado}) {
        s().gameState = estado;
        s().ultimoPlay = 5.0;
        GameLogic::touchesBegan();
        EXPECT_TRUE(s().tocandoTela);
        EXPECT_EQ(s().gameState, estado);
        EXPECT_EQ(s().ultimoPlay, 5.0);
        GameLogic::touchesEnded();
        EXPECT_FALSE(s().tocandoTela);
    }
    // Waiting is the one state here in which a touch starts the run, takes the present time as
    // ultimoPlay and hides the waiting text.
    s().gameState = kGameStateEsperando;
    GameLogic::touchesBegan();
    EXPECT_EQ(s().gameState, kGameStateRodando);
    EXPECT_EQ(s().ultimoPlay, relogio.now());
    EXPECT_NE(s().musicaDaFase, nullptr);
    EXPECT_FALSE(tela().waitingTextVisible);
}

TEST_F(PlayState, PausedTimeIsNotRaceTime) {
    carrega();
    quadro();  // the opening move frames the course: from now on the race clock runs from a touch
    // With no stretch of running behind it, this pause has nothing to add to tempoPassado.
    GameLogic::pause();  // before the first touch
    EXPECT_EQ(s().tempoPassado, 0.0);
    GameLogic::unpause();
    EXPECT_EQ(s().gameState, kGameStateEsperando);
    GameLogic::touchesBegan();
    quadro(1.0);
    GameLogic::pause();
    // The pause stores the stretch since ultimoPlay in tempoPassado, and the next touch begins a
    // new stretch on top of it: 1.0 stored plus 0.5 played gives 1.5. The 30 s paused and the 5 s
    // waiting belong to no stretch.
    const double corrido = s().tempoPassado;
    EXPECT_NEAR(corrido, 1.0, 1e-9);
    quadro(30.0);  // paused: nothing runs
    EXPECT_EQ(s().tempoSoFar, corrido);
    GameLogic::unpause();
    quadro(5.0);  // waiting for the touch again
    EXPECT_EQ(s().tempoSoFar, corrido);
    GameLogic::touchesBegan();
    quadro(0.5);
    EXPECT_NEAR(s().tempoSoFar, corrido + 0.5, 1e-9);
}

TEST_F(PlayState, TheRaceClockNeverRunsBackwards) {
    carrega();
    quadro();  // the course framed
    GameLogic::touchesBegan();
    quadro(1.0);
    quadro(1.0);
    const double antes = s().tempoSoFar;
    ASSERT_NEAR(antes, 2.0, 1e-9);
    const Vec2 posicao = s().sPinguim;
    relogio.set(relogio.now() - 10.0);  // the wall clock stepped back
    // Called directly because quadro would also advance the clock. The present time now lies
    // before ultimoPlay, and plain subtraction would give a race time of about -8 instead of 2.
    GameLogic::drawFrame();
    EXPECT_NEAR(s().tempoSoFar, antes, 1e-9);
    EXPECT_NEAR(s().sPinguim.x, posicao.x, 1e-5);  // a zero step
    quadro(0.5);
    // The half second counts in full, so the clock goes on from the stepped-back time at 2.5 and
    // does not wait for the lost 10 s to pass again.
    EXPECT_NEAR(s().tempoSoFar, antes + 0.5, 1e-9);
    GameLogic::pause();
    EXPECT_NEAR(s().tempoPassado, antes + 0.5, 1e-9);
}

TEST_F(PlayState, IsPlayingOnlyWhileRunningBeforeTheFinish) {
    carrega();
    for (int estado : {kGameStateSemFase, kGameStatePausado, kGameStateEsperando, kGameStateTerminado}) {
        s().gameState = estado;
        EXPECT_FALSE(GameLogic::isPlaying()) << estado;
    }
    s().gameState = kGameStateRodando;
    EXPECT_TRUE(GameLogic::isPlaying());
    // The finish leaves gameState at running, so isPlaying has to look at this flag as well.
    s().chegouNoFimDaFase = true;
    EXPECT_FALSE(GameLogic::isPlaying());
    // After the finish, unpausing does not bring the waiting text back.
    tela().waitingTextVisible = false;
    GameLogic::pause();
    GameLogic::unpause();
    EXPECT_FALSE(tela().waitingTextVisible);
}

TEST_F(PlayState, StateChangesOfferAndWithdrawTheProduct) {
    // The penguin offer is due on every level.
    RemoteConfig& rc = RemoteConfig::sharedInstance();
    // With the banner on and every threshold at zero, only the change of play state decides when
    // the offer appears.
    rc.useRecommendedPenguinBanner = 1;
    rc.offerMinLevelToShowOffer = rc.offerMinWorldToShowOffer = 0;
    rc.offerMinTimesToDieBeforeShowOffer = rc.offerMinTimesToDieConsecutivelyBeforeShowOffer = 0;
    carrega();
    GameLogic::touchesBegan();
    quadro();
    EXPECT_FALSE(tela().offeringProduct);
    // No frame is drawn between the pause and the unpause. Changes are noticed by the frame, which
    // compares with the state it saw last, so it has to handle running to waiting directly.
    GameLogic::pause();
    GameLogic::unpause();
    quadro();
    EXPECT_TRUE(tela().offeringProduct);  // 1 -> 2 -> 3 is seen as 1 -> 3
    GameLogic::touchesBegan();
    quadro();
    EXPECT_FALSE(tela().offeringProduct);
    // The configuration is shared by the whole process, so these values would otherwise reach the
    // tests that run later.
    RemoteConfig::resetForTests();
}

TEST_F(PlayState, TerminaUnloadsTheLevel) {
    carrega();
    GameLogic::termina();
    EXPECT_EQ(s().gameState, kGameStateSemFase);
    EXPECT_EQ(s().musicaDaFase, nullptr);
    GameLogic::termina();  // twice is harmless
    EXPECT_EQ(s().gameState, kGameStateSemFase);
}

TEST_F(PlayState, ABestTimeOfSixtyOrZeroHidesTheLabel) {
    struct Case {
        float melhor;
        bool visivel;
    };
    for (const Case c : {Case{60.0f, false}, Case{42.5f, true}}) {
        records().reset();
        // The 60.0 case stores nothing: freshly reset records must be enough to hide the label.
        // The reset in each round also keeps one time from leaking into the next.
        if (c.melhor != 60.0f) records().fezTempo(c.melhor, 1, 1);
        carrega();
        EXPECT_EQ(tela().bestTimeInitialTextVisible, c.visivel);
        if (c.visivel) {
            EXPECT_EQ(tela().bestTimeInitialText, "Best time: 42.5 s");
        }
    }
}

TEST_F(PlayState, TheCameraZoomsOutForTallScenes) {
    carrega();
    // Skips the opening move, which would otherwise set the zoom itself.
    s().initialZoomWasSet = true;
    for (float& y : s().montanhasY) y = 0.3f;  // the bottom of the view stays at 0.3 - 0.3
    struct Case {
        float y;
        float zoom;
    };
    // The view's bottom is at 0, and 2.0096 is 0.628 of the height 3.2. At that ratio heights of
    // 1.0 and 0.5 would give less than 1, where the zoom is held.
    for (const Case c : {Case{3.2f, 2.0096f}, Case{1.0f, 1.0f}, Case{0.5f, 1.0f}}) {
        // The smoothed ground carries over from call to call, so each case starts it again at the
        // hills' height.
        s().chaoSuavizado = 0.3f;
        GameLogic::atualizaCamera({5.5f, c.y}, {0.0f, 0.0f});
        EXPECT_NEAR(s().zoomDaCamera, c.zoom, 1e-4) << c.y;
    }
}

TEST_F(PlayState, TheClockWaitsForTheOpeningMove) {
    carrega();
    s().initialZoomWasSet = false;
    // A scene far taller than the course's width keeps the opening move going.
    s().sPinguim = {1.0f, 100.0f};
    GameLogic::touchesBegan();
    quadro();
    EXPECT_FALSE(s().initialZoomWasSet);
    // The state is already running, yet neither the clock nor the physics may move: a step would
    // have pulled the penguin down from 100.
    quadro(1.0);
    EXPECT_EQ(s().tempoSoFar, 0.0);
    EXPECT_EQ(s().sPinguim.y, 100.0f);
    // A pause meanwhile counts none of it.
    GameLogic::pause();
    EXPECT_EQ(s().tempoPassado, 0.0);
    GameLogic::unpause();
    GameLogic::touchesBegan();
    quadro(1.0);
    // Once the course is framed the clock runs from that frame: the camera's wait, however long
    // it was, is no part of the race.
    s().sPinguim = {1.0f, 0.2f};
    quadro();
    ASSERT_TRUE(s().initialZoomWasSet);
    // A full second has passed since the last touch, but the frame that ends the opening move
    // makes itself the start of the clock.
    EXPECT_EQ(s().tempoSoFar, 0.0);
    quadro(0.5);
    EXPECT_NEAR(s().tempoSoFar, 0.5, 1e-9);
}

TEST_F(PlayState, CountAndTimeLabels) {
    // Each number is the last one its label takes, so 4 still belongs to "2 - 4" and 1000 to "100
    // - 1000".
    const std::pair<int, const char*> contagens[] = {{-1, "< 0"},    {0, "0"},          {1, "1"},
                                                     {4, "2 - 4"},   {9, "5 - 9"},      {19, "10 - 19"},
                                                     {99, "20 - 99"}, {1000, "100 - 1000"}, {1001, "> 1000"}};
    for (const auto& [n, rotulo] : contagens) EXPECT_EQ(GameLogic::stringWithN(n), rotulo) << n;
    // The upper ends are exclusive here: 239.9 is still "120 - 240s" and 240.0 goes to the last
    // label. NaN compares false with every bound, so it needs an answer of its own.
    const std::pair<float, const char*> tempos[] = {{0.0f, " <= 0s "},       {9.99f, "00 - 10s"},
                                                    {89.0f, "80 - 90s"},     {119.0f, "90 - 120s"},
                                                    {239.9f, "120 - 240s"},  {240.0f, " > 240"},
                                                    {NAN, "nao pertence a R"}};
    for (const auto& [t, rotulo] : tempos) EXPECT_EQ(GameLogic::stringWithTempo(t), rotulo) << t;
}

TEST_F(PlayState, EventsCarryTheWorldAndLevelAndTheStandardParameters) {
    Parameters p = GameLogic::parametros();
    EXPECT_EQ(p["Quantas vezes jogou a fase"], "N/A");
    EXPECT_EQ(p["Quantas estrelas tem no mundo"], "N/A");
    EXPECT_EQ(p["Quantas estrelas tem"], "0");
    EXPECT_EQ(p["Ultimo mundo carregado"], "0");
    s().mundoAtual = 2;
    s().faseAtual = 5;
    // The three helpers differ in the order and form of the name: event first, then world and
    // level; world and level first; or all joined by underscores.
    GameLogic::eventoFlurryEMF("Load");
    EXPECT_EQ(ultimoEvento().name, "Load; Mundo 2; fase 5");
    EXPECT_EQ(ultimoEvento().parameters.at("Ultima fase carregada"), "5");
    GameLogic::eventoFlurryMFE("x");
    EXPECT_EQ(ultimoEvento().name, "Mundo 2; fase 5; x");
    GameLogic::novoEventoFlurryEMF("LevelAttempts", nullptr);
    EXPECT_EQ(ultimoEvento().name, "LevelAttempts_2_5");
}

TEST_F(PlayState, StarsAreComparedInTenthsOfASecond) {
    s().tempoUmaEstrela = 30.0f;
    s().tempoDuasEstrelas = 20.0f;
    s().tempoTresEstrelas = 10.0f;
    // The time is rounded before it is compared, and a limit itself still earns its stars: 30.04
    // becomes 30.0 and gets one, 30.06 becomes 30.1 and gets none.
    const std::pair<double, int> casos[] = {{30.04, 1}, {30.06, 0}, {20.0, 2}, {9.0, 3}, {10.04, 3}, {25.0, 1}};
    for (const auto& [t, estrelas] : casos) EXPECT_EQ(GameLogic::estrelasParaTempo(t), estrelas) << t;
}

}  // namespace
