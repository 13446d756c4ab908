// Skies and far landscapes of the six worlds, and the ground strips.
#include "scenery.h"

#include <cmath>
#include <stdexcept>

#include "canvas.h"
#include "sprites.h"

namespace artgen {
namespace {

// Spreads the colour stops over the top share `until` of the height, not the whole canvas: with
// 0.72 the last stop is reached at 0.72h, where the land or sea drawn later takes over. The
// context holds its own reference to the pattern, so destroying it after the fill is correct and
// keeps it from leaking.
void sky(cairo_t* cr, double w, double h, std::initializer_list<Rgb> stops, double until) {
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_pattern_t* p = verticalStops(0, h * until, stops);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// The halo is a radial fade from 0.55 opacity at 0.8r to nothing at 3.2r, and the solid disc is
// painted over it. Since the fade begins inside the disc's edge, no ring of bare sky shows between
// the two.
void sun(cairo_t* cr, double x, double y, double r, Rgb core, Rgb glow) {
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, r * 0.8, x, y, r * 3.2);
    cairo_pattern_add_color_stop_rgba(p, 0, glow.r, glow.g, glow.b, 0.55);
    cairo_pattern_add_color_stop_rgba(p, 1, glow.r, glow.g, glow.b, 0);
    cairo_arc(cr, x, y, r * 3.2, 0, 2 * M_PI);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    setColor(cr, core);
    cairo_fill(cr);
}

// A ridge line across the width from random peaks, filled down to the bottom.
void ridge(cairo_t* cr, double w, double h, double base, double amp, int peaks, std::uint32_t seed,
           Rgb top, Rgb bottom, bool sharp) {
    // The shape depends on the order in which numbers are drawn from this generator, so adding or
    // moving a draw changes the skyline for a given seed. Sharp ridges take one more draw per peak
    // than soft ones, so the same seed gives the two kinds different outlines.
    Rand r(seed);
    cairo_new_path(cr);
    cairo_move_to(cr, 0, h);
    double step = w / peaks;
    // The previous point is placed half a step left of the canvas although the outline starts at x
    // = 0; it only serves to find the midpoint before the first peak.
    double prevX = -step * 0.5, prevY = base - r.unit() * amp;
    cairo_line_to(cr, 0, prevY);
    // Runs one peak past the right edge: the last x is at least w + 0.8 step, even with the jitter
    // of 0.2 step, so the line back down to (w, h) stays outside the picture and leaves no
    // uncovered corner.
    for (int i = 0; i <= peaks + 1; ++i) {
        double x = i * step + r.range(-0.2, 0.2) * step;
        // Peaks stand between 30% and 100% of amp above base. With base 0.6h and amp 0.22h they
        // lie between 0.534h and 0.38h, as y grows downwards.
        double y = base - r.range(0.3, 1.0) * amp;
        if (sharp) {
            // The larger y is the lower of the two neighbouring peaks, and the valley goes 0.1 to
            // 0.4 amp below that, so it is a real notch whatever heights were drawn.
            double vx = (prevX + x) / 2, vy = std::max(prevY, y) + r.range(0.1, 0.4) * amp;
            cairo_line_to(cr, vx, vy);
            cairo_line_to(cr, x, y);
        } else {
            // Both control points sit at the middle x but at the height of their own end, which
            // makes the curve level at each peak. Neighbouring pieces therefore join without a
            // kink, and the line never leaves the range between the two heights.
            double mx = (prevX + x) / 2;
            cairo_curve_to(cr, mx, prevY, mx, y, x, y);
        }
        prevX = x;
        prevY = y;
    }
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    cairo_pattern_t* p = verticalStops(base - amp, h, {top, bottom});
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Gives each cloud its own slot of width w / n and shifts it by up to 0.6 of a slot, so the clouds
// spread over the sky instead of gathering in one place. y0 and y1 are shares of the height, and a
// cloud is 0.32 times as high as it is wide.
void softClouds(cairo_t* cr, double w, double h, std::uint32_t seed, int n, double y0, double y1, double alpha) {
    Rand r(seed);
    for (int i = 0; i < n; ++i) {
        double cw = w * r.range(0.12, 0.22);
        drawCloud(cr, (i + r.range(0.0, 0.6)) * w / n - cw * 0.2, h * r.range(y0, y1), cw, cw * 0.32, alpha);
    }
}

// (x, y) is the foot of the trunk, and lean is how far the crown is shifted sideways, negative to
// the left. The trunk narrows from 0.06 of the height at the foot to 0.025 at the top. Trunk and
// fronds share one colour, so the tree reads as a silhouette.
void palm(cairo_t* cr, double x, double y, double height, double lean, Rgb c) {
    cairo_save(cr);
    setColor(cr, c);
    cairo_move_to(cr, x - height * 0.03, y);
    cairo_curve_to(cr, x + lean * 0.3, y - height * 0.5, x + lean * 0.8, y - height * 0.8, x + lean, y - height);
    cairo_line_to(cr, x + lean + height * 0.025, y - height);
    cairo_curve_to(cr, x + lean * 0.8 + height * 0.03, y - height * 0.8, x + lean * 0.3 + height * 0.04,
                   y - height * 0.5, x + height * 0.03, y);
    cairo_close_path(cr);
    cairo_fill(cr);
    double tx = x + lean, ty = y - height;
    for (int i = 0; i < 7; ++i) {
        // Seven fronds, 30 degrees apart, fan over the upper half circle, from just above level on
        // the left to just below level on the right; the 0.1 radians keep the fan from being
        // symmetrical.
        double a = -M_PI + i * M_PI / 6 + 0.1;
        double l = height * 0.42;
        // Squashing the rise to 0.6 and adding 0.25 l makes the tips droop. The middle frond ends
        // about 0.35 l above the crown, while the leftmost one ends about 0.19 l below it.
        double ex = tx + std::cos(a) * l, ey = ty + std::sin(a) * l * 0.6 + l * 0.25;
        cairo_move_to(cr, tx, ty);
        cairo_curve_to(cr, tx + std::cos(a) * l * 0.5, ty + std::sin(a) * l * 0.5 - l * 0.15,
                       ex - std::cos(a) * l * 0.1, ey - l * 0.2, ex, ey);
        cairo_curve_to(cr, ex - std::cos(a) * l * 0.3, ey - l * 0.02, tx + std::cos(a) * l * 0.4,
                       ty + std::sin(a) * l * 0.4, tx, ty + height * 0.02);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void antartida(cairo_t* cr, double w, double h) {
    sky(cr, w, h, {hex(0x4aa8e8), hex(0x9fd6f6), hex(0xe9f7ff)}, 0.72);
    sun(cr, w * 0.8, h * 0.2, h * 0.06, hex(0xfffbe0), hex(0xfff3b0));
    softClouds(cr, w, h, 3, 4, 0.08, 0.3, 0.85);
    ridge(cr, w, h, h * 0.6, h * 0.22, 7, 21, hex(0xe6f3fc), hex(0xb3d5ee), true);
    ridge(cr, w, h, h * 0.7, h * 0.12, 5, 22, hex(0xf7fbff), hex(0xcfe6f7), false);
    // a calm sea band with floating ice
    cairo_rectangle(cr, 0, h * 0.78, w, h * 0.22);
    // Painted after both ridges, which are filled down to the bottom edge, so the sea cuts them
    // off at a straight shoreline at 0.78h.
    fillVertical(cr, hex(0x5fa9dc), hex(0x2c78b8), h * 0.78, h);
    Rand r(5);
    for (int i = 0; i < 6; ++i) {
        // The size comes from the height alone, so a wider canvas spreads the floes out but does
        // not stretch them.
        double x = r.range(0, w), y = h * r.range(0.8, 0.95), s = h * r.range(0.03, 0.06);
        cairo_move_to(cr, x - s * 2, y);
        cairo_line_to(cr, x - s * 1.2, y - s);
        cairo_line_to(cr, x + s, y - s * 1.1);
        cairo_line_to(cr, x + s * 2, y);
        cairo_close_path(cr);
        setColor(cr, hex(0xf4fbff));
        cairo_fill(cr);
    }
}

void sahara(cairo_t* cr, double w, double h) {
    sky(cr, w, h, {hex(0x58aee6), hex(0xa8d8ef), hex(0xfbe3b0)}, 0.7);
    sun(cr, w * 0.2, h * 0.2, h * 0.075, hex(0xfffef0), hex(0xffe38a));
    // pyramids far away
    struct P { double x, b; } pyr[] = {{0.62, 0.2}, {0.74, 0.14}, {0.83, 0.09}};
    for (auto& p : pyr) {
        // s is both the height and half the base width, taken from the canvas height so the slopes
        // keep their angle at any width. For b = 0.2 it is 0.32h, which puts the tip at 0.34h.
        double cx = w * p.x, base = h * 0.66, s = h * p.b * 1.6;
        cairo_move_to(cr, cx - s, base);
        cairo_line_to(cr, cx, base - s);
        cairo_line_to(cr, cx + s * 0.25, base);
        cairo_close_path(cr);
        setColor(cr, hex(0xe9bc72));
        cairo_fill(cr);
        // The darker face shares the edge from the tip to cx + 0.25 s with the light one. The
        // light face is on the left because the sun stands at 0.2w, left of the three pyramids.
        cairo_move_to(cr, cx + s * 0.25, base);
        cairo_line_to(cr, cx, base - s);
        cairo_line_to(cr, cx + s, base);
        cairo_close_path(cr);
        setColor(cr, hex(0xc48e47));
        cairo_fill(cr);
    }
    // The crests of this dune lie between 0.6h and 0.656h, just above the pyramids' base line at
    // 0.66h, so it must be painted after them to bury their feet.
    ridge(cr, w, h, h * 0.68, h * 0.08, 4, 31, hex(0xf0c985), hex(0xdca65c), false);
    ridge(cr, w, h, h * 0.8, h * 0.1, 3, 32, hex(0xf6d597), hex(0xe2ad63), false);
    ridge(cr, w, h, h * 0.92, h * 0.08, 3, 33, hex(0xf3c97d), hex(0xd69a4f), false);
}

void rio(cairo_t* cr, double w, double h) {
    sky(cr, w, h, {hex(0x3a9ef0), hex(0x86ccf5), hex(0xd7f1ff)}, 0.62);
    sun(cr, w * 0.86, h * 0.16, h * 0.06, hex(0xfffbe0), hex(0xfff0a0));
    softClouds(cr, w, h, 7, 3, 0.1, 0.28, 0.9);
    // the bay
    cairo_rectangle(cr, 0, h * 0.6, w, h * 0.4);
    fillVertical(cr, hex(0x3fa9e0), hex(0x1b6fb0), h * 0.6, h);
    // rounded granite peaks rising from the water
    struct R { double x, hw, ht; } rocks[] = {{0.14, 0.08, 0.3}, {0.26, 0.05, 0.18}, {0.55, 0.12, 0.42}, {0.78, 0.07, 0.22}};
    for (auto& k : rocks) {
        // The foot at 0.64h is lower than the waterline at 0.6h, and the rocks are painted after
        // the bay, so they stand in the water instead of on the horizon.
        double cx = w * k.x, base = h * 0.64, hw = w * k.hw, ht = h * k.ht;
        cairo_move_to(cr, cx - hw * 1.3, base);
        cairo_curve_to(cr, cx - hw * 1.1, base - ht * 0.8, cx - hw * 0.6, base - ht, cx, base - ht);
        cairo_curve_to(cr, cx + hw * 0.6, base - ht, cx + hw * 1.0, base - ht * 0.7, cx + hw * 1.3, base);
        cairo_close_path(cr);
        // The gradient is fitted to this rock's own height, so bare grey summits and green feet
        // appear on low and high rocks alike.
        cairo_pattern_t* p = verticalStops(base - ht, base, {hex(0x8f9aa3), hex(0x4f8a4f), hex(0x2f6e3a)});
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
    // a strip of beach and the green shore
    ridge(cr, w, h, h * 0.82, h * 0.04, 6, 41, hex(0xf7e3b0), hex(0xeacb88), false);
    ridge(cr, w, h, h * 0.9, h * 0.07, 5, 42, hex(0x5cbc5a), hex(0x2f8a3c), false);
    palm(cr, w * 0.08, h * 0.92, h * 0.28, w * 0.03, hex(0x2c5e2e));
    palm(cr, w * 0.93, h * 0.93, h * 0.24, -w * 0.025, hex(0x2c5e2e));
}

void rainbowLand(cairo_t* cr, double w, double h) {
    sky(cr, w, h, {hex(0xb9e4ff), hex(0xd9c8ff), hex(0xffd1ec)}, 0.85);
    Rgb bands[] = {hex(0xff6b6b), hex(0xffa94d), hex(0xffe066), hex(0x69db7c), hex(0x4dabf7), hex(0x9775fa)};
    double cx = w * 0.5, cy = h * 0.95, r0 = w * 0.46, bw = h * 0.045;
    for (int i = 0; i < 6; ++i) {
        cairo_new_path(cr);
        // With y pointing down, the angles from pi to 2 pi trace the upper half of the circle. The
        // radius follows the width but the centre follows the height: at w = 2h the outermost arc
        // peaks at 0.95h - 0.92h = 0.03h.
        cairo_arc(cr, cx, cy, r0 - i * bw, M_PI, 2 * M_PI);
        // The arcs are bw apart, so the extra 0.5 makes neighbouring strokes overlap and no sky
        // shows between the colours.
        cairo_set_line_width(cr, bw + 0.5);
        setColor(cr, bands[i], 0.85);
        cairo_stroke(cr);
    }
    drawCloud(cr, cx - r0 - w * 0.12, cy - h * 0.2, w * 0.26, h * 0.2);
    drawCloud(cr, cx + r0 - w * 0.14, cy - h * 0.2, w * 0.26, h * 0.2);
    softClouds(cr, w, h, 9, 4, 0.05, 0.25, 0.9);
    ridge(cr, w, h, h * 0.85, h * 0.08, 5, 51, hex(0xffc2e2), hex(0xf59ac8), false);
    ridge(cr, w, h, h * 0.94, h * 0.06, 4, 52, hex(0xc5f6d0), hex(0x8fe0a8), false);
    // sparkles
    Rand r(53);
    for (int i = 0; i < 18; ++i) {
        starPath(cr, r.range(0, w), r.range(0, h * 0.55), h * r.range(0.008, 0.016), h * 0.004, 4);
        setColor(cr, hex(0xffffff), 0.9);
        cairo_fill(cr);
    }
}

void hawaii(cairo_t* cr, double w, double h) {
    sky(cr, w, h, {hex(0x4b3c8f), hex(0xd9607a), hex(0xff9e5e), hex(0xffd98a)}, 0.62);
    // the volcano with a plume of smoke
    cairo_move_to(cr, w * 0.52, h * 0.64);
    cairo_curve_to(cr, w * 0.64, h * 0.5, w * 0.68, h * 0.34, w * 0.72, h * 0.32);
    cairo_line_to(cr, w * 0.8, h * 0.32);
    cairo_curve_to(cr, w * 0.84, h * 0.36, w * 0.9, h * 0.52, w * 1.02, h * 0.64);
    cairo_close_path(cr);
    setColor(cr, hex(0x5a3560));
    cairo_fill(cr);
    for (int i = 0; i < 4; ++i) {
        // From puff to puff the smoke moves left, rises and grows: the first is centred at (0.77w,
        // 0.27h) above the crater, the fourth at (0.665w, 0.09h).
        ellipsePath(cr, w * (0.77 - i * 0.035), h * (0.27 - i * 0.06), h * (0.04 + i * 0.015), h * (0.03 + i * 0.01));
        setColor(cr, hex(0x8a7a8c), 0.5);
        cairo_fill(cr);
    }
    // The disc spans 0.5h to 0.7h and the sea painted next starts at 0.62h, so the sea hides its
    // lower part and the sun appears to be setting. The sea also covers the volcano's foot at
    // 0.64h.
    sun(cr, w * 0.32, h * 0.6, h * 0.1, hex(0xfff2b8), hex(0xffc46b));
    cairo_rectangle(cr, 0, h * 0.62, w, h * 0.38);
    fillVertical(cr, hex(0x3d6fb4), hex(0x1d3f78), h * 0.62, h);
    Rand r(61);  // sun glitter on the water
    for (int i = 0; i < 22; ++i) {
        // t runs from the horizon (0) towards the viewer (1). Before the random factor a streak's
        // half width shrinks from 0.07w at the horizon to 0.02w at the near end.
        double t = r.unit(), y = h * (0.63 + 0.3 * t), hw = w * (0.02 + 0.05 * (1 - t)) * r.range(0.3, 1.0);
        double x = w * 0.32 + r.range(-0.04, 0.04) * w;
        roundRectPath(cr, x - hw, y, hw * 2, h * 0.007, h * 0.0035);
        setColor(cr, hex(0xffd98a), 0.55);
        cairo_fill(cr);
    }
    palm(cr, w * 0.06, h * 0.98, h * 0.5, w * 0.05, hex(0x2a1838));
    palm(cr, w * 0.14, h * 0.98, h * 0.36, w * 0.06, hex(0x2a1838));
    palm(cr, w * 0.95, h * 0.98, h * 0.42, -w * 0.05, hex(0x2a1838));
}

void everest(cairo_t* cr, double w, double h) {
    sky(cr, w, h, {hex(0x173f8a), hex(0x3f7fcf), hex(0xbfe0f7)}, 0.7);
    sun(cr, w * 0.15, h * 0.14, h * 0.045, hex(0xffffff), hex(0xe8f4ff));
    // far giants: rock with snow caps
    struct M { double x, hw, ht; } ms[] = {{0.2, 0.2, 0.38}, {0.5, 0.24, 0.62}, {0.82, 0.2, 0.44}};
    for (auto& m : ms) {
        double cx = w * m.x, base = h * 0.78, hw = w * m.hw, ht = h * m.ht;
        cairo_move_to(cr, cx - hw, base);
        cairo_line_to(cr, cx - hw * 0.1, base - ht);
        cairo_line_to(cr, cx + hw * 0.05, base - ht * 0.97);
        cairo_line_to(cr, cx + hw, base);
        cairo_close_path(cr);
        setColor(cr, hex(0x6f7f99));
        cairo_fill(cr);
        // The right face is painted over the full silhouette, so the outline is settled by the
        // first shape and this one just adds the shadow.
        cairo_move_to(cr, cx - hw * 0.1, base - ht);
        cairo_line_to(cr, cx + hw * 0.05, base - ht * 0.97);
        cairo_line_to(cr, cx + hw, base);
        cairo_line_to(cr, cx + hw * 0.2, base);
        cairo_close_path(cr);
        setColor(cr, hex(0x56657f));
        cairo_fill(cr);
        // snow cap with a ragged lower edge
        const double k = 0.4;
        // These two points lie exactly on the left and right slopes, the share k of the way down,
        // so the snow meets the outline without sticking out. With k = 0.4 the left one is at cx -
        // 0.46 hw, 0.6 ht above the base. If the mountain's corner points change, these formulas
        // must change with them.
        double lx = cx - hw * 0.1 - hw * 0.9 * k, ly = base - ht + ht * k;
        double rx = cx + hw * 0.05 + hw * 0.95 * k, ry = base - ht * 0.97 + ht * 0.97 * k;
        cairo_move_to(cr, cx - hw * 0.1, base - ht);
        cairo_line_to(cr, cx + hw * 0.05, base - ht * 0.97);
        cairo_line_to(cr, rx, ry);
        for (int i = 1; i < 6; ++i) {
            double t = i / 6.0;
            // Walks from the right slope back to the left along a straight line, lifting odd
            // points by 0.07 ht and lowering even ones by 0.03 ht. The first and last points are
            // odd, so the edge turns upwards next to both slopes and stays inside the mountain.
            cairo_line_to(cr, rx + (lx - rx) * t, ry + (ly - ry) * t + ((i % 2) ? -0.07 : 0.03) * ht);
        }
        cairo_line_to(cr, lx, ly);
        cairo_close_path(cr);
        setColor(cr, hex(0xf4f9ff));
        cairo_fill(cr);
    }
    // low clouds, prayer flags on a string
    softClouds(cr, w, h, 71, 5, 0.62, 0.72, 0.9);
    ridge(cr, w, h, h * 0.86, h * 0.1, 5, 72, hex(0xf5faff), hex(0xc9def2), true);
    Rgb flags[] = {hex(0x2f7de1), hex(0xffffff), hex(0xe53935), hex(0x43a047), hex(0xfdd835)};
    cairo_move_to(cr, 0, h * 0.06);
    cairo_curve_to(cr, w * 0.12, h * 0.16, w * 0.25, h * 0.16, w * 0.38, h * 0.05);
    setColor(cr, hex(0x553c28));
    cairo_set_line_width(cr, h * 0.004);
    cairo_stroke(cr);
    for (int i = 0; i < 12; ++i) {
        // Places the flags at the middles of 12 equal parts, so none hangs right at an end of the
        // string.
        double t = (i + 0.5) / 12.0, x = w * 0.38 * t;
        double y = h * 0.06 + (h * 0.13) * 4 * t * (1 - t) * 0.95 - h * 0.012 * t;
        cairo_rectangle(cr, x - h * 0.014, y, h * 0.028, h * 0.036);
        setColor(cr, flags[i % 5]);
        cairo_fill(cr);
    }
}

}  // namespace

// Matches the whole name, case included, and throws on anything else, so a misspelt world stops
// the run instead of getting a wrong sky. A new world needs an entry here as well as a case in
// drawScenery.
Theme themeNamed(const std::string& name) {
    if (name == "antartida") return Theme::Antartida;
    if (name == "sahara") return Theme::Sahara;
    if (name == "rio") return Theme::Rio;
    if (name == "rainbow") return Theme::Rainbow;
    if (name == "hawaii") return Theme::Hawaii;
    if (name == "everest") return Theme::Everest;
    throw std::runtime_error("unknown world theme " + name);
}

void drawScenery(cairo_t* cr, Theme theme, double w, double h) {
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, w, h);
    // The scenes draw past their edges on purpose, for instance the last ridge peak and the
    // volcano's slope to 1.02w. The clip keeps that out of neighbouring artwork, and the restore
    // at the end lifts it along with the colours and line widths set on the way. Clipping also
    // clears the path, so the scenes start with an empty one.
    cairo_clip(cr);
    switch (theme) {
        case Theme::Antartida: antartida(cr, w, h); break;
        case Theme::Sahara: sahara(cr, w, h); break;
        case Theme::Rio: rio(cr, w, h); break;
        case Theme::Rainbow: rainbowLand(cr, w, h); break;
        case Theme::Hawaii: hawaii(cr, w, h); break;
        case Theme::Everest: everest(cr, w, h); break;
    }
    cairo_restore(cr);
}

// Expects the full record name with its suffix; a bare "gelo" or the record of something that is
// not ground throws.
Ground groundOfRecord(const std::string& n) {
    if (n == "geloTexCoords") return Ground::Gelo;
    if (n == "dunaTexCoords") return Ground::Duna;
    if (n == "morroTexCoords") return Ground::Morro;
    if (n == "rainbowTexCoords") return Ground::Rainbow;
    if (n == "oceanTexCoords") return Ground::Ocean;
    throw std::runtime_error("not a ground record: " + n);
}

void drawGroundStrip(cairo_t* cr, Ground g, double x, double w, double top, double surface, double bottom) {
    struct Layer { double until; Rgb from, to; };  // `until` as a share of the depth below the surface
    // Stacks the layers downwards, each starting where the one before ended, so the `until` values
    // must rise and the last must be 1.0 to reach the bottom. For Gelo with a depth of 200 the
    // layers cover 0 to 7, 7 to 10 and 10 to 200.
    auto paint = [&](std::initializer_list<Layer> layers, Rgb above) {
        cairo_rectangle(cr, x, top, w, surface - top);
        setColor(cr, above);
        cairo_fill(cr);
        double y = surface, depth = bottom - surface;
        for (const Layer& l : layers) {
            double y1 = surface + depth * l.until;
            cairo_rectangle(cr, x, y, w, y1 - y);
            fillVertical(cr, l.from, l.to, y, y1);
            y = y1;
        }
    };
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);  // abutting bands must not leave half-covered seams
    switch (g) {
        case Ground::Gelo:
            // Where a layer starts with the end colour of the one before, the two blend; where the
            // colours differ, as between the first two here, a crisp line shows. The colour above
            // the surface equals the first layer's start, so the surface itself leaves no edge.
            paint({{0.035, hex(0xffffff), hex(0xf2f9ff)}, {0.05, hex(0xb9ddf5), hex(0xcde8fa)},
                   {1.0, hex(0xcde8fa), hex(0x5c9fd6)}}, hex(0xffffff));
            break;
        case Ground::Duna:
            paint({{0.02, hex(0xffe9b0), hex(0xfadb97)}, {1.0, hex(0xf3cd80), hex(0xbf8240)}}, hex(0xffe9b0));
            break;
        case Ground::Morro:
            paint({{0.03, hex(0x7fd65a), hex(0x5cb83f)}, {0.045, hex(0x3f8a2c), hex(0x8a6238)},
                   {1.0, hex(0x8a6238), hex(0x4f3219)}}, hex(0x7fd65a));
            break;
        case Ground::Rainbow: {
            Rgb bands[] = {hex(0xff6b6b), hex(0xffa94d), hex(0xffe066), hex(0x69db7c), hex(0x4dabf7), hex(0x9775fa)};
            cairo_rectangle(cr, x, top, w, surface - top);
            setColor(cr, hex(0xffffff));
            cairo_fill(cr);
            // The six bands share equally what is left under the icing: a depth of 200 gives 6 of
            // icing and bands of about 32.3. They are painted here instead of through paint
            // because their borders come from this division, not from fixed shares.
            double depth = bottom - surface, icing = depth * 0.03;
            cairo_rectangle(cr, x, surface, w, icing);
            setColor(cr, hex(0xfff5fb));
            cairo_fill(cr);
            for (int i = 0; i < 6; ++i) {
                double y0 = surface + icing + (depth - icing) * i / 6.0;
                // The extra 0.5 reaches into the next band, which is painted afterwards and covers
                // it, so rounding cannot open a gap between two colours.
                cairo_rectangle(cr, x, y0, w, (depth - icing) / 6.0 + 0.5);
                fillVertical(cr, lighter(bands[i], 0.15), darker(bands[i], 0.05), y0, y0 + (depth - icing) / 6.0);
            }
            break;
        }
        case Ground::Ocean:
            paint({{0.025, hex(0xffffff), hex(0xe3f7ff)}, {0.06, hex(0x9ee3f5), hex(0x47c3e6)},
                   {1.0, hex(0x47c3e6), hex(0x0d3f7a)}}, hex(0xffffff));
            break;
    }
    cairo_restore(cr);
}

}  // namespace artgen
