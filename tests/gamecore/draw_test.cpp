// The game core's drawing: sprite records and quads, the pose rule, the GL resources of a
// level, and whole frames of real levels drawn headless and read back as pixels. Every frame
// is kept as <build>/screenshots/draw_*.png.
#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "gamecore/framebuffer_functions.h"
#include "gamecore/penguin_sprites.h"
#include "commands/race_runner.h"
#include "gamecore/scene_drawing.h"
#include "commands/shot_command.h"
#include "gamecore_fixture.h"
#include "platform/data/json.h"
#include "platform/device/device_profile.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/image.h"
#include "platform/gfx/snapshot.h"
#include "support/temp_dir.h"

namespace {

std::filesystem::path pastaDasFotos() {
    const char* binario = std::getenv("VANTORO_BINARY_DIR");
    return std::filesystem::path(binario ? binario : ".") / "screenshots";
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

Rgb pixel(const platform::Image& imagem, int x, int y) {
    const std::uint8_t* p = imagem.pixel(x, y);
    return {p[0], p[1], p[2]};
}

int distancia(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

// --- Sprites and the pose rule (no GL) -------------------------------------------------------

TEST(PenguinSprites, AnAtlasQuadPutsTheAnchorOnThePointAndGrowsDownwardsInV) {
    Vec2 q[4];
    verticesFromTexCoord(q, peixeTexCoords, 10.0f, 2.0f, 1.0f);
    // Corners 0 and 1 on the left, 0 and 2 on top; one unit of texture coordinate is 2 units.
    EXPECT_NEAR(q[0].x, 10.0f + 2.0f * (0.5791f - 0.6436f), 1e-5f);
    EXPECT_NEAR(q[2].x, 10.0f + 2.0f * (0.6885f - 0.6436f), 1e-5f);
    EXPECT_NEAR(q[0].y, 2.0f - 2.0f * (0.626f - 0.6621f), 1e-5f);
    EXPECT_NEAR(q[1].y, 2.0f - 2.0f * (0.6992f - 0.6621f), 1e-5f);
    EXPECT_EQ(q[0].x, q[1].x);
    EXPECT_EQ(q[2].x, q[3].x);
    EXPECT_EQ(q[0].y, q[2].y);
    EXPECT_EQ(q[1].y, q[3].y);
    EXPECT_GT(q[0].y, q[1].y);
}

// The outfit sheets are 512x1024 pixels, the atlas square: a quad keeps its sprite's shape.
TEST(PenguinSprites, QuadsKeepTheSpritesShapeOnSheetsAndOnTheAtlas) {
    struct Case {
        int tipo;
        bool atlas;
        float pixelsPorU, pixelsPorV;
    };
    for (const Case c : {Case{0, true, 1024, 1024}, Case{0, false, 512, 1024}, Case{6, true, 512, 1024},
                         Case{13, false, 512, 1024}}) {
        const SpriteRecord* r = nullptr;
        Vec2 q[4];
        carregaPinguim(&r, q, true, false, nullptr, true, c.tipo, c.atlas);
        ASSERT_NE(r, nullptr);
        const float largura = q[2].x - q[0].x, altura = q[0].y - q[1].y;
        const float pixelsLargura = (r->c[4] - r->c[0]) * c.pixelsPorU;
        const float pixelsAltura = (r->c[3] - r->c[1]) * c.pixelsPorV;
        EXPECT_NEAR(largura / altura, pixelsLargura / pixelsAltura, 1e-4f) << "type " << c.tipo;
        // The anchor (0, 0) is inside the sprite.
        EXPECT_LT(q[0].x, 0.0f);
        EXPECT_GT(q[2].x, 0.0f);
        EXPECT_GT(q[0].y, 0.0f);
        EXPECT_LT(q[1].y, 0.0f);
    }
}

TEST(PenguinSprites, OutfitsPickTheirOwnRecordsAndUnknownTypesTheNormalOnes) {
    struct Case {
        int tipo;
        bool atlas;
        const SpriteRecord* andaFechado;
        const SpriteRecord* voaAberto;
    };
    const Case casos[] = {
        {0, true, &pinguimTexCoordsAnda, &pinguimTexCoordsVoaAsa1},
        {0, false, &normalAndarBracofechadoTexCoords, &normalVoarBracoabertoTexCoords},
        {4, true, &magoAndarBracofechadoTexCoords, &magoVoarBracoabertoTexCoords},
        {11, true, &bombeiroAndarBracofechadoTexCoords, &bombeiroVoarBracoabertoTexCoords},
        {13, true, &spaceAndarBracofechadoTexCoords, &spaceVoarBracoAbertoTexCoords},
        {14, true, &normalAndarBracofechadoTexCoords, &normalVoarBracoabertoTexCoords},
        {-3, false, &normalAndarBracofechadoTexCoords, &normalVoarBracoabertoTexCoords},
    };
    resetGameCore();
    gameCore().gameState = kGameStateRodando;
    for (const Case& c : casos) {
        const SpriteRecord* r = nullptr;
        Vec2 q[4];
        carregaPinguim(&r, q, true, false, nullptr, true, c.tipo, c.atlas);
        EXPECT_EQ(r, c.andaFechado) << "type " << c.tipo;
        int batida = 8;  // the next beat is 1: wings open only above 4
        for (int i = 0; i < 5; ++i) carregaPinguim(&r, q, false, false, &batida, false, c.tipo, c.atlas);
        EXPECT_EQ(r, c.voaAberto) << "type " << c.tipo;
    }
}

TEST(PenguinSprites, ThePoseRuleFollowsFingerAndGroundAndFreezesOutsideTheRace) {
    resetGameCore();
    GameCoreState& s = gameCore();
    const SpriteRecord& aa = normalAndarBracoabertoTexCoords;
    const SpriteRecord& af = normalAndarBracofechadoTexCoords;
    const SpriteRecord& va = normalVoarBracoabertoTexCoords;
    const SpriteRecord& vf = normalVoarBracofechadoTexCoords;
    const SpriteRecord& m = normalMergulhoTexCoords;
    auto pose = [&](const SpriteRecord* antes, bool andando, bool tocando, int* batida, bool forcado) {
        const SpriteRecord* r = antes;
        carregaTexturaPinguim(&r, andando, tocando, batida, forcado, aa, af, va, vf, m);
        return r;
    };
    int batida = 0;
    s.gameState = kGameStateRodando;
    EXPECT_EQ(pose(&m, true, true, &batida, false), &af);
    EXPECT_EQ(pose(&m, true, false, &batida, false), &aa);
    EXPECT_EQ(pose(&aa, false, true, &batida, false), &m);
    // Flying with the finger up: four frames wings closed, four open, and again.
    batida = 0;
    std::string batidas;
    for (int i = 0; i < 16; ++i) batidas += pose(&aa, false, false, &batida, false) == &va ? 'A' : 'f';
    EXPECT_EQ(batidas, "ffffAAAAffffAAAA");
    // Frozen while waiting, and after the finish; forced always walks with wings closed.
    s.gameState = kGameStateEsperando;
    batida = 3;
    EXPECT_EQ(pose(&m, true, false, &batida, false), &m);
    EXPECT_EQ(batida, 3);
    s.gameState = kGameStateRodando;
    s.chegouNoFimDaFase = true;
    EXPECT_EQ(pose(&m, true, false, &batida, false), &m);
    EXPECT_EQ(pose(&m, false, false, &batida, true), &af);
    EXPECT_EQ(batida, 3);
}

TEST(PenguinSprites, SheetRecordsAreTheArtsRecords) {
    const std::string texto =
        testsupport::readFile(std::filesystem::path(std::getenv("VANTORO_SOURCE_DIR")) / "assets/art/penguin_sheets.json");
    const std::optional<platform::Json> folhas = platform::parseJson(texto);
    ASSERT_TRUE(folhas);
    const struct {
        const char* nome;
        const SpriteRecord& registro;
    } amostras[] = {
        {"normalAndarBracoabertoTexCoords", normalAndarBracoabertoTexCoords},
        {"normalMergulhoTexCoords", normalMergulhoTexCoords},
        {"pinguinetteVoarBracofechadoTexCoords", pinguinetteVoarBracofechadoTexCoords},
        {"zumbiAndarBracofechadoTexCoords", zumbiAndarBracofechadoTexCoords},
        {"spaceVoarBracoAbertoTexCoords", spaceVoarBracoAbertoTexCoords},
        {"soldadoVoarBracofechadoTexCoords", soldadoVoarBracofechadoTexCoords},
    };
    EXPECT_EQ((*folhas)["records"].size(), 70u);
    for (const auto& a : amostras) {
        const platform::Json& r = (*folhas)["records"][a.nome];
        const float* c = a.registro.c;
        const float esperado[10] = {r["c0"][0], r["c0"][1], r["c0"][0], r["c3"][1], r["c3"][0],
                                    r["c0"][1], r["c3"][0], r["c3"][1], r["anchor"][0], r["anchor"][1]};
        for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(c[i], esperado[i]) << a.nome << " pair value " << i;
    }
}

TEST(PenguinSprites, TheTestSheetIsTheNormalOneWhateverThePenguin) {
    for (int tipo : {0, 5, 13, 99}) {
        const TextureTestObject t = TextureTestManager::getTextureTestObjectForPenguin(tipo);
        EXPECT_EQ(t.textureName(), "Normal_Penguin.png");
        EXPECT_EQ(t.andarBracoabertoTexCoords(), &normalAndarBracoabertoTexCoords);
        EXPECT_EQ(t.mergulhoTexCoords(), &normalMergulhoTexCoords);
    }
}

// --- Frames drawn headless -------------------------------------------------------------------

// Where the camera of the last frame put things: world point to pixel (row 0 at the top).
struct Camera {
    float base, z, r, xSeguido;
    int w, h;
    float coluna(float wx) const { return ((wx - xSeguido - z) / (z * r) + 1.0f) * 0.5f * w; }
    float linha(float wy) const { return h - (wy - base) / (2.0f * z) * h; }
    float xDaColuna(int c) const { return ((2.0f * (c + 0.5f) / w) - 1.0f) * z * r + xSeguido + z; }
    float yDaLinha(int l) const { return (h - (l + 0.5f)) / h * 2.0f * z + base; }
};

class DrawTest : public GameCoreTest {
protected:
    void SetUp() override {
        GameCoreTest::SetUp();
        aparelhoAnterior = platform::DeviceProfile::current();
        usaAparelho("phone");
    }
    void TearDown() override {
        contexto.reset();
        platform::DeviceProfile::setCurrent(aparelhoAnterior);
        GameCoreTest::TearDown();
    }
    void usaAparelho(const std::string& nome) {
        platform::DeviceProfile::setCurrent(*platform::DeviceProfile::named(nome));
        const platform::ScreenSize px = platform::DeviceProfile::current().landscapePixels();
        contexto.reset();
        contexto = platform::createHeadlessContext(static_cast<int>(px.width), static_cast<int>(px.height));
        ASSERT_NE(contexto, nullptr);
        ASSERT_TRUE(contexto->bindDrawable());
    }
    // Races as `vantoro shot` does and keeps the first frame at race time t or later.
    platform::Image corridaAte(const RaceOptions& o, double t, GLenum* erro) {
        platform::Image foto;
        *erro = GL_NO_ERROR;
        runRace(o, [&] {
            const GLenum e = glGetError();
            if (e != GL_NO_ERROR) *erro = e;
            if (gameCore().tempoSoFar < t) return false;
            foto = platform::snapshot(contexto->drawable());
            return true;
        });
        return foto;
    }
    Camera camera() const {
        const GameCoreState& st = gameCore();
        return {st.baseDaCamera, st.zoomDaCamera, st.screenRatio, st.sPinguim.x, contexto->pixelWidth(),
                contexto->pixelHeight()};
    }
    // The hills' surface at world x, from the mesh as drawn.
    static std::optional<float> superficie(float wx) {
        const GameCoreState& st = gameCore();
        const int c = st.verticesPorMontanha;
        for (int h = 0; h < st.numeroDeMontanhas; ++h) {
            const Vec2* linha = st.montanhasVertices + h * (c + 3) + 2;
            for (int i = 0; i < c - 1; ++i) {
                const Vec2 a = linha[i], b = linha[i + 1];  // x falls along the row
                if (b.x <= wx && wx <= a.x && a.x > b.x) return b.y + (a.y - b.y) * (wx - b.x) / (a.x - b.x);
            }
        }
        return std::nullopt;
    }

    platform::DeviceProfile aparelhoAnterior;
    std::unique_ptr<platform::GlContext> contexto;
};

// The colours a picture without the penguin would have: the background's texel for the sky,
// the ground strip's texels for the hills.
class Model {
public:
    Model(platform::Image atlas, const SpriteRecord* fundo, const SpriteRecord* chao)
        : atlas_(std::move(atlas)), fundo_(fundo) {
        // Every texel the strip's five pairs span.
        const float* t = chao->c;
        const float u0 = std::min({t[0], t[2], t[4], t[6], t[8]}), u1 = std::max({t[0], t[2], t[4], t[6], t[8]});
        const float v0 = std::min({t[1], t[3], t[5], t[7], t[9]}), v1 = std::max({t[1], t[3], t[5], t[7], t[9]});
        for (float v = v0; v <= v1; v += 0.5f / atlas_.height) {
            for (float u = u0; u <= u1 + 1e-6f; u += 0.5f / atlas_.width) {
                const Rgb cor = texel(u, v);
                const bool nova = std::none_of(coresDoChao_.begin(), coresDoChao_.end(),
                                               [&](Rgb c) { return distancia(c, cor) <= 2; });
                if (nova) coresDoChao_.push_back(cor);
            }
        }
    }
    Rgb ceu(int coluna, int linha, int w, int h) const {
        const float* t = fundo_->c;
        return texel(t[0] + (coluna + 0.5f) / w * (t[4] - t[0]), t[1] + (linha + 0.5f) / h * (t[3] - t[1]));
    }
    // How far a colour is from every texel of the ground strip.
    int longeDoChao(Rgb cor) const {
        int melhor = 255;
        for (Rgb c : coresDoChao_) melhor = std::min(melhor, distancia(cor, c));
        return melhor;
    }

private:
    Rgb texel(float u, float v) const {
        const int x = std::clamp(static_cast<int>(u * atlas_.width), 0, atlas_.width - 1);
        const int y = std::clamp(static_cast<int>(v * atlas_.height), 0, atlas_.height - 1);
        return pixel(atlas_, x, y);
    }

    platform::Image atlas_;
    const SpriteRecord* fundo_;
    std::vector<Rgb> coresDoChao_;
};

struct WorldCase {
    int mundo, fase, pinguim;
    double tempo;
    const char* aparelho;
    const char* toques;  // "hold", or a script
};

void PrintTo(const WorldCase& c, std::ostream* os) {
    *os << "world " << c.mundo << " level " << c.fase << " penguin " << c.pinguim << " at " << c.tempo << " s on "
        << c.aparelho;
}

class WorldFrames : public DrawTest, public ::testing::WithParamInterface<WorldCase> {};

// A level of every world at a race time: the sky where nothing is in front of it, the hills
// filled with their ground strip below the surface, and the penguin at its place.
TEST_P(WorldFrames, SkyHillsAndPenguinAreWhereTheyMustBe) {
    const WorldCase caso = GetParam();
    usaAparelho(caso.aparelho);
    RaceOptions o;
    o.world = caso.mundo;
    o.level = caso.fase;
    o.penguin = caso.pinguim;
    o.seed = 5;
    std::string erroDoScript;
    if (std::string(caso.toques) == "hold") {
        o.touches = {{0.0, true}};
    } else {
        o.touches = *parseTouchScript(caso.toques, &erroDoScript);
    }
    GLenum erro = GL_NO_ERROR;
    const platform::Image foto = corridaAte(o, caso.tempo, &erro);
    ASSERT_FALSE(foto.empty());
    EXPECT_EQ(erro, static_cast<GLenum>(GL_NO_ERROR));
    const std::string nome = "draw_world" + std::to_string(caso.mundo) + "_level" + std::to_string(caso.fase) + "_" +
                             caso.aparelho + ".png";
    EXPECT_TRUE(platform::savePng(foto, pastaDasFotos() / nome));

    const GameCoreState& st = gameCore();
    ASSERT_GE(st.tempoSoFar, caso.tempo);
    const Camera cam = camera();
    const std::unique_ptr<platform::Image> atlas = GameLogic::getImageFromTextureName(
        caso.mundo == 6 ? "TexturaEverest_A_1024.png"
                        : std::string(caso.mundo == 1   ? "TexturaAntartida_Old.png"
                                      : caso.mundo == 2 ? "TexturaSahara_Old.png"
                                      : caso.mundo == 3 ? "TexturaRio_Old.png"
                                      : caso.mundo == 4 ? "TexturaRainbow.png"
                                                        : "TexturaHawaii_Old.png"));
    ASSERT_NE(atlas, nullptr);
    const Model modelo(*atlas, st.fundoTexCoords, st.montanhaTexCoords);

    // The penguin's box on screen: 0.15 units around its anchor, which is on its body whatever
    // its pose; 0.4 units around it is kept clear of the sky and hill checks.
    const float px = cam.coluna(st.sPinguim.x), py = cam.linha(st.sPinguim.y);
    const float unidade = cam.h / (2.0f * cam.z);
    const float meio = 0.15f * unidade;
    auto foraDoPinguim = [&](int c, int l) {
        return std::abs(c - px) > 0.4f * unidade || std::abs(l - py) > 0.4f * unidade;
    };

    // Sky: the top rows of columns whose ground is well below them show the background.
    int colunasDeCeu = 0;
    for (int coluna = 8; coluna < cam.w; coluna += cam.w / 16) {
        const std::optional<float> chao = superficie(cam.xDaColuna(coluna));
        if (!chao || cam.linha(*chao) < cam.h * 0.35f || !foraDoPinguim(coluna, 4)) continue;
        ++colunasDeCeu;
        EXPECT_LE(distancia(pixel(foto, coluna, 4), modelo.ceu(coluna, 4, cam.w, cam.h)), 16)
            << nome << ": sky at column " << coluna;
    }
    EXPECT_GE(colunasDeCeu, 2) << nome;

    // Hills: below the surface (past the rim of worlds 2 and 3) the ground strip's colours.
    int colunasDeMorro = 0;
    for (int coluna = 8; coluna < cam.w; coluna += cam.w / 16) {
        const std::optional<float> chao = superficie(cam.xDaColuna(coluna));
        if (!chao) continue;
        const int linha = static_cast<int>(cam.linha(*chao)) + 24;
        if (linha >= cam.h - 60 || linha < 0 || !foraDoPinguim(coluna, linha)) continue;  // icons at the bottom
        ++colunasDeMorro;
        EXPECT_LE(modelo.longeDoChao(pixel(foto, coluna, linha)), 12) << nome << ": hill at column " << coluna;
    }
    EXPECT_GE(colunasDeMorro, 3) << nome;

    // Where one hill meets the next the ground goes on without a seam: the columns just left and
    // right of the meeting line are shaded alike all the way down.
    int emendas = 0;
    for (int h = 1; h < st.numeroDeMontanhas; ++h) {
        const int c = static_cast<int>(std::lround(cam.coluna(st.montanhasX[2 * h])));
        if (c < 4 || c >= cam.w - 4) continue;
        const std::optional<float> chao = superficie(st.montanhasX[2 * h] + 0.01f);
        if (!chao) continue;
        // From under the surface down to where the progress icons begin.
        const int topo = static_cast<int>(cam.linha(*chao)) + 8;
        double diferenca = 0;
        int linhas = 0;
        for (int l = std::max(topo, 0); l < static_cast<int>(cam.h * 0.89f); ++l) {
            if (!foraDoPinguim(c, l)) continue;
            diferenca += distancia(pixel(foto, c - 2, l), pixel(foto, c + 2, l));
            ++linhas;
        }
        if (linhas < 10) continue;
        ++emendas;
        EXPECT_LT(diferenca / linhas, 0.5) << nome << ": a seam where hill " << h << " begins, column " << c;
    }
    std::printf("%s: %d hill joins checked\n", nome.c_str(), emendas);

    // The penguin: its box differs from the picture without it; a box as large further right
    // at the same height does not.
    auto diferentes = [&](int c0, int l0) {
        int n = 0, total = 0;
        const int m = static_cast<int>(meio);
        for (int l = std::max(0, l0 - m); l < std::min(cam.h, l0 + m); ++l) {
            for (int c = std::max(0, c0 - m); c < std::min(cam.w, c0 + m); ++c) {
                const std::optional<float> chao = superficie(cam.xDaColuna(c));
                if (!chao) continue;
                const float y = cam.yDaLinha(l);
                if (std::abs(y - *chao) < 0.05f) continue;  // the surface line and its rim
                const Rgb esperado = y > *chao ? modelo.ceu(c, l, cam.w, cam.h) : Rgb{};
                const bool difere = y > *chao ? distancia(pixel(foto, c, l), esperado) > 40
                                              : modelo.longeDoChao(pixel(foto, c, l)) > 40;
                n += difere;
                ++total;
            }
        }
        return total > 0 ? static_cast<double>(n) / total : 0.0;
    };
    const double noPinguim = diferentes(static_cast<int>(px), static_cast<int>(py));
    const double aoLado = diferentes(static_cast<int>(px + cam.w * 0.4f), static_cast<int>(py));
    EXPECT_GT(noPinguim, 0.15) << nome << ": penguin";
    EXPECT_LT(aoLado, 0.03) << nome << ": beside it";
    std::printf("%s: penguin box %.2f, beside it %.2f\n", nome.c_str(), noPinguim, aoLado);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWorld, WorldFrames,
    ::testing::Values(WorldCase{1, 1, 0, 3.0, "phone", "hold"}, WorldCase{2, 1, 6, 3.0, "phone", "hold"},
                      WorldCase{3, 2, 13, 5.0, "pad", "0 down\n1.5 up\n2.5 down\n4 up\n"},
                      WorldCase{4, 3, 7, 6.0, "phone4", "0 down\n1.5 up\n2.5 down\n4 up\n"},
                      WorldCase{5, 3, 8, 6.0, "phone", "0 down\n1.5 up\n2.5 down\n4 up\n"},
                      WorldCase{6, 1, 9, 2.0, "phone", "hold"}),
    [](const ::testing::TestParamInfo<WorldCase>& i) { return "World" + std::to_string(i.param.mundo); });

// Worlds 2 and 3 draw their hills twice: untextured in the world's colour, then textured a
// little lower, leaving a coloured rim along the crests.
TEST_F(DrawTest, DesertAndJungleHillsHaveAColouredRim) {
    for (const auto& [mundo, cor] : {std::pair{2, Rgb{144, 97, 0}}, std::pair{3, Rgb{12, 66, 0}}}) {
        RaceOptions o;
        o.world = mundo;
        o.level = 1;
        o.touches = {{0.0, true}};
        GLenum erro = GL_NO_ERROR;
        const platform::Image foto = corridaAte(o, 1.0, &erro);
        ASSERT_FALSE(foto.empty());
        const Camera cam = camera();
        int medidas = 0;
        for (int coluna = cam.w / 2; coluna < cam.w - 8; coluna += 37) {
            const std::optional<float> chao = superficie(cam.xDaColuna(coluna));
            if (!chao) continue;
            // 0.01 units under the surface: inside the 0.02 rim.
            const int linha = static_cast<int>(cam.linha(*chao - 0.01f));
            if (linha < 0 || linha >= cam.h - 60) continue;
            ++medidas;
            EXPECT_LE(distancia(pixel(foto, coluna, linha), cor), 6) << "world " << mundo << " column " << coluna;
        }
        EXPECT_GE(medidas, 3);
    }
}

// Clouds and snow come only with enhanced graphics, and only in the first world.
TEST_F(DrawTest, EnhancedGraphicsAddCloudsAndSnowToTheFirstWorldOnly) {
    for (const int mundo : {1, 2}) {
        RaceOptions o;
        o.world = mundo;
        o.level = 1;
        o.touches = {{0.0, true}};
        GLenum erro = GL_NO_ERROR;
        AppDelegate::shared().useEnhancedGraphics = false;
        const platform::Image simples = corridaAte(o, 2.0, &erro);
        AppDelegate::shared().useEnhancedGraphics = true;
        const platform::Image realcada = corridaAte(o, 2.0, &erro);
        AppDelegate::shared().useEnhancedGraphics = false;
        ASSERT_FALSE(simples.empty());
        ASSERT_EQ(simples.pixels.size(), realcada.pixels.size());
        EXPECT_EQ(erro, static_cast<GLenum>(GL_NO_ERROR));
        int diferentes = 0;
        for (size_t i = 0; i < simples.pixels.size(); i += 4) diferentes += simples.pixels[i] != realcada.pixels[i];
        if (mundo == 1) {
            EXPECT_GT(diferentes, 2000);
            EXPECT_TRUE(platform::savePng(realcada, pastaDasFotos() / "draw_world1_enhanced.png"));
        } else {
            EXPECT_EQ(diferentes, 0);
        }
    }
}

// A super fish: a ring of yellow stars around the penguin and a trail of coloured stars.
TEST_F(DrawTest, ASuperFishDrawsRingsAndATrail) {
    loja().usePenguin(0);
    loja().setEstoqueDePeixes(3);
    ASSERT_TRUE(GameLogic::carregaFase(1, 1));
    GameLogic::touchesBegan();
    GameLogic::touchesEnded();
    for (int i = 0; i < 60; ++i) quadro();
    const platform::Image antes = platform::snapshot(contexto->drawable());
    GameLogic::tryToUseSuperFish();
    ASSERT_EQ(gameCore().impulsoPinguim.contadorDeAneis, 1);
    for (int i = 0; i < 12; ++i) quadro();
    const platform::Image foto = platform::snapshot(contexto->drawable());
    EXPECT_TRUE(platform::savePng(foto, pastaDasFotos() / "draw_super_fish.png"));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Strong yellow and strong red: the stars (and, before them, only the fish's fins and the
    // penguin's feet and beak).
    auto estrelas = [](const platform::Image& imagem) {
        int n = 0;
        for (int y = 0; y < imagem.height; ++y) {
            for (int x = 0; x < imagem.width; ++x) {
                const Rgb p = pixel(imagem, x, y);
                n += (p.r > 200 && p.g > 150 && p.b < 90) || (p.r > 200 && p.g < 90 && p.b < 90);
            }
        }
        return n;
    };
    EXPECT_GT(estrelas(foto), estrelas(antes) + 1000);
}

// A level start makes the three texture names and the hill buffers; termina deletes them.
TEST_F(DrawTest, TexturesAndBuffersLiveFromTheLevelStartToTermina) {
    loja().usePenguin(6);
    ASSERT_TRUE(GameLogic::carregaFase(1, 1));
    const GameCoreState& st = gameCore();
    const unsigned nomes[3] = {st.texturas[0], st.texturas[1], st.texturas[2]};
    EXPECT_NE(nomes[0], nomes[1]);
    EXPECT_NE(nomes[1], nomes[2]);
    EXPECT_TRUE(glIsTexture(nomes[0]));  // the atlas
    EXPECT_TRUE(glIsTexture(nomes[1]));  // the ninja's sheet
    EXPECT_EQ(st.texturaDoMundo, nomes[0]);
    EXPECT_EQ(st.texturaDoPinguim, nomes[1]);
    const unsigned buffers[3] = {st.montanhasVertexBuffer, st.montanhasTexBuffer, st.montanhasIndicesBuffer};
    for (unsigned b : buffers) EXPECT_TRUE(glIsBuffer(b));
    // Each hill a fan around its first vertex, every index inside the mesh.
    const int c = st.verticesPorMontanha;
    for (int i = 0; i < st.numeroDeIndices; ++i) ASSERT_LT(st.verticesIndices[i], st.numeroDeVerticesDasMontanhas);
    EXPECT_EQ(st.verticesIndices[3 * (c + 3) + 0], c + 3);
    EXPECT_EQ(st.verticesIndices[3 * (c + 3) + 4], c + 3 + 2);
    EXPECT_EQ(st.verticesIndices[3 * (c + 2)], 0);  // the empty last slot of hill 0
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    GameLogic::termina();
    for (unsigned t : nomes) EXPECT_FALSE(glIsTexture(t));
    for (unsigned b : buffers) EXPECT_FALSE(glIsBuffer(b));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Starting the level again gives back the textures and buffers of the level in play first: as
// many live as after one start, however often it restarts.
TEST_F(DrawTest, ReloadingALevelKeepsNoTexturesOrBuffersOfTheOldOne) {
    loja().usePenguin(6);
    ASSERT_TRUE(GameLogic::carregaFase(1, 1, true, false, 6, 8));
    auto vivos = [](GLboolean (*existe)(GLuint)) {
        int n = 0;
        for (GLuint nome = 1; nome < 400; ++nome) n += existe(nome) ? 1 : 0;
        return n;
    };
    const int texturas = vivos(glIsTexture), buffers = vivos(glIsBuffer);
    EXPECT_EQ(texturas, 3);
    EXPECT_GE(buffers, 3);
    for (int i = 0; i < 5; ++i) GameLogic::recarregaFase();
    EXPECT_EQ(vivos(glIsTexture), texturas);
    EXPECT_EQ(vivos(glIsBuffer), buffers);
    EXPECT_EQ(gameCore().gameState, kGameStateEsperando);
    EXPECT_EQ(gameCore().tipoDoPinguimDoAdversario, 8);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The sky is drawn once a level and put back in the frames after: a level started over another
// one, and a framebuffer of another size, show their own sky, as a level's first frame does.
TEST_F(DrawTest, ALevelOrAFramebufferOfAnotherSizeShowsItsOwnSky) {
    const int w = contexto->pixelWidth(), h = contexto->pixelHeight();
    auto comeca = [&](int mundo) {
        ASSERT_TRUE(GameLogic::carregaFase(1, mundo));
        glViewport(0, 0, w, h);
    };
    auto foto = [&] { return platform::snapshot(contexto->drawable()).pixels; };

    // Nothing kept before: the first frame of the desert, full size and in a quarter.
    comeca(2);
    quadro();
    const std::vector<std::uint8_t> deserto = foto();
    GameLogic::termina();
    comeca(2);
    glViewport(0, 0, w / 2, h / 2);
    quadro();
    quadro();
    const std::vector<std::uint8_t> desertoMenor = foto();
    GameLogic::termina();

    // The desert started over the first world, whose sky was kept; then the framebuffer shrinks.
    comeca(1);
    quadro();
    quadro();
    comeca(2);
    quadro();
    EXPECT_TRUE(foto() == deserto) << "the first world's sky stayed";
    glViewport(0, 0, w / 2, h / 2);
    quadro();
    EXPECT_TRUE(foto() == desertoMenor) << "the full-size sky was put into the smaller framebuffer";
    GameLogic::termina();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The game view draws the scene into a framebuffer's texture, where the kept sky is copied back
// instead of drawn: its frames are those of a framebuffer the sky is drawn into (a renderbuffer
// of the same format), for a level started over another one too, and the level's end lets the
// sky's framebuffer go with the sky.
TEST_F(DrawTest, TheSkyCopiedIntoAFramebufferTextureShowsTheFramesOfTheSkyDrawn) {
    const int w = contexto->pixelWidth(), h = contexto->pixelHeight();
    const FramebufferFunctions f = funcoesDeFramebuffer(*contexto);
    ASSERT_TRUE(f.ok());
    auto renderbuffers = [&](const char* nome) { return contexto->procAddress(nome); };
    const auto genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSOESPROC>(renderbuffers("glGenRenderbuffersOES"));
    const auto bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFEROESPROC>(renderbuffers("glBindRenderbufferOES"));
    const auto storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEOESPROC>(renderbuffers("glRenderbufferStorageOES"));
    const auto attach = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFEROESPROC>(renderbuffers("glFramebufferRenderbufferOES"));
    const auto deleteRenderbuffers =
        reinterpret_cast<PFNGLDELETERENDERBUFFERSOESPROC>(renderbuffers("glDeleteRenderbuffersOES"));
    ASSERT_TRUE(genRenderbuffers && bindRenderbuffer && storage && attach && deleteRenderbuffers);

    GLuint framebuffers[2] = {}, renderbuffer = 0, textura = 0;
    f.gen(2, framebuffers);
    genRenderbuffers(1, &renderbuffer);
    bindRenderbuffer(GL_RENDERBUFFER_OES, renderbuffer);
    storage(GL_RENDERBUFFER_OES, GL_RGBA8_OES, w, h);
    f.bind(GL_FRAMEBUFFER_OES, framebuffers[0]);
    attach(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);
    ASSERT_EQ(f.status(GL_FRAMEBUFFER_OES), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
    glGenTextures(1, &textura);
    glBindTexture(GL_TEXTURE_2D, textura);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    f.bind(GL_FRAMEBUFFER_OES, framebuffers[1]);
    f.texture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, textura, 0);
    ASSERT_EQ(f.status(GL_FRAMEBUFFER_OES), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));

    auto comeca = [&](int mundo) {
        ASSERT_TRUE(GameLogic::carregaFase(1, mundo));
        glViewport(0, 0, w, h);
    };
    auto foto = [&] { return platform::snapshot(contexto->drawable()).pixels; };
    std::vector<std::vector<std::uint8_t>> desenhados;
    f.bind(GL_FRAMEBUFFER_OES, framebuffers[0]);
    comeca(2);
    for (int i = 0; i < 3; ++i) {
        quadro();
        desenhados.push_back(foto());
    }
    EXPECT_EQ(gameCore().ceuFramebuffer, 0u) << "a renderbuffer has no texture to copy into";
    GameLogic::termina();

    f.bind(GL_FRAMEBUFFER_OES, framebuffers[1]);
    comeca(1);
    quadro();
    quadro();
    EXPECT_NE(gameCore().ceuFramebuffer, 0u) << "the first world's sky was not copied";
    comeca(2);
    for (int i = 0; i < 3; ++i) {
        quadro();
        EXPECT_TRUE(foto() == desenhados[i]) << "frame " << i;
    }
    GameLogic::termina();
    EXPECT_EQ(gameCore().ceuFramebuffer, 0u);

    f.bind(GL_FRAMEBUFFER_OES, 0);
    f.del(2, framebuffers);
    deleteRenderbuffers(1, &renderbuffer);
    glDeleteTextures(1, &textura);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DrawTest, BundleImagesAreFoundByTheirFileNames) {
    const std::unique_ptr<platform::Image> folha = GameLogic::getImageFromTextureName("Normal_Penguin.png");
    ASSERT_NE(folha, nullptr);
    EXPECT_EQ(folha->width, 512);
    EXPECT_EQ(folha->height, 1024);
    EXPECT_EQ(GameLogic::getImageFromTextureName("Nobody_Penguin.png"), nullptr);
    EXPECT_EQ(GameLogic::getImageFromTextureName("png"), nullptr);
    GameLogic::loadTexture(nullptr, 1);  // a missing image changes nothing
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Drawing keeps no state of its own that the race depends on: a race on floating mountains
// runs the same without a GL context as with one.
TEST_F(DrawTest, ARaceRunsTheSameWithAndWithoutDrawing) {
    RaceOptions o;
    o.world = 6;
    o.level = 2;
    o.touches = {{0.0, true}, {2.0, false}, {3.0, true}, {6.0, false}};
    const RaceResult desenhada = runRace(o);
    contexto->clearCurrent();
    ASSERT_FALSE(temContextoGL());
    const RaceResult semDesenho = runRace(o);
    ASSERT_TRUE(contexto->makeCurrent());
    EXPECT_EQ(desenhada.frames, semDesenho.frames);
    EXPECT_EQ(desenhada.raceTime, semDesenho.raceTime);
    EXPECT_EQ(desenhada.x, semDesenho.x);
    EXPECT_EQ(desenhada.y, semDesenho.y);
}

// `vantoro shot`: the frame at the race time, at the device's size in pixels.
TEST_F(DrawTest, TheShotCommandWritesTheFrameAtTheDevicesSize) {
    usaAparelho("pad");
    testsupport::TempDir pasta;
    std::string erro;
    const std::optional<ShotOptions> o = parseShotArguments(
        {"--world", "3", "--level", "2", "--time", "1.5", "--out", (pasta / "w3.png").string(), "--touches", "hold"},
        &erro);
    ASSERT_TRUE(o) << erro;
    EXPECT_EQ(o->race.touches.size(), 1u);
    ASSERT_TRUE(takeShot(*o, &erro)) << erro;
    const platform::Image foto = platform::loadPng(pasta / "w3.png");
    EXPECT_EQ(foto.width, 1024);
    EXPECT_EQ(foto.height, 768);

    for (const std::vector<std::string>& errado :
         {std::vector<std::string>{"--world", "3", "--level", "2", "--time", "1"},
          std::vector<std::string>{"--world", "3", "--level", "2", "--out", "x.png"},
          std::vector<std::string>{"--world", "3", "--level", "2", "--time", "-1", "--out", "x.png"},
          std::vector<std::string>{"--world", "9", "--level", "2", "--time", "1", "--out", "x.png"},
          std::vector<std::string>{"--world", "3", "--level", "2", "--time", "1", "--out"}}) {
        EXPECT_FALSE(parseShotArguments(errado, &erro));
        EXPECT_FALSE(erro.empty());
    }
}

// --- Ghosts ------------------------------------------------------------------------------------

class GhostTest : public DrawTest {
protected:
    // A multiplayer race against the soldier, the opponent's recorded run `adiante` units
    // ahead of the penguin's start at its height, with a super fish in frames 1 to 12.
    void comecaCorrida(float adiante) {
        loja().usePenguin(0);
        ASSERT_TRUE(GameLogic::carregaFase(1, 1, true, false, 0, 5));
        GameCoreState& st = gameCore();
        st.tamanhoCorridaFantasma = 60;
        for (int k = 0; k < st.tamanhoCorridaFantasma; ++k) {
            st.corridaFantasma[k] = RaceFrame{st.sPinguim.x + adiante, st.sPinguim.y + 0.3f, 0.0f, 0.0f, 0.0f,
                                              (k >= 1 && k <= 12) ? 4 : 0};
        }
        GameLogic::touchesBegan();
        GameLogic::touchesEnded();
    }
};

TEST_F(GhostTest, TheOpponentIsDrawnRedAndItsBurstsStopAtEightRings) {
    comecaCorrida(0.8f);
    for (int i = 0; i < 130; ++i) quadro();  // a little over two seconds of race
    const GameCoreState& st = gameCore();
    ASSERT_GT(st.tempoSoFar, 1.5);
    EXPECT_EQ(st.impulsoFantasmaAdversario.contadorDeAneis, 8);
    EXPECT_EQ(st.impulsoFantasmaAdversario.contadorDeRastros, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const platform::Image foto = platform::snapshot(contexto->drawable());
    EXPECT_TRUE(platform::savePng(foto, pastaDasFotos() / "draw_ghost_opponent.png"));
    // Around the ghost's place the picture is tinted red.
    const Camera cam = camera();
    const RaceFrame& ultimo = st.corridaFantasma[st.tamanhoCorridaFantasma - 1];
    const int gx = static_cast<int>(cam.coluna(ultimo.x)), gy = static_cast<int>(cam.linha(ultimo.y));
    int vermelhos = 0;
    for (int l = std::max(0, gy - 30); l < std::min(cam.h, gy + 30); ++l) {
        for (int c = std::max(0, gx - 30); c < std::min(cam.w, gx + 30); ++c) {
            const Rgb p = pixel(foto, c, l);
            vermelhos += p.r > p.g + 40 && p.r > p.b + 20;
        }
    }
    EXPECT_GT(vermelhos, 200);
}

// A run recorded by the race command, raced again as a ghost by the shot command: at two race
// times the ghost stands where the recorded frames put it. The same race recorded without a
// ghost gives the picture the ghost is drawn over.
TEST_F(GhostTest, ARecordedRunIsDrawnWhereItsFramesPutIt) {
    testsupport::TempDir pasta;
    RaceOptions gravar;
    gravar.world = 1;
    gravar.level = 1;
    gravar.touches = {{0.0, true}};
    gravar.record = pasta / "run.bin";
    const RaceResult gravada = runRace(gravar);
    ASSERT_TRUE(gravada.finished && gravada.recordWritten);
    std::string erro;
    const auto corrida = leArquivoDeCorrida(*gravar.record, &erro);
    ASSERT_TRUE(corrida) << erro;

    // The player lifts the finger for a moment: the ghost pulls ahead, still on the screen.
    const std::string toques = (pasta / "touches.txt").string();
    testsupport::writeFile(toques, "0 down\n0.6 up\n0.7 down\n");
    auto foto = [&](double t, std::vector<std::string> extra) {
        const auto arquivo = pasta / "shot.png";
        std::vector<std::string> palavras = {"--world", "1", "--level", "1", "--time", std::to_string(t), "--out",
                                             arquivo.string(), "--touches", toques};
        palavras.insert(palavras.end(), extra.begin(), extra.end());
        const std::optional<ShotOptions> o = parseShotArguments(palavras, &erro);
        EXPECT_TRUE(o && takeShot(*o, &erro)) << erro;
        return platform::loadPng(arquivo);
    };
    for (const double t : {3.0, 6.0}) {
        SCOPED_TRACE("race time " + std::to_string(t));
        const platform::Image semFantasma = foto(t, {"--record", (pasta / "other.bin").string()});
        const platform::Image comFantasma =
            foto(t, {"--ghost", gravar.record->string(), "--ghost-time", std::to_string(gravada.raceTime)});
        ASSERT_EQ(comFantasma.width, contexto->pixelWidth());
        ASSERT_EQ(semFantasma.width, comFantasma.width);
        platform::savePng(comFantasma, pastaDasFotos() / ("draw_ghost_recorded_" + std::to_string(int(t)) + "s.png"));
        // Where the frames put it: between frame k and k + 1 of the drawn race time.
        const GameCoreState& st = gameCore();
        ASSERT_GE(st.tempoSoFar, t);
        const int k = static_cast<int>(st.tempoSoFar * 10.0);
        const float f = static_cast<float>(st.tempoSoFar * 10.0 - k);
        const RaceFrame &a = (*corrida)[k], &b = (*corrida)[k + 1];
        const float gx = a.x + f * (b.x - a.x), gy = a.y + f * (b.y - a.y);
        EXPECT_GT(gx - st.sPinguim.x, 0.3f);  // clear of the player's penguin
        const Camera cam = camera();
        // The pixels the ghost changed, above the progress icons, make one penguin-sized patch
        // around that place (the sprite stands on its anchor).
        int x0 = cam.w, x1 = -1, y0 = cam.h, y1 = -1, mudados = 0;
        for (int l = 0; l < cam.h * 3 / 4; ++l) {
            for (int c = 0; c < cam.w; ++c) {
                if (distancia(pixel(semFantasma, c, l), pixel(comFantasma, c, l)) > 24) {
                    x0 = std::min(x0, c), x1 = std::max(x1, c), y0 = std::min(y0, l), y1 = std::max(y1, l);
                    ++mudados;
                }
            }
        }
        ASSERT_GT(mudados, 150);
        EXPECT_LT(x1 - x0, 120);
        EXPECT_LT(y1 - y0, 120);
        EXPECT_GE(cam.coluna(gx), x0);
        EXPECT_LE(cam.coluna(gx), x1);
        EXPECT_GE(cam.linha(gy), y0);
        EXPECT_LE(cam.linha(gy), y1 + 8);
    }
}

TEST_F(GhostTest, AnEmptyRaceDrawsNoGhostAndTheOwnGhostEatsFish) {
    comecaCorrida(0.8f);
    GameCoreState& st = gameCore();
    st.tamanhoCorridaFantasma = 0;
    for (int i = 0; i < 30; ++i) quadro();
    EXPECT_EQ(st.impulsoFantasmaAdversario.contadorDeAneis, 0);
    EXPECT_EQ(st.batidaDeAsaFantasmaAdversario, 0);

    // The player's own recorded run passes over the first fish.
    ASSERT_GE(st.numeroDePeixes, 1);
    const Vec2 peixe = st.peixes[0];
    ASSERT_GT(peixe.x, 0.0f);
    st.tamanhoCorridaMeuFantasma = 1;
    st.corridaMeuFantasma[0] = RaceFrame{peixe.x, peixe.y, 1.0f, 0.0f, 0.0f, 0};
    GameLogic::desenhaCorridaPinguimFantasma(st.corridaMeuFantasma, 1, 0, 0, 0.0f, 0.0f, false, false,
                                             st.coordenadasDoAdversario, 0.0, false, 0.0f, st.sPinguim);
    EXPECT_EQ(st.peixes[0].x, -1.0f);
    EXPECT_EQ(std::count(sons.begin(), sons.end(), "toinhoin"), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
