// The level table: fills the level in play from gameCore().mundoAtual and faseAtual (hills,
// fish, star times, per-level physics and camera settings, sprite records, the penguin's
// start and, in world 6, the floating mountains). Called once by every level start, after
// fatorDeDeslizamento has been set to 0.5 and before the hill mesh is built.
#pragma once

void carregaFase();
