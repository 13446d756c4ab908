// Ghost races and the multiplayer race: the two multiplayer level starts (a race against the
// opponent's recorded run, or a replay of both runs), the recorder of the player's run, the
// race result with its overlay and hand-over to the multiplayer flow, and the small operations
// behind the result overlay's and the pause screen's buttons.
//
// Runs are arrays of 1200 frames taken ten times a second of race time (race_frame.h). The
// frame step calls the recorder every frame of a race and replays a watched turn; the scene
// drawing draws the ghosts from the runs kept here.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/SharedHook.h"
#include "gamecore/game_core_hook.h"
#include "progression/GameProgress.h"
#include "gamecore/game_screen_state.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "gamecore/turn_result.h"
#include "platform/core/clock.h"
#include "progression/ShopState.h"
#include "services/analytics/PerformanceManager.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kAvatar = "PDMulti_barra-avatar.png";
// The longest run a turn records, in seconds.
constexpr float kTempoMaximoDaCorrida = kTamanhoDaCorrida / 10.0f;

bool nivelExiste(int fase, int mundo) { return mundo >= 1 && mundo <= 6 && fase >= 1 && fase <= 8; }

// A time that came with a run. One that is not a number, or infinite, cannot be raced against
// or shown: it counts as a failed run of the longest length.
float tempoDaCorrida(float tempo) { return std::isfinite(tempo) ? tempo : -kTempoMaximoDaCorrida; }

// Copies a handed-over run; no run is an empty one.
void copiaCorrida(RaceFrame* destino, const RaceFrame* origem) {
    if (origem != nullptr) {
        std::copy(origem, origem + kTamanhoDaCorrida, destino);
    } else {
        std::fill(destino, destino + kTamanhoDaCorrida, RaceFrame{});
    }
}

// A turn's time as the overlay shows it: as the match keeps it (to the thousandth), to the
// hundredth, so that both players see the same figures for the same turn.
std::string tempoMostrado(float tempo) {
    char texto[48];
    std::snprintf(texto, sizeof texto, "%.2fs", static_cast<double>(keptTurnTime(tempo)));
    return texto;
}

std::string inteiro(int n) { return std::to_string(n); }

enum class Outcome { Won, Lost, Tie, Sent };

// The result of the level's race or replay for the player. A race with a ghost runs the turn
// second, against the opponent's run; a watched turn is one the player opened and raced first
// (the flow replays no other). A race without a ghost opened its turn: there is nothing to
// compare with yet, and its turn is sent.
Outcome desfechoDoTurno(const GameCoreState& s, float eu, float outro) {
    if (!s.temFantasma && !s.isWatching) return Outcome::Sent;
    const bool primeiro = s.isWatching;
    switch (primeiro ? turnWinner(eu, outro) : turnWinner(outro, eu)) {
        case TurnWinner::Nobody: return Outcome::Tie;
        case TurnWinner::FirstRacer: return primeiro ? Outcome::Won : Outcome::Lost;
        case TurnWinner::SecondRacer: return primeiro ? Outcome::Lost : Outcome::Won;
    }
    return Outcome::Tie;
}

// A replay stands still until the first touch: the line under "Watching result" says so.
void mostraToqueParaAssistir() {
    if (GameScreenState* tela = gameCore().controladorJogo) {
        tela->bestTimeInitialText = GameLogic::kToqueParaAssistir;
        tela->bestTimeInitialTextVisible = true;
    }
}

}  // namespace

bool GameLogic::carregaMultiplayerFase(int fase, int doMundo, bool comFantasma, const RaceFrame* nosPontos,
                                       float tempo, const std::string& meuNome, const std::string& nomeAdversario,
                                       int motoAdversaria, Picture minhaFoto, Picture fotoAdversario, int minhasVitorias,
                                       int minhasDerrotas, const std::string&, const std::string&) {
    if (!nivelExiste(fase, doMundo)) return false;
    GameCoreState& s = gameCore();
    // 1-2. The opponent's run and time.
    copiaCorrida(s.corridaFantasma, nosPontos);
    s.tempoDoAdversario = tempoDaCorrida(tempo);
    s.tamanhoCorridaFantasma = quadrosDaCorrida(s.tempoDoAdversario);
    // 3-5.
    s.nomeDoJogador = meuNome;
    s.nomeDoAdversario = nomeAdversario;
    s.tipoDoPinguimDoAdversario = motoAdversaria;
    s.temFantasma = comFantasma;
    if (!comFantasma) s.tamanhoCorridaFantasma = 0;
    // 6-7. (The level start sets the level, world and modes.)
    s.fotoDoJogador = std::move(minhaFoto);
    s.fotoDoAdversario = std::move(fotoAdversario);
    s.vitoriasDoJogador = minhasVitorias;
    s.vitoriasDoAdversario = minhasDerrotas;
    // 8. The full level start, with the player's penguin from the shop.
    carregaFase(fase, doMundo, true, false, determinaTipoDoPinguimAtual(), motoAdversaria);
    // 9.
    if (GameScreenState* tela = s.controladorJogo) {
        tela->waitingText = std::string(comFantasma ? "Racing against" : "Recording race for") + " " + nomeAdversario;
    }
    return true;
}

bool GameLogic::carregaWatchMultiplayerFase(int fase, int doMundo, const RaceFrame* minhaCorrida,
                                            const RaceFrame* corridaAdversario, float meuTempo,
                                            float tempoAdversario, const std::string& meuNome,
                                            const std::string& nomeAdversario, int minhaMoto, int motoAdversaria,
                                            Picture minhaFoto, Picture fotoAdversario, int minhasVitorias,
                                            int minhasDerrotas, const std::string&, const std::string&) {
    if (!nivelExiste(fase, doMundo)) return false;
    GameCoreState& s = gameCore();
    copiaCorrida(s.corridaMeuFantasma, minhaCorrida);
    copiaCorrida(s.corridaFantasma, corridaAdversario);
    s.tempoDoJogador = tempoDaCorrida(meuTempo);
    s.tempoDoAdversario = tempoDaCorrida(tempoAdversario);
    s.tamanhoCorridaMeuFantasma = quadrosDaCorrida(s.tempoDoJogador);
    s.tamanhoCorridaFantasma = quadrosDaCorrida(s.tempoDoAdversario);
    s.nomeDoJogador = meuNome;
    s.nomeDoAdversario = nomeAdversario;
    s.tipoDoPinguimDoUsuario = minhaMoto;
    s.tipoDoPinguimDoAdversario = motoAdversaria;
    s.temFantasma = true;
    s.fotoDoJogador = std::move(minhaFoto);
    s.fotoDoAdversario = std::move(fotoAdversario);
    s.vitoriasDoJogador = minhasVitorias;
    s.vitoriasDoAdversario = minhasDerrotas;
    carregaFase(fase, doMundo, true, true, minhaMoto, motoAdversaria);
    if (GameScreenState* tela = s.controladorJogo) tela->waitingText = "Watching result";
    mostraToqueParaAssistir();
    return true;
}

// Frame k of the run holds the state at the first screen frame of tenth k; frame k + 1 always
// holds the latest state, so a replay has something to move towards.
void GameLogic::recordCurrentRace(int k, bool sobrescreve) {
    GameCoreState& s = gameCore();
    // 1.
    const int32_t flags = (s.tocandoTela ? kQuadroComDedo : 0) | (s.pinguimAndando ? 0 : kQuadroAndando);
    // 2. A super fish marks the tenth it was used in; the finish's overwrite keeps the mark.
    bool superPeixe;
    if (k == s.ultimoFrameGravado && sobrescreve && k >= 1 && k < kTamanhoDaCorrida &&
        (s.corridaMinhaBest[k].flags & kQuadroSuperPeixe) != 0) {
        superPeixe = true;
    } else {
        superPeixe = s.hasJustUsedSuperFish;
        s.hasJustUsedSuperFish = false;
    }
    // 3-5. Nothing past the 120 s a run holds.
    if (k >= 0 && k <= kTamanhoDaCorrida - 2) {
        const float angulo =
            static_cast<float>(std::atan2(static_cast<double>(s.vPinguim.y), static_cast<double>(s.vPinguim.x)) *
                               180.0 / kPi);
        const RaceFrame agora{s.sPinguim.x, s.sPinguim.y, s.vPinguim.x, s.vPinguim.y, angulo, flags};
        RaceFrame& quadro = s.corridaMinhaBest[k];
        if (k != s.ultimoFrameGravado || sobrescreve || (k == 0 && s.gameState == kGameStateEsperando)) {
            quadro = agora;
            if (superPeixe) quadro.flags |= kQuadroSuperPeixe;
        } else if (superPeixe) {
            quadro.flags |= kQuadroSuperPeixe;
        }
        s.corridaMinhaBest[k + 1] = agora;
    }
    // 6.
    s.ultimoFrameGravado = k;
}

void GameLogic::fimDaFaseMultiplayer() {
    GameCoreState& s = gameCore();
    // A result is decided and handed over once a level start.
    if (s.jaTerminou) return;
    // 1-2. The stretch since the last touch counts only when the race clock ran: a race given up
    //      before its first touch or while paused, or a replay skipped before it began, has none
    //      (its ultimoPlay is a touch of an earlier level, or none at all).
    s.chegouNoFimDaFase = true;
    if (s.gameState == kGameStateRodando || s.gameState == kGameStateTerminado)
        s.tempoPassado += std::max(0.0, GameLogic::tempoEntre(s.ultimoPlay, GameLogic::agora()));
    readHook<MultiplayerRaceHook>()->isGoingBackToMenu();
    PerformanceManager& medidas = PerformanceManager::sharedPerformanceManager();
    medidas.startMeasure("fimDaFaseMultiplayer");
    // 3. The player's time (a replay keeps the stored one).
    if (!s.isWatching) {
        if (s.tempoSoFar < 0.001) s.tempoSoFar = 0.001;
        const float t = static_cast<float>(s.tempoSoFar);
        s.tempoDoJogador = s.gameState == kGameStateTerminado ? -t : t;
    }
    const float eu = s.tempoDoJogador;
    const float outro = s.tempoDoAdversario;
    // 5. The outcome, by the turn's win rule, when there is an opponent's run to compare with.
    const Outcome desfecho = desfechoDoTurno(s, eu, outro);
    if (!s.isWatching) {
        if (desfecho == Outcome::Won) ++s.vitoriasDoJogador;
        if (desfecho == Outcome::Lost) ++s.vitoriasDoAdversario;
    }
    // 4-6. The result overlay.
    if (GameScreenState* tela = s.controladorJogo) {
        const ShopState* loja = GameProgress::shared().shop;
        if (loja != nullptr && loja->comprouNoAds) tela->bannerVisible = false;
        tela->skipWatchButtonVisible = false;
        tela->pauseButtonVisible = false;
        tela->superFishButtonVisible = false;  // it would stick out from behind the results
        tela->waitingTextVisible = false;
        tela->bestTimeInitialTextVisible = false;
        tela->shareButtonVisible = false;
        // The replay button starts a watched turn again; after a race there is nothing it could do.
        tela->btnReplayVideoVisible = s.isWatching;
        tela->fimDaFaseMultiplayerViewVisible = true;
        tela->meuNome = s.nomeDoJogador;
        tela->meuTempo = eu <= 0.0f ? std::string("Fail") : tempoMostrado(eu);
        tela->nomeAdversario = s.nomeDoAdversario;
        tela->tempoAdversario = desfecho == Outcome::Sent ? std::string("- - -")
                                : outro < 0.0f                 ? std::string("Fail")
                                                               : tempoMostrado(outro);
        tela->myImage.mostraImagem(kAvatar);
        tela->myImage.mostraFoto(s.fotoDoJogador);
        tela->otherImage.mostraImagem(kAvatar);
        tela->otherImage.mostraFoto(s.fotoDoAdversario);
        switch (desfecho) {
            case Outcome::Won: tela->multiplayerClearedText = "You win!"; break;
            case Outcome::Lost: tela->multiplayerClearedText = "You lose!"; break;
            case Outcome::Tie: tela->multiplayerClearedText = "It is a tie!"; break;
            // Sent only once the cloud has the turn: the multiplayer flow tells.
            case Outcome::Sent: tela->multiplayerClearedText = kSendingRace; break;
        }
        // A race that closed its turn tells of the turn under its result, as a race that opened
        // one tells of it in its title.
        tela->multiplayerClearedDetail = desfecho != Outcome::Sent && !s.isWatching ? kSendingRace : "";
        tela->myTrofeuVisible = desfecho == Outcome::Won;
        tela->otherTrofeuVisible = desfecho == Outcome::Lost;
        tela->lblMyWinCount = inteiro(s.vitoriasDoJogador);
        tela->lblOtherWinCount = inteiro(s.vitoriasDoAdversario);
    }
    // 7.
    s.jaTerminou = true;
    s.tellsTurnDelivery = !s.isWatching;
    // 8. The hand-over: the run's meaningful frames (those of its time, plus the ones a replay
    //    moves towards), never more than the run holds.
    if (s.isWatching) {
        medidas.startMeasure("FimDaFase: finishedShowingRace");
        readHook<MultiplayerRaceHook>()->finishedShowingRace();
        medidas.finishMeasure("FimDaFase: finishedShowingRace", true);
    } else {
        const double decimos = std::fabs(static_cast<double>(s.tempoDoJogador)) * 10.0;
        const int quadros = decimos < kTamanhoDaCorrida ? static_cast<int>(decimos) + 3 : kTamanhoDaCorrida;
        medidas.startMeasure("FimDaFase: finishedRaceWithBestTime");
        const int frames = std::min(quadros, kTamanhoDaCorrida);
        readHook<MultiplayerRaceHook>()->finishedRaceWithBestTime(s.tempoDoJogador, s.corridaMinhaBest, frames,
                                                                  s.tipoDoPinguimDoUsuario, nullptr, false);
        medidas.finishMeasure("FimDaFase: finishedRaceWithBestTime", true);
    }
    medidas.finishMeasure("fimDaFaseMultiplayer", false);
}

void GameLogic::multiplayerNext() {
    GameCoreState& s = gameCore();
    if (s.gameState != kGameStateSemFase) {
        s.nomeDoJogador.clear();
        s.nomeDoAdversario.clear();
        termina();
    }
    readHook<MultiplayerRaceHook>()->finishedViewingResults();
}

void GameLogic::multiplayerRetry() {
    if (!gameCore().jaTerminou) gameOver();
}

namespace {

// The result overlay that tells of its race's turn, or nothing.
GameScreenState* overlayTellingTheTurn() {
    const GameCoreState& s = gameCore();
    return s.isMultiplayer && s.jaTerminou && s.tellsTurnDelivery ? s.controladorJogo : nullptr;
}

// Where the overlay tells of the turn: a race that opened its turn in its title, with a word
// more on the line under it; a race that closed its turn (against a ghost) keeps its result as
// the title and tells of the turn on that line.
bool contaNaLinha() { return gameCore().temFantasma; }

const ShownText& oQueContaDoTurno(const GameScreenState& tela) {
    return contaNaLinha() ? tela.multiplayerClearedDetail : tela.multiplayerClearedText;
}

void contaDoTurno(GameScreenState& tela, const char* estado, const char* mais = "") {
    if (contaNaLinha()) {
        tela.multiplayerClearedDetail = *mais ? std::string(estado) + ". " + mais : std::string(estado);
    } else {
        tela.multiplayerClearedText = estado;
        tela.multiplayerClearedDetail = mais;
    }
}

}  // namespace

void GameLogic::multiplayerTurnDelivered(TurnDelivery delivery) {
    GameScreenState* tela = overlayTellingTheTurn();
    if (!tela) return;
    switch (delivery) {
        case TurnDelivery::Sent:
        case TurnDelivery::Lost:
            contaDoTurno(*tela, delivery == TurnDelivery::Sent ? kRaceSent : kRaceNotSent);
            gameCore().tellsTurnDelivery = false;
            break;
        case TurnDelivery::Kept:
            // A turn not saved on this computer keeps saying so: it is lost if the game closes.
            if (oQueContaDoTurno(*tela) == kRaceNotSaved) break;
            contaDoTurno(*tela, kRaceSaved, kSentOnceConnected);
            break;
    }
}

void GameLogic::multiplayerOpponentPicture(Picture foto) {
    GameCoreState& s = gameCore();
    if (!foto || !s.isMultiplayer) return;
    s.fotoDoAdversario = foto;
    if (s.jaTerminou && s.controladorJogo) s.controladorJogo->otherImage.mostraFoto(std::move(foto));
}

void GameLogic::multiplayerTurnNotSaved() {
    if (GameScreenState* tela = overlayTellingTheTurn()) contaDoTurno(*tela, kRaceNotSaved);
}

void GameLogic::skipWatch() {
    const GameCoreState& s = gameCore();
    if (s.isWatching && s.isMultiplayer && !s.jaTerminou) fimDaFase();
}

void GameLogic::replayWatchMultiplayer() {
    const GameCoreState& s = gameCore();
    if (!s.isWatching || !s.isMultiplayer) return;
    recarregaFase();
    mostraToqueParaAssistir();
}
