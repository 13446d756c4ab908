// World 5, the ocean: the hills move with waves, one amplitude a hill. The world sets every
// amplitude to 0.1, the spread of the random profile to 0 and its twenty-fish list before the
// case (carregaFase).
#include <initializer_list>
#include <utility>

#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "gamecore/hill_patterns.h"
#include "gamecore/level_cases.h"

namespace {

// Writes the wave amplitudes from hill 0: runs of (count, amplitude).
void amplitudes(std::initializer_list<std::pair<int, float>> corridas) {
    GameCoreState& s = gameCore();
    int morro = 0;
    for (const auto& [quantos, amplitude] : corridas) {
        for (int i = 0; i < quantos && morro < kMaxMontanhas; ++i) {
            s.amplitudeDasOndas[morro++] = amplitude;
        }
    }
}

void amplitudeEmTodos(float amplitude) { amplitudes({{gameCore().numeroDeMontanhas, amplitude}}); }

}  // namespace

void carregaFaseDoMundo5(LevelLists& listas) {
    GameCoreState& s = gameCore();
    switch (s.faseAtual) {
        case 1: {
            s.numeroDeMontanhas = 30;
            MountainProfile p(7);
            p.morros(29, 1, 0.4, 1, 0.6);
            amplitudeEmTodos(-0.5f);
            defineTempos(20, 14, 11);
            break;
        }
        case 2: {
            // Every slope falls: a straight slope under the waves.
            s.numeroDeMontanhas = 36;
            MountainProfile p(8.5);
            p.morros(35, 1, -0.1, 1, 0.1);
            amplitudeEmTodos(-0.5f);
            defineTempos(21, 15, 12);
            break;
        }
        case 3:
            perfilDoMundo3Fase5(true);
            for (int h = 0; h < s.numeroDeMontanhas; ++h) {
                s.amplitudeDasOndas[h] = (h % 6 < 2) ? 0.0f : 0.5f;
            }
            s.periodoDasOndas = 1.0f;
            defineTempos(24, 17, 13);
            break;
        case 4:
            // Random profile without spread: heights 0 and 1 by turns, three units apart.
            s.numeroDeMontanhas = 32;
            s.alturaAleatoria = 1.0f;
            s.passoAleatorio = 3.0f;
            GameLogic::carregaFaseAleatoria();
            amplitudeEmTodos(1.0f);
            s.periodoDasOndas = 1.0f;
            defineTempos(44, 34, 29);
            break;
        case 5:
            perfilDoMundo3Fase1(true);
            amplitudes({{3, 0.0f}, {2, 0.5f}, {2, 0.0f}, {3, 0.2f}, {4, 0.1f}, {6, 0.0f}, {16, 0.8f}});
            s.periodoDasOndas = 1.0f;
            listas.peixes({20, 24, 28, 30, 32, 34, 36, 60, 28});
            defineTempos(31, 25, 21);
            s.fatorDeDeslizamento = 0.1f;
            break;
        case 6: {
            perfilDoMundo3Fase7(true);
            amplitudes({{1, 0.0f}, {1, 0.65f}, {1, 0.6f}, {1, 0.55f}, {1, 0.5f}, {1, 0.45f}, {1, 0.4f}, {1, 0.35f},
                        {1, 0.3f}, {1, 0.25f}, {20, 0.0f}, {9, 1.0f}, {8, 0.1f}, {2, 0.0f}, {6, 2.4f}, {1, 0.0f},
                        {4, 1.0f}});
            listas.peixes({22, 26, 30, 34, 38, 42, 46, 50, 54, 62, 66, 70, 96, 106, 110, 116});
            defineTempos(27, 23, 20);
            s.fatorDeDeslizamento = 0.1f;
            break;
        }
        case 7:
            s.numeroDeMontanhas = 32;
            startMontanhas2(6);
            amplitudeEmTodos(0.8f);
            defineTempos(25, 22.5f, 20);
            break;
        case 8:
            startMontanhas2(8);
            amplitudeEmTodos(1.0f);
            listas.peixes({0, 6, 22, 24, 32, 40, 42, 56, 64, 72});
            defineTempos(27, 23, 20);
            break;
        default: break;
    }
}
