// The game core's GL ES 1.1 resources: the fixed-function state set at every level start, the
// three texture names and how bundle images become textures, the hills' vertex, texture-
// coordinate and index buffers, and the penguin sheets of the level start.
#include <GLES/gl.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "gamecore/penguin_sprites.h"
#include "gamecore/scene_drawing.h"
#include "platform/device/device_profile.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/art.h"
#include "platform/gfx/image.h"

namespace {

// The band along the tops of the hills in `vertices` (each hill a block of `porMontanha` + 3:
// three bottom points and its surface columns, right to left, from the block's third vertex):
// each column and the point kFundoDaBorda under it, two triangles between neighbouring columns.
void montaBordaDasMontanhas(const Vec2* vertices, int montanhas, int porMontanha, std::vector<Vec2>& borda,
                            std::vector<uint16_t>& indices) {
    borda.clear();
    indices.clear();
    for (int h = 0; h < montanhas; ++h) {
        const Vec2* colunas = vertices + h * (porMontanha + 3) + 2;
        for (int i = 0; i < porMontanha; ++i) {
            if (borda.size() + 2 > 65536) return;
            const auto primeiro = static_cast<uint16_t>(borda.size());
            borda.push_back(colunas[i]);
            borda.push_back({colunas[i].x, colunas[i].y - kFundoDaBorda});
            if (i == 0) continue;
            const uint16_t a = primeiro - 2, b = primeiro - 1, c = primeiro, d = primeiro + 1;
            indices.insert(indices.end(), {a, b, c, c, b, d});
        }
    }
}

// World atlases, by world: for a tablet or a retina display, and for the others.
const char* const kAtlasGrande[] = {"TexturaAntartida_Old.png", "TexturaSahara_Old.png", "TexturaRio_Old.png",
                                    "TexturaRainbow.png",       "TexturaHawaii_Old.png", "TexturaEverest_A_1024.png"};
const char* const kAtlasPequeno[] = {"TexturaAntartida_OldB.png", "TexturaSahara_OldB.png", "TexturaRio_OldB.png",
                                     "TexturaRainbowB.png",       "TexturaHawaii_OldB.png", "TexturaEverest_A_512.png"};

// Outfit sheets by PenguinType.
const char* const kFolhasDosPinguins[] = {
    "Normal_Penguin.png", "Kids_Penguin.png",  "Super_Penguin.png",  "Pinguinette_Penguin.png", "Mago_Penguin.png",
    "Soldado_Penguin.png", "Ninja_Penguin.png", "Greaser_Penguin.png", "Zumbi_Penguin.png",   "Punk_Penguin.png",
    "Barbaro_Penguin.png", "Bombeiro_Penguin_v3.png", "Urso_Penguin.png", "Space_Penguin.png",
};
constexpr int kFolhas = static_cast<int>(sizeof kFolhasDosPinguins / sizeof kFolhasDosPinguins[0]);

void apagaBuffer(unsigned& nome) {
    if (nome != 0) glDeleteBuffers(1, &nome);
    nome = 0;
}

}  // namespace

bool temContextoGL() { return platform::GlContext::current() != nullptr; }

void GameLogic::configuraOpenGLInicialmente() {
    GameCoreState& s = gameCore();
    if (!temContextoGL()) {
        // No GL: the names keep their start values.
        s.texturas[0] = 1;
        s.texturas[1] = 2;
        s.texturas[2] = 3;
        return;
    }
    glDisable(GL_DITHER);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_FOG);
    glDisable(GL_DEPTH_TEST);
    glFrontFace(GL_CCW);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glGenTextures(3, s.texturas);
}

std::unique_ptr<platform::Image> GameLogic::getImageFromTextureName(const std::string& nome) {
    if (nome.size() < 4) return nullptr;
    // A picture missing from the bundle or damaged reads as no image (and is kept as a fault of
    // the game's art, which the window and the shot tell).
    auto imagem = std::make_unique<platform::Image>(platform::loadArt(nome));
    if (imagem->empty()) return nullptr;
    return imagem;
}

void GameLogic::loadTexture(const platform::Image* image, unsigned withId) {
    // 1.
    if (image == nullptr || image->empty() || !temContextoGL()) return;
    // 2. The decoded pixels are already what the bitmap context makes: RGBA8, 4 * width
    //    bytes a row, premultiplied alpha in the last byte.
    // 3.
    glBindTexture(GL_TEXTURE_2D, withId);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image->pixels.data());
    // 4. Blending for premultiplied pixels, from here on.
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

std::string GameLogic::texturaDoMundo(int mundo) {
    const platform::DeviceProfile& aparelho = platform::DeviceProfile::current();
    const bool grande = aparelho.isPad() || aparelho.scale >= 2.0f;
    return (grande ? kAtlasGrande : kAtlasPequeno)[std::clamp(mundo, 1, 6) - 1];
}

std::optional<std::string> GameLogic::folhaDoPinguim(int tipo, bool usandoTexturaAntigaSePossivel) {
    if (tipo == kPenguinClassic && usandoTexturaAntigaSePossivel) return std::nullopt;
    return kFolhasDosPinguins[(tipo >= 0 && tipo < kFolhas) ? tipo : 0];
}

void GameLogic::carregaTexturaDoMundo() {
    const GameCoreState& s = gameCore();
    if (!temContextoGL() || s.mundoAtual < 1 || s.mundoAtual > 6) return;
    const std::unique_ptr<platform::Image> imagem = getImageFromTextureName(texturaDoMundo(s.mundoAtual));
    loadTexture(imagem.get(), s.texturaDoMundo);
}

void GameLogic::apagaTexturas() {
    GameCoreState& s = gameCore();
    if (temContextoGL()) {
        for (unsigned& nome : s.texturas) {
            if (nome != 0) glDeleteTextures(1, &nome);
        }
    }
    s.texturas[0] = s.texturas[1] = s.texturas[2] = 0;
}

void GameLogic::carregaImagemDaTexturaDoPinguimSinglePlayer(int tipo, bool usandoTexturaAntigaSePossivel) {
    carregaImagemDaTexturaDoPinguim(tipo, false, usandoTexturaAntigaSePossivel);
}

void GameLogic::carregaImagemDaTexturaDoPinguim(int tipo, bool paraOPinguimDoAdversario,
                                                bool usandoTexturaAntigaSePossivel, bool usandoTexturaDeTeste) {
    GameCoreState& s = gameCore();
    // 1. The sheet's image.
    const std::optional<std::string> nome =
        usandoTexturaDeTeste
            ? std::optional<std::string>(TextureTestManager::getTextureTestObjectForPenguin(tipo).textureName())
            : folhaDoPinguim(tipo, usandoTexturaAntigaSePossivel);
    // 2. The classic penguin is drawn from the world atlas; any other sheet is loaded into
    //    the player's or the opponent's texture name.
    unsigned textura = s.texturas[0];
    if (nome) {
        textura = paraOPinguimDoAdversario ? s.texturas[2] : s.texturas[1];
        if (temContextoGL()) {
            const std::unique_ptr<platform::Image> imagem = getImageFromTextureName(*nome);
            loadTexture(imagem.get(), textura);
        }
    }
    // 3. The sheet's sprite, in the pose a level starts with.
    if (paraOPinguimDoAdversario) {
        s.texturaDoPinguimAdversario = textura;
        Vec2 quad[4];
        carregaPinguim(&s.coordenadasDoAdversario, quad, true, false, nullptr, true, tipo,
                       usandoTexturaAntigaSePossivel);
    } else {
        s.texturaDoPinguim = textura;
        carregaPinguim(&s.coordenadasDoPinguim, s.verticesDoPinguim, true, false, nullptr, true, tipo,
                       usandoTexturaAntigaSePossivel);
    }
}

void GameLogic::montaBuffersComVertices(const Vec2* vertices, const Vec2* texCoords, int tamanhoDoArrayDeVertices) {
    GameCoreState& s = gameCore();
    // A new level has a sky of its own. The old one's texture went with termina(), or with the
    // context it was made in: its name may be another texture's now.
    s.texturaDoCeu = s.ceuFramebuffer = 0;
    s.ceuLargura = s.ceuAltura = 0;
    const int n = s.numeroDeMontanhas;
    const int c = s.verticesPorMontanha;
    const int v = std::clamp(tamanhoDoArrayDeVertices, 0, kMaxVerticesDasMontanhas);
    s.numeroDeVerticesDasMontanhas = v;
    // 2. A level without hills has no triangles (the formula would give -6).
    std::fill(std::begin(s.verticesIndices), std::end(s.verticesIndices), uint16_t{0});
    s.numeroDeIndices = std::clamp(3 * n * (c + 3) - 6, 0, kMaxIndicesDasMontanhas);
    // 3. Each hill a fan around its first vertex, the bottom point under its crest; the last
    //    slot of each hill's block stays (0, 0, 0).
    for (int h = 0; h < n && 3 * (c + 3) * (h + 1) <= kMaxIndicesDasMontanhas; ++h) {
        const int b = h * (c + 3);
        uint16_t* bloco = s.verticesIndices + 3 * (c + 3) * h;
        for (int k = 0; k <= c + 1; ++k) {
            bloco[3 * k] = static_cast<uint16_t>(b);
            bloco[3 * k + 1] = static_cast<uint16_t>(b + 1 + k);
            bloco[3 * k + 2] = static_cast<uint16_t>(b + 2 + k);
        }
    }
    // The coloured rim's band of worlds 2 and 3, along the same hills; none elsewhere.
    montaBordaDasMontanhas(vertices, s.desenhaOutlineDoChao ? std::min(n, v / std::max(1, c + 3)) : 0, c,
                           s.bordaVertices, s.bordaIndices);
    if (temContextoGL()) {
        // 1. and 4.
        const GLsizeiptr bytes = static_cast<GLsizeiptr>(sizeof(Vec2)) * v;
        glGenBuffers(1, &s.montanhasVertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, s.montanhasVertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, bytes, vertices, GL_STATIC_DRAW);
        glGenBuffers(1, &s.montanhasTexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, s.montanhasTexBuffer);
        glBufferData(GL_ARRAY_BUFFER, bytes, texCoords, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glGenBuffers(1, &s.montanhasIndicesBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.montanhasIndicesBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(uint16_t)) * s.numeroDeIndices,
                     s.verticesIndices, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // 5.
    if (checkIfLevelHasCeiling()) {
        for (auto& montanha : s.montanhasVoadoras) montanha->generateBuffersWithVertexesSize(v, n, c);
    }
}

void GameLogic::apagaBuffers() {
    GameCoreState& s = gameCore();
    if (temContextoGL()) {
        apagaBuffer(s.montanhasVertexBuffer);
        apagaBuffer(s.montanhasTexBuffer);
        apagaBuffer(s.montanhasIndicesBuffer);
    }
    s.montanhasVertexBuffer = s.montanhasTexBuffer = s.montanhasIndicesBuffer = 0;
    apagaCeu(s);
    for (auto& montanha : s.montanhasVoadoras) montanha->deleteBuffers();
}
