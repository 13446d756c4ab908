// GameLogic: the game core's class-level entry points. One level is in play at a time; its
// state is the file-level struct of game_state.h. Everything runs on the main thread: the
// entry points are called from screen actions, touch handlers, the display link's frame
// method and main-run-loop timers.
//
// Selectors keep their first keyword as the method name: carregaFase:doMundo: is
// carregaFase(int fase, int doMundo).
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gamecore/types.h"

namespace platform {
class Clock;
class Random;
struct Image;
}
struct SpriteRecord;
class GameScreenState;
class FlyingMountain;
class WorldInfoManager;

// Event parameters: string keys to string values. A null pointer stands for "no parameters".
using Parameters = std::map<std::string, std::string>;
// A player's picture on the multiplayer result (premultiplied pixels); null when there is none.
using Picture = std::shared_ptr<const platform::Image>;

class GameLogic {
public:
    // --- Level start (level_start.cpp) ------------------------------------------------------
    // The single-player start. Refuses (returns false, nothing changes) a world outside 1 to 6
    // or a level outside 1 to 8.
    static bool carregaFase(int fase, int doMundo);
    // The full start of every level: single player, multiplayer race, replay and reload.
    static bool carregaFase(int fase, int doMundo, bool isMultiplayer, bool isWatching,
                            int comTipoDoPinguimDoUsuario, int comTipoDoPinguimDoAdversario);
    static int determinaTipoDoPinguimAtual();
    static void carregaImagemDaTexturaDoPinguimSinglePlayer(int tipo, bool usandoTexturaAntigaSePossivel);
    static void carregaImagemDaTexturaDoPinguim(int tipo, bool paraOPinguimDoAdversario,
                                                bool usandoTexturaAntigaSePossivel,
                                                bool usandoTexturaDeTeste = false);
    // Places the fish: fish i at (X[k], Y[k] + 0.05) for k = nosLugares[i]; the count stops
    // at the first k that is not below 2N. Used by the level table.
    static void poePeixes(Vec2* peixes, const int* nosLugares, const float* montanhasX, const float* montanhasY);
    // A random hill profile from alturaAleatoria, variacaoAleatoria and passoAleatorio.
    static void carregaFaseAleatoria();
    // Builds the hill mesh of the N hills from the control points.
    static void montaMalhaDasMontanhas();
    // Builds the hills' index array and count and, with GL, their vertex, texture-coordinate
    // and index buffers; the floating mountains build theirs (gl_setup.cpp).
    static void montaBuffersComVertices(const Vec2* vertices, const Vec2* texCoords, int tamanhoDoArrayDeVertices);
    static void apagaBuffers();
    static void configuraOpenGLInicialmente();

    // --- GL resources (gl_setup.cpp) ----------------------------------------------------------
    // GL calls are made only while a GL context is current on the main thread (the game
    // screen's, or a headless one); without one (the physics tests, `vantoro race`) the state
    // the drawing keeps is still updated and the texture names keep their start values.
    // The bundle image of a file name such as "TexturaRio_Old.png": the last four characters
    // are dropped and the rest is looked up with type "png". nullptr when there is no such file
    // or it cannot be read (a fault of the game's art, see platform/gfx/art.h).
    static std::unique_ptr<platform::Image> getImageFromTextureName(const std::string& nome);
    // The pictures a level start loads: the atlas of world `mundo` (1 to 6) for the current
    // device, and the outfit sheet of penguin `tipo`, none for the classic penguin drawn from the
    // atlas (usandoTexturaAntigaSePossivel).
    static std::string texturaDoMundo(int mundo);
    static std::optional<std::string> folhaDoPinguim(int tipo, bool usandoTexturaAntigaSePossivel);
    // Uploads a premultiplied image into texture name `withId`; nothing for a missing image.
    static void loadTexture(const platform::Image* image, unsigned withId);
    // inicia's atlas: the world's atlas image loaded into texturaDoMundo.
    static void carregaTexturaDoMundo();
    // termina's part: deletes the three texture names.
    static void apagaTexturas();
    // Replaces the level table (tests build their own levels); nullptr restores carregaFase().
    static void setLevelTable(void (*tabela)());
    // The star-time table world 6 takes its times from (level_table_world6.cpp): the application
    // delegate's worldInfoManager, given when it is made, not owned; without one (nullptr) the
    // built-in times.
    static void setWorldInfoManager(const WorldInfoManager* tabela);
    static const WorldInfoManager* worldInfoManager();
    static void inicia();
    static void termina();

    // --- Input and play state (game_logic.cpp) ----------------------------------------------
    static void touchesBeganAt(int x, int y);
    static void touchesBegan();
    static void touchesEnded();
    static void pause();
    static void unpause();
    static bool isPaused();
    static bool isPlaying();
    static void tryToUseSuperFish();
    static int getWorld();
    static int getLevel();
    static int getLevelGeneralNumber();
    static bool getIsMultiplayer();
    static bool isUsingMagicPenguin();
    static void changedStateFrom(int estadoAnterior);
    static bool checkIfLevelHasCeiling();

    // --- Frame step and physics (frame_step.cpp) --------------------------------------------
    // One frame step; the screen argument is not used. With `desenhaCena` NO the step changes
    // the game exactly as a drawn one does but makes no GL call (a late frame's catch-up).
    static void drawFrame(GameScreenState* screen = nullptr, bool desenhaCena = true);
    static void teleportUphill();
    static void magicBoost();

    // --- Camera and particles (camera_particles.cpp) ------------------------------------------
    // Particle motion of one frame step (dt at most 0.1 s; now is the reference-clock time).
    static void moveParticulas(double dt, double now);
    // The camera's update of one drawn frame for the penguin at (x, y) moving at (vx, vy):
    // look-ahead, lowest ground ahead, opening move (which starts the race clock) and zoom.
    static void atualizaCamera(Vec2 posicao, Vec2 velocidade);
    // The player's penguin: its sprite record by the pose rule (walking, diving, flying, wing
    // beat) and its quad (penguin_sprites.cpp).
    static void carregaTexturaPinguim(bool forcado);
    // --- Scene drawing (scene_drawing.cpp) ------------------------------------------------------
    // The drawing step of the frame: camera, the penguin's pose, the ghosts' state, and, with a
    // GL context, the scene into the bound framebuffer.
    static void desenhaCena(Vec2 posicao, Vec2 velocidade);
    // Draws a quad (four (x, y) pairs in triangle-strip order) with a sprite record's texture
    // coordinates on a texture.
    static void desenhaElemento(const Vec2* elemento, const SpriteRecord* comCoordenadasDeTextura, unsigned eTextura);
    // f * b + a * (1 - f).
    static float calculaMediaPonderadaComFator(float fator, float paraValor1, float eValor2);
    // One ghost of a recorded race at frame `noFrame` (plus a fraction of the next): in full
    // (its pose, rings and fish) or only its clock among the progress icons.
    static void desenhaCorridaPinguimFantasma(const RaceFrame* corrida, int tamanhoDaCorrida, int noFrame,
                                              int frameAnterior, float comFracaoDoProximoFrame,
                                              float comPosicaoRelativaA, bool representaFantasmaDoOponente,
                                              bool desenhaApenasRelogio,
                                              const SpriteRecord* coordenadasDeTexturaASeremUtilizadas,
                                              double tempoDesdeOUltimoDesenho, bool estaUsandoPinguimMagico,
                                              float xPinguimMagicoFiltrado, Vec2 sPinguimAtual);

    // --- Level end and scoring (level_end.cpp) -------------------------------------------------
    // Reports the attempt's result (0 menu, 1 game over, 2 retry, 3 win) once per level start
    // of a level without stars.
    static void levelAttemptHasFinishedWithResult(unsigned result);
    // Shows the level-cleared star line (the game screen's 1-second timer after the finish).
    static void fimDaFase2();
    // Starts the same level again with the same settings.
    static void recarregaFase();
    // Stars a time earns against the level's star times (0 to 3), compared in tenths.
    static int estrelasParaTempo(double tempo);

    // --- Ghost races and the multiplayer race (multiplayer_race.cpp) --------------------------
    // Races a turn against the opponent's run (1200 frames; null: an empty run) when comFantasma
    // is set, else records the player's run for the opponent. The opponent's time is negative
    // for a failed run; one that is not a number counts as a failed run of the longest length.
    // Refuses (false, nothing changes) a world or level the level start refuses. The comments
    // are not shown.
    static bool carregaMultiplayerFase(int fase, int doMundo, bool comFantasma, const RaceFrame* nosPontos,
                                       float tempo, const std::string& meuNome, const std::string& nomeAdversario,
                                       int motoAdversaria, Picture minhaFoto, Picture fotoAdversario, int minhasVitorias,
                                       int minhasDerrotas, const std::string& meusComentarios,
                                       const std::string& adversarioComentarios);
    // Replays a finished turn: both runs (1200 frames each; null: an empty run) side by side,
    // without physics, until the player's run ends. Like a level it waits for the first touch,
    // which the line under "Watching result" asks for (kToqueParaAssistir).
    static bool carregaWatchMultiplayerFase(int fase, int doMundo, const RaceFrame* minhaCorrida,
                                            const RaceFrame* corridaAdversario, float meuTempo,
                                            float tempoAdversario, const std::string& meuNome,
                                            const std::string& nomeAdversario, int minhaMoto, int motoAdversaria,
                                            Picture minhaFoto, Picture fotoAdversario, int minhasVitorias,
                                            int minhasDerrotas, const std::string& meusComentarios,
                                            const std::string& adversarioComentarios);
    // The opponent's picture, come after the race or replay began: the result overlay shows it.
    static void multiplayerOpponentPicture(Picture foto);
    // The recorder: called by the frame step with the race frame number (tenths of race time).
    static void recordCurrentRace(int frame, bool overwriteCurrentFrame);
    // The race result: decided, shown on the result overlay and handed to the multiplayer flow.
    static void fimDaFaseMultiplayer();
    // The result overlay's next: closes the level and goes back to the multiplayer flow.
    static void multiplayerNext();
    // The pause screen's restart in a multiplayer race: gives the race up.
    static void multiplayerRetry();
    // What became of the turn of a race, which its result overlay tells: kSendingRace until the
    // multiplayer flow knows, then kRaceSent once the cloud has the turn; kRaceSaved, with
    // kSentOnceConnected, while the turn waits to be sent; kRaceNotSent when the cloud would
    // not keep it. A race without a ghost (it opened its turn) says so in the overlay's title,
    // kSentOnceConnected on the line under it; a race that closed its turn keeps its result as
    // the title and says it all on that line. Told after the overlay's race is over, or of a
    // replay, it changes nothing.
    enum class TurnDelivery { Sent, Kept, Lost };
    static void multiplayerTurnDelivered(TurnDelivery delivery);
    static constexpr const char* kSendingRace = "Sending race";
    static constexpr const char* kRaceSent = "Race sent";
    static constexpr const char* kRaceSaved = "Race saved";
    static constexpr const char* kSentOnceConnected = "It will be sent once the game can connect.";
    static constexpr const char* kRaceNotSent = "Race not sent";
    // The finished race's turn could not be stored for sending: the overlay, while it tells of
    // the turn, says kRaceNotSaved until the turn is sent (or lost).
    static void multiplayerTurnNotSaved();
    static constexpr const char* kRaceNotSaved = "Race not saved";
    // The skip button of a replay: ends it at once.
    static void skipWatch();
    // The result overlay's replay button: the replay again from its start (waiting for a touch).
    static void replayWatchMultiplayer();
    static constexpr const char* kToqueParaAssistir = "Touch to watch!";

    // --- Analytics helpers (analytics_helpers.cpp) ------------------------------------------
    static void eventoFlurryE(const std::string& nome);
    static void eventoFlurryE(const std::string& nome, const Parameters* withParameters);
    static void eventoFlurryMFE(const std::string& texto);
    static void eventoFlurryEMF(const std::string& texto);
    static void novoEventoFlurryEMF(const std::string& texto, const Parameters* comParametros);
    static void novoEventoFlurryUnicoEMF(const std::string& texto, const Parameters* comParametros);
    static Parameters parametros();
    static std::string stringWithN(int n);
    static std::string stringWithTempo(float t);

    // --- Seams ------------------------------------------------------------------------------
    // The random source of particle seeds and random profiles: the platform's shared source
    // (seeded from entropy) unless one is injected (tests, the race runner). Not owned.
    static void setRandom(platform::Random* random);
    static platform::Random& random();
    // Told of every sound the core plays (name, type) when sound effects are on; the audio
    // comes with the game screen.
    static void setSoundObserver(std::function<void(std::string_view, std::string_view)> observer);
    // The clock the core reads its time from (frame steps, touches, pause): the game screen's
    // 60-steps-a-second timeline, the race runner's manual clock, or the shared clock when
    // none is installed (nullptr). Not owned.
    static void setRelogio(const platform::Clock* relogio);
    static const platform::Clock* relogio();
    static double agora();
    // The time from `desde` to `ate`, two times of that clock, as the clock counts it: on a
    // timeline the whole steps between them, so the race clock and the physics step come out
    // the same to the last bit wherever on the clock a race runs (a window's, a headless race's).
    static double tempoEntre(double desde, double ate);
};

// Plain functions of the game core.
void playSound(std::string_view nome, std::string_view tipo);
void fimDaFase();
void gameOver();
// Binary searches over a rising or falling run of floats (or of the x of float pairs).
int indexMaxBeforeValue(const float* valores, int lo, int hi, float v);
int indexMaxBeforeXValue(const Vec2* pontos, int lo, int hi, float v);
// YES when the fish ahead of (x, y) is within reach; that fish is eaten.
bool comeuPeixe(float x, float y);
