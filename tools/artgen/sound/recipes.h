// The game's sounds by the base name it loads them by, each with the function that renders it.
// Written by generateSounds as sounds/<name>.wav (22050 Hz, mono, 16-bit).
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
