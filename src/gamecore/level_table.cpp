// The level table: carregaFase fills the level in play from mundoAtual and faseAtual. Every
// level is written in code; the cases of each world live in level_table_world*.cpp, world 4's
// random levels here.
//
// Phases (run once per level start, after fatorDeDeslizamento = 0.5 and before the mesh):
//   1. reset the per-level settings   2. the world and its level case
//   3. world epilogues                4. the tail: kids mode, start shift, run-out, penguin
//                                        start, fish placement, world-3 and pinned fish
#include "gamecore/level_table.h"

#include <algorithm>

#include "progression/GameProgress.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "gamecore/level_cases.h"
#include "gamecore/sprite_records.h"
#include "progression/ShopState.h"

// Builds the level in play in the shared state behind gameCore(): hill points, physics and star
// times are written there directly, while fish places gather in a LevelLists that lives for one
// carregaFase call. Defaults go in first, so a level case states only what differs from them, and
// the final steps then work on whatever the case left. Fish places become positions only once the
// end points of the hills are final. Hand-laid and pinned fish come after that, because they
// overwrite those positions.
void LevelLists::defineContagem(int n) { gameCore().numeroDePeixes = std::clamp(n, 0, kMaxPeixes); }

void defineTempos(float umaEstrela, float duasEstrelas, float tresEstrelas) {
    GameCoreState& s = gameCore();
    s.tempoUmaEstrela = umaEstrela;
    s.tempoDuasEstrelas = duasEstrelas;
    s.tempoTresEstrelas = tresEstrelas;
}

namespace {

constexpr int kPeixesPadrao[10] = {4, 8, 18, 20, 28, 38, 46, 60, 62, 84};

// World 4: random hills from fixed parameters, new on every start; fixed star times.
void carregaFaseDoMundo4() {
    GameCoreState& s = gameCore();
    // Level 1 gets 34 hills and level 8 gets 62.
    s.numeroDeMontanhas = 30 + 4 * s.faseAtual;
    auto parametros = [&](float altura, float variacao, float passo) {
        s.alturaAleatoria = altura;
        s.variacaoAleatoria = variacao;
        s.passoAleatorio = passo;
    };
    // Against the reset values, gravity is 2.5 times as strong with touch (-50 for -20) and twice
    // as strong without (-5 for -2.5). The camera looks ahead 1 instead of 1.5.
    auto fisicaPesada = [&] {
        s.gravidadeComToque = -50.0f;
        s.gravidadeSemToque = -5.0f;
        s.tempoDeAntecipacaoDaCamera = 1.0f;
    };
    switch (s.faseAtual) {
        case 1: defineTempos(24, 18, 12); parametros(0.5f, 0.5f, 1.0f); break;
        case 2: defineTempos(36, 27, 18); parametros(1.0f, 0.5f, 1.0f); break;
        case 3: defineTempos(44, 34, 22); parametros(0.5f, 1.0f, 1.0f); break;
        case 4: defineTempos(55, 45, 37); parametros(2.0f, 0.8f, 1.5f); break;
        case 5:
            defineTempos(36, 27, 19);
            parametros(0.5f, 0.5f, 1.0f);
            fisicaPesada();
            break;
        case 6:
            defineTempos(30, 24, 18);
            parametros(1.0f, 0.5f, 1.0f);
            fisicaPesada();
            // About 0.017 in place of the reset's 0.05; the vertical drag keeps its 0.12 here.
            s.arrastoHorizontal = 1.0f / 60.0f;
            break;
        case 7:
            defineTempos(28, 24, 21);
            parametros(1.0f, 0.8f, 2.0f);
            fisicaPesada();
            s.arrastoVertical = 0.08f;
            s.arrastoHorizontal = 0.0125f;
            break;
        case 8:
            defineTempos(30, 25, 20);
            parametros(2.0f, 1.0f, 2.0f);
            fisicaPesada();
            s.arrastoVertical = 0.08f;
            s.arrastoHorizontal = 0.0125f;
            break;
        default: break;
    }
    // Must stay after the switch, since the random profile is made from the hill count and the
    // three parameters set above.
    GameLogic::carregaFaseAleatoria();
}

// World 3 levels 4, 6 and 8 lay their fish by hand, after the shift of point 0.
void peixesProprioDoMundo3() {
    GameCoreState& s = gameCore();
    const float* X = s.montanhasX;
    const float* Y = s.montanhasY;
    auto peixe = [&](int i, double x, double y) {
        s.peixes[i] = {static_cast<float>(x), static_cast<float>(y)};
    };
    switch (s.faseAtual) {
        case 4: {
            const double alturas[5] = {0.8, 1.0, 1.2, 1.37, 1.5};
            // Replaces the count that came with the fish list, so the loops that follow see only
            // the fish laid here.
            s.numeroDePeixes = 5;
            for (int j = 1; j <= 5; ++j) {
                peixe(j - 1, X[7] + 0.4 * j, Y[7] + alturas[j - 1]);
            }
            break;
        }
        case 6:
            s.numeroDePeixes = 32;
            for (int k = 0; k < 16; ++k) {
                // The profile repeats every two hills, which is four points, so each pair of fish
                // hangs over the same shape: points 5, 9, 13 and so on up to 65.
                const int c = 5 + 4 * k;
                peixe(2 * k, X[c] + 1.4, Y[c] + 1.3);
                peixe(2 * k + 1, X[c] + 3.0, Y[c] + 1.8);
            }
            break;
        case 8:
            s.numeroDePeixes = 8;
            peixe(0, X[4], Y[4] + 1.0);
            peixe(1, X[8], Y[8] + 1.5);
            peixe(2, X[19] - 1.0, Y[19] + 2.0);
            peixe(3, X[28], Y[28] + 2.7);
            peixe(4, X[43] - 1.0, Y[43] + 4.2);
            peixe(5, X[43], Y[43] + 4.6);
            peixe(6, X[44] - 0.8, Y[44] + 6.0);
            peixe(7, X[44], Y[44] + 6.0);
            break;
        default: break;
    }
}

bool usandoModoKids() {
    const ShopState* loja = GameProgress::shared().shop;
    // Without a shop state, kids mode counts as off.
    return loja != nullptr && loja->useKidsMode;
}

}  // namespace

// The slide factor is not reset here, because the caller sets it and some cases replace it;
// setting it after this call would wipe out the level's own value.
void carregaFase() {
    GameCoreState& s = gameCore();
    LevelLists listas;

    // 1. Reset.
    s.lastTeleportPosition = {0.0f, 0.0f};
    s.initialZoomWasSet = false;
    s.arrastoHorizontal = 0.05f;
    s.arrastoVertical = 0.12f;
    s.passoAleatorio = 1.0f;
    s.alturaAleatoria = 0.5f;
    s.variacaoAleatoria = 0.5f;
    s.gravidadeComToque = -20.0f;
    s.gravidadeSemToque = -2.5f;
    s.tempoDeAntecipacaoDaCamera = 1.5f;
    s.periodoDasOndas = 2.0f;
    s.montanhasVoadorasTexCoords = &geloTexCoords;
    s.chaoSuavizado = 0.0f;
    s.zoomDaCamera = 1.0f;
    // The list owns its islands, so this destroys those of the previous level; world 6 only
    // appends and would otherwise pile new ones on top of them.
    s.montanhasVoadoras.clear();
    // Set before the case, so a level without a list of its own keeps these ten places.
    listas.peixes(kPeixesPadrao);

    // 2. The world and its level case; 3. the world's epilogue.
    switch (s.mundoAtual) {
        case 1:
            s.montanhaTexCoords = &geloTexCoords;
            s.fundoTexCoords = &fundoGeloTexCoords;
            carregaFaseDoMundo1(listas);
            // Scales whatever the case left, so it has to follow it: the reset's -20 becomes -12.8
            // and -2.5 becomes -1.6.
            s.gravidadeComToque /= 1.5625f;
            s.gravidadeSemToque /= 1.5625f;
            break;
        case 2:
            s.montanhaTexCoords = &dunaTexCoords;
            s.fundoTexCoords = &fundoSaharaTexCoords;
            carregaFaseDoMundo2(listas);
            break;
        case 3:
            s.montanhaTexCoords = &morroTexCoords;
            s.fundoTexCoords = &fundoRioTexCoords;
            carregaFaseDoMundo3(listas);
            break;
        case 4:
            s.montanhaTexCoords = &rainbowTexCoords;
            s.fundoTexCoords = &fundoRainbowTexCoords;
            carregaFaseDoMundo4();
            break;
        case 5: {
            s.montanhaTexCoords = &oceanTexCoords;
            s.fundoTexCoords = &fundoRainbowTexCoords;
            std::fill(std::begin(s.amplitudeDasOndas), std::end(s.amplitudeDasOndas), 0.1f);
            // With no spread, the random profile of level 4 has regular heights.
            s.variacaoAleatoria = 0.0f;
            constexpr int kPeixesDoMar[20] = {4, 5, 8, 13, 18, 18, 20, 23, 28, 32, 38, 38, 46, 53, 60, 62, 71, 74, 84, 94};
            listas.peixes(kPeixesDoMar);
            carregaFaseDoMundo5(listas);
            break;
        }
        case 6:
            carregaFaseDoMundo6(listas);  // sprite records, islands, star times and gravities
            break;
        default:
            // Any other world: a random level that grows with the level number.
            s.numeroDeMontanhas = 5 * s.faseAtual + 20;
            GameLogic::carregaFaseAleatoria();
            break;
    }

    // 4. Tail.
    const int n = std::clamp(s.numeroDeMontanhas, 1, kMaxMontanhas);
    float* X = s.montanhasX;
    float* Y = s.montanhasY;
    if (usandoModoKids()) {
        // Comes after the case, which would otherwise overwrite it. The two-star and three-star
        // times are unchanged.
        s.tempoUmaEstrela = 3000.0f;
    }
    X[0] -= 5.0f;
    // The last hill becomes a flat run-out, 16 units long, which is why the hand-written profiles
    // lay one hill fewer than they count. With 36 hills, points 71 and 72 take the height of point
    // 70.
    Y[2 * n - 1] = Y[2 * n - 2];
    Y[2 * n] = Y[2 * n - 2];
    X[2 * n - 1] = X[2 * n - 2] + 8.0f;
    X[2 * n] = X[2 * n - 1] + 8.0f;
    // The start is point 1, which the shift of point 0 leaves in place, so there are 5 more units
    // of hill behind the penguin.
    s.sPinguim = {X[1], static_cast<float>(Y[1] + 0.04)};
    s.referenciaAnteriorDaCamera = s.sPinguim;
    s.vPinguim = {0.2f, 1.5f};
    // Reads the points, so it has to run after the shift and the run-out.
    GameLogic::poePeixes(s.peixes, listas.lugaresDosPeixes, X, Y);
    if (s.mundoAtual == 3) {
        peixesProprioDoMundo3();
    }
    for (int i = 0; i < s.numeroDePeixes && i < kMaxPeixes; ++i) {
        // A pinned fish also has a place in the list, so poePeixes has already put it somewhere;
        // the island position replaces that one, raised 0.05 above the floor point.
        if (listas.temPeixeFixo[i]) {
            const Vec2 p = listas.peixesFixos[i];
            s.peixes[i] = {p.x, static_cast<float>(p.y + 0.05)};
        }
    }
}
