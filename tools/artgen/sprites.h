// Small pictures shared by the world atlas and the menus: fish, snowflake, cloud, the
// time-chasing polar bear, the finish flag. Coordinates are the caller's (pixels usually).
#pragma once
#include <cairo.h>

#include "canvas.h"

namespace artgen {

// A plump fish facing left, centred on (cx, cy), len long.
void drawFish(cairo_t* cr, double cx, double cy, double len, Rgb back = hex(0x2f8fe0));
// A six-armed snowflake of radius r.
void drawFlake(cairo_t* cr, double cx, double cy, double r);
// A fluffy cloud filling the box (x, y, w, h).
void drawCloud(cairo_t* cr, double x, double y, double w, double h, double alpha = 1.0);
// A polar bear running right inside (x, y, w, h), its nose at the right edge.
void drawRunningBear(cairo_t* cr, double x, double y, double w, double h);
// A chequered finish flag on a pole inside (x, y, w, h).
void drawFinishFlag(cairo_t* cr, double x, double y, double w, double h);
// A lock with a keyhole inside (x, y, w, h).
void drawLock(cairo_t* cr, double x, double y, double w, double h);

}  // namespace artgen
