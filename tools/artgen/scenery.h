// The six worlds' skies and distant landscapes, and the ground strips the hills are painted
// with. Used for the world atlases' backgrounds and for the menu backgrounds.
#pragma once
#include <cairo.h>

#include <string>

namespace artgen {

enum class Theme { Antartida, Sahara, Rio, Rainbow, Hawaii, Everest };
Theme themeNamed(const std::string& name);

// Fills (0, 0, w, h) with the world's sky and far landscape.
void drawScenery(cairo_t* cr, Theme theme, double w, double h);

enum class Ground { Gelo, Duna, Morro, Rainbow, Ocean };
Ground groundOfRecord(const std::string& recordName);  // "geloTexCoords" -> Gelo ...

// Fills the column (x, top, w, bottom - top) with the ground seen from its surface (at
// `surface`) downwards; above the surface the column keeps the surface colour.
void drawGroundStrip(cairo_t* cr, Ground g, double x, double w, double top, double surface, double bottom);

}  // namespace artgen
