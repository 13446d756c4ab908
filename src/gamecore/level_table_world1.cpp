// World 1, the ice world: eight levels. Both gravities are softened after the case
// (carregaFase).
#include "gamecore/game_state.h"
#include "gamecore/hill_patterns.h"
#include "gamecore/level_cases.h"

void carregaFaseDoMundo1(LevelLists& listas) {
    GameCoreState& s = gameCore();
    switch (s.faseAtual) {
        case 1: {
            s.numeroDeMontanhas = 36;
            MountainProfile p(1);
            p.morros(4, 0.6, 0.4, 0.6, 0.4);
            p.morros(8, 0.9, 0.6, 0.9, 0.6);
            p.morros(12, 1.2, 0.8, 1.2, 0.8);
            p.morros(11, 0.6, 0.4, 0.6, 0.4);
            defineTempos(37.5f, 25.0f, 17.5f);
            break;
        }
        case 2: {
            // Small hills, a nine-step descent, long hills, small hills.
            s.numeroDeMontanhas = 36;
            MountainProfile p(16);
            p.morros(4, 0.6, 0.4, 0.6, 0.4);
            p.morros(8, 0.3, 0.1, 1.2, 0.8);
            p.morro(0.3, 0.1, 1.0, 0.7);
            p.morros(15, 1.4, 0.8, 1.4, 0.8);
            p.morros(7, 0.6, 0.4, 0.6, 0.4);
            listas.peixes({4, 28, 34, 36, 42, 48, 66, 70});
            defineTempos(33.75f, 25.0f, 17.5f);
            s.fatorDeDeslizamento = 0.1f;
            break;
        }
        case 3: {
            // Three steep hills, then a long hill and a short hill by turns.
            s.numeroDeMontanhas = 29;
            MountainProfile p(1);
            p.morro(0.6, 0.5, 0.7, 0.5);
            p.morro(0.7, 0.5, 0.7, 0.5);
            p.morro(0.7, 0.5, 0.6, 0.5);
            for (int k = 0; k < 25; ++k) {
                if (k % 2 == 0) {
                    p.morro(1, 0.4, 1, 1.3);
                } else {
                    p.morro(0.5, 1.3, 0.5, 0.4);
                }
            }
            defineTempos(25.0f, 17.5f, 11.25f);
            break;
        }
        case 4: {
            // Three steep hills, then a four-hill motif with a dip below the start.
            s.numeroDeMontanhas = 27;
            MountainProfile p(2.5);
            p.morros(3, 0.5, 0.5, 0.5, 0.5);
            for (int k = 0; k < 6; ++k) {
                p.morro(1, 0.3, 1, 1.3);
                p.morro(1, 0.2, 1, 1.7);
                p.morro(1, -0.4, 1, -0.9);
                p.morro(1.5, 2.3, 1.5, 0.3);
            }
            listas.peixes({4, 8, 18});
            defineTempos(31.25f, 21.25f, 13.75f);
            break;
        }
        case 5: {
            // A flat run stepping down, a long ramp, then three runs of thirteen hills.
            s.numeroDeMontanhas = 52;
            MountainProfile p(1);
            p.morro(0.75, 0, 0.75, 0);
            for (int k = 0; k < 5; ++k) {
                p.morro(0.8, 0, 0.1, 0.1);
                p.morro(0.75, 0, 0.75, 0);
            }
            p.morro(15, 6, 1, 0);
            p.morros(13, 1, 1, 1, 1.1);
            p.morros(13, 1.25, 0.8, 1.25, 1.0);
            p.morros(13, 1, 0.6, 1, 0.7);
            listas.peixes({2, 4, 6, 8, 10, 12, 14, 16, 18});
            defineTempos(67.5f, 45.0f, 33.75f);
            break;
        }
        case 6: {
            // Three hills, then a four-hill motif that goes 0.5 deeper each time.
            s.numeroDeMontanhas = 27;
            MountainProfile p(10);
            p.morros(3, 0.5, 0.5, 0.5, 0.5);
            for (int k = 0; k < 6; ++k) {
                p.morro(1.25, 0.25, 1.25, 0.25 + 0.35 + 0.5 * k);
                p.morro(0.5, 0.1, 1, 0.1);
                p.morro(1.25, -0.375, 1.25, -0.375);
                p.morro(0.8, 0.2, 1, 0.2);
            }
            defineTempos(25.0f, 18.75f, 13.75f);
            s.fatorDeDeslizamento = 0.1f;
            break;
        }
        case 7:
            s.numeroDeMontanhas = 37;
            startMontanhas(7);
            listas.peixes({2, 10, 18, 26, 34, 42, 50, 58, 66});
            defineTempos(36.25f, 28.75f, 21.25f);
            break;
        case 8:
            s.numeroDeMontanhas = 32;
            startMontanhas(8);
            defineTempos(87.5f, 62.5f, 50.0f);
            break;
        default: break;
    }
}
