// The level end and scoring: the finish (fimDaFase) with its time, stars, best time, unlocks,
// level-cleared texts, pop-up choice, progress save, offers and the bonus round or the
// interstitial; the game over with its percentage; the attempt report; the delayed star line
// and the reload. The multiplayer result is fimDaFaseMultiplayer's (ghost races).
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "gamecore/game_core_hook.h"
#include "base/SharedHook.h"
#include "progression/GameProgress.h"
#include "progression/ProgressionHook.h"
#include "services/remote_config/RemoteConfig.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "services/analytics/ZulCommonEvents.h"
#include "gamecore/game_screen_state.h"
#include "services/ads/InterstitialsManager.h"
#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "progression/Records.h"
#include "progression/ShopState.h"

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

std::string formata(const char* formato, ...) __attribute__((format(printf, 1, 2)));
std::string formata(const char* formato, ...) {
    char texto[256];
    va_list args;
    va_start(args, formato);
    std::vsnprintf(texto, sizeof texto, formato, args);
    va_end(args);
    return texto;
}

// A star is earned when the time, in tenths, is not above the star time in tenths: round on the
// double time, roundf on the float star time multiplied in single precision.
bool ganhouEstrela(double tempo, float limite) { return std::round(tempo * 10.0) <= std::roundf(limite * 10.0f); }
}  // namespace

void fimDaFase() {
    GameCoreState& s = gameCore();
    GameScreenState* tela = s.controladorJogo;
    ShopState* loja = GameProgress::shared().shop;
    Records* records = GameProgress::shared().records;
    const int fase = s.faseAtual;
    const int mundo = s.mundoAtual;

    // 1.
    if (s.isMultiplayer) {
        GameLogic::fimDaFaseMultiplayer();
        return;
    }
    // 2-4.
    if (tela) tela->finishedLevel();
    GameLogic::levelAttemptHasFinishedWithResult(3);
    playSound("win", "caf");
    // 5-6. The level-cleared overlay.
    if (tela) {
        if (loja && loja->comprouNoAds) {
            tela->bannerVisible = false;
            tela->noAdsButtonVisible = false;
        }
        tela->levelCleardText = formata("Level %d", fase);
        tela->fimDaFaseViewVisible = true;
        // The race is over: its pause and super-fish buttons leave the results to themselves.
        tela->pauseButtonVisible = false;
        tela->superFishButtonVisible = false;
        tela->setLevelClearedScreenButtons();
        tela->nextStarVisible = false;
        tela->estrelaAVisible = false;
        tela->estrelaBVisible = false;
        tela->estrelaCVisible = false;
        tela->botaoNextVisible = true;
    }
    // 7. The penguin coasts out.
    s.velocidadeMinimaComToque = 0.0f;
    s.atrito = 1.0f;
    // 8. Final time.
    s.tempoPassado += GameLogic::tempoEntre(s.ultimoPlay, GameLogic::agora());
    const double t = s.tempoPassado;
    // 9-12. The previous best, the time labels, the new best (reported to the leaderboards by
    // the record when it improves).
    const float melhorAnterior = records ? records->melhorTempoFase(fase, mundo) : 0.0f;
    std::string nextStar;
    if (tela) tela->yourTimeText = tela->yourTimeOnlyText = formata("Your time: %.1fs", t);
    if (records) records->fezTempo(static_cast<float>(t), fase, mundo);
    // 13.
    const bool multiplayerJaLiberado = records && records->isMultiplayerUnlocked();
    // 14. Stars.
    auto estrelasGuardadas = [&] { return records ? records->nEstrelasFase(fase, mundo) : 0; };
    int novas = 0;
    bool tresEstrelas = false;
    if (!ganhouEstrela(t, s.tempoUmaEstrela)) {
        nextStar = formata("Time for 1 star: %.1f s", static_cast<double>(s.tempoUmaEstrela));
    } else {
        GameLogic::eventoFlurryE("tempo p/ 1 estrela");
        if (tela) tela->estrelaAVisible = true;
        if (fase <= 7 && records) records->setUnlocked(true, fase + 1, mundo);
        if (estrelasGuardadas() <= 0) {
            GameLogic::eventoFlurryE("ganhou 1a estrela");
            if (records) records->setNEstrelas(1, fase, mundo);
            novas = 1;
        }
        if (!ganhouEstrela(t, s.tempoDuasEstrelas)) {
            nextStar = formata("Time for 2 stars: %.1f s", static_cast<double>(s.tempoDuasEstrelas));
        } else {
            GameLogic::eventoFlurryE("tempo p/ 2 estrela");
            if (tela) tela->estrelaBVisible = true;
            if (estrelasGuardadas() <= 1) {
                GameLogic::eventoFlurryE("ganhou 2a estrela");
                if (records) records->setNEstrelas(2, fase, mundo);
                ++novas;
            }
            if (!ganhouEstrela(t, s.tempoTresEstrelas)) {
                nextStar = formata("Time for 3 stars: %.1f s", static_cast<double>(s.tempoTresEstrelas));
            } else {
                GameLogic::eventoFlurryE("tempo p/ 3 estrelas");
                if (tela) tela->estrelaCVisible = true;
                if (estrelasGuardadas() <= 2) {
                    GameLogic::eventoFlurryE("ganhou 3a estrela");
                    if (records) records->setNEstrelas(3, fase, mundo);
                    ++novas;
                }
                nextStar = t < melhorAnterior ? std::string("New best time!")
                                              : formata("Best time: %.1f s", static_cast<double>(melhorAnterior));
                tresEstrelas = true;
            }
        }
        if (novas == 1) {
            nextStar = "One new star! " + nextStar;
        } else if (novas >= 2) {
            nextStar = formata("%d new stars!!! ", novas) + nextStar;
        }
    }
    if (tela) {
        tela->nextStarText = nextStar;
        // 15-16.
        if (estrelasGuardadas() == 0) tela->botaoNextVisible = false;
        tela->levelClearedYourTimeAndBestTimeViewVisible = true;
        tela->levelClearedYourTimeOnlyViewVisible = false;
    }
    // 17. At most one pop-up: the rating prompt, else the multiplayer announcement.
    bool popUp = false;
    if (records && estrelasGuardadas() == 3 && records->shouldAskRating && tresEstrelas &&
        records->vezesJogadas() >= RemoteConfig::sharedInstance().ratingAttemptToShow) {
        if (tela) tela->popUpRating();
        records->shouldAskRating = false;
        popUp = true;
    } else if (!multiplayerJaLiberado && records && records->isMultiplayerUnlocked() &&
               readHook<ProgressionHook>()->isMultiplayerModeAvailable()) {
        if (tela) tela->popUpUnlockMultiplayer();
        popUp = true;
    }
    // 18-19. Achievements, then the progress file.
    const bool conquista = records && records->verifyAchievementsOfStars();
    GameProgress::shared().save();
    // 20. The star line shows a second later (the game screen's timer).
    platform::RunLoop::main().after(1.0, [] {
        if (GameScreenState* jogo = readHook<GameCoreHook>()->controladorJogo()) jogo->fimDaFase2();
    });
    // 21-22. The shop's offer, then the level-end buttons again.
    const bool oferta = loja && loja->clearedFase(fase, mundo, popUp);
    if (tela) tela->setLevelClearedScreenButtons();
    // 23. Events.
    const Parameters p{{"attempts", formata("%d", records ? records->vezesJogadasFase(fase, mundo) : 0)},
                       {"firstTimeStars", formata("%d", novas)}};
    GameLogic::novoEventoFlurryUnicoEMF("CompletedLevel", &p);
    ZulCommonEvents::winLevel(GameLogic::getLevelGeneralNumber(), nullptr);
    // 24. The bonus-round wheel, else the level-cleared interstitial, when nothing else shows.
    if (!popUp && !oferta && !conquista) {
        if (!readHook<GameCoreHook>()->showBonusRoundOnTopOfController(tela, fase, mundo)) {
            InterstitialsManager::showInterstitial("LevelCleared", 0.3);
        }
    }
}

void gameOver() {
    GameCoreState& s = gameCore();
    // 1.
    if (s.isMultiplayer) {
        // A race given up while it was not running (waiting for its first touch, or paused,
        // which already counted its running stretch) adds no time since its last touch.
        if (s.gameState != kGameStateRodando) s.ultimoPlay = GameLogic::agora();
        s.gameState = kGameStateTerminado;
        GameLogic::fimDaFaseMultiplayer();
        GameLogic::levelAttemptHasFinishedWithResult(1);
        return;
    }
    GameScreenState* tela = s.controladorJogo;
    // 2-4. The game-over screen with the share of the level cleared, cut toward zero.
    if (tela) {
        tela->failedLevel();
        // The race is over: its pause and super-fish buttons would stick out from behind the
        // game-over card.
        tela->pauseButtonVisible = false;
        tela->superFishButtonVisible = false;
        tela->gameOver();
        const int n = s.numeroDeMontanhas;
        const float fracao = n >= 1 ? s.sPinguim.x * 100 / s.montanhasX[2 * n - 2] : 0.0f;
        // A level without a finish line past x = 0 would make no number: 0 is shown then.
        const int percentual = std::isfinite(fracao) && std::fabs(fracao) < 2e9f ? static_cast<int>(fracao) : 0;
        tela->percentClearedText = formata("You've cleared\n%d%% of level %d", percentual, s.faseAtual);
    }
    // 5-6.
    playSound("gameoverbaixo", "caf");
    GameLogic::eventoFlurryE("Game over");
    // 7. The shop's offer, else the game-over interstitial.
    ShopState* loja = GameProgress::shared().shop;
    if (!(loja && loja->gameOverFase(s.faseAtual, s.mundoAtual))) InterstitialsManager::showInterstitial("GameOver", 0.3);
    // 8-9.
    s.gameState = kGameStateTerminado;
    GameLogic::levelAttemptHasFinishedWithResult(1);
}

void GameLogic::levelAttemptHasFinishedWithResult(unsigned result) {
    GameCoreState& s = gameCore();
    Records* records = GameProgress::shared().records;
    if (records != nullptr && records->nEstrelasFase(s.faseAtual, s.mundoAtual) > 0) return;
    if (s.isMultiplayer || s.currentLevelAttemptHasFinished) return;
    const Parameters p{{"description", descricaoDoResultado(result)}};
    novoEventoFlurryEMF("LevelAttempts", &p);
    s.currentLevelAttemptHasFinished = true;
}

void GameLogic::fimDaFase2() {
    if (GameScreenState* tela = gameCore().controladorJogo) tela->nextStarVisible = true;
}

void GameLogic::recarregaFase() {
    const GameCoreState& s = gameCore();
    const int fase = s.faseAtual, mundo = s.mundoAtual;
    const bool multiplayer = s.isMultiplayer, assistindo = s.isWatching;
    const int pinguim = s.tipoDoPinguimDoUsuario, adversario = s.tipoDoPinguimDoAdversario;
    // The level in play gives back its textures, buffers and music before it loads again.
    termina();
    carregaFase(fase, mundo, multiplayer, assistindo, pinguim, adversario);
}

int GameLogic::estrelasParaTempo(double tempo) {
    // Compared in tenths of a second, rounding half away from zero; a tie earns the star.
    const GameCoreState& s = gameCore();
    const float limites[3] = {s.tempoUmaEstrela, s.tempoDuasEstrelas, s.tempoTresEstrelas};
    int estrelas = 0;
    for (float limite : limites) {
        if (!ganhouEstrela(tempo, limite)) break;
        ++estrelas;
    }
    return estrelas;
}
