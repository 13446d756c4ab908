// What the game core's drawing files share: whether GL may be called now, and the star colours
// of the boost trail. The drawing itself is GameLogic's (game_logic.h).
#pragma once

// YES while one of our GL contexts is current on this thread. The level start, the frame step
// and the teardown make their GL calls only then; without a context (the physics tests, the
// headless race runner) they keep only the game state.
bool temContextoGL();
// The scene's GL calls are made with a GL context, in a frame step that is drawn: a late frame's
// catch-up steps set this while they run (everything else of the drawing still happens).
void setPassoSemDesenho(bool semDesenho);
bool desenhaNaTela();

// Worlds 2 and 3 draw their hills plain in the rim's colour, then textured kDescidaDaBorda lower:
// what shows of the plain ones is a band along the hills' tops. The plain hills are drawn as that
// band only, kFundoDaBorda deep (deeper than the descent, so no pixel of the rim is missed; below
// it the textured hills cover them again anyway): a software renderer draws most of the hills'
// pixels once instead of twice.
constexpr float kDescidaDaBorda = 0.02f;
constexpr float kFundoDaBorda = 0.03f;

struct GameCoreState;
// Lets the level's kept sky go (its texture deleted with a GL context current; forgotten without
// one): the next drawn frame draws the sky anew and keeps it again.
void apagaCeu(GameCoreState& s);

// Points the texture-coordinate array at a star of the world atlas: 0 yellow, 1 orange, 2 red,
// 3 purple, 4 blue, 5 green. Any other value changes nothing.
void setStarColor(int cor);
