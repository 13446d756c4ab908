// The penguin: one drawing of the round penguin in each outfit and pose, used by the sprite
// sheets, the world atlas's classic penguin and the menu pictures.
#pragma once
#include <cairo.h>

namespace artgen {

// Outfits, numbered as the game numbers its penguin types.
enum class Outfit {
    Normal, Kids, Super, Pinguinette, Mago, Soldado, Ninja, Greaser, Zumbi, Punk, Barbaro, Bombeiro,
    Urso, Space
};
constexpr int kOutfitCount = 14;

enum class Pose { WalkOpen, WalkClosed, FlyOpen, FlyClosed, Dive };

// Draws the penguin facing right in game units (one unit is half the height of the screen at
// zoom 1), y downwards, with its anchor at the origin; its belly or feet touch y = +0.06, the
// penguin's radius. Upright poses stand within x -0.13 … 0.10, y -0.29 … 0.08; lying poses
// (flying, diving) within x -0.21 … 0.19, y -0.21 … 0.06.
void drawPenguin(cairo_t* cr, Outfit outfit, Pose pose);

}  // namespace artgen
