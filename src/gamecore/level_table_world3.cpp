// World 3, the city hills: eight hand-written levels. Levels 4, 6 and 8 lay their fish by
// hand after the tail (carregaFase). The profiles of levels 1, 5 and 7 come back in world 5.
#include "gamecore/game_state.h"
#include "gamecore/hill_patterns.h"
#include "gamecore/level_cases.h"

// Drops and flats, a long ramp, then fifteen small hills (flat in world 5, and wider).
void perfilDoMundo3Fase1(bool morrosPequenosPlanos) {
    gameCore().numeroDeMontanhas = 36;
    MountainProfile p(8);
    p.morro(0.5, 0.5, 0.5, 0.5);
    for (int k = 0; k < 5; ++k) {
        p.morros(2, 2.2, 0, 2.2, 0);
        p.morro(0.5, 0, 0.2, 1.3);
    }
    p.morros(2, 2.2, 0, 2.2, 0);
    p.morro(2.09, 0, 2.09, 0);
    p.morro(14, 6, 1, 0);
    if (morrosPequenosPlanos) {
        p.morros(15, 1.5, 0, 1.5, 0);
    } else {
        p.morros(15, 1, 0.5, 1, 0.5);
    }
}

// Two big uneven hills and four small hills, seven times (the last hill is the run-out).
void perfilDoMundo3Fase5(bool morrosPequenosPlanos) {
    gameCore().numeroDeMontanhas = 42;
    MountainProfile p(8);
    const double alturaPequena = morrosPequenosPlanos ? 0.0 : 0.5;
    for (int k = 0; k < 7; ++k) {
        p.morro(1.5, 3, 2.5, 6);
        p.morro(2.5, 3.5, 1.5, 0.5);
        p.morros(4, 0.7, alturaPequena, 0.7, alturaPequena);
    }
}

// Shrinking hills, flats, a climb of small hills, long hills on top, a descent, deep inverted
// hills and a few hills to the end. World 5 climbs less and descends less.
void perfilDoMundo3Fase7(bool subidaSuave) {
    gameCore().numeroDeMontanhas = 60;
    MountainProfile p(6);
    p.morro(1, 0.5, 1, 0.5);
    for (int i = 0; i < 9; ++i) {
        const double altura = 0.9 - 0.05 * i;
        p.morro(1, altura, 1, altura);
    }
    p.morros(4, 2.05, 0, 2.05, 0);
    if (subidaSuave) {
        p.morros(15, 0.6, 0.5, 0.6, 0.19);
        p.morro(0.6, 0.5, 0.6, 0.24);
    } else {
        p.morros(15, 0.6, 0.55, 0.6, 0.18);
        p.morro(0.6, 0.55, 0.6, 0.19);
    }
    p.morros(9, 2.5, 1, 2.5, 1);
    p.morro(0.5, 0, 1, 0.91);
    const int degraus = subidaSuave ? 7 : 9;
    p.morros(degraus, 0.4, 0.1, 0.8, 0.6);
    p.morros(9 - degraus, 0.4, 0.1, 0.8, 0.1);
    p.morros(6, 1, -2, 1, -2);
    p.morros(4, 1, 0.5, 1, 0.5);
}

void carregaFaseDoMundo3(LevelLists& listas) {
    GameCoreState& s = gameCore();
    switch (s.faseAtual) {
        case 1:
            perfilDoMundo3Fase1(false);
            listas.peixes({20, 24, 28, 30, 32, 34, 36, 60});
            defineTempos(27, 22, 17.4f);
            s.fatorDeDeslizamento = 0.1f;
            break;
        case 2: {
            // A three-hill motif, a nine-step descent, the motif again lower, three low hills.
            s.numeroDeMontanhas = 52;
            MountainProfile p(8);
            auto motivo = [&](int vezes) {
                for (int k = 0; k < vezes; ++k) {
                    p.morro(2, 2, 1, 1);
                    p.morro(1, 0.5, 2, 1.5);
                    p.morro(2, 1, 1, 1);
                }
            };
            motivo(7);
            p.morros(9, 0.4, 0.1, 1, 0.5);
            motivo(6);
            p.morros(2, 0.75, 0.2, 0.75, 0.3);
            p.morro(0.8, 0.2, 0.8, 0.3);
            listas.peixes({4, 8, 18, 20, 28, 38, 46, 60, 62});
            defineTempos(33, 27, 23.3f);
            s.fatorDeDeslizamento = 0.1f;
            break;
        }
        case 3: {
            // Big falls between uneven hills and a climb of six hills, twice; then five hills.
            s.numeroDeMontanhas = 36;
            MountainProfile p(20);
            for (int vez = 0; vez < 2; ++vez) {
                p.morro(1, 0.5, 3, 3.5);
                p.morro(2, 0.5, 2, 1);
                p.morro(1.5, 0.3, 3, 3.3);
                p.morro(2, 0.8, 2, 1.3);
                p.morro(1.5, 0.4, 3, 3.4);
                p.morro(2, 1, 2, 1.25);
                p.morro(1.5, 0.2, 1.5, 0.7);
                p.morro(2, 0.5, 2, 0.5);
                p.morro(2.625, 1, 2.625, 1);
                p.morros(6, 2, 1.5, 2, 1);
            }
            p.morros(5, 2, 1, 2, 1);
            listas.peixes({22, 26, 30, 34, 36, 48, 66, 70});
            defineTempos(33, 27, 23);
            break;
        }
        case 4: {
            // A few hills down, ten inverted hills, a big rise, then long low hills.
            s.numeroDeMontanhas = 28;
            MountainProfile p(6);
            p.morro(1, 0.5, 2, 1.7);
            p.morro(1, 0.3, 2, 1.5);
            p.morro(1, 0.3, 2, 1.4);
            p.morro(1, 0.2, 2, 1.0);
            p.morro(1, 0.1, 2, 0.65);
            p.morros(10, 1.6, -1, 1.6, -1);
            p.morro(5, 5.2, 1, 0);
            p.morros(11, 1.5, 0.5, 1.5, 0.5);
            defineTempos(25, 18, 14.2f);
            s.fatorDeDeslizamento = 0.1f;
            break;
        }
        case 5:
            perfilDoMundo3Fase5(false);
            defineTempos(25, 19, 15);
            break;
        case 6: {
            // Uneven hills and their mirror by turns.
            s.numeroDeMontanhas = 36;
            MountainProfile p(6);
            for (int i = 0; i < 35; ++i) {
                if (i % 2 == 0) {
                    p.morro(1.7, 0.85, 3.5, 1.15);
                } else {
                    p.morro(3.5, 1.15, 1.7, 0.85);
                }
            }
            defineTempos(30, 27, 24.3f);
            s.fatorDeDeslizamento = 0.1f;
            break;
        }
        case 7:
            perfilDoMundo3Fase7(false);
            listas.peixes({22, 26, 30, 34, 38, 42, 46, 50, 54, 96});
            defineTempos(28, 24, 21);
            s.fatorDeDeslizamento = 0.1f;
            break;
        case 8: {
            // Runs of wide hills of different heights.
            s.numeroDeMontanhas = 27;
            MountainProfile p(2.5);
            p.morros(6, 2, 0.5, 2, 0.5);
            p.morro(2.5, 0.8, 3, 1.6);
            p.morros(6, 3, 1.2, 3, 1.2);
            p.morro(2, 0.5, 2.25, 1.3);
            p.morros(6, 3, 1.0, 3, 1.0);
            p.morros(6, 2.375, 0.6, 2.375, 0.6);
            defineTempos(30, 24, 19.5f);
            s.fatorDeDeslizamento = 0.1f;
            break;
        }
        default: break;
    }
}
