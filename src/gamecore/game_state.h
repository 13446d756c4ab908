// The game core's file-level state: one level is in play at a time, so everything the core
// remembers about it lives in this one struct, reached through gameCore(). Nothing here is
// created or destroyed per level; resetGameCore() puts every field back to its value at
// program start (tests call it between cases).
//
// Who writes what (every reader may read any field):
//   game_logic.cpp      gameState, estadoAnterior, the race clock (tempoPassado, ultimoPlay,
//                       tempoSoFar), tocandoTela, hasJustUsedSuperFish, lastExplosionTime,
//                       the minimum speeds and atrito (inicia), proximoPontoDeControle,
//                       texturas, musicaDaFase, the game screen reference.
//   level_start.cpp     mundoAtual, faseAtual, penguin types, isMultiplayer, isWatching, the
//                       hill mesh (montanhasVertices/TexCoords/Cores, verticesPorMontanha),
//                       screenRatio, desenhaOutlineDoChao, usaBuffersDeVerticesParaDesenho,
//                       tetoDaNeve, topoDoFundo, numeroDeNuvens, fatorDeDeslizamento (0.5
//                       before the level table runs), peixes and numeroDePeixes (poePeixes),
//                       the random profile (carregaFaseAleatoria), particle seeds,
//                       lastDrawTime, frameAnterior, jaTerminou, currentLevelAttemptHasFinished.
//   level_table*.cpp    (the level table, carregaFase()) numeroDeMontanhas, montanhasX/Y,
//                       numeroDePeixes, peixes (through poePeixes), the star times, the
//                       gravities and drags, periodoDasOndas, amplitudeDasOndas, the random-
//                       profile parameters, fatorDeDeslizamento (some levels),
//                       tempoDeAntecipacaoDaCamera, zoomDaCamera, chaoSuavizado, the sprite
//                       record selections, montanhasVoadoras, sPinguim, vPinguim,
//                       referenciaAnteriorDaCamera, lastTeleportPosition, initialZoomWasSet.
//   frame_step.cpp      tempoSoFar, the penguin (sPinguim, vPinguim, pinguimAndando),
//                       chegouNoFimDaFase, the physics memory (energiaAnterior,
//                       distanciaAoChao, normal, tangencial, tempoAnterior), the world-5
//                       waves on the mesh, peixes (eaten fish get x = -1), lastTeleportPosition.
//   camera_particles.cpp the camera (zoomDaCamera, chaoSuavizado, baseDaCamera,
//                       referenciaAnteriorDaCamera, xPinguimMagicoFiltrado, initialZoomWasSet)
//                       and the particle sets and burst counters.
//   level_end.cpp       fimDaFase/gameOver: tempoPassado, atrito, minimum speeds, gameState.
//   gl_setup.cpp        texturas (generated and deleted), texturaDoPinguim(Adversario), the
//                       hill buffers and verticesIndices, numeroDeIndices.
//   penguin_sprites.cpp coordenadasDoPinguim, verticesDoPinguim, coordenadasDoAdversario,
//                       batidaDeAsaPinguim.
//   scene_drawing.cpp   the ghosts' wing beats, ring particles, burst counters and clocks;
//                       peixes (fish the own ghost eats).
//   multiplayer_race.cpp the races and their bookkeeping: corridaFantasma, corridaMeuFantasma
//                       and their lengths, corridaMinhaBest and ultimoFrameGravado (the
//                       recorder), temFantasma, the times, names, pictures and win counts,
//                       tipoDoPinguimDoAdversario, jaTerminou and chegouNoFimDaFase (the result),
//                       hasJustUsedSuperFish (taken by the recorder).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gamecore/flying_mountain.h"
#include "gamecore/sprite_records.h"
#include "gamecore/types.h"

class GameScreenState;
namespace platform {
class MusicPlayer;
struct Image;
}

// Capacities of the level's fixed arrays.
inline constexpr int kMaxPontosDeControle = 201;   // control points 0 ... 200
inline constexpr int kMaxMontanhas = 100;          // hills
inline constexpr int kMaxPeixes = 100;             // fish
inline constexpr int kMaxVerticesDasMontanhas = 8300;
inline constexpr int kMaxIndicesDasMontanhas = 24900;
inline constexpr int kMaxNuvens = 3 * kMaxMontanhas;
inline constexpr int kParticulas = 500;            // snow flakes, trail stars, ring stars per set
inline constexpr float kRaioDoPinguim = 0.06f;

// A set of boost particles (the penguin's or a ghost's): the star trail and the star ring.
struct BoostParticles {
    Vec2 rastros[kParticulas];
    Vec2 aneis[kParticulas];
    int contadorDeRastros = 0;
    int contadorDeAneis = 0;
};

struct GameCoreState {
    // --- Play state and level in play -----------------------------------------------------
    int gameState = kGameStateSemFase;
    int estadoAnterior = kGameStateSemFase;
    int mundoAtual = 0;
    int faseAtual = 0;
    int tipoDoPinguimDoUsuario = kPenguinClassic;
    int tipoDoPinguimDoAdversario = kPenguinClassic;
    bool isMultiplayer = false;
    bool isWatching = false;

    // --- Race clock (seconds; ultimoPlay and lastDrawTime are reference-clock times) --------
    double tempoPassado = 0.0;
    double ultimoPlay = 0.0;
    double tempoSoFar = 0.0;
    double lastDrawTime = 0.0;
    double tempoAnterior = 0.0;  // race time of the previous wave step; never reset by a level start
    int frameAnterior = 0;

    // --- Star times (the one-star time is also the time limit) ------------------------------
    float tempoUmaEstrela = 0.0f;
    float tempoDuasEstrelas = 0.0f;
    float tempoTresEstrelas = 0.0f;

    // --- Flags ---------------------------------------------------------------------------
    bool chegouNoFimDaFase = false;
    bool jaTerminou = false;
    bool tocandoTela = false;
    bool pinguimAndando = false;
    bool hasJustUsedSuperFish = false;
    bool currentLevelAttemptHasFinished = false;
    bool initialZoomWasSet = false;

    // --- The penguin ---------------------------------------------------------------------
    Vec2 sPinguim;
    Vec2 vPinguim;
    double lastExplosionTime = 0.0;
    Vec2 lastTeleportPosition;

    // --- Physics settings (level table and inicia) ----------------------------------------
    float gravidadeComToque = -20.0f;
    float gravidadeSemToque = -2.5f;
    float arrastoVertical = 0.12f;
    float arrastoHorizontal = 0.05f;
    float velocidadeDeTeleporte = 0.0f;
    float velocidadeMinimaComToque = 0.0f;
    float atrito = 0.0f;
    float periodoDasOndas = 2.0f;
    float amplitudeDasOndas[kMaxMontanhas] = {};

    // --- Physics memory between frames -----------------------------------------------------
    float energiaAnterior = 0.0f;
    float distanciaAoChao = 0.0f;
    Vec2 normal;
    Vec2 tangencial;

    // --- Hills ---------------------------------------------------------------------------
    int numeroDeMontanhas = 10;
    float montanhasX[kMaxPontosDeControle] = {};
    float montanhasY[kMaxPontosDeControle] = {};
    int proximoPontoDeControle = 0;

    // Random profile parameters (level table; used by carregaFaseAleatoria).
    float alturaAleatoria = 0.5f;
    float variacaoAleatoria = 0.5f;
    float passoAleatorio = 1.0f;

    // --- Fish ----------------------------------------------------------------------------
    int numeroDePeixes = 0;
    Vec2 peixes[kMaxPeixes];

    // --- Hill mesh -------------------------------------------------------------------------
    int verticesPorMontanha = 80;
    float fatorDeDeslizamento = 0.5f;
    Vec2 montanhasVertices[kMaxVerticesDasMontanhas];
    Vec2 montanhasTexCoords[kMaxVerticesDasMontanhas];
    Color montanhasCores[kMaxVerticesDasMontanhas];
    int numeroDeVerticesDasMontanhas = 0;  // (C + 3) * N handed to the buffers

    // Hill buffers (GL names, the triangle indices and their count; gl_setup.cpp).
    unsigned montanhasVertexBuffer = 0;
    unsigned montanhasTexBuffer = 0;
    unsigned montanhasIndicesBuffer = 0;
    int numeroDeIndices = 0;
    uint16_t verticesIndices[kMaxIndicesDasMontanhas] = {};
    // The level's sky as drawn into a framebuffer of ceuLargura x ceuAltura (scene_drawing.cpp;
    // made anew for each level and each framebuffer size, gone with the buffers).
    unsigned texturaDoCeu = 0;
    int ceuLargura = 0, ceuAltura = 0;
    // A framebuffer over the kept sky, to copy it from (made at the first copy).
    unsigned ceuFramebuffer = 0;
    // Worlds 2 and 3: the band along the hills' tops that their coloured rim is drawn as, and its
    // triangles (gl_setup.cpp, made with the hills' buffers at the level start).
    std::vector<Vec2> bordaVertices;
    std::vector<uint16_t> bordaIndices;

    // --- Sprite record selections (level table) ---------------------------------------------
    const SpriteRecord* montanhaTexCoords = &geloTexCoords;
    const SpriteRecord* fundoTexCoords = &fundoGeloTexCoords;
    const SpriteRecord* montanhasVoadorasTexCoords = &geloTexCoords;

    // --- Floating mountains (world 6), in the order the level table made them ---------------
    std::vector<std::unique_ptr<FlyingMountain>> montanhasVoadoras;

    // --- Scene set-up of the level start ---------------------------------------------------
    float screenRatio = 1.5f;
    bool desenhaOutlineDoChao = false;
    bool usaBuffersDeVerticesParaDesenho = false;
    float tetoDaNeve = 0.0f;
    float topoDoFundo = 0.0f;
    int numeroDeNuvens = 0;

    // --- Particles ----------------------------------------------------------------------
    Vec2 sNuvens[kMaxNuvens];
    Vec2 sFlocosDeNeve[kParticulas];
    Vec2 velocidadesDosFlocos[10];   // snow drift
    Vec2 velocidadesDosRastros[10];  // trail velocities
    BoostParticles impulsoPinguim;
    BoostParticles impulsoFantasmaJogador;
    BoostParticles impulsoFantasmaAdversario;
    double lastExplosionTimeFantasmaJogador = 0.0;
    double lastExplosionTimeFantasmaAdversario = 0.0;

    // --- Camera --------------------------------------------------------------------------
    float zoomDaCamera = 1.0f;
    float chaoSuavizado = 0.0f;
    float baseDaCamera = 0.0f;
    Vec2 referenciaAnteriorDaCamera;
    float xPinguimMagicoFiltrado = 0.0f;  // never reset by a level start
    float tempoDeAntecipacaoDaCamera = 1.5f;

    // --- Penguin sprites (penguin_sprites.cpp; the records are null until a sheet is loaded) --
    Vec2 verticesDoPinguim[4];
    const SpriteRecord* coordenadasDoPinguim = nullptr;
    const SpriteRecord* coordenadasDoAdversario = nullptr;
    int batidaDeAsaPinguim = 0;
    int batidaDeAsaFantasmaJogador = 0;
    int batidaDeAsaFantasmaAdversario = 0;

    // --- GL textures ----------------------------------------------------------------------
    unsigned texturas[3] = {1, 2, 3};
    unsigned texturaDoMundo = 0;
    unsigned texturaDoPinguim = 0;
    unsigned texturaDoPinguimAdversario = 0;

    // --- Level music and the game screen ----------------------------------------------------
    std::shared_ptr<platform::MusicPlayer> musicaDaFase;  // made by inicia, released by termina
    GameScreenState* controladorJogo = nullptr;

    // --- Races (multiplayer and ghosts) -------------------------------------------------------
    int ultimoFrameGravado = -1;
    RaceFrame corridaMinhaBest[kTamanhoDaCorrida];
    RaceFrame corridaFantasma[kTamanhoDaCorrida];
    RaceFrame corridaMeuFantasma[kTamanhoDaCorrida];
    bool temFantasma = false;
    float tempoDoAdversario = 0.0f;
    int tamanhoCorridaFantasma = 0;
    float tempoDoJogador = 0.0f;
    int tamanhoCorridaMeuFantasma = 0;
    int vitoriasDoJogador = 0;
    int vitoriasDoAdversario = 0;
    std::string nomeDoJogador;
    std::string nomeDoAdversario;
    std::shared_ptr<const platform::Image> fotoDoJogador;    // may be null
    std::shared_ptr<const platform::Image> fotoDoAdversario;
    // The result overlay of a race tells what became of its turn, until it was sent or lost
    // (GameLogic::multiplayerTurnDelivered).
    bool tellsTurnDelivery = false;
};

// The one instance. Made on first use; never destroyed.
GameCoreState& gameCore();
// Puts every field back to its program-start value (tests; not used during play).
void resetGameCore();
