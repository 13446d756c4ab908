// The game's sounds by the base name it loads them by, each with the function that renders it.
// Rendered at 22050 Hz, mono; written by generateSounds as sounds/<name>.wav in the format the
// game's audio output opens (44100 Hz, stereo, 16-bit; see output_format.h).
#pragma once
#include <vector>

namespace artgen::sound {

struct Recipe {
    const char* name;
    std::vector<float> (*render)();
};

// Short effects: toin, toinhoin, plum, win, gameoverbaixo.
std::vector<Recipe> effectRecipes();
// Music: musicaMenu (the menu loop), mundo1 (the level music).
std::vector<Recipe> musicRecipes();

}  // namespace artgen::sound
