// The level end in its least form: what the race itself needs of the finish and of the game
// over (the final time, the coasting penguin, the state, the attempt report, the stars and
// the best time in the progress record). The level-cleared and game-over screens, the
// rating and multiplayer pop-ups, the offers, the interstitials and the multiplayer result
// come with the level-end and multiplayer code.
#include <algorithm>
#include <cmath>

#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "gamecore/stubs/app_delegate.h"
#include "gamecore/stubs/game_view_controller.h"
#include "gamecore/stubs/records.h"
#include "platform/core/clock.h"

namespace {
const char* descricaoDoResultado(unsigned resultado) {
    switch (resultado) {
        case 0: return "menu";
        case 1: return "gameOver";
        case 2: return "retry";
        case 3: return "win";
        default: return "other";
    }
}
}  // namespace

void fimDaFase() {
    GameCoreState& s = gameCore();
    AppDelegate& app = AppDelegate::shared();
    // 1.
    if (s.isMultiplayer) {
        GameLogic::fimDaFaseMultiplayer();
        return;
    }
    // 2-4.
    if (s.controladorJogo) s.controladorJogo->finishedLevel();
    GameLogic::levelAttemptHasFinishedWithResult(3);
    playSound("win", "caf");
    if (s.controladorJogo) s.controladorJogo->fimDaFaseViewVisible = true;
    // 7. The penguin coasts out.
    s.velocidadeMinimaComToque = 0.0f;
    s.atrito = 1.0f;
    // 8. Final time.
    s.tempoPassado += std::max(0.0, platform::Clock::shared().now() - s.ultimoPlay);
    const double t = s.tempoPassado;
    // 11, 14. Best time and stars.
    if (Records* records = app.recordsJogo) {
        records->fezTempo(static_cast<float>(t), s.faseAtual, s.mundoAtual);
        const int estrelas = GameLogic::estrelasParaTempo(t);
        if (estrelas > records->nEstrelasFase(s.faseAtual, s.mundoAtual)) {
            records->setNEstrelas(estrelas, s.faseAtual, s.mundoAtual);
        }
    }
    app.saveRecords();
}

void gameOver() {
    GameCoreState& s = gameCore();
    if (s.isMultiplayer) {
        s.gameState = kGameStateTerminado;
        GameLogic::fimDaFaseMultiplayer();
        GameLogic::levelAttemptHasFinishedWithResult(1);
        return;
    }
    if (s.controladorJogo) s.controladorJogo->failedLevel();
    playSound("gameoverbaixo", "caf");
    GameLogic::eventoFlurryE("Game over");
    s.gameState = kGameStateTerminado;
    GameLogic::levelAttemptHasFinishedWithResult(1);
}

void GameLogic::levelAttemptHasFinishedWithResult(unsigned result) {
    GameCoreState& s = gameCore();
    Records* records = AppDelegate::shared().recordsJogo;
    if (records != nullptr && records->nEstrelasFase(s.faseAtual, s.mundoAtual) > 0) return;
    if (s.isMultiplayer || s.currentLevelAttemptHasFinished) return;
    const Parametros p{{"description", descricaoDoResultado(result)}};
    novoEventoFlurryEMF("LevelAttempts", &p);
    s.currentLevelAttemptHasFinished = true;
}

void GameLogic::recordCurrentRace(int, bool) {
    // Recording a multiplayer run comes with the multiplayer race.
}

void GameLogic::fimDaFaseMultiplayer() {
    // The multiplayer result comes with the multiplayer race; the race stops here.
    gameCore().jaTerminou = true;
}

int GameLogic::estrelasParaTempo(double tempo) {
    // Compared in tenths of a second, rounding half away from zero; a tie earns the star.
    const GameCoreState& s = gameCore();
    const double decimos = std::round(tempo * 10.0);
    const float limites[3] = {s.tempoUmaEstrela, s.tempoDuasEstrelas, s.tempoTresEstrelas};
    int estrelas = 0;
    for (float limite : limites) {
        if (decimos > std::roundf(limite * 10.0f)) break;
        ++estrelas;
    }
    return estrelas;
}
