// The level start: every level (single player, multiplayer race, replay, reload) begins here.
// It resets the level state, has the level table lay out the hills, builds the hill mesh from
// the control points, seeds the particle effects and ends in inicia(), waiting for the first
// touch. Also the fish placement and the random hill profile that the level table calls.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/SharedHook.h"
#include "gamecore/game_core_hook.h"
#include "progression/GameProgress.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "gamecore/hill_mesh.h"
#include "gamecore/level_table.h"
#include "services/analytics/ZulCommonEvents.h"
#include "gamecore/game_screen_state.h"
#include "platform/core/random.h"
#include "platform/device/device_profile.h"
#include "progression/Records.h"
#include "progression/ShopState.h"

namespace {

void (*gTabelaDeFases)() = nullptr;

// Number of hills the arrays can hold: a level table that writes a count outside 0 ... 100
// would send the mesh and the physics outside the control-point and vertex arrays.
int numeroDeMontanhasSeguro(GameCoreState& s) {
    s.numeroDeMontanhas = std::clamp(s.numeroDeMontanhas, 0, kMaxMontanhas);
    return s.numeroDeMontanhas;
}

int aleatorio(uint32_t modulo) { return static_cast<int>(GameLogic::random().next32() % modulo); }

void semeiaParticulas(GameCoreState& s) {
    const int n = s.numeroDeMontanhas;
    // Clouds and snow are spread over the course; a level without hills has none to spread.
    if (n >= 1) {
        const float fim = s.montanhasX[2 * n - 1];
        for (int k = 0; k < s.numeroDeNuvens && k < kMaxNuvens; ++k) {
            const int r1 = aleatorio(10);
            const int r2 = aleatorio(10);
            s.sNuvens[k].x = fim / static_cast<float>(3 * n) * (static_cast<float>(k) + static_cast<float>(r1) / 10.0f);
            s.sNuvens[k].y = s.tetoDaNeve * (1.0f + 0.2f * static_cast<float>(r2) / 10.0f);
        }
        const uint32_t faixa = static_cast<uint32_t>(20 * n);
        for (Vec2& floco : s.sFlocosDeNeve) {
            const int r1 = aleatorio(faixa);
            const int r2 = aleatorio(20);
            floco.x = static_cast<float>(r1) / static_cast<float>(faixa) * fim;
            floco.y = static_cast<float>(r2) / 20.0f * (s.tetoDaNeve + 1.0f);
        }
    }
    for (Vec2& drift : s.velocidadesDosFlocos) {
        drift.x = 0.0f;
        drift.y = -0.15f * static_cast<float>(aleatorio(20)) / 20.0f;
    }
    for (BoostParticles* p : {&s.impulsoPinguim, &s.impulsoFantasmaJogador, &s.impulsoFantasmaAdversario}) {
        for (int k = 0; k < kParticulas; ++k) {
            p->rastros[k].x = -0.08f * static_cast<float>(k % 50);
            p->rastros[k].y = -2.0f - static_cast<float>(aleatorio(20) - 10) / 100.0f;
        }
    }
    for (Vec2& v : s.velocidadesDosRastros) {
        const int r1 = aleatorio(20);
        const int r2 = aleatorio(20);
        v.x = -2.0f - static_cast<float>(r1) / 20.0f;
        v.y = static_cast<float>(r2 - 10) / 200.0f;
    }
    for (BoostParticles* p : {&s.impulsoPinguim, &s.impulsoFantasmaJogador, &s.impulsoFantasmaAdversario}) {
        for (Vec2& anel : p->aneis) anel = Vec2{};
    }
}

}  // namespace

void GameLogic::setLevelTable(void (*tabela)()) { gTabelaDeFases = tabela; }

bool GameLogic::carregaFase(int fase, int doMundo) {
    if (doMundo < 1 || doMundo > 6 || fase < 1 || fase > 8) return false;
    if (GameScreenState* tela = readHook<GameCoreHook>()->controladorJogo()) tela->waitingText = "Touch to start!";
    const int tipo = determinaTipoDoPinguimAtual();
    return carregaFase(fase, doMundo, false, false, tipo, tipo);
}

int GameLogic::determinaTipoDoPinguimAtual() {
    ShopState* loja = GameProgress::shared().shop;
    return loja != nullptr ? loja->getCurrentlyUsedPenguin() : kPenguinClassic;
}

bool GameLogic::carregaFase(int fase, int doMundo, bool isMultiplayer, bool isWatching,
                            int comTipoDoPinguimDoUsuario, int comTipoDoPinguimDoAdversario) {
    // The level table knows worlds 1 to 6 with eight levels each; anything else is refused
    // before the level in play is touched.
    if (doMundo < 1 || doMundo > 6 || fase < 1 || fase > 8) return false;

    GameCoreState& s = gameCore();
    GameScreenState* tela = readHook<GameCoreHook>()->controladorJogo();
    ShopState* loja = GameProgress::shared().shop;

    // 1-3.
    s.currentLevelAttemptHasFinished = false;
    configuraOpenGLInicialmente();
    s.tipoDoPinguimDoUsuario = comTipoDoPinguimDoUsuario;
    // 4. Sprite sheets.
    if (isMultiplayer) {
        carregaImagemDaTexturaDoPinguim(comTipoDoPinguimDoUsuario, false, true);
        s.tipoDoPinguimDoAdversario = comTipoDoPinguimDoAdversario;
        carregaImagemDaTexturaDoPinguim(comTipoDoPinguimDoAdversario, true, true);
    } else {
        carregaImagemDaTexturaDoPinguimSinglePlayer(comTipoDoPinguimDoUsuario, true);
    }
    // 5-7.
    if (tela) tela->fimDaFaseMultiplayerViewVisible = false;
    const platform::ScreenSize bounds = platform::DeviceProfile::current().screenBounds();
    if (bounds.width > 0.0f) s.screenRatio = bounds.height / bounds.width;
    s.verticesPorMontanha = 80;
    // 8. Every start counts a play, reloads and multiplayer races included.
    if (Records* records = GameProgress::shared().records) records->jogouFase(fase, doMundo);
    // 9.
    s.mundoAtual = doMundo;
    s.faseAtual = fase;
    s.isMultiplayer = isMultiplayer;
    s.isWatching = isWatching;
    s.usaBuffersDeVerticesParaDesenho = false;
    s.desenhaOutlineDoChao = (doMundo == 2 || doMundo == 3);
    if (doMundo == 5) {
        s.verticesPorMontanha = 60;
        s.usaBuffersDeVerticesParaDesenho = true;
    }
    // 10. Buttons.
    if (tela) {
        const bool replay = isMultiplayer && isWatching;
        tela->skipWatchButtonVisible = replay;
        tela->pauseButtonVisible = !replay;
        tela->superFishButtonVisible = !replay;
        if (loja == nullptr || loja->estoqueDePeixes < 1) tela->superFishButtonVisible = false;
    }
    // 11. Analytics.
    if (isMultiplayer) {
        char mundoFase[32];
        std::snprintf(mundoFase, sizeof mundoFase, "%d_%d", doMundo, fase);
        const Parameters p{{"world_level", mundoFase}};
        eventoFlurryE("Start Multiplayer Race", &p);
    } else {
        eventoFlurryEMF("Load");
        novoEventoFlurryUnicoEMF("FirstStart", nullptr);
        ZulCommonEvents::startLevel(getLevelGeneralNumber(), nullptr);
    }
    // 12-13. The level table.
    s.tempoPassado = 0.0;
    s.fatorDeDeslizamento = 0.5f;
    s.jaTerminou = false;
    s.tellsTurnDelivery = false;
    if (gTabelaDeFases != nullptr) {
        gTabelaDeFases();
    } else {
        ::carregaFase();
    }
    const int n = numeroDeMontanhasSeguro(s);
    // 14-15.
    s.lastDrawTime = 0.0;
    s.tetoDaNeve = s.montanhasY[0] + 3.0f;
    s.topoDoFundo = s.montanhasY[0] + 8.0f;
    s.numeroDeNuvens = 3 * n;
    // 16-18. The hill mesh, the floating mountains' meshes and the buffers.
    montaMalhaDasMontanhas();
    if (checkIfLevelHasCeiling()) {
        for (auto& montanha : s.montanhasVoadoras) {
            montanha->generateVertexesWithNumberOfMountains(n, s.verticesPorMontanha, *s.montanhasVoadorasTexCoords,
                                                            s.fatorDeDeslizamento);
        }
    }
    montaBuffersComVertices(s.montanhasVertices, s.montanhasTexCoords, (s.verticesPorMontanha + 3) * n);
    // 19-21.
    semeiaParticulas(s);
    s.frameAnterior = 0;
    s.hasJustUsedSuperFish = false;
    inicia();
    return true;
}

void GameLogic::poePeixes(Vec2* peixes, const int* nosLugares, const float* montanhasX, const float* montanhasY) {
    GameCoreState& s = gameCore();
    if (s.numeroDePeixes < 1) return;
    s.numeroDePeixes = std::min(s.numeroDePeixes, kMaxPeixes);
    const int limite = 2 * s.numeroDeMontanhas;
    for (int i = 0; i < s.numeroDePeixes; ++i) {
        const int k = nosLugares[i];
        // A place outside the hills ends the list (a negative one too).
        if (k < 0 || k >= limite || k >= kMaxPontosDeControle) {
            s.numeroDePeixes = i;
            break;
        }
        peixes[i].x = montanhasX[k];
        peixes[i].y = static_cast<float>(montanhasY[k] + 0.05);
    }
}

void GameLogic::carregaFaseAleatoria() {
    GameCoreState& s = gameCore();
    const int n = numeroDeMontanhasSeguro(s);
    const float a = s.alturaAleatoria;
    const float v = s.variacaoAleatoria;
    const float w = s.passoAleatorio;
    s.montanhasX[0] = 0.0f;
    s.montanhasY[0] = static_cast<float>(2.0f * a * v * std::sqrt(static_cast<double>(n)));
    for (int i = 1; i <= 2 * n; ++i) {
        const int r1 = aleatorio(20);
        const int r2 = aleatorio(20);
        const float sinal = (i % 2 == 1) ? 1.0f : -1.0f;
        s.montanhasX[i] = s.montanhasX[i - 1] + w + w * v * static_cast<float>(r1) / 20.0f;
        s.montanhasY[i] = std::max(0.0f, s.montanhasY[i - 1] + sinal * a +
                                             v * a * (2.0f * static_cast<float>(r2) / 20.0f - 1.0f));
    }
}

namespace {

// The cosines that shape a hill row's surface depend only on the hill's three x values and its
// number of columns, and the floors and ceilings of floating islands repeat the hills under
// them: each row's are worked out once and kept for the level starts that follow.
struct CurveKey {
    std::uint32_t x0, x1, x2;  // the bits of the floats: the same bits give the same cosines
    int n;
    bool operator==(const CurveKey&) const = default;
};

struct CurveKeyHash {
    size_t operator()(const CurveKey& k) const {
        std::uint64_t h = k.x0;
        for (const std::uint64_t v : {static_cast<std::uint64_t>(k.x1), static_cast<std::uint64_t>(k.x2),
                                      static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.n))})
            h = h * 1000003u ^ v;
        return static_cast<size_t>(h);
    }
};

std::uint32_t bits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The cosine of each surface column i (2 ... n + 1), as montaLinhaDaMontanha takes them: the
// upper half of the sweep against the crest's right side, the lower half against its left.
const std::vector<double>& cossenosDaCurva(float x0, float x1, float x2, int n) {
    thread_local std::unordered_map<CurveKey, std::vector<double>, CurveKeyHash> curvas;
    const CurveKey chave{bits(x0), bits(x1), bits(x2), n};
    if (auto it = curvas.find(chave); it != curvas.end()) return it->second;
    if (curvas.size() >= 1024) curvas.clear();
    std::vector<double> c(static_cast<size_t>(std::max(n + 2, 2)), 0.0);
    const float f = static_cast<float>(n + 3) * (x2 - x1) / (x2 - x0);
    int i = 2;
    if (f > 2.0f) {
        for (; static_cast<float>(i) < f && i <= n + 1; ++i) {
            const float r = x2 + static_cast<float>(i - 2) * (x0 - x2) / static_cast<float>(n - 1);
            c[i] = std::cos(3.141592 * (r - x1) / (x2 - x1));
        }
    }
    for (; i <= n + 1; ++i) {
        const float r = x2 + static_cast<float>(i - 2) * (x0 - x2) / static_cast<float>(n - 1);
        c[i] = std::cos(3.141592 * (r - x0) / (x1 - x0));
    }
    return curvas.emplace(chave, std::move(c)).first->second;
}

}  // namespace

void montaLinhaDaMontanha(const float* montanhasX, const float* montanhasY, int h, int n, const float* t,
                          float deslizamento, float base, Vec2* vert, Vec2* tex, Color* cor) {
    const Color azulado{100, 100, 255, 255};
    const Color branco{255, 255, 255, 255};
    const float x0 = montanhasX[2 * h], x1 = montanhasX[2 * h + 1], x2 = montanhasX[2 * h + 2];
    const float y0 = montanhasY[2 * h], y1 = montanhasY[2 * h + 1], y2 = montanhasY[2 * h + 2];

    // 1. The three bottom vertices: under the crest, under the right end, under the left end.
    //    Both bottom corners take the texture point the left corner always had: the right edge of a
    //    hill and the left edge of the next are one line on the screen, and shaded alike they
    //    meet without a seam. Only the picture depends on it, never the race.
    vert[0] = {x1, base};
    tex[0] = {t[8], t[9]};
    cor[0] = azulado;
    vert[1] = {x2, base};
    tex[1] = {t[4], t[5]};
    cor[1] = azulado;
    vert[n + 2] = {x0, base};
    tex[n + 2] = {t[4], t[5]};
    cor[n + 2] = azulado;

    // 2. Where the sweep passes from the upper half to the lower half.
    const float f = static_cast<float>(n + 3) * (x2 - x1) / (x2 - x0);
    const std::vector<double>& cossenos = cossenosDaCurva(x0, x1, x2, n);
    int i = 2;
    // 3. Upper half, from the hill's right end towards its crest.
    if (f > 2.0f) {
        for (; static_cast<float>(i) < f && i <= n + 1; ++i) {
            const float r = x2 + static_cast<float>(i - 2) * (x0 - x2) / static_cast<float>(n - 1);
            const float y = static_cast<float>(y1 + (y2 - y1) / 2.0f * (1.0 - cossenos[i]));
            const double a = deslizamento * static_cast<double>(r - x1);
            const double u = static_cast<double>(x2 - r) * static_cast<double>(x2 - r);
            vert[i] = {static_cast<float>(r - a * u / (a + u)), y};
        }
    }
    // 4. Lower half, from the crest to the hill's left end.
    for (; i <= n + 1; ++i) {
        const float r = x2 + static_cast<float>(i - 2) * (x0 - x2) / static_cast<float>(n - 1);
        const float y = static_cast<float>(y0 + (y1 - y0) / 2.0f * (1.0 - cossenos[i]));
        const double a = deslizamento * static_cast<double>(r - x1);
        const double u = static_cast<double>(x0 - r) * static_cast<double>(x0 - r);
        vert[i] = {static_cast<float>(r + a * u / (a - u)), y};
    }
    // 5. Texture coordinates and colours of the surface columns.
    for (i = 2; i <= n + 1; ++i) {
        tex[i] = {t[2] + static_cast<float>(i - 2) * (t[0] - t[2]) / static_cast<float>(n - 1), t[3]};
        cor[i] = branco;
    }
}

void GameLogic::montaMalhaDasMontanhas() {
    GameCoreState& s = gameCore();
    const int numero = numeroDeMontanhasSeguro(s);
    const int n = s.verticesPorMontanha;
    const float* t = s.montanhaTexCoords ? s.montanhaTexCoords->c : geloTexCoords.c;
    for (int h = 0; h < numero; ++h) {
        const int b = h * (n + 3);
        montaLinhaDaMontanha(s.montanhasX, s.montanhasY, h, n, t, s.fatorDeDeslizamento, -1.0f,
                             s.montanhasVertices + b, s.montanhasTexCoords + b, s.montanhasCores + b);
    }
}

bool GameLogic::checkIfLevelHasCeiling() { return gameCore().mundoAtual == 6; }
