// Building blocks of the menu pictures: the save-at-two-scales helper, panels, glossy
// buttons, penguin portraits and outfit cards.
#pragma once
#include <cairo.h>

#include <filesystem>
#include <functional>
#include <string>

#include "canvas.h"
#include "penguin.h"

namespace artgen {

using DrawFn = std::function<void(cairo_t*, double w, double h)>;

// Draws a w x h point picture into out/name and, with retina, its double-size twin
// "name@2x.png" (the same drawing at scale 2).
void saveUi(const std::filesystem::path& out, const std::string& name, int w, int h, const DrawFn& draw,
            bool retina = true);

// A rounded panel with a soft shadow, a vertical gradient and a light rim.
void panel(cairo_t* cr, double x, double y, double w, double h, double radius, Rgb top, Rgb bottom,
           Rgb rim = hex(0xffffff));
// A glossy pill button with a centred label (label may be empty).
void pillButton(cairo_t* cr, double x, double y, double w, double h, Rgb color, const std::string& label);
// A glossy round button; the icon is drawn by `icon` in a box of side 1 centred on the origin.
void roundButton(cairo_t* cr, double cx, double cy, double r, Rgb color,
                 const std::function<void(cairo_t*)>& icon);
// The penguin in its walking pose, standing with its feet at (cx, feetY), `height` tall.
void penguinPortrait(cairo_t* cr, Outfit o, double cx, double feetY, double height, Pose pose = Pose::WalkOpen);
// A picture card of an outfit: coloured backdrop with rays, the penguin, optional darkening.
void outfitCard(cairo_t* cr, Outfit o, double w, double h, bool dark = false, bool rays = true);
// A backdrop colour for each outfit's cards.
Rgb outfitColor(Outfit o);

}  // namespace artgen
