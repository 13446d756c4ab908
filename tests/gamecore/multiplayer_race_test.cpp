// Ghost races and the multiplayer race, without drawing: the recording rule on real races at
// several frame rates, the recorder's edge cases, the race result against the win rule of a turn
// (times, failed runs, ties, equal times, sent races, replays) and what it tells of the turn's
// delivery, what reaches the multiplayer flow, the replay's end and its buttons, the times handed
// over with runs, and run files in their stored form read by Python's struct.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "commands/race_runner.h"
#include "gamecore/recorded_race.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "gamecore_fixture.h"
#include "platform/data/json.h"
#include "support/python.h"
#include "support/temp_dir.h"

namespace {

class MultiplayerRace : public GameCoreTest {
protected:
    void SetUp() override {
        GameCoreTest::SetUp();
        MultiplayerFlowManager::resetForTests();
    }
    static MultiplayerFlowManager& fluxo() { return MultiplayerFlowManager::sharedFlowManager(); }

    // A run along the flat test level: frame k at x = 1 + 0.2 k, a little above the ground.
    static std::vector<RaceFrame> corridaReta(float y = 0.3f) {
        std::vector<RaceFrame> r(kTamanhoDaCorrida);
        for (int k = 0; k < kTamanhoDaCorrida; ++k) r[k] = {1.0f + 0.2f * k, y, 2.0f, 0.0f, 0.0f, 0};
        return r;
    }
    // A race on the flat test level against `fantasma` (null: recording only), started by a tap.
    void corridaContra(const std::vector<RaceFrame>* fantasma, float tempo, int vitorias = 2, int derrotas = 3) {
        GameLogic::setLevelTable(nivelPlano);
        ASSERT_TRUE(GameLogic::carregaMultiplayerFase(1, 1, fantasma != nullptr, fantasma ? fantasma->data() : nullptr,
                                                      tempo, "Ana", "Rui", 5, nullptr, nullptr, vitorias, derrotas,
                                                      "", ""));
    }
};

std::string descreve(const RaceFrame& q) {
    char texto[160];
    std::snprintf(texto, sizeof texto, "(%.9g, %.9g, %.9g, %.9g, %.9g, %d)", q.x, q.y, q.vx, q.vy, q.angle, q.flags);
    return texto;
}

bool iguais(const RaceFrame& a, const RaceFrame& b) {
    return a.x == b.x && a.y == b.y && a.vx == b.vx && a.vy == b.vy && a.angle == b.angle && a.flags == b.flags;
}

// --- The recording rule ---------------------------------------------------------------------------

// Frame k of a recorded run is the state at the first screen frame whose race time t has
// floor(10 t) = k, whatever the screen's rate.
TEST_F(MultiplayerRace, FrameKHoldsTheFirstScreenFrameOfTenthK) {
    struct State {
        double t;
        RaceFrame quadro;
        bool terminou;
    };
    for (const double fps : {30.0, 60.0, 144.0}) {
        SCOPED_TRACE("fps " + std::to_string(fps));
        testsupport::TempDir pasta;
        RaceOptions o;
        o.world = 1;
        o.level = 1;
        o.fps = fps;
        o.touches = {{0.0, true}, {3.0, false}, {4.0, true}};
        o.record = pasta / "run.bin";
        std::vector<State> estados;
        const RaceResult r = runRace(o, [&] {
            const GameCoreState& st = gameCore();
            const Vec2 p = st.sPinguim, v = st.vPinguim;
            const float angulo = static_cast<float>(std::atan2(double(v.y), double(v.x)) * 180.0 / 3.14159265358979323846);
            const int32_t flags = (st.tocandoTela ? 1 : 0) | (st.pinguimAndando ? 0 : 2);
            estados.push_back({st.tempoSoFar, {p.x, p.y, v.x, v.y, angulo, flags}, st.chegouNoFimDaFase});
            return false;
        });
        ASSERT_TRUE(r.finished);
        ASSERT_TRUE(r.recordWritten);
        std::string erro;
        const auto gravada = leArquivoDeCorrida(*o.record, &erro);
        ASSERT_TRUE(gravada) << erro;
        ASSERT_EQ(gravada->size(), static_cast<size_t>(kTamanhoDaCorrida));
        // Every tenth before the finish's (which the finish overwrites with the finish state).
        const int ultimo = static_cast<int>(r.raceTime * 10.0);
        int conferidos = 0;
        for (int k = 0; k < ultimo; ++k) {
            const auto primeiro = std::find_if(estados.begin(), estados.end(),
                                               [k](const State& e) { return static_cast<int>(e.t * 10.0) == k; });
            ASSERT_NE(primeiro, estados.end()) << "tenth " << k;
            ASSERT_TRUE(iguais((*gravada)[k], primeiro->quadro))
                << "tenth " << k << ": " << descreve((*gravada)[k]) << " != " << descreve(primeiro->quadro);
            ++conferidos;
        }
        EXPECT_GT(conferidos, 150);
        // The finger was up from 3 s to 4 s.
        EXPECT_EQ((*gravada)[35].flags & kQuadroComDedo, 0);
        EXPECT_EQ((*gravada)[20].flags & kQuadroComDedo, kQuadroComDedo);
        // The finish tenth holds the finish line's x, and what was handed over ends two frames on.
        EXPECT_EQ((*gravada)[ultimo].x, s().montanhasX[2 * s().numeroDeMontanhas - 2]);
        ASSERT_TRUE(fluxo().ultimaCorrida);
        EXPECT_EQ(fluxo().ultimaCorrida->corrida.size(), static_cast<size_t>(ultimo + 3));
        EXPECT_FLOAT_EQ(fluxo().ultimaCorrida->tempo, static_cast<float>(r.raceTime));
    }
}

// The recorder's own cases: the waiting frame 0, a super fish twice in one tenth, the finish's
// overwrite keeping the mark, the frame after always fresh, and nothing past 120 s.
TEST_F(MultiplayerRace, TheRecorderMarksSuperFishOncePerTenthAndStopsAt1199) {
    corridaContra(nullptr, 0.0f);
    GameCoreState& st = s();
    RaceFrame* r = st.corridaMinhaBest;
    ASSERT_EQ(st.gameState, kGameStateEsperando);
    // Waiting: frame 0 follows the penguin at every screen frame.
    st.sPinguim = {1.0f, 0.5f};
    GameLogic::recordCurrentRace(0, false);
    st.sPinguim = {1.5f, 0.7f};
    GameLogic::recordCurrentRace(0, false);
    EXPECT_EQ(r[0].x, 1.5f);
    EXPECT_EQ(r[1].x, 1.5f);

    st.gameState = kGameStateRodando;
    st.tocandoTela = true;
    st.pinguimAndando = true;
    st.vPinguim = {1.0f, 1.0f};
    st.sPinguim = {2.0f, 1.0f};
    st.hasJustUsedSuperFish = true;
    GameLogic::recordCurrentRace(5, false);
    EXPECT_EQ(r[5].flags, kQuadroComDedo | kQuadroSuperPeixe);
    EXPECT_FLOAT_EQ(r[5].angle, 45.0f);
    EXPECT_FALSE(st.hasJustUsedSuperFish);
    // A second super fish in the same tenth: the sample keeps its values and its one mark.
    st.sPinguim = {2.1f, 1.1f};
    st.pinguimAndando = false;
    st.hasJustUsedSuperFish = true;
    GameLogic::recordCurrentRace(5, false);
    EXPECT_EQ(r[5].x, 2.0f);
    EXPECT_EQ(r[5].flags, kQuadroComDedo | kQuadroSuperPeixe);
    // The frame after always holds the latest state, without the mark.
    EXPECT_EQ(r[6].x, 2.1f);
    EXPECT_EQ(r[6].flags, kQuadroComDedo | kQuadroAndando);
    // The finish overwrites the tenth with the finish state and keeps the mark; a super fish
    // still pending stays pending.
    st.sPinguim = {2.2f, 1.2f};
    st.hasJustUsedSuperFish = true;
    GameLogic::recordCurrentRace(5, true);
    EXPECT_EQ(r[5].x, 2.2f);
    EXPECT_EQ(r[5].flags, kQuadroComDedo | kQuadroAndando | kQuadroSuperPeixe);
    EXPECT_TRUE(st.hasJustUsedSuperFish);
    // The last frames a run holds, then nothing more.
    GameLogic::recordCurrentRace(1198, false);
    EXPECT_EQ(r[1198].x, 2.2f);
    EXPECT_EQ(r[1199].x, 2.2f);
    st.sPinguim = {9.0f, 1.0f};
    GameLogic::recordCurrentRace(1199, false);
    GameLogic::recordCurrentRace(1250, true);
    EXPECT_EQ(r[1199].x, 2.2f);
    EXPECT_EQ(st.ultimoFrameGravado, 1250);
}

// --- The race result ----------------------------------------------------------------------------

TEST_F(MultiplayerRace, TheResultFollowsTimesFailedRunsAndWhetherThereIsAnOpponent) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* nome;
        bool fantasma, assistindo;
        float eu, outro;  // the player's time (negative: the run failed), the opponent's
        const char* texto;
        const char* meuTempo;
        const char* tempoAdversario;
        bool minhaTaca, outraTaca;
        int vitorias, derrotas;  // from 2 and 3
    };
    const Case casos[] = {
        // Sent: "Race sent" once the multiplayer flow tells that the cloud has the turn.
        {"sent", false, false, 12.34f, 20.0f, "Sending race", "12.34s", "- - -", false, false, 2, 3},
        {"sent, failed", false, false, -12.34f, 20.0f, "Sending race", "Fail", "- - -", false, false, 2, 3},
        {"faster", true, false, 10.0f, 12.0f, "You win!", "10.00s", "12.00s", true, false, 3, 3},
        {"equal", true, false, 12.0f, 12.0f, "You win!", "12.00s", "12.00s", true, false, 3, 3},
        {"slower", true, false, 13.0f, 12.0f, "You lose!", "13.00s", "12.00s", false, true, 2, 4},
        {"opponent failed", true, false, 10.0f, -15.0f, "You win!", "10.00s", "Fail", true, false, 3, 3},
        {"I failed", true, false, -10.0f, 12.0f, "You lose!", "Fail", "12.00s", false, true, 2, 4},
        {"both failed", true, false, -10.0f, -12.0f, "It is a tie!", "Fail", "Fail", false, false, 2, 3},
        {"opponent's time 0", true, false, 10.0f, 0.0f, "You lose!", "10.00s", "0.00s", false, true, 2, 4},
        {"opponent's time not a number", true, false, 10.0f, nan, "You win!", "10.00s", "Fail", true, false, 3, 3},
        // The times as the match keeps them, to the thousandth: equal there is equal, and both
        // players see the same figures (the opponent's computer shows 10.0049 as kept, 10.005).
        {"equal at the thousandth", true, false, 12.0003f, 12.0f, "You win!", "12.00s", "12.00s", true, false, 3, 3},
        {"a hair slower at the thousandth", true, false, 12.0006f, 12.0f, "You lose!", "12.00s", "12.00s", false, true, 2, 4},
        {"shown as kept", true, false, 10.0049f, 12.0f, "You win!", "10.01s", "12.00s", true, false, 3, 3},
        // A watched turn is one the player opened: he raced it first, and equal times are the
        // opponent's win.
        {"replay won", true, true, 10.0f, 12.0f, "You win!", "10.00s", "12.00s", true, false, 2, 3},
        {"replay lost", true, true, 13.0f, 12.0f, "You lose!", "13.00s", "12.00s", false, true, 2, 3},
        {"replay, equal", true, true, 12.0f, 12.0f, "You lose!", "12.00s", "12.00s", false, true, 2, 3},
        {"replay, equal at the thousandth", true, true, 12.0f, 12.0004f, "You lose!", "12.00s", "12.00s", false, true, 2, 3},
        {"replay, a hair faster at the thousandth", true, true, 12.0f, 12.0006f, "You win!", "12.00s", "12.00s", true, false, 2, 3},
        {"replay, I failed however short", true, true, -5.0f, 12.0f, "You lose!", "Fail", "12.00s", false, true, 2, 3},
        {"replay, the opponent failed", true, true, 12.0f, -5.0f, "You win!", "12.00s", "Fail", true, false, 2, 3},
        {"replay, both failed", true, true, -10.0f, -12.0f, "It is a tie!", "Fail", "Fail", false, false, 2, 3},
    };
    const std::vector<RaceFrame> run = corridaReta();
    for (const Case& c : casos) {
        SCOPED_TRACE(c.nome);
        MultiplayerFlowManager::resetForTests();
        GameLogic::setLevelTable(nivelPlano);
        if (c.assistindo) {
            ASSERT_TRUE(GameLogic::carregaWatchMultiplayerFase(1, 1, run.data(), run.data(), c.eu, c.outro, "Ana", "Rui",
                                                               0, 5, nullptr, nullptr, 2, 3, "", ""));
            GameLogic::skipWatch();
        } else {
            corridaContra(c.fantasma ? &run : nullptr, c.outro);
            GameLogic::touchesBegan();
            s().tempoSoFar = std::fabs(c.eu);
            if (c.eu < 0.0f) {
                gameOver();
            } else {
                fimDaFase();
            }
        }
        GameViewController& t = tela();
        EXPECT_TRUE(t.fimDaFaseMultiplayerViewVisible);
        EXPECT_EQ(t.multiplayerClearedText, c.texto);
        EXPECT_EQ(t.meuTempo, c.meuTempo);
        EXPECT_EQ(t.tempoAdversario, c.tempoAdversario);
        EXPECT_EQ(static_cast<bool>(t.myTrofeuVisible), c.minhaTaca);
        EXPECT_EQ(static_cast<bool>(t.otherTrofeuVisible), c.outraTaca);
        EXPECT_EQ(t.lblMyWinCount, std::to_string(c.vitorias));
        EXPECT_EQ(t.lblOtherWinCount, std::to_string(c.derrotas));
        EXPECT_EQ(t.meuNome, "Ana");
        EXPECT_EQ(t.nomeAdversario, "Rui");
        EXPECT_FALSE(t.pauseButtonVisible);
        EXPECT_FALSE(t.skipWatchButtonVisible);
        EXPECT_EQ(static_cast<bool>(t.btnReplayVideoVisible), c.assistindo) << "the replay button only after a replay";
        EXPECT_TRUE(s().jaTerminou);
        // Replays go back as watched; races hand their run over.
        EXPECT_EQ(fluxo().replaysTerminados, c.assistindo ? 1 : 0);
        ASSERT_EQ(fluxo().corridasEntregues, c.assistindo ? 0 : 1);
        if (!c.assistindo) {
            EXPECT_FLOAT_EQ(fluxo().ultimaCorrida->tempo, c.eu);
        }
        // Decided once: a second call changes nothing.
        GameLogic::fimDaFaseMultiplayer();
        EXPECT_EQ(t.lblMyWinCount, std::to_string(c.vitorias));
        EXPECT_EQ(fluxo().corridasEntregues + fluxo().replaysTerminados, 1);
        GameLogic::termina();
    }
}

// The frames handed over with a run: those of its time, plus the two a replay moves towards,
// never more than a run holds. The ghost's own count follows the opponent's time.
TEST_F(MultiplayerRace, FrameCountsFollowTheTimesAndStopAt1200) {
    struct Case {
        float tempo;
        int doFantasma;  // meaningful frames of a ghost with that time
        int entregues;   // frames handed over for a race of that time
    };
    const Case casos[] = {{12.34f, 124, 126}, {-12.34f, 124, 126}, {0.05f, 1, 3}, {119.95f, 1200, 1200},
                          {150.0f, 1200, 1200}, {-1e30f, 1200, 1200}};
    const std::vector<RaceFrame> run = corridaReta();
    for (const Case& c : casos) {
        SCOPED_TRACE(c.tempo);
        MultiplayerFlowManager::resetForTests();
        corridaContra(&run, c.tempo);
        EXPECT_EQ(s().tamanhoCorridaFantasma, c.doFantasma);
        EXPECT_EQ(s().tempoDoAdversario, c.tempo);
        GameLogic::touchesBegan();
        s().tempoSoFar = std::fabs(c.tempo);
        fimDaFase();
        ASSERT_TRUE(fluxo().ultimaCorrida);
        EXPECT_EQ(fluxo().ultimaCorrida->corrida.size(), static_cast<size_t>(c.entregues));
        GameLogic::termina();
    }
    // Times that are not numbers are failed runs of the longest length; a time of 0, or no
    // ghost at all, gives no ghost frames.
    for (const float ruim : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()}) {
        corridaContra(&run, ruim);
        EXPECT_EQ(s().tempoDoAdversario, -120.0f);
        EXPECT_EQ(s().tamanhoCorridaFantasma, 1200);
    }
    corridaContra(&run, 0.0f);
    EXPECT_EQ(s().tamanhoCorridaFantasma, 0);
    corridaContra(nullptr, 30.0f);
    EXPECT_EQ(s().tamanhoCorridaFantasma, 0);
    EXPECT_FALSE(s().temFantasma);
    EXPECT_EQ(tela().waitingText, "Recording race for Rui");
    corridaContra(&run, 30.0f);
    EXPECT_EQ(tela().waitingText, "Racing against Rui");
    // A level the level start refuses changes nothing.
    EXPECT_FALSE(GameLogic::carregaMultiplayerFase(9, 7, true, run.data(), 5.0f, "A", "B", 0, nullptr, nullptr, 0, 0,
                                                   "", ""));
    EXPECT_EQ(s().tempoDoAdversario, 30.0f);
}

// The time limit ends a multiplayer race as a failed run: recorded up to its last frame,
// handed over with a negative time, shown as "Fail"; the pause screen's restart then does
// nothing more.
TEST_F(MultiplayerRace, TheTimeLimitEndsARaceAsAFailedRun) {
    const std::vector<RaceFrame> run = corridaReta();
    corridaContra(&run, 8.0f);
    GameLogic::touchesBegan();
    GameLogic::touchesEnded();
    for (int i = 0; i < 60 * 40 && !s().jaTerminou; ++i) quadro();
    ASSERT_TRUE(s().jaTerminou);
    EXPECT_EQ(s().gameState, kGameStateTerminado);
    ASSERT_TRUE(fluxo().ultimaCorrida);
    EXPECT_LT(fluxo().ultimaCorrida->tempo, -30.0f);
    EXPECT_GT(fluxo().ultimaCorrida->tempo, -30.1f);
    EXPECT_EQ(fluxo().ultimaCorrida->corrida.size(), 303u);
    EXPECT_EQ(tela().meuTempo, "Fail");
    EXPECT_EQ(tela().multiplayerClearedText, "You lose!");
    // The last recorded tenth is the one the time ran out in, at the penguin's place.
    EXPECT_EQ(s().corridaMinhaBest[300].x, s().sPinguim.x);
    GameLogic::multiplayerRetry();
    EXPECT_EQ(fluxo().corridasEntregues, 1);
}

// The pause screen's restart gives a running race up.
TEST_F(MultiplayerRace, GivingUpIsAFailedRun) {
    corridaContra(nullptr, 0.0f);
    GameLogic::touchesBegan();
    for (int i = 0; i < 120; ++i) quadro();
    GameLogic::multiplayerRetry();
    ASSERT_TRUE(fluxo().ultimaCorrida);
    EXPECT_LT(fluxo().ultimaCorrida->tempo, 0.0f);
    EXPECT_EQ(tela().multiplayerClearedText, GameLogic::kSendingRace);
    EXPECT_EQ(tela().meuTempo, "Fail");
}

// A race says its turn is being sent until the multiplayer flow tells what became of it: sent;
// kept, to be sent once the game can connect, and then sent; not saved on this computer, which a
// kept turn does not hide; lost. Once sent or lost, later tellings change nothing, nor do they
// after a replay, or once the overlay is left. A race without a ghost (it opened its turn) says
// it in the overlay's title, a word more on the line under it; a race against a ghost (it closed
// its turn) keeps its result as the title and says it all on that line.
TEST_F(MultiplayerRace, TheResultOfARaceTellsWhatBecameOfItsTurn) {
    enum Passo { Enviada, Guardada, Perdida, NaoSalva };
    const auto da = [](Passo p) {
        if (p == NaoSalva) return GameLogic::multiplayerTurnNotSaved();
        GameLogic::multiplayerTurnDelivered(p == Enviada    ? GameLogic::TurnDelivery::Sent
                                            : p == Guardada ? GameLogic::TurnDelivery::Kept
                                                            : GameLogic::TurnDelivery::Lost);
    };
    struct Case {
        const char* nome;
        std::vector<Passo> passos;
        const char* texto;
        const char* linha;
    };
    const Case casos[] = {
        {"sent", {Enviada}, "Race sent", ""},
        {"kept", {Guardada}, "Race saved", "It will be sent once the game can connect."},
        {"kept, told again, then sent", {Guardada, Guardada, Enviada}, "Race sent", ""},
        {"kept, then lost", {Guardada, Perdida}, "Race not sent", ""},
        {"not saved, kept", {NaoSalva, Guardada}, "Race not saved", ""},
        {"not saved, then sent", {NaoSalva, Guardada, Enviada}, "Race sent", ""},
        {"sent is final", {Enviada, Guardada, Perdida, NaoSalva}, "Race sent", ""},
        {"lost is final", {Perdida, Enviada}, "Race not sent", ""},
    };
    const std::vector<RaceFrame> run = corridaReta();
    for (const bool fechaOTurno : {false, true}) {
        for (const Case& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + (fechaOTurno ? ", closing its turn" : ", opening its turn"));
            corridaContra(fechaOTurno ? &run : nullptr, 20.0f);
            GameLogic::touchesBegan();
            s().tempoSoFar = 12.0;
            fimDaFase();
            const std::string titulo = fechaOTurno ? "You win!" : "Sending race";
            EXPECT_EQ(tela().multiplayerClearedText, titulo);
            EXPECT_EQ(tela().multiplayerClearedDetail, fechaOTurno ? "Sending race" : "");
            for (Passo p : c.passos) da(p);
            if (fechaOTurno) {
                EXPECT_EQ(tela().multiplayerClearedText, titulo) << "the result stays";
                EXPECT_EQ(tela().multiplayerClearedDetail, *c.linha ? std::string(c.texto) + ". " + c.linha : c.texto);
            } else {
                EXPECT_EQ(tela().multiplayerClearedText, c.texto);
                EXPECT_EQ(tela().multiplayerClearedDetail, c.linha);
            }
            GameLogic::termina();
        }
    }
    // A replay: what its overlay says stays.
    ASSERT_TRUE(GameLogic::carregaWatchMultiplayerFase(1, 1, run.data(), run.data(), 10.0f, 12.0f, "Ana", "Rui", 0, 5,
                                                       nullptr, nullptr, 2, 3, "", ""));
    GameLogic::skipWatch();
    EXPECT_EQ(tela().multiplayerClearedDetail, "");
    for (Passo p : {Guardada, NaoSalva, Perdida}) da(p);
    EXPECT_EQ(tela().multiplayerClearedText, "You win!");
    EXPECT_EQ(tela().multiplayerClearedDetail, "");
    GameLogic::termina();
    // An overlay left, and the next race begun: a late telling finds nothing to tell on.
    corridaContra(nullptr, 0.0f);
    GameLogic::touchesBegan();
    s().tempoSoFar = 12.0;
    fimDaFase();
    GameLogic::termina();
    corridaContra(nullptr, 0.0f);
    const std::string antes = tela().multiplayerClearedText;
    for (Passo p : {Guardada, Enviada}) da(p);
    EXPECT_FALSE(s().jaTerminou);
    EXPECT_EQ(tela().multiplayerClearedText, antes);
    EXPECT_EQ(tela().multiplayerClearedDetail, "");
}

// A race given up before its first touch or while paused, and a replay skipped before it began,
// count no time the clock did not run: the race's clock stays where it stood (no leap to the time
// since an earlier level's touch, nor since the reference date), and the frames after it go on.
TEST_F(MultiplayerRace, GivingUpOrSkippingWhileTheClockStandsAddsNoTime) {
    const std::vector<RaceFrame> run = corridaReta();
    struct Case {
        const char* nome;
        double corre;   // seconds raced before (0: never touched)
        bool pausa;     // paused and resumed before giving up
        bool replay;    // a replay skipped instead of a race given up
    } casos[] = {{"given up before the first touch", 0, false, false},
                 {"given up after a pause", 2, true, false},
                 {"replay skipped before it began", 0, false, true}};
    for (const Case& c : casos) {
        SCOPED_TRACE(c.nome);
        s().ultimoPlay = 0.0;  // a touch long ago (or never)
        if (c.replay) {
            GameLogic::setLevelTable(nivelPlano);
            ASSERT_TRUE(GameLogic::carregaWatchMultiplayerFase(1, 1, run.data(), run.data(), 2.0f, 3.0f, "Ana", "Rui", 0,
                                                               5, nullptr, nullptr, 4, 1, "", ""));
        } else {
            corridaContra(&run, 8.0f);
        }
        quadro();
        if (c.corre > 0) {
            GameLogic::touchesBegan();
            for (int i = 0; i < static_cast<int>(c.corre * 60); ++i) quadro();
        }
        if (c.pausa) {
            GameLogic::pause();
            relogio.advance(30);
            GameLogic::unpause();
        }
        const double antes = s().tempoPassado;
        relogio.advance(5);
        if (c.replay) GameLogic::skipWatch();
        else GameLogic::multiplayerRetry();
        ASSERT_TRUE(s().jaTerminou);
        EXPECT_EQ(s().tempoPassado, antes);
        for (int i = 0; i < 10; ++i) quadro();
        EXPECT_EQ(s().tempoSoFar, antes);
        if (!c.replay) {
            ASSERT_TRUE(fluxo().ultimaCorrida);
            EXPECT_LT(fluxo().ultimaCorrida->tempo, 0.0f);
            EXPECT_GT(fluxo().ultimaCorrida->tempo, -c.corre - 0.1) << "the time raced, as a failed run";
        }
        GameLogic::termina();
    }
}

// --- Replays ----------------------------------------------------------------------------------------

// A replay follows the player's run without physics and ends when it ends; skip ends it at
// once, the replay button starts it again (textures and all), next closes the level.
TEST_F(MultiplayerRace, AReplayEndsWithThePlayersRunAndItsButtonsWork) {
    const std::vector<RaceFrame> minha = corridaReta(0.3f);
    const std::vector<RaceFrame> outra = corridaReta(0.6f);
    GameLogic::setLevelTable(nivelPlano);
    ASSERT_TRUE(GameLogic::carregaWatchMultiplayerFase(1, 1, minha.data(), outra.data(), 2.0f, 3.0f, "Ana", "Rui", 0,
                                                       5, nullptr, nullptr, 4, 1, "", ""));
    EXPECT_EQ(tela().waitingText, "Watching result");
    EXPECT_TRUE(tela().skipWatchButtonVisible);
    EXPECT_FALSE(tela().pauseButtonVisible);
    EXPECT_EQ(s().tamanhoCorridaMeuFantasma, 21);
    EXPECT_EQ(s().tamanhoCorridaFantasma, 31);
    const Vec2 inicio = s().sPinguim;
    GameLogic::touchesBegan();
    GameLogic::touchesEnded();
    double fim = -1.0;
    for (int i = 0; i < 60 * 5 && fim < 0.0; ++i) {
        quadro();
        if (s().jaTerminou) fim = s().tempoSoFar;
    }
    // Ended in the first frame past the run's 21 frames; no physics moved the penguin.
    ASSERT_GE(fim, 0.0);
    EXPECT_EQ(static_cast<int>(fim * 10.0), 22);
    EXPECT_EQ(s().sPinguim.x, inicio.x);
    EXPECT_EQ(tela().multiplayerClearedText, "You win!");
    EXPECT_EQ(tela().lblMyWinCount, "4");
    EXPECT_EQ(fluxo().replaysTerminados, 1);
    EXPECT_EQ(fluxo().corridasEntregues, 0);

    GameLogic::replayWatchMultiplayer();
    EXPECT_EQ(s().gameState, kGameStateEsperando);
    EXPECT_FALSE(s().jaTerminou);
    EXPECT_FALSE(tela().fimDaFaseMultiplayerViewVisible);
    EXPECT_TRUE(s().isWatching);
    EXPECT_EQ(tela().waitingText, "Watching result");
    GameLogic::touchesBegan();
    quadro();
    GameLogic::skipWatch();
    EXPECT_TRUE(s().jaTerminou);
    EXPECT_EQ(fluxo().replaysTerminados, 2);
    GameLogic::skipWatch();
    EXPECT_EQ(fluxo().replaysTerminados, 2);

    GameLogic::multiplayerNext();
    EXPECT_EQ(s().gameState, kGameStateSemFase);
    EXPECT_EQ(fluxo().resultadosVistos, 1);
    EXPECT_TRUE(s().nomeDoAdversario.empty());
}

// Skip and replay act only in a replay; next only tells the flow when no level is loaded.
TEST_F(MultiplayerRace, ReplayButtonsDoNothingOutsideAReplay) {
    corridaContra(nullptr, 0.0f);
    GameLogic::touchesBegan();
    quadro();
    GameLogic::skipWatch();
    GameLogic::replayWatchMultiplayer();
    EXPECT_FALSE(s().jaTerminou);
    EXPECT_EQ(s().gameState, kGameStateRodando);
    GameLogic::termina();
    GameLogic::multiplayerNext();
    EXPECT_EQ(fluxo().resultadosVistos, 1);
}

// --- Run files ------------------------------------------------------------------------------------

// The stored form is five little-endian floats and a little-endian int a frame, as Python's
// struct reads '<5fi'; run files of the wrong size are refused.
TEST_F(MultiplayerRace, RunFilesAreReadFieldForFieldByPythonsStruct) {
    testsupport::TempDir pasta;
    std::vector<RaceFrame> corrida(kTamanhoDaCorrida);
    for (int k = 0; k < kTamanhoDaCorrida; ++k) {
        // Every field distinct, tiny and huge floats, flags with the top bit set.
        corrida[k] = {0.6f + 0.137f * k, -1.0f / (k + 1), 1e-38f * k, -3.5e7f, 359.999f - k,
                      static_cast<int32_t>(k * 2654435761u)};
    }
    corrida[3].x = -0.0f;
    const auto arquivo = pasta / "run.bin";
    ASSERT_TRUE(gravaCorrida(arquivo, corrida.data()));
    const testsupport::ProcessResult r = testsupport::runPython(R"(
import struct, sys, json
data = open(sys.argv[1], 'rb').read()
frames = [struct.unpack_from('<5fi', data, 24 * k) for k in range(len(data) // 24)]
print(json.dumps({'size': len(data), 'frames': [[repr(v) for v in f[:5]] + [f[5]] for f in frames]}))
)",
                                                               {arquivo.string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto lido = platform::parseJson(r.output);
    ASSERT_TRUE(lido) << r.output;
    EXPECT_EQ((*lido)["size"].get<int>(), 28800);
    const auto& quadros = (*lido)["frames"];
    ASSERT_EQ(quadros.size(), static_cast<size_t>(kTamanhoDaCorrida));
    for (int k = 0; k < kTamanhoDaCorrida; ++k) {
        const auto& q = quadros[k];
        const float campos[5] = {corrida[k].x, corrida[k].y, corrida[k].vx, corrida[k].vy, corrida[k].angle};
        for (int i = 0; i < 5; ++i) {
            const float dePython = static_cast<float>(std::strtod(q[i].get<std::string>().c_str(), nullptr));
            ASSERT_EQ(std::memcmp(&dePython, &campos[i], 4), 0) << "frame " << k << " field " << i;
        }
        ASSERT_EQ(q[5].get<int64_t>(), corrida[k].flags) << "frame " << k;
    }
    // Our own reader gives the same frames back.
    std::string erro;
    const auto relido = leArquivoDeCorrida(arquivo, &erro);
    ASSERT_TRUE(relido) << erro;
    EXPECT_EQ(std::memcmp(relido->data(), corrida.data(), sizeof(RaceFrame) * kTamanhoDaCorrida), 0);

    for (const size_t tamanho : {size_t{0}, size_t{23}, size_t{25}, size_t{24 * 1201}}) {
        testsupport::writeFile(pasta / "ruim.bin", std::string(tamanho, '\x01'));
        EXPECT_FALSE(leArquivoDeCorrida(pasta / "ruim.bin", &erro)) << tamanho;
        EXPECT_FALSE(erro.empty());
    }
    testsupport::writeFile(pasta / "curta.bin", std::string(48, '\0'));
    ASSERT_TRUE(leArquivoDeCorrida(pasta / "curta.bin", &erro));
    EXPECT_FALSE(leArquivoDeCorrida(pasta / "nenhuma.bin", &erro));
}

// `vantoro race --record` writes the run of a real race; `--ghost` races against it.
TEST_F(MultiplayerRace, TheRaceCommandRecordsARunAndRacesAgainstIt) {
    const char* binarios = std::getenv("VANTORO_BINARY_DIR");
    ASSERT_NE(binarios, nullptr);
    const std::string vantoro = std::string(binarios) + "/vantoro";
    testsupport::TempDir pasta;
    const std::string arquivo = (pasta / "run.bin").string();
    const std::string dados = (pasta / "perfil").string();
    auto corrida = [&](std::vector<std::string> palavras) {
        palavras.insert(palavras.begin(), {vantoro, "race", "--world", "1", "--level", "1", "--data-dir", dados});
        const testsupport::ProcessResult r = testsupport::runCommand(palavras);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        const size_t inicio = r.output.find("{\"");
        return platform::parseJson(r.output.substr(inicio, r.output.find('\n', inicio) - inicio)).value_or(platform::Json{});
    };
    const platform::Json gravada = corrida({"--touches", "hold", "--record", arquivo});
    ASSERT_EQ(gravada.value("result", ""), "finished");
    const testsupport::ProcessResult py = testsupport::runPython(
        "import struct, sys\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "x, y, vx, vy, a, f = struct.unpack_from('<5fi', data, 0)\n"
        "print(len(data), repr(x), f)\n",
        {arquivo});
    EXPECT_EQ(py.output, "28800 0.6000000238418579 3\n");
    // The same run as the ghost of a race without a finger: the race runs out of time.
    const platform::Json contra =
        corrida({"--ghost", arquivo, "--ghost-time", std::to_string(gravada.value("time", 0.0))});
    EXPECT_EQ(contra.value("result", ""), "game over");
    const testsupport::ProcessResult ruim = testsupport::runCommand(
        {vantoro, "race", "--world", "1", "--level", "1", "--ghost", arquivo, "--data-dir", dados});
    EXPECT_EQ(ruim.exitCode, 2);
    EXPECT_NE(ruim.output.find("--ghost-time"), std::string::npos) << ruim.output;
}

}  // namespace
