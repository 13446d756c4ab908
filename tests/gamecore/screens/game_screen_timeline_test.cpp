// The game screen's frame steps run on the phone's timeline of 60 steps a second, whatever the
// screen's refresh rate and however late the frames come: the same fingers give the same race
// on a 60, 75, 120 or 144 Hz display and on a busy machine whose frames come late at random;
// a long stall pauses the race instead of jumping it forward.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Multiplayer/MultiplayerConfiguration.h"
#include "app/AppDelegate.h"
#include "base/screens/ViewControllersPresentationManager.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "gamecore/level_table.h"
#include "platform/core/clock.h"
#include "platform/core/frame_timeline.h"
#include "platform/core/run_loop.h"
#include "platform/ui/window.h"
#include "services/remote_config/RemoteConfig.h"
#include "support/game_reset.h"
#include "support/harness.h"

namespace {

// Where the race stood when a finger moved: steps since the start, race time, the penguin.
struct Moment {
    long long passos = 0;
    double tempo = 0;
    float x = 0, y = 0, vx = 0, vy = 0;
    bool operator==(const Moment&) const = default;
};

struct Race {
    bool terminou = false;
    bool acabouOTempo = false;
    double tempo = 0;  // the finish time, or the race time at the end
    int estrelas = 0;
    std::vector<Moment> momentos;
    bool operator==(const Race&) const = default;
};

void PrintTo(const Race& c, std::ostream* os) {
    *os << (c.terminou ? "finished" : c.acabouOTempo ? "time's up" : "unfinished") << " in " << c.tempo << " s, "
        << c.estrelas << " stars;";
    for (const Moment& m : c.momentos)
        *os << " [" << m.passos << " steps, " << m.tempo << " s, (" << m.x << ", " << m.y << ") v (" << m.vx << ", "
            << m.vy << ")]";
}

// World 1 level 1 cut to its first twelve hills (the run-out after them), with star times a race
// of that length can earn: the races below stay short.
void primeirosMorros() {
    carregaFase();
    GameCoreState& s = gameCore();
    const int n = s.numeroDeMontanhas = 12;
    float* X = s.montanhasX;
    float* Y = s.montanhasY;
    Y[2 * n - 1] = Y[2 * n] = Y[2 * n - 2];
    X[2 * n - 1] = X[2 * n - 2] + 8.0f;
    X[2 * n] = X[2 * n - 1] + 8.0f;
    s.tempoUmaEstrela = 30.0f;
    s.tempoDuasEstrelas = 9.0f;
    s.tempoTresEstrelas = 6.0f;
}

class GameScreenTimeline : public ::testing::Test {
protected:
    void SetUp() override { limpa(); }
    void TearDown() override {
        GameViewController::frequenciaDaTela = 60;
        GameLogic::setLevelTable(nullptr);
    }

    static void limpa() {
        testsupport::resetGame();
        RemoteConfig::sharedInstance().multiplayerEnabled = false;
    }

    // World 1 level 1 raced on a display of `hertz` with the same fingers: held from the start,
    // lifted and put down again at fixed moments after the start. With `atrasos`, the machine is
    // busy: at random moments the loop is held up for up to 45 ms, so frames come late (never
    // past the moment a finger moves, which a real machine would stamp on the touch anyway).
    // Each race starts the frames afresh and touches half a second later, so every race starts
    // at the same moment of the timeline's step.
    static Race corre(testsupport::AppHarness& app, double hertz, bool atrasos) {
        GameViewController& tela = *AppDelegate::shared().controladorJogo;
        platform::ManualClock& relogio = app.host().clock();
        const platform::Point centro = app.window().bounds().center();
        GameViewController::frequenciaDaTela = hertz;
        tela.stopAnimation();
        tela.startAnimation();
        app.advance(0.5);

        const double inicio = relogio.now();
        // Seconds after the start: finger up, down, up, down, up, down (held to the end).
        const std::vector<double> mudancas = {0.6111, 1.0693, 1.8357, 2.4141, 3.0129, 3.3701};
        size_t proxima = 0;
        std::mt19937 aleatorio(11);
        std::uniform_real_distribution<double> atraso(0.0, 0.045);
        std::shared_ptr<platform::Timer> ocupado;
        if (atrasos) {
            ocupado = app.host().runLoop().every(0.013, [&] {
                const double limite = proxima < mudancas.size() ? inicio + mudancas[proxima] - 1e-4 : 1e300;
                relogio.set(std::min(relogio.now() + atraso(aleatorio), std::max(relogio.now(), limite)));
            });
        }

        const GameCoreState& s = gameCore();
        Race c;
        long long passosAntes = 0;
        auto anota = [&] {
            c.momentos.push_back(Moment{tela.linhaDoTempo().stepsTaken() - passosAntes, s.tempoSoFar, s.sPinguim.x,
                                         s.sPinguim.y, s.vPinguim.x, s.vPinguim.y});
        };
        // The first touch takes the steps due before it; the race's steps count from there.
        int dedo = app.host().touchDown(centro);
        passosAntes = tela.linhaDoTempo().stepsTaken();
        bool abaixado = true;
        for (int volta = 0; volta < 200000 && !tela.fimDaFaseViewVisible && !tela.showingGameOver; ++volta) {
            const double alvo = proxima < mudancas.size() ? inicio + mudancas[proxima] : relogio.now() + 0.05;
            app.advance(std::max(0.0, std::min(alvo, relogio.now() + 0.05) - relogio.now()));
            if (proxima < mudancas.size() && relogio.now() >= inicio + mudancas[proxima]) {
                // The steps due before the finger moved have run, and no more.
                if (abaixado) app.host().touchUp(dedo, centro);
                else dedo = app.host().touchDown(centro);
                abaixado = !abaixado;
                ++proxima;
                if (!s.chegouNoFimDaFase) anota();
            }
        }
        if (ocupado) ocupado->invalidate();
        c.terminou = s.chegouNoFimDaFase;
        c.acabouOTempo = tela.showingGameOver;
        c.tempo = c.terminou ? s.tempoPassado : s.tempoSoFar;
        c.estrelas = c.terminou ? GameLogic::estrelasParaTempo(s.tempoPassado) : 0;
        if (abaixado) app.host().touchUp(dedo, centro);
        // The same level again, for the next race; whatever the finish brought up is let go.
        app.advance(1.5);
        while (app.topAlert()) app.answerAlert(app.topAlert()->backButtonIndex());
        tela.retry();
        app.advance(0.5);
        return c;
    }
};

TEST_F(GameScreenTimeline, TheSameFingersGiveTheSameRaceAtAnyDisplayRateAndOnABusyMachine) {
    GameLogic::setLevelTable(&primeirosMorros);
    AppDelegate& delegate = AppDelegate::shared();
    delegate.setLaunchChoice(PlayChoice{1, 1, {}});
    testsupport::AppHarness::Options opcoes;
    opcoes.framesPerSecond = 20;  // the window's own drawing: the game screen ticks at its own rate
    testsupport::AppHarness app(opcoes);
    ASSERT_TRUE(app.start(delegate));
    app.advance(0.5);

    const Race referencia = corre(app, 60, false);
    ASSERT_TRUE(referencia.terminou) << ::testing::PrintToString(referencia);
    EXPECT_GT(referencia.estrelas, 0);
    ASSERT_EQ(referencia.momentos.size(), 6u) << ::testing::PrintToString(referencia);
    // Race time counts whole steps of the timeline.
    EXPECT_NEAR(referencia.tempo * 60.0, std::round(referencia.tempo * 60.0), 1e-6);

    struct Case {
        double hertz;
        bool atrasos;
    };
    for (const Case c : {Case{75, false}, Case{120, false}, Case{144, false}, Case{144, true}}) {
        SCOPED_TRACE(std::to_string(c.hertz) + " Hz" + (c.atrasos ? ", frames late at random" : ""));
        EXPECT_EQ(corre(app, c.hertz, c.atrasos), referencia);
    }
}

TEST_F(GameScreenTimeline, ALongStallPausesTheRaceInsteadOfJumpingIt) {
    AppDelegate& delegate = AppDelegate::shared();
    delegate.setLaunchChoice(PlayChoice{1, 1, {}});
    testsupport::AppHarness app;
    ASSERT_TRUE(app.start(delegate));
    app.advance(0.5);
    GameViewController& tela = *delegate.controladorJogo;
    const int dedo = app.host().touchDown(app.window().bounds().center());
    app.advance(2.0);
    const double antes = gameCore().tempoSoFar;
    const float xAntes = gameCore().sPinguim.x;
    ASSERT_GT(antes, 1.0);

    // The machine stops for two seconds: the next frame takes at most a tenth of a second of
    // steps, and the race clock moves by exactly that much.
    const long long passos = tela.linhaDoTempo().stepsTaken();
    app.host().clock().advance(2.0);
    app.advance(1e-4);
    EXPECT_EQ(tela.linhaDoTempo().stepsTaken() - passos, platform::FrameTimeline::kDefaultMaxSteps);
    EXPECT_NEAR(gameCore().tempoSoFar - antes, platform::FrameTimeline::kDefaultMaxSteps / 60.0, 1e-6);
    EXPECT_LT(gameCore().sPinguim.x - xAntes, 2.0f);
    // Then it goes on at 60 steps a second.
    app.advance(1.0);
    EXPECT_NEAR(gameCore().tempoSoFar - antes, 0.1 + 1.0, 1.5 / 60.0);
    app.host().touchUp(dedo, app.window().bounds().center());
}

}  // namespace
