// World 2, the desert dunes: eight levels, five of them on the shared hill patterns.
#include "gamecore/game_state.h"
#include "gamecore/hill_patterns.h"
#include "gamecore/level_cases.h"

void carregaFaseDoMundo2(LevelLists& listas) {
    GameCoreState& s = gameCore();
    switch (s.faseAtual) {
        case 1:
            startMontanhas2(1);
            defineTempos(50, 38, 31);
            break;
        case 2: {
            // Small hills, then a four-hill motif of long slopes and short steps to the end.
            s.numeroDeMontanhas = 80;
            MountainProfile p(1);
            p.morros(4, 0.5, 0.4, 0.5, 0.4);
            for (int k = 0; k < 19; ++k) {
                p.morro(1.6, -0.3, 0.1, 0.2);
                p.morro(1.6, -0.3, 0.1, 0.2);
                p.morro(1.6, 0.2, 0.1, -0.3);
                p.morro(1.6, 0.5, 1.2, 0);
            }
            int lugares[20];
            for (int i = 0; i < 20; ++i) {
                lugares[i] = 2 + 8 * i;
            }
            listas.peixes(lugares);
            defineTempos(54, 40, 30);
            break;
        }
        case 3: {
            // Hills that grow one after the other: wider by 0.2, higher by 0.15.
            s.numeroDeMontanhas = 30;
            MountainProfile p(16);
            for (int i = 0; i < 29; ++i) {
                const double meiaLargura = 0.5 + 0.2 * i;
                p.morro(meiaLargura, 0.2 + 0.15 * i, meiaLargura, 0.25 + 0.15 * i);
            }
            defineTempos(50, 40, 28);
            s.arrastoVertical = 0.1f;
            s.arrastoHorizontal = 1.0f / 36.0f;
            s.fatorDeDeslizamento = 0.2f;
            break;
        }
        case 4:
            startMontanhas2(4);
            defineTempos(52, 36, 30);
            break;
        case 5:
            startMontanhas2(5);
            defineTempos(19, 16, 11);
            break;
        case 6:
            s.numeroDeMontanhas = 32;
            startMontanhas2(6);
            defineTempos(40, 32, 25);
            break;
        case 7: {
            // The same sequence twice: small hills, a descent, three short flats, a jump ramp,
            // a big hill and a run of long hills.
            s.numeroDeMontanhas = 55;
            MountainProfile p(19);
            for (const int longos : {13, 12}) {
                p.morros(4, 1, 0.5, 1, 0.5);
                p.morros(6, 1, 0.1, 2, 0.8);
                p.morros(3, 0.1, 0, 0.1, 0);
                p.morro(3, 0.8, 0.5, 1.0);
                p.morro(4, 1.5, 3.6, 1.85);
                p.morros(longos, 1.5, 0.5, 1.5, 0.5);
            }
            listas.peixes({4, 18, 20, 22, 30, 32, 40, 58, 74, 76, 78, 86, 88, 96});
            defineTempos(40, 31, 25);
            s.fatorDeDeslizamento = 0.01f;
            break;
        }
        case 8:
            startMontanhas2(8);
            listas.peixes({0, 6, 22, 24, 32, 40, 42, 56, 64, 72});
            defineTempos(33, 26, 20);
            break;
        default: break;
    }
}
