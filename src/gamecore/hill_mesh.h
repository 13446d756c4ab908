// One hill's row of the mesh, shared by the ground and the floating mountains: three bottom
// vertices at height `base` and C surface columns swept from the hill's right end leftwards,
// each half of the hill a half cosine between two control points, every column slid towards
// the crest by the slide factor.
#pragma once
#include "gamecore/types.h"

// Builds row h (control points 2h, 2h+1, 2h+2 of x and y) into vert/tex/cor, which point at
// the row's first vertex. t is the ground sprite record's ten numbers.
void montaLinhaDaMontanha(const float* x, const float* y, int h, int colunas, const float* t, float deslizamento,
                          float base, Vec2* vert, Vec2* tex, Color* cor);
