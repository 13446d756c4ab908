// The level cases of the level table, one function a world (level_table_world*.cpp), and the
// work lists of one call of carregaFase. Internal to the level table.
#pragma once
#include "gamecore/types.h"

// What a level case writes besides the game core's state; lives only during one call.
struct LevelLists {
    int lugaresDosPeixes[100] = {};  // fish places: indices into the control points
    Vec2 peixesFixos[100];           // pinned fish places (world 6)
    bool temPeixeFixo[100] = {};

    // Replaces the fish list and count by the given indices.
    template <int K>
    void peixes(const int (&lugares)[K]) {
        static_assert(K <= 100, "at most 100 fish");
        for (int i = 0; i < K; ++i) {
            lugaresDosPeixes[i] = lugares[i];
        }
        defineContagem(K);
    }
    void defineContagem(int n);
};

// World cases: each writes N, the control points 0 to 2N-2, the fish list and count, the star
// times (not world 6) and the level's own settings for gameCore().faseAtual.
void carregaFaseDoMundo1(LevelLists& listas);
void carregaFaseDoMundo2(LevelLists& listas);
void carregaFaseDoMundo3(LevelLists& listas);
void carregaFaseDoMundo5(LevelLists& listas);
void carregaFaseDoMundo6(LevelLists& listas);

// Profiles shared between worlds 3 and 5 (world 5 flattens the small hills).
void perfilDoMundo3Fase1(bool morrosPequenosPlanos);
void perfilDoMundo3Fase5(bool morrosPequenosPlanos);
void perfilDoMundo3Fase7(bool subidaSuave);

// Star times of a level case.
void defineTempos(float umaEstrela, float duasEstrelas, float tresEstrelas);
