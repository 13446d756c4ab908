// The drawing step of the frame: the camera, the scene in its fixed order, the ghosts of
// multiplayer races and the race-progress icons, with GL ES 1.1 fixed-function calls into the
// framebuffer the game screen has bound.
//
// Everything the drawing changes in the game state (the camera, the penguin's pose, the
// ghosts' poses, rings and bursts, the fish a ghost eats) changes whether or not a GL context
// is current; only the GL calls themselves wait for one. So a race runs the same with and
// without a screen.
#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "progression/GameProgress.h"
#include "gamecore/framebuffer_functions.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "gamecore/penguin_sprites.h"
#include "gamecore/scene_drawing.h"
#include "platform/core/clock.h"
#include "platform/core/random.h"
#include "platform/device/device_profile.h"
#include "platform/gfx/gl_context.h"
#include "progression/ShopState.h"

namespace {

constexpr double kGrausPorRadiano = 180.0 / 3.14159265358979323846;

// The full-screen background quad, before any scaling.
const Vec2 kQuadDoFundo[4] = {{-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};

// Colours of the ghosts: green for the player's own run, red for the opponent's; translucent.
constexpr float kCorFantasmaJogador[4] = {0.05f, 0.5f, 0.05f, 0.35f};
constexpr float kCorFantasmaAdversario[4] = {0.5f, 0.05f, 0.05f, 0.35f};

bool gPassoSemDesenho = false;

bool usaModoKids() {
    const ShopState* loja = GameProgress::shared().shop;
    return loja != nullptr && loja->useKidsMode;
}

// The progress icons move left on a tablet.
float deslocamentoDosIcones() { return platform::DeviceProfile::current().isPad() ? -0.2f : 0.0f; }

float arredonda160(float v) { return std::round(160.0f * v) / 160.0f; }

float graus(float vy, float vx) { return static_cast<float>(std::atan2(vy, vx) * kGrausPorRadiano); }

// The little up-and-down of a penguin on its feet.
float gingado(float x) { return static_cast<float>(0.03 * std::sin(x * 3.141592 / 0.06)); }

// Draws the quad of a star of the world atlas at (x, y): shaped by the purple star, with the
// texture coordinates already set (bound atlas). A star of size 0 or less draws nothing.
void desenhaEstrela(float x, float y, float tamanho) {
    if (tamanho <= 0.0f) return;
    Vec2 quad[4];
    verticesFromTexCoord(quad, estrelaRoxaTexCoords, x, y, tamanho);
    glVertexPointer(2, GL_FLOAT, 0, quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// The stars of a set's active rings, each of size escala * (6 - 2.5 * x0) with x0 the x of the
// first particle of its ring (its radius): the stars shrink as the ring grows. `passo` draws
// every passo-th particle.
void desenhaAneis(const BoostParticles& p, unsigned atlas, float escala, int passo) {
    const int ativos = std::min(50 * p.contadorDeAneis, kParticulas);
    if (ativos <= 0) return;
    glBindTexture(GL_TEXTURE_2D, atlas);
    glTexCoordPointer(2, GL_FLOAT, 0, estrelaAmarelaTexCoords.c);
    for (int k = 0; k < ativos; k += passo) {
        const float x0 = p.aneis[50 * (k / 50)].x;
        desenhaEstrela(p.aneis[k].x, p.aneis[k].y, escala * (6.0f - 2.5f * x0));
    }
}

// Rings expand by a fixed step each drawing.
void expandeAneis(BoostParticles& p) {
    const int ativos = std::min(50 * p.contadorDeAneis, kParticulas);
    for (int k = 0; k < ativos; ++k) {
        const float a = static_cast<float>(2.0 * 3.14159 * k / 50.0);
        p.aneis[k].x = static_cast<float>(p.aneis[k].x + 0.05 * std::cos(a));
        p.aneis[k].y = static_cast<float>(p.aneis[k].y + 0.05 * std::sin(a));
    }
}

// A ghost's trail parked out of view, as the penguin's is.
void estacionaRastros(BoostParticles& p) {
    for (int k = 0; k < kParticulas; ++k) {
        p.rastros[k].x = -static_cast<float>(k % 50) * 0.1f;
        p.rastros[k].y = -2.0f - static_cast<float>(static_cast<int>(GameLogic::random().next32() % 20) - 10) / 100.0f;
    }
}

// Sprites of the world atlas at their places, all in one draw: each quad goes as the two
// triangles its strip of four makes, (0 1 2) and (2 1 3), in the sprites' order, so the
// picture is the one a draw per sprite gives, without the cost of hundreds of draws.
void desenhaSprites(const SpriteRecord& registro, const Vec2* lugares, int quantos, float tamanho, unsigned atlas,
                    bool apenasPositivos = false) {
    if (quantos <= 0) return;
    static constexpr int kTriangulosDoQuad[6] = {0, 1, 2, 2, 1, 3};
    thread_local std::vector<Vec2> vertices, coordenadas;
    vertices.clear();
    coordenadas.clear();
    Vec2 quad[4];
    for (int i = 0; i < quantos; ++i) {
        if (apenasPositivos && !(lugares[i].x > 0.0f)) continue;
        verticesFromTexCoord(quad, registro, lugares[i].x, lugares[i].y, tamanho);
        for (const int k : kTriangulosDoQuad) {
            vertices.push_back(quad[k]);
            coordenadas.push_back({registro.c[2 * k], registro.c[2 * k + 1]});
        }
    }
    glBindTexture(GL_TEXTURE_2D, atlas);
    if (!vertices.empty()) {
        glTexCoordPointer(2, GL_FLOAT, 0, coordenadas.data());
        glVertexPointer(2, GL_FLOAT, 0, vertices.data());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    }
    // What follows finds the sprite's texture coordinates set, as after a draw per sprite.
    glTexCoordPointer(2, GL_FLOAT, 0, registro.c);
}

// Puts the kept sky back where the scene is drawn into a texture (the game view's framebuffer):
// copied whole from a framebuffer over it, which the software renderer does as a copy of memory,
// many times faster than drawing it. False where the scene is drawn into the surface itself (a
// window's or a pbuffer's), or framebuffer objects are missing: the sky is drawn there.
bool copiaCeu(GameCoreState& s, const GLint janela[4]) {
    GLint desenhando = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &desenhando);
    if (desenhando == 0) return false;
    const FramebufferFunctions f = funcoesDeFramebuffer(*platform::GlContext::current());
    if (!f.ok()) return false;
    GLint tipo = 0, alvo = 0;
    f.attachment(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_OES, &tipo);
    if (tipo != GL_TEXTURE) return false;
    f.attachment(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_OES, &alvo);
    if (s.ceuFramebuffer == 0) {
        f.gen(1, &s.ceuFramebuffer);
        f.bind(GL_FRAMEBUFFER_OES, s.ceuFramebuffer);
        f.texture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, s.texturaDoCeu, 0);
        if (f.status(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES) {
            f.bind(GL_FRAMEBUFFER_OES, static_cast<GLuint>(desenhando));
            f.del(1, &s.ceuFramebuffer);
            s.ceuFramebuffer = 0;
            return false;
        }
    } else {
        f.bind(GL_FRAMEBUFFER_OES, s.ceuFramebuffer);
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(alvo));
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, janela[0], janela[1], 0, 0, janela[2], janela[3]);
    f.bind(GL_FRAMEBUFFER_OES, static_cast<GLuint>(desenhando));
    return true;
}

// Draws the sky from the atlas and keeps it as a texture of the viewport's size.
void guardaCeu(GameCoreState& s, const GLint janela[4]) {
    GameLogic::desenhaElemento(kQuadDoFundo, s.fundoTexCoords, s.texturaDoMundo);
    if (s.fundoTexCoords == nullptr || janela[2] <= 0 || janela[3] <= 0) return;
    if (s.texturaDoCeu == 0) glGenTextures(1, &s.texturaDoCeu);
    glBindTexture(GL_TEXTURE_2D, s.texturaDoCeu);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, janela[0], janela[1], janela[2], janela[3], 0);
    s.ceuLargura = janela[2];
    s.ceuAltura = janela[3];
    glBindTexture(GL_TEXTURE_2D, s.texturaDoMundo);
}

// Draws the kept sky over the viewport, its texels replacing the pixels one for one.
void desenhaCeuGuardado(const GameCoreState& s) {
    // The texture's first row is the framebuffer's bottom one; the quad's corners in order.
    static const GLfloat kCantos[8] = {0, 1, 0, 0, 1, 1, 1, 0};
    glBindTexture(GL_TEXTURE_2D, s.texturaDoCeu);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glVertexPointer(2, GL_FLOAT, 0, kQuadDoFundo);
    glTexCoordPointer(2, GL_FLOAT, 0, kCantos);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// Camera 1-3's background over the cleared screen, which is the same picture in every frame of
// a level: drawn once, it is kept as a texture of the framebuffer's size and put back in each
// frame pixel for pixel (copied, or drawn with nearest texels replacing the pixels), which the
// software renderer does instead of filtering the atlas again at every pixel. A copy replaces
// every pixel of the viewport (the whole framebuffer the game view binds), so the screen is not
// cleared under it: the clear would be done on its own before the copy, in a pass of the
// renderer's threads of its own. The colour is white here (every tinted draw of the scene sets
// white again after it, and the window's drawing gives the scene its state back), so the kept
// pixels are the atlas's own. Leaves the atlas bound and its coordinates set, as drawing the sky
// itself does.
void desenhaCeu(GameCoreState& s) {
    GLint janela[4] = {};
    glGetIntegerv(GL_VIEWPORT, janela);
    const bool guardado = s.texturaDoCeu != 0 && s.ceuLargura == janela[2] && s.ceuAltura == janela[3];
    if (!guardado || !copiaCeu(s, janela)) {
        glClear(GL_COLOR_BUFFER_BIT);
        if (!guardado) {
            guardaCeu(s, janela);
            return;
        }
        desenhaCeuGuardado(s);
    }
    glBindTexture(GL_TEXTURE_2D, s.texturaDoMundo);
    glTexCoordPointer(2, GL_FLOAT, 0, s.fundoTexCoords->c);
}

// The hills' vertex and texture arrays, from the vertex buffers or (world 5, whose waves move
// the mesh) from the mesh itself; their indices, from their buffer when there is one. False
// when buffers that were never made (no GL at the level start) leave nothing to draw.
bool apontaMontanhas(const GameCoreState& s, const void*& indices) {
    if (s.usaBuffersDeVerticesParaDesenho) {
        glVertexPointer(2, GL_FLOAT, 0, s.montanhasVertices);
        glTexCoordPointer(2, GL_FLOAT, 0, s.montanhasTexCoords);
    } else {
        if (s.montanhasVertexBuffer == 0 || s.montanhasTexBuffer == 0) return false;
        glBindBuffer(GL_ARRAY_BUFFER, s.montanhasVertexBuffer);
        glVertexPointer(2, GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, s.montanhasTexBuffer);
        glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    indices = s.verticesIndices;
    if (s.montanhasIndicesBuffer != 0) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.montanhasIndicesBuffer);
        indices = nullptr;
    }
    return true;
}

// Scene item 2: the hills, as one indexed triangle list; worlds 2 and 3 get a coloured rim.
void desenhaMontanhas(const GameCoreState& s) {
    if (s.numeroDeIndices <= 0) return;
    const void* indices = nullptr;
    if (!apontaMontanhas(s, indices)) return;
    glBindTexture(GL_TEXTURE_2D, s.texturaDoMundo);
    if (s.desenhaOutlineDoChao) {
        glBindTexture(GL_TEXTURE_2D, 0);
        if (s.mundoAtual == 2) glColor4f(0.565f, 0.38f, 0.0f, 1.0f);
        if (s.mundoAtual == 3) glColor4f(0.047f, 0.259f, 0.0f, 1.0f);
        // Untextured: the texture coordinates are not read.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, s.bordaVertices.data());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.bordaIndices.size()), GL_UNSIGNED_SHORT,
                       s.bordaIndices.data());
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        apontaMontanhas(s, indices);
        glBindTexture(GL_TEXTURE_2D, s.texturaDoMundo);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glPushMatrix();
        glTranslatef(0.0f, -kDescidaDaBorda, 0.0f);
        glDrawElements(GL_TRIANGLES, s.numeroDeIndices, GL_UNSIGNED_SHORT, indices);
        glPopMatrix();
    } else {
        glDrawElements(GL_TRIANGLES, s.numeroDeIndices, GL_UNSIGNED_SHORT, indices);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace

void setPassoSemDesenho(bool semDesenho) { gPassoSemDesenho = semDesenho; }

void apagaCeu(GameCoreState& s) {
    if (temContextoGL()) {
        if (s.ceuFramebuffer != 0) {
            const FramebufferFunctions f = funcoesDeFramebuffer(*platform::GlContext::current());
            if (f.ok()) f.del(1, &s.ceuFramebuffer);
        }
        if (s.texturaDoCeu != 0) glDeleteTextures(1, &s.texturaDoCeu);
    }
    s.texturaDoCeu = s.ceuFramebuffer = 0;
    s.ceuLargura = s.ceuAltura = 0;
}
bool desenhaNaTela() { return !gPassoSemDesenho && temContextoGL(); }

void setStarColor(int cor) {
    const SpriteRecord* estrela = nullptr;
    switch (cor) {
        case 0: estrela = &estrelaAmarelaTexCoords; break;
        case 1: estrela = &estrelaLaranjaTexCoords; break;
        case 2: estrela = &estrelaVermelhaTexCoords; break;
        case 3: estrela = &estrelaRoxaTexCoords; break;
        case 4: estrela = &estrelaAzulTexCoords; break;
        case 5: estrela = &estrelaVerdeTexCoords; break;
        default: return;
    }
    glTexCoordPointer(2, GL_FLOAT, 0, estrela->c);
}

float GameLogic::calculaMediaPonderadaComFator(float fator, float paraValor1, float eValor2) {
    return fator * eValor2 + paraValor1 * (1.0f - fator);
}

void GameLogic::desenhaElemento(const Vec2* elemento, const SpriteRecord* comCoordenadasDeTextura, unsigned eTextura) {
    // A sprite that has no record yet (no sheet loaded) draws nothing.
    if (elemento == nullptr || comCoordenadasDeTextura == nullptr) return;
    glBindTexture(GL_TEXTURE_2D, eTextura);
    glVertexPointer(2, GL_FLOAT, 0, elemento);
    glTexCoordPointer(2, GL_FLOAT, 0, comCoordenadasDeTextura->c);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void GameLogic::desenhaCena(Vec2 posicao, Vec2 velocidade) {
    GameCoreState& s = gameCore();
    const bool gl = desenhaNaTela();
    const int n = s.numeroDeMontanhas;
    const float x = posicao.x;
    const bool magico = isUsingMagicPenguin();

    // Camera 1-3: the background always fills the screen; then x is stretched by the
    // screen's shape.
    if (gl) {
        glLoadIdentity();
        // The sky is opaque: blending it over the cleared screen changes nothing but costs
        // a read of every pixel on a software renderer.
        glDisable(GL_BLEND);
        desenhaCeu(s);
        glEnable(GL_BLEND);
        glScalef(1.0f / s.screenRatio, 1.0f, 1.0f);
    }
    // Camera 4-9 (and the magic penguin's smoothed x of step 10).
    atualizaCamera(posicao, velocidade);
    if (gl) {
        // 9. World y baseDaCamera at the bottom edge, 2z units of height shown (z = 1 for
        //    spans up to 1, where this is the plain translation by -1 - base).
        const float z = s.zoomDaCamera;
        glScalef(1.0f / z, 1.0f / z, 1.0f);
        glTranslatef(1.0f - z, -(z + s.baseDaCamera), 0.0f);
        // 10. The horizontal follow: the penguin one unit (times z) right of the left edge.
        glPushMatrix();
        glTranslatef(-1.0f - (magico ? s.xPinguimMagicoFiltrado : x), 0.0f, 0.0f);

        // Scene 1. Floating terrain.
        if (checkIfLevelHasCeiling()) {
            for (const auto& montanha : s.montanhasVoadoras) {
                montanha->drawWithVertexesPerMountain(s.verticesPorMontanha, s.texturaDoMundo, n);
            }
        }
        // 2. Hills.
        desenhaMontanhas(s);
        // 3. Clouds and snow: enhanced graphics in the first world only.
        if (GameProgress::shared().settings.useEnhancedGraphics && s.mundoAtual == 1) {
            desenhaSprites(nuvemTexCoords, s.sNuvens, std::min(s.numeroDeNuvens, kMaxNuvens), 3.0f, s.texturaDoMundo);
            desenhaSprites(flocoTexCoords, s.sFlocosDeNeve, kParticulas, 0.8f, s.texturaDoMundo);
        }
        // 4. Fish not yet eaten (eaten fish have x = -1).
        desenhaSprites(peixeTexCoords, s.peixes, std::clamp(s.numeroDePeixes, 0, kMaxPeixes), 1.0f, s.texturaDoMundo,
                       true);
        // 5. The follow is undone: what comes next places itself relative to the penguin.
        glPopMatrix();
    }

    // 6. Ghosts of a multiplayer race. A replay shows the player's own recording in the
    //    penguin's place.
    const int frame = static_cast<int>(s.tempoSoFar * 10.0);
    const float fracao = static_cast<float>(s.tempoSoFar * 10.0 - frame);
    const bool replay = s.isMultiplayer && s.isWatching;
    if (s.isMultiplayer) {
        desenhaCorridaPinguimFantasma(s.corridaFantasma, s.tamanhoCorridaFantasma, frame, s.frameAnterior, fracao,
                                      -1.0f - x, true, false, s.coordenadasDoAdversario, 0.0, magico,
                                      s.xPinguimMagicoFiltrado, posicao);
        if (replay) {
            desenhaCorridaPinguimFantasma(s.corridaMeuFantasma, s.tamanhoCorridaMeuFantasma, frame, s.frameAnterior,
                                          fracao, -1.0f - x, false, false, s.coordenadasDoAdversario, 0.0, magico,
                                          s.xPinguimMagicoFiltrado, posicao);
        }
    }

    if (!replay) {
        // 7. The penguin in its pose once the opening move is done.
        if (s.initialZoomWasSet) carregaTexturaPinguim(false);
        if (gl) {
            glPushMatrix();
            glTranslatef(magico ? x - 1.0f - s.xPinguimMagicoFiltrado : -1.0f, posicao.y, 0.0f);
            if (s.pinguimAndando && s.initialZoomWasSet) {
                if (s.chegouNoFimDaFase) {
                    glRotatef(graus(velocidade.y, velocidade.x + 0.5f), 0.0f, 0.0f, 1.0f);
                } else if (s.gameState != kGameStateEsperando) {
                    glRotatef(graus(velocidade.y, velocidade.x), 0.0f, 0.0f, 1.0f);
                }
            } else {
                glTranslatef(0.0f, gingado(x), 0.0f);
            }
            desenhaElemento(s.verticesDoPinguim, s.coordenadasDoPinguim, s.texturaDoPinguim);
            // 8. The boost rings turn with the penguin.
            desenhaAneis(s.impulsoPinguim, s.texturaDoMundo, 1.0f, 1);
            glPopMatrix();
        }
    }

    if (!gl) return;
    // 9. The boost trail: stars of six colours in three sizes.
    const int rastros = std::min(50 * s.impulsoPinguim.contadorDeRastros, kParticulas);
    if (rastros > 0) {
        glBindTexture(GL_TEXTURE_2D, s.texturaDoMundo);
        for (int k = 0; k < rastros; ++k) {
            setStarColor(k % 6);
            desenhaEstrela(s.impulsoPinguim.rastros[k].x, s.impulsoPinguim.rastros[k].y,
                           static_cast<float>(k % 3) + 0.5f);
        }
    }

    // 10. Progress icons along the bottom of the screen.
    glLoadIdentity();
    glScalef(1.0f / s.screenRatio, 1.0f, 1.0f);
    if (n < 1) return;
    const float progresso = x / s.montanhasX[2 * n - 2];
    const float o = deslocamentoDosIcones();
    Vec2 quad[4];
    if (!usaModoKids()) {
        // The time chaser starts one unit behind the penguin icon and reaches it when the
        // time limit runs out.
        const float t = static_cast<float>(s.tempoSoFar / s.tempoUmaEstrela);
        verticesFromTexCoord(quad, relogioUrsoTexCoords, arredonda160(t + progresso - 0.6f) + o, -0.9f, 1.0f);
        desenhaElemento(quad, &relogioUrsoTexCoords, s.texturaDoMundo);
    }
    verticesFromTexCoord(quad, relogioChegadaTexCoords, 1.4f + o, -0.9f, 1.0f);
    desenhaElemento(quad, &relogioChegadaTexCoords, s.texturaDoMundo);
    if (s.isMultiplayer) {
        desenhaCorridaPinguimFantasma(s.corridaFantasma, s.tamanhoCorridaFantasma, frame, s.frameAnterior, fracao,
                                      -1.0f - x, true, true, s.coordenadasDoAdversario, 0.0, magico,
                                      s.xPinguimMagicoFiltrado, posicao);
    }
    if (replay) {
        desenhaCorridaPinguimFantasma(s.corridaMeuFantasma, s.tamanhoCorridaMeuFantasma, frame, s.frameAnterior,
                                      fracao, -1.0f - x, false, true, s.coordenadasDoAdversario, 0.0, magico,
                                      s.xPinguimMagicoFiltrado, posicao);
    } else {
        verticesFromTexCoord(quad, relogioPinguimTexCoords, arredonda160(progresso + 0.4f) + o, -0.9f, 1.0f);
        desenhaElemento(quad, &relogioPinguimTexCoords, s.texturaDoMundo);
    }
    // 11. The frame number becomes frameAnterior at the end of the frame step.
}

void GameLogic::desenhaCorridaPinguimFantasma(const RaceFrame* corrida, int tamanhoDaCorrida, int noFrame,
                                              int frameAnterior, float comFracaoDoProximoFrame,
                                              float comPosicaoRelativaA, bool representaFantasmaDoOponente,
                                              bool desenhaApenasRelogio,
                                              const SpriteRecord* coordenadasDeTexturaASeremUtilizadas,
                                              double, bool estaUsandoPinguimMagico, float xPinguimMagicoFiltrado,
                                              Vec2 sPinguimAtual) {
    GameCoreState& s = gameCore();
    const bool gl = desenhaNaTela();
    const int tamanho = std::min(tamanhoDaCorrida, kTamanhoDaCorrida);
    // 1. Past its last frame the ghost stays at its last record.
    if (corrida == nullptr) return;
    int k = noFrame;
    if (k >= tamanho && tamanho > 0) k = tamanho - 1;
    if (k >= tamanho || k < 0) return;
    // 2. Between record k and the next.
    const RaceFrame& r = corrida[k];
    float x = r.x, y = r.y, vx = r.vx, vy = r.vy;
    if (k + 1 < tamanho) {
        const RaceFrame& proximo = corrida[k + 1];
        const float f = comFracaoDoProximoFrame;
        x = calculaMediaPonderadaComFator(f, r.x, proximo.x);
        y = calculaMediaPonderadaComFator(f, r.y, proximo.y);
        vx = calculaMediaPonderadaComFator(f, r.vx, proximo.vx);
        vy = calculaMediaPonderadaComFator(f, r.vy, proximo.vy);
    }
    const bool dedo = (r.flags & 1) != 0;
    const bool andando = (r.flags & 2) != 0;
    // 3. A super boost since the previous frame step.
    bool impulso = false;
    for (int i = std::max(frameAnterior + 1, 0); i <= k; ++i) impulso = impulso || (corrida[i].flags & 4) != 0;
    // 4. The ghost's own particles.
    const bool oponente = representaFantasmaDoOponente;
    BoostParticles& p = oponente ? s.impulsoFantasmaAdversario : s.impulsoFantasmaJogador;
    double& relogioDoImpulso = oponente ? s.lastExplosionTimeFantasmaAdversario : s.lastExplosionTimeFantasmaJogador;
    int& batidaDeAsa = oponente ? s.batidaDeAsaFantasmaAdversario : s.batidaDeAsaFantasmaJogador;
    const float* cor = oponente ? kCorFantasmaAdversario : kCorFantasmaJogador;

    // 5. Only its clock among the progress icons, with a tenth-size copy of its rings.
    if (desenhaApenasRelogio) {
        const int n = s.numeroDeMontanhas;
        if (!gl || n < 1) return;
        const float xIcone = x / s.montanhasX[2 * n - 2] + 0.4f + deslocamentoDosIcones();
        glColor4f(cor[0], cor[1], cor[2], cor[3]);
        Vec2 quad[4];
        verticesFromTexCoord(quad, relogioPinguimTexCoords, xIcone, -0.9f, 1.0f);
        desenhaElemento(quad, &relogioPinguimTexCoords, s.texturaDoMundo);
        glPushMatrix();
        glTranslatef(xIcone, -0.9f, 0.0f);
        glScalef(0.1f, 0.1f, 1.0f);
        desenhaAneis(p, s.texturaDoMundo, 2.0f, 4);
        glPopMatrix();
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        return;
    }

    // 6. The ghost in its pose; the default record stands while no pose is chosen.
    const int tipo = oponente ? s.tipoDoPinguimDoAdversario : s.tipoDoPinguimDoUsuario;
    const unsigned textura = oponente ? s.texturaDoPinguimAdversario : s.texturaDoPinguim;
    const SpriteRecord* registro = coordenadasDeTexturaASeremUtilizadas;
    Vec2 quad[4] = {};
    carregaPinguim(&registro, quad, andando, dedo, &batidaDeAsa, k == 0, tipo, textura == s.texturas[0]);
    float xNaTela = x + comPosicaoRelativaA;
    if (estaUsandoPinguimMagico) xNaTela = sPinguimAtual.x + (x + comPosicaoRelativaA) - xPinguimMagicoFiltrado;
    if (gl) {
        glPushMatrix();
        glTranslatef(xNaTela, y, 0.0f);
        if (andando || k == 0) {
            glTranslatef(0.0f, gingado(x), 0.0f);
        } else {
            glRotatef(graus(vy, vx), 0.0f, 0.0f, 1.0f);
        }
        glColor4f(cor[0], cor[1], cor[2], cor[3]);
        desenhaElemento(quad, registro, textura);
    }
    // 7. Bursts: at most eight rings, the eighth boost on restarting the last one.
    const double agora = GameLogic::agora();
    if (impulso) {
        p.contadorDeAneis = std::min(p.contadorDeAneis + 1, 8);
        const int bloco = p.contadorDeAneis - 1;
        for (int i = 50 * bloco; i < 50 * bloco + 50; ++i) p.aneis[i] = Vec2{};
        relogioDoImpulso = agora;
    }
    if ((p.contadorDeAneis != 0 || p.contadorDeRastros != 0) && agora - relogioDoImpulso > 4.0) {
        p.contadorDeAneis = 0;
        p.contadorDeRastros = 0;
        estacionaRastros(p);
    }
    expandeAneis(p);
    if (gl) {
        desenhaAneis(p, s.texturaDoMundo, 1.0f, 1);
        glPopMatrix();
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // 8. The player's own ghost eats fish.
    if (!oponente && comeuPeixe(x, y)) playSound("toinhoin", "wav");
}
