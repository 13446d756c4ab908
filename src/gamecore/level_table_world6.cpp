// World 6, the floating mountains: besides its ground each level places islands in the air
// (FlyingMountain) that the penguin can land on, and some fish lie on their floors. The star
// times come from the star-time table, so they can be changed remotely.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "gamecore/flying_mountain.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "gamecore/hill_patterns.h"
#include "gamecore/level_cases.h"
#include "gamecore/sprite_records.h"
#include "progression/worldinfo/WorldInfoManager.h"

namespace {

// Makes an island and appends it to the level's list; the list owns it.
FlyingMountain& novaIlha(float y, bool topo = false) {
    auto& ilhas = gameCore().montanhasVoadoras;
    ilhas.push_back(std::make_unique<FlyingMountain>(y, topo));
    return *ilhas.back();
}

FlyingMountain& novaIlha(float y, bool topo, float deslocamentoDoTopo) {
    auto& ilhas = gameCore().montanhasVoadoras;
    ilhas.push_back(std::make_unique<FlyingMountain>(y, topo, deslocamentoDoTopo));
    return *ilhas.back();
}

// An island over the ground hills i0 ... i1, its points at the ground's x: the floor rises
// from the reference height at both ends to `altura` in the middle, the underside hangs 0.25
// and 0.4 below it. The first point of the first and the last hill sits on the reference.
void ilhaSobreOChao(FlyingMountain& ilha, int i0, int i1, float altura) {
    const float* X = gameCore().montanhasX;
    const double pontos = 2.0 * (i1 - i0);
    auto subida = [&](int ponto) {
        const double t = (ponto - 2 * i0) / pontos;
        return static_cast<float>(altura * std::fabs(1.0 - std::fabs(2.0 * t - 1.0)));
    };
    for (int i = i0; i <= i1; ++i) {
        const bool ponta = (i == i0 || i == i1);
        const float x1 = X[2 * i];
        const float x2 = (i == i1) ? x1 + 0.2f : X[2 * i + 1];  // the last hill's end is not laid yet
        ilha.addNewPointToMountainAtIndex(i, x1, ponta ? 0.0f : subida(2 * i), ponta ? 0.0f : -0.25f, x2,
                                          subida(2 * i + 1), -0.4f);
    }
}

// Pins fish `peixe` on the floor at the first point of hill `morro` of the island.
void prendePeixe(LevelLists& listas, int peixe, const FlyingMountain& ilha, int morro) {
    listas.peixesFixos[peixe] = ilha.getFloorFirstPointForMountainIndex(morro);
    listas.temPeixeFixo[peixe] = true;
}

// Appends a fish to the list (its place is the hill index) and pins it on the island.
void acrescentaPeixePreso(LevelLists& listas, const FlyingMountain& ilha, int morro) {
    GameCoreState& s = gameCore();
    const int peixe = s.numeroDePeixes;
    if (peixe >= kMaxPeixes) {
        return;
    }
    listas.lugaresDosPeixes[peixe] = morro;
    prendePeixe(listas, peixe, ilha, morro);
    s.numeroDePeixes = peixe + 1;
}

void fase1(LevelLists& listas) {
    gameCore().numeroDeMontanhas = 27;
    MountainProfile p(30);
    p.morro(0.65, 0.5, 0.65, 0.5);
    p.morros(2, 1.5, 0.2, 1.5, 1.2);
    p.morros(7, 0.9, 0.3, 0.9, 0.3);
    p.morros(5, 0.9, 0.2, 0.9, 0.44);
    p.morros(5, 0.9, 0.4, 0.9, 0.4);
    p.morros(6, 0.9, 0.3, 0.9, 0.3);

    listas.peixes({2});
    FlyingMountain& primeira = novaIlha(30.25f, true);
    ilhaSobreOChao(primeira, 3, 9, 1.0f);
    acrescentaPeixePreso(listas, primeira, 5);
    acrescentaPeixePreso(listas, primeira, 7);

    // The second island climbs and falls from its own previous point.
    const float y = 31.3f;
    FlyingMountain& segunda = novaIlha(y, true);
    const float* X = gameCore().montanhasX;
    segunda.addNewPointToMountainAtIndex(15, X[30], 0.0f, 0.0f, X[31], 0.3f, -0.4f);
    const float passos[3] = {0.3f, 0.0f, -0.3f};
    for (int i = 16; i <= 18; ++i) {
        const float anterior = segunda.getFloorSecondPointForMountainIndex(i - 1).y - y;
        const float d = passos[i - 16];
        segunda.addNewPointToMountainAtIndex(i, X[2 * i], anterior + d, -0.25f, X[2 * i + 1], anterior + 2 * d, -0.4f);
    }
    segunda.addNewPointToMountainAtIndex(19, X[38], 0.0f, 0.0f, X[39], 0.25f, -0.4f);
    acrescentaPeixePreso(listas, segunda, 16);
    acrescentaPeixePreso(listas, segunda, 17);
}

void fase2(LevelLists& listas) {
    gameCore().numeroDeMontanhas = 90;
    MountainProfile p(1);
    p.morros(10, 0.815, 0.4, 0.815, 0.4);
    // Nine groups of eight hills, 8.7 units each: a dip under each island and a hill after it.
    for (int k = 0; k < 9; ++k) {
        p.morros(2, 0.2, -0.2, 0.2, 0.2);
        p.morro(0.2, -0.2, 1.6, 0.6);
        p.morro(1.6, 0.6, 0.1, 0);
        p.morros(2, 0.2, 0.2, 0.2, -0.2);
        p.morro(0.2, 0.2, 1.6, 0);
        p.morro(1.0, 0.4, 0.8, 0.4);
    }
    p.morros(6, 0.5, 0.3, 0.5, 0.3);
    p.morro(0.4, 0.3, 0.4, 0.3);

    struct ControlPoint {
        double x;
        float sobe, desce;
    };
    // The first island's hills 10 to 16; island k is the same 8.7k further right.
    const ControlPoint forma[7][2] = {
        {{16.3, 0.0f, 0.0f}, {16.5, 0.25f, -0.4f}},   {{16.7, 0.5f, -0.25f}, {16.9, 0.75f, -0.4f}},
        {{17.1, 1.0f, -0.25f}, {17.3, 1.25f, -0.4f}}, {{18.9, 0.75f, -0.25f}, {20.5, 1.25f, -0.4f}},
        {{20.6, 1.25f, -0.25f}, {20.8, 1.0f, -0.4f}}, {{21.0, 0.75f, -0.25f}, {21.2, 0.5f, -0.4f}},
        {{21.4, 0.0f, 0.0f}, {21.6, 0.25f, -0.4f}},
    };
    int lugares[9];
    for (int k = 0; k < 9; ++k) {
        lugares[k] = 13 + 8 * k;
    }
    listas.peixes(lugares);
    for (int k = 0; k < 9; ++k) {
        FlyingMountain& ilha = novaIlha(3.8f, true);
        for (int m = 0; m < 7; ++m) {
            const ControlPoint& a = forma[m][0];
            const ControlPoint& b = forma[m][1];
            ilha.addNewPointToMountainAtIndex(10 + 8 * k + m, static_cast<float>(a.x + 8.7 * k), a.sobe, a.desce,
                                              static_cast<float>(b.x + 8.7 * k), b.sobe, b.desce);
        }
        prendePeixe(listas, k, ilha, 13 + 8 * k);
    }
}

void fase3(LevelLists& listas) {
    gameCore().numeroDeMontanhas = 54;
    MountainProfile p(1);
    p.morros(12, 1, 1.0, 1.2, 0.25);
    p.morros(14, 1.2, 0.25, 1.2, 0.25);
    p.morros(9, 0.8, 0.2, 1.4, 1.2);
    p.morros(2, 1, 0, 1, 0);
    p.morros(16, 1.1875, 0.5, 1.1875, 0.5);
    listas.peixes({2, 4, 6, 8, 10, 12, 14, 16, 18, 46});
    ilhaSobreOChao(novaIlha(15.5f), 12, 23, 1.5f);
    ilhaSobreOChao(novaIlha(17.95f), 26, 37, 1.5f);
    ilhaSobreOChao(novaIlha(6.05f), 37, 48, 1.0f);
}

void fase4(LevelLists& listas) {
    gameCore().numeroDeMontanhas = 40;
    MountainProfile p(30);
    p.morros(3, 1, 1.0, 1, 0.2);
    p.morro(1, 1.1, 1, 0.3);
    p.morros(4, 0.8, 0.2, 1.2, 2.325);
    p.morros(18, 1, 0.6, 1, 0.6);
    p.morros(12, 1.5, 0.5, 1.5, 0.5);
    p.morro(2.35, 0.5, 2.35, 0.5);
    listas.peixes({4, 20, 22, 24, 34, 18, 42, 22, 58, 62});
    ilhaSobreOChao(novaIlha(31.3f, true), 8, 13, 1.0f);
    ilhaSobreOChao(novaIlha(38.8f), 10, 17, 1.5f);
    FlyingMountain& terceira = novaIlha(32.5f, true);
    ilhaSobreOChao(terceira, 15, 18, 1.0f);
    FlyingMountain& quarta = novaIlha(30.5f, true);
    ilhaSobreOChao(quarta, 19, 25, 1.0f);
    ilhaSobreOChao(novaIlha(37.2f), 28, 34, 1.5f);
    prendePeixe(listas, 5, terceira, 18);
    prendePeixe(listas, 7, quarta, 22);
}

void fase6(LevelLists& listas) {
    gameCore().numeroDeMontanhas = 32;
    MountainProfile p(3);
    p.morros(6, 2.2, 1.2, 2.2, 0.3);
    p.morros(5, 1.5, 0.2, 2.5, 1.68);
    p.morros(6, 1.5, 0.8, 1.5, 0.8);
    p.morros(3, 1.5, -1, 1.5, -1);
    p.morros(5, 1.5, 1.5, 1.5, 1.5);
    p.morros(4, 1.5, 1, 1.5, 1);
    p.morros(2, 1.7, 1, 1.7, 1);
    listas.peixes({2, 6, 16, 18, 26, 14, 30, 26});
    ilhaSobreOChao(novaIlha(10.5f, true, -2.5f), 7, 9, 1.0f);
    FlyingMountain& segunda = novaIlha(7.5f, true, -2.5f);
    ilhaSobreOChao(segunda, 11, 16, 1.0f);
    ilhaSobreOChao(novaIlha(11.0f, true, -2.5f), 12, 15, 1.0f);
    ilhaSobreOChao(novaIlha(11.7f), 20, 24, 1.5f);
    FlyingMountain& quinta = novaIlha(7.3f, true, -2.0f);
    ilhaSobreOChao(quinta, 25, 28, 1.0f);
    ilhaSobreOChao(novaIlha(16.8f), 29, 31, 1.0f);
    prendePeixe(listas, 5, segunda, 14);
    prendePeixe(listas, 7, quinta, 26);
}

void fase7(LevelLists& listas) {
    gameCore().numeroDeMontanhas = 51;
    MountainProfile p(10);
    p.morros(2, 1, 0.3, 1, 1.6);
    p.morro(1, 0.3, 0.77, 1.6);
    p.morros(11, 0.9, 0.8, 0.9, 0.8);
    p.morro(1, -2.0, 1, -2.0);
    p.morros(10, 0.9, 0.8, 0.9, 0.8);
    p.morros(9, 1.4, 0.5, 1.4, 0.5);
    p.morros(8, 0.8, 2.5, 0.8, 1.0);
    p.morros(8, 0.6, 0.3, 1.2, 1.8);
    listas.peixes({4, 19, 23, 80});
    ilhaSobreOChao(novaIlha(15.6f), 3, 5, 1.0f);
    ilhaSobreOChao(novaIlha(11.97f), 7, 9, 1.0f);
    ilhaSobreOChao(novaIlha(14.35f), 11, 13, 1.0f);
    ilhaSobreOChao(novaIlha(10.72f), 15, 17, 1.0f);
    FlyingMountain& quinta = novaIlha(11.35f);
    ilhaSobreOChao(quinta, 17, 21, 1.0f);
    FlyingMountain& sexta = novaIlha(13.6f);
    ilhaSobreOChao(sexta, 21, 24, 1.0f);
    ilhaSobreOChao(novaIlha(21.3f), 27, 33, 1.5f);
    ilhaSobreOChao(novaIlha(16.2f), 30, 33, 1.0f);
    prendePeixe(listas, 1, quinta, 19);
    prendePeixe(listas, 2, sexta, 23);
}

void fase8(LevelLists& listas) {
    gameCore().numeroDeMontanhas = 44;
    MountainProfile p(10);
    p.morros(14, 1, 0.6, 1, 0.6);
    p.morro(1, -0.8, 1, -0.8);
    p.morros(7, 1, 0.6, 1, 0.6);
    p.morros(16, 1.5, 0.8, 1.5, 0.3);
    p.morros(5, 1.338, 2.0, 1.338, 0.8);
    listas.peixes({6, 11, 18, 48, 50, 64, 34, 78});
    // Three stacks of islands over the same hills; the lowest of each keeps its top in view.
    FlyingMountain* pilhas[3] = {};
    const struct {
        int i0, i1;
        float alturas[4];
        int quantas;
    } pilha[3] = {{5, 7, {11.9f, 14.5f, 17.1f}, 3}, {10, 12, {12.2f, 14.7f, 17.2f, 19.7f}, 4},
                  {17, 19, {12.3f, 14.8f, 17.3f, 19.8f}, 4}};
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < pilha[k].quantas; ++j) {
            FlyingMountain& ilha = novaIlha(pilha[k].alturas[j], j == 0);
            ilhaSobreOChao(ilha, pilha[k].i0, pilha[k].i1, 1.0f);
            if (j == 0) {
                pilhas[k] = &ilha;
            }
        }
    }
    ilhaSobreOChao(novaIlha(19.8f, true), 23, 26, 1.0f);
    ilhaSobreOChao(novaIlha(28.2f), 21, 29, 1.5f);
    FlyingMountain& alta = novaIlha(21.0f, true);
    ilhaSobreOChao(alta, 29, 37, 1.0f);
    ilhaSobreOChao(novaIlha(32.2f), 27, 35, 1.5f);
    prendePeixe(listas, 0, *pilhas[0], 6);
    prendePeixe(listas, 1, *pilhas[1], 11);
    prendePeixe(listas, 2, *pilhas[2], 18);
    prendePeixe(listas, 6, alta, 34);
}

// Level 5: two islands that wrap the whole course, high enough over its tallest hills. The
// reference comes from the hills around point N-3 of the profile as it stands.
void montanhasEnvelope() {
    GameCoreState& s = gameCore();
    const int n = s.numeroDeMontanhas;
    float X[kMaxPontosDeControle];
    float Y[kMaxPontosDeControle];
    std::copy(std::begin(s.montanhasX), std::end(s.montanhasX), X);
    std::copy(std::begin(s.montanhasY), std::end(s.montanhasY), Y);

    const int j = std::clamp(n - 3, 0, kMaxPontosDeControle - 1);
    const float y = Y[j];
    // Follows the points from j in one direction: the nearest valley (while they do not rise)
    // and the nearest crest (while they do not fall).
    auto busca = [&](int passo, float& vale, float& pico) {
        int v = j;
        while (v + passo >= 0 && v + passo < kMaxPontosDeControle && Y[v + passo] <= Y[v]) {
            v += passo;
        }
        int c = j;
        while (c + passo >= 0 && c + passo < kMaxPontosDeControle && Y[c + passo] >= Y[c]) {
            c += passo;
        }
        vale = Y[v];
        pico = Y[c];
    };
    float tb, pb, tf, pf;
    busca(-1, tb, pb);
    busca(+1, tf, pf);
    const float maior = std::max(pb, pf);
    const float menor = std::min(tb, tf);
    const float h = pf + std::fabs(maior - y) + 2.0f * std::fabs(maior - menor);

    auto envelope = [&](float referencia, int i0, int i1) {
        FlyingMountain& ilha = novaIlha(referencia);
        for (int i = i0; i <= i1; ++i) {
            const bool primeiro = (i == i0);
            ilha.addNewPointToMountainAtIndex(i, X[2 * i], primeiro ? 0.0f : 0.25f, primeiro ? 0.0f : -0.25f,
                                              X[2 * i + 1], 0.75f, -0.75f);
        }
    };
    envelope(h - 0.5f, n / 2, n - 1);
    envelope(h + 1.5f, 0, n / 2);
}

// The built-in star times, for a run in which no table was made.
const WorldInfoManager& tabelaPadrao() {
    static const WorldInfoManager* tabela = new WorldInfoManager();
    return *tabela;
}

// The table given to the game core (GameLogic::setWorldInfoManager).
const WorldInfoManager* gTabelaDeTempos = nullptr;

}  // namespace

void GameLogic::setWorldInfoManager(const WorldInfoManager* tabela) { gTabelaDeTempos = tabela; }

const WorldInfoManager* GameLogic::worldInfoManager() { return gTabelaDeTempos; }

void carregaFaseDoMundo6(LevelLists& listas) {
    GameCoreState& s = gameCore();

    // 1. Sprite records.
    s.montanhaTexCoords = &geloTexCoords;
    s.fundoTexCoords = &fundoGeloTexCoords;

    // 2. The level's star times, held while the level is built.
    const WorldInfoManager* tabela = gTabelaDeTempos;
    const std::optional<LevelInfo> tempos =
        (tabela ? *tabela : tabelaPadrao()).getInfoForLevelNumber(s.faseAtual, s.mundoAtual);

    // 3, 4. The level case: ground, islands, fish and pinned fish.
    switch (s.faseAtual) {
        case 1: fase1(listas); break;
        case 2: fase2(listas); break;
        case 3: fase3(listas); break;
        case 4: fase4(listas); break;
        case 5:
            s.numeroDeMontanhas = 32;
            startMontanhas2(6);
            break;
        case 6: fase6(listas); break;
        case 7: fase7(listas); break;
        case 8: fase8(listas); break;
        default: break;
    }

    // 5. Epilogue.
    s.gravidadeComToque /= 1.5625f;
    s.gravidadeSemToque /= 1.5625f;
    if (s.faseAtual == 5 && GameLogic::checkIfLevelHasCeiling()) {
        montanhasEnvelope();
    }

    // 6. Star times.
    if (tempos) {
        defineTempos(tempos->oneStarTime(), tempos->twoStarTime(), tempos->threeStarTime());
    } else {
        defineTempos(0, 0, 0);
    }
}
