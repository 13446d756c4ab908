// GameLogic's play-state machine and entry points: inicia (the last step of every level
// start), termina, touches, pause and unpause, the super fish, the state-change hook, the
// getters, and playSound.
#include "gamecore/game_logic.h"

#include <algorithm>
#include <cstdio>

#include "base/SharedHook.h"
#include "gamecore/game_core_hook.h"
#include "progression/GameProgress.h"
#include "gamecore/game_state.h"
#include "gamecore/game_screen_state.h"
#include "platform/audio/music_player.h"
#include "platform/audio/sound_effects.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "progression/Records.h"
#include "progression/ShopState.h"

namespace {
// Borrowed pointers: nothing here deletes them, so what is set must outlive its use. Null selects
// the shared instance.
platform::Random* gRandom = nullptr;
const platform::Clock* gRelogio = nullptr;
std::function<void(std::string_view, std::string_view)> gSoundObserver;

double agora() { return GameLogic::agora(); }
// Time run since `desde`; never negative, so the race clock cannot run backwards.
double decorrido(double desde) { return std::max(0.0, GameLogic::tempoEntre(desde, agora())); }
}  // namespace

void GameLogic::setRelogio(const platform::Clock* relogio) { gRelogio = relogio; }
const platform::Clock* GameLogic::relogio() { return gRelogio; }
double GameLogic::agora() { return gRelogio != nullptr ? gRelogio->now() : platform::Clock::shared().now(); }
// Measures with the same clock that agora reads, so a clock set with setRelogio governs both the
// readings and their difference.
double GameLogic::tempoEntre(double desde, double ate) {
    return (gRelogio != nullptr ? *gRelogio : platform::Clock::shared()).between(desde, ate);
}

void GameLogic::setRandom(platform::Random* random) { gRandom = random; }
platform::Random& GameLogic::random() { return gRandom != nullptr ? *gRandom : platform::Random::shared(); }
void GameLogic::setSoundObserver(std::function<void(std::string_view, std::string_view)> observer) {
    gSoundObserver = std::move(observer);
}

// The settings test comes first, so with sound effects off the observer hears nothing either.
void playSound(std::string_view nome, std::string_view tipo) {
    if (!GameProgress::shared().settings.playSoundFX) return;
    if (gSoundObserver) gSoundObserver(nome, tipo);
    platform::SoundEffects::shared().play(std::string(nome), std::string(tipo));
}

// Leaves the level waiting: the music is made but not played, and the race clock stands at zero
// until touchesBegan starts both.
void GameLogic::inicia() {
    GameCoreState& s = gameCore();
    // 1-3. The world atlas and the level music: the same music in every world, played once.
    s.texturaDoMundo = s.texturas[0];
    s.musicaDaFase = std::make_shared<platform::MusicPlayer>("mundo1", "mp3");
    carregaTexturaDoMundo();
    // 4.
    s.gameState = kGameStateEsperando;
    // 5-7. The game screen's labels.
    s.controladorJogo = readHook<GameCoreHook>()->controladorJogo();
    if (GameScreenState* tela = s.controladorJogo) {
        tela->waitingTextVisible = true;
        const Records* records = GameProgress::shared().records;
        const float melhor = records ? records->melhorTempoFase(s.faseAtual, s.mundoAtual) : 0.0f;
        // No record, a best time of 0 or one of exactly 60 hides the label. A record of 42.37
        // shows as "Best time: 42.4 s".
        if (melhor > 0.0f && melhor != 60.0f) {
            char texto[64];
            std::snprintf(texto, sizeof texto, "Best time: %.1f s", static_cast<double>(melhor));
            tela->bestTimeInitialText = texto;
            tela->bestTimeInitialTextVisible = true;
        } else {
            tela->bestTimeInitialTextVisible = false;
        }
        tela->fimDaFaseViewVisible = false;
    }
    // 8.
    s.chegouNoFimDaFase = false;
    // 9. The penguin's constants.
    ShopState* loja = GameProgress::shared().shop;
    const bool rapido = loja != nullptr && (loja->useSuperPenguin || loja->useMagicPenguin);
    // The frame step uses this as the lowest ground speed with no finger down and as the speed
    // after a teleport. It zeroes this and velocidadeMinimaComToque at the finish line, so both
    // must be set again for each level.
    s.velocidadeDeTeleporte = rapido ? 2.0f : 1.0f;
    s.velocidadeMinimaComToque = 0.8f;
    s.atrito = 0.0f;
    // 10.
    s.tempoPassado = 0.0;
    // Hill h starts at index 2h of montanhasX, so the first control point to cross is the start of
    // the second hill; the frame step then advances by two.
    s.proximoPontoDeControle = 2;
    for (BoostParticles* p : {&s.impulsoPinguim, &s.impulsoFantasmaJogador, &s.impulsoFantasmaAdversario}) {
        p->contadorDeAneis = 0;
        p->contadorDeRastros = 0;
    }
}

// Once the state is kGameStateSemFase, drawFrame returns at once, so no later frame steps or draws
// with the textures and buffers released below.
void GameLogic::termina() {
    GameCoreState& s = gameCore();
    if (s.musicaDaFase) s.musicaDaFase->stop();
    s.musicaDaFase.reset();
    s.gameState = kGameStateSemFase;
    apagaTexturas();
    apagaBuffers();
}

void GameLogic::touchesBeganAt(int, int) { touchesBegan(); }

// The finger is noted in every state because gravity and the minimum speed depend on it, but only
// a waiting level starts running. While paused, a touch does not resume the race.
void GameLogic::touchesBegan() {
    GameCoreState& s = gameCore();
    s.tocandoTela = true;
    if (s.gameState != kGameStateEsperando) return;
    s.gameState = kGameStateRodando;
    if (GameScreenState* tela = s.controladorJogo) {
        tela->waitingTextVisible = false;
        tela->bestTimeInitialTextVisible = false;
    }
    if (GameProgress::shared().settings.playMusic && s.musicaDaFase) {
        s.musicaDaFase->play();
        platform::logf("ta playando");
    }
    // Marks the start of a running stretch. Race time is tempoPassado plus the time since this
    // mark: after 12 s banked by a pause, 3 s into the next stretch reads 15 s, however long the
    // pause lasted.
    s.ultimoPlay = agora();
}

void GameLogic::touchesEnded() { gameCore().tocandoTela = false; }

void GameLogic::pause() {
    GameCoreState& s = gameCore();
    // Only a running stretch is banked, so a second pause in a row adds nothing.
    if (s.gameState == kGameStateRodando) {
        if (s.musicaDaFase) s.musicaDaFase->pause();
        // The race clock runs once the course is framed (camera_particles.cpp).
        if (s.initialZoomWasSet) s.tempoPassado += decorrido(s.ultimoPlay);
    }
    s.gameState = kGameStatePausado;
}

void GameLogic::unpause() {
    GameCoreState& s = gameCore();
    if (s.gameState != kGameStatePausado) return;
    // Resumes to waiting, not running: the next touch restarts the music and sets ultimoPlay, so
    // the wait before it costs no race time.
    s.gameState = kGameStateEsperando;
    if (!s.chegouNoFimDaFase) {
        if (GameScreenState* tela = s.controladorJogo) {
            tela->waitingTextVisible = true;
            // A replay stands still again until a touch, and says so again.
            if (s.isWatching) tela->bestTimeInitialTextVisible = true;
        }
    }
}

bool GameLogic::isPaused() { return gameCore().gameState == kGameStatePausado; }

bool GameLogic::isPlaying() {
    const GameCoreState& s = gameCore();
    return s.gameState == kGameStateRodando && !s.chegouNoFimDaFase;
}

void GameLogic::tryToUseSuperFish() {
    GameCoreState& s = gameCore();
    ShopState* loja = GameProgress::shared().shop;
    // 1.
    if (s.gameState != kGameStateRodando || loja == nullptr || loja->estoqueDePeixes <= 0) return;
    // 2.
    loja->setEstoqueDePeixes(loja->estoqueDePeixes - 1);
    if (loja->estoqueDePeixes == 0) loja->ranOutOfFish();
    platform::logf("estoque = %d", loja->estoqueDePeixes);
    // 3. A new burst of rings and trail stars.
    BoostParticles& p = s.impulsoPinguim;
    // The counts before the increment pick the slots: ten bursts of 50 entries, reused in turn.
    // With a = 13 the loop clears rings 150 to 199, replacing the burst made at a = 3.
    const int a = p.contadorDeAneis;
    const int r = p.contadorDeRastros;
    ++p.contadorDeAneis;
    ++p.contadorDeRastros;
    for (int k = 50 * (a % 10); k < 50 * (a % 10) + 50; ++k) p.aneis[k] = Vec2{};
    for (int k = 50 * (r % 10); k < 50 * (r % 10) + 50; ++k) p.rastros[k].y = -2.0f;
    s.lastExplosionTime = agora();
    // 4-7.
    s.vPinguim.x += 6.0f;
    playSound("toin", "wav");
    if (loja->estoqueDePeixes <= 0) {
        if (GameScreenState* tela = s.controladorJogo) tela->superFishButtonVisible = false;
    }
    s.hasJustUsedSuperFish = true;
}

int GameLogic::getWorld() { return gameCore().mundoAtual; }
int GameLogic::getLevel() { return gameCore().faseAtual; }
// Numbers the levels across worlds, eight to a world: world 1 level 1 gives 1, world 3 level 5
// gives 21.
int GameLogic::getLevelGeneralNumber() { return (gameCore().mundoAtual - 1) * 8 + gameCore().faseAtual; }
bool GameLogic::getIsMultiplayer() { return gameCore().isMultiplayer; }

// False while watching, whatever the penguin, so the frame step's teleports and control-point
// boosts belong to live play.
bool GameLogic::isUsingMagicPenguin() {
    const GameCoreState& s = gameCore();
    return s.tipoDoPinguimDoUsuario == kPenguinMagic && !s.isWatching;
}

// drawFrame calls this when the state differs from the one its previous frame saw. Waiting reached
// from a pause that a frame saw therefore brings no offer, while a pause and unpause between two
// frames look like running to waiting and do.
void GameLogic::changedStateFrom(int estadoAnterior) {
    GameCoreState& s = gameCore();
    GameScreenState* tela = s.controladorJogo;
    if (tela == nullptr) return;
    if (s.gameState == kGameStateRodando) {
        tela->removeOfferProductOnGameplay();
    } else if (s.gameState == kGameStateEsperando &&
               (estadoAnterior == kGameStateRodando || estadoAnterior == kGameStateTerminado)) {
        tela->offerProductOnGameplay();
    }
}
