// Small pictures shared by the world atlas and the menus.
#include "sprites.h"

#include <algorithm>
#include <cmath>

namespace artgen {

// Each picture is a stack of cairo shapes painted back to front, so the order of the calls decides
// what hides what. Sizes are mostly fractions of the box, length or radius passed in, which lets
// one routine serve several scales. The y axis points down, so negative offsets are upwards. Every
// routine wraps its work in cairo_save and cairo_restore, so its transforms, colours and line
// settings do not reach the caller; the current path is not part of that saved state.
void drawFish(cairo_t* cr, double cx, double cy, double len, Rgb back) {
    const double h = len * 0.5, lw = len * 0.045;
    const Rgb line = darker(back, 0.6);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // tail (right) and fins
    cairo_new_path(cr);
    // The tail starts at 0.24 len but the body, painted later, reaches 0.28, so the joint is
    // hidden.
    cairo_move_to(cr, len * 0.24, 0);
    cairo_line_to(cr, len * 0.5, -h * 0.55);
    cairo_curve_to(cr, len * 0.44, -h * 0.1, len * 0.44, h * 0.1, len * 0.5, h * 0.55);
    cairo_close_path(cr);
    fillStroke(cr, hex(0xffb300), darker(hex(0xffb300), 0.5), lw);
    cairo_new_path(cr);
    cairo_move_to(cr, -len * 0.1, -h * 0.38);
    cairo_curve_to(cr, -len * 0.02, -h * 0.72, len * 0.12, -h * 0.7, len * 0.16, -h * 0.32);
    cairo_close_path(cr);
    fillStroke(cr, hex(0xffb300), darker(hex(0xffb300), 0.5), lw);
    // body
    cairo_new_path(cr);
    cairo_move_to(cr, -len * 0.46, 0);
    cairo_curve_to(cr, -len * 0.38, -h * 0.55, len * 0.05, -h * 0.62, len * 0.28, 0);
    cairo_curve_to(cr, len * 0.05, h * 0.62, -len * 0.38, h * 0.55, -len * 0.46, 0);
    cairo_close_path(cr);
    cairo_pattern_t* p = verticalStops(-h * 0.5, h * 0.5, {lighter(back, 0.25), back, hex(0xe8f4ff)});
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern, so ours can be dropped while it is still
    // the source.
    cairo_pattern_destroy(p);
    setColor(cr, line);
    cairo_set_line_width(cr, lw);
    cairo_stroke(cr);
    // gill, eye, shine
    cairo_arc(cr, -len * 0.2, 0, h * 0.3, -0.9, 0.9);
    cairo_set_line_width(cr, lw * 0.8);
    cairo_stroke(cr);
    ellipsePath(cr, -len * 0.32, -h * 0.08, h * 0.1, h * 0.1);
    fillStroke(cr, hex(0xffffff), line, lw * 0.6);
    // The pupil sits 0.015 len left of the eye's centre, towards the way the fish faces.
    ellipsePath(cr, -len * 0.335, -h * 0.08, h * 0.05, h * 0.05);
    setColor(cr, hex(0x101010));
    cairo_fill(cr);
    ellipsePath(cr, -len * 0.05, -h * 0.2, len * 0.12, h * 0.06);
    setColor(cr, hex(0xffffff), 0.55);
    cairo_fill(cr);
    cairo_restore(cr);
}

void drawFlake(cairo_t* cr, double cx, double cy, double r) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int pass = 0; pass < 2; ++pass) {
        // a soft blue rim first, then the white flake over it
        setColor(cr, pass == 0 ? hex(0x8fc4ea) : hex(0xffffff), pass == 0 ? 0.8 : 1.0);
        // With r = 100 the strokes are 26 and 14 wide, leaving 6 of blue on each side of the
        // white.
        cairo_set_line_width(cr, r * (pass == 0 ? 0.26 : 0.14));
        // All arms and twigs go into one path with a single stroke, so the translucent rim is no
        // darker where they cross.
        for (int i = 0; i < 6; ++i) {
            double a = i * M_PI / 3;
            double c = std::cos(a), s = std::sin(a);
            cairo_move_to(cr, 0, 0);
            // The round cap adds up to 0.13 r to the arm's 0.85 r, which keeps the tip within the
            // radius.
            cairo_line_to(cr, c * r * 0.85, s * r * 0.85);
            for (double t : {0.45, 0.68}) {
                double bx = c * r * t, by = s * r * t, l = r * 0.24;
                for (double d : {-0.8, 0.8}) {
                    cairo_move_to(cr, bx, by);
                    cairo_line_to(cr, bx + std::cos(a + d) * l, by + std::sin(a + d) * l);
                }
            }
        }
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void drawCloud(cairo_t* cr, double x, double y, double w, double h, double alpha) {
    // Puffs along a flat base; filled in one path so the overlaps do not show.
    struct Puff { double px, py, r; } puffs[] = {
        {0.15, 0.64, 0.3}, {0.33, 0.5, 0.42}, {0.54, 0.5, 0.47}, {0.74, 0.54, 0.38}, {0.87, 0.66, 0.28}};
    cairo_save(cr);
    // The cloud is drawn opaque in a group and faded once as a whole; applying alpha to each pass
    // would let the outline show through the fill.
    cairo_push_group(cr);
    // The first pass strokes every outline, inner seams included. The second fills the same shapes
    // and covers all but the outer half of the stroke, 0.03 h wide.
    for (int pass = 0; pass < 2; ++pass) {
        cairo_new_path(cr);
        // Both radii come from h, so the puffs stay round when the box is wide.
        for (auto& p : puffs) ellipsePath(cr, x + p.px * w, y + p.py * h, p.r * h * 0.95, p.r * h * 0.95);
        roundRectPath(cr, x + w * 0.1, y + h * 0.55, w * 0.8, h * 0.38, h * 0.19);
        if (pass == 0) {
            setColor(cr, hex(0xa9c8e0));
            cairo_set_line_width(cr, h * 0.06);
            cairo_stroke(cr);
        } else {
            cairo_pattern_t* p = verticalStops(y, y + h, {hex(0xffffff), hex(0xffffff), hex(0xdbe9f5)});
            cairo_set_source(cr, p);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
        }
    }
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

void drawRunningBear(cairo_t* cr, double x, double y, double w, double h) {
    const Rgb fur = hex(0xf7f4ec), line = hex(0x5b6470), shade = hex(0xd9d4c6);
    const double lw = h * 0.045;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // The two axes scale separately, so a box that is not 1.7 times as wide as high stretches the
    // bear and its strokes.
    cairo_scale(cr, w / 170.0, h / 100.0);  // drawn in a 170 x 100 box
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // legs (far ones darker), stretched in a gallop
    auto leg = [&](double x0, double y0, double x1, double y1, Rgb c) {
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        setColor(cr, line);
        cairo_set_line_width(cr, 20);
        // The 20-wide stroke stays visible for 2.5 units on each side of the 15-wide one, which
        // gives the leg its outline.
        cairo_stroke_preserve(cr);
        setColor(cr, c);
        cairo_set_line_width(cr, 15);
        cairo_stroke(cr);
    };
    // The far legs go before the body, which covers their tops; the near legs follow it and lie
    // over it.
    leg(50, 62, 22, 86, shade);
    leg(108, 64, 132, 88, shade);
    ellipsePath(cr, 78, 52, 56, 28);  // body
    // Undoes the vertical scale: lw * 100 / h is 4.5 box units whatever h is, or 9 pixels high at
    // h = 200.
    fillStroke(cr, fur, line, lw * 100 / h);
    leg(58, 66, 40, 90, fur);
    leg(100, 66, 116, 90, fur);
    ellipsePath(cr, 136, 38, 24, 20);  // head
    fillStroke(cr, fur, line, lw * 100 / h);
    ellipsePath(cr, 126, 20, 8, 7);  // ear
    fillStroke(cr, fur, line, lw * 100 / h);
    ellipsePath(cr, 156, 44, 11, 8);  // snout
    fillStroke(cr, fur, line, lw * 100 / h);
    ellipsePath(cr, 164, 41, 4, 3.5);
    setColor(cr, hex(0x1a1a1a));
    cairo_fill(cr);
    // The eye reuses the near-black set for the nose.
    ellipsePath(cr, 141, 32, 3.5, 3.5);
    cairo_fill(cr);
    ellipsePath(cr, 20, 44, 6, 5);  // tail
    fillStroke(cr, fur, line, lw * 100 / h);
    cairo_restore(cr);
}

void drawFinishFlag(cairo_t* cr, double x, double y, double w, double h) {
    cairo_save(cr);
    double pole = std::max(2.0, w * 0.16);
    roundRectPath(cr, x + 1, y + h * 0.05, pole, h * 0.92, pole / 2);
    fillStroke(cr, hex(0xd0d5db), hex(0x4a525c), std::max(1.0, w * 0.06));
    // The cloth starts where the pole ends and stops 1 short of the box: for w = 40 the pole is
    // 6.4 wide and the cloth runs from x + 7.4 to x + 39.
    double fx = x + 1 + pole, fy = y + h * 0.07, fw = w - pole - 2, fh = h * 0.34;
    int cols = 3, rows = 5;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            cairo_rectangle(cr, fx + c * fw / cols, fy + r * fh / rows, fw / cols, fh / rows);
            // Row plus column alternates the colours, starting with white at the top left.
            setColor(cr, (r + c) % 2 ? hex(0x1b1b1b) : hex(0xffffff));
            cairo_fill(cr);
        }
    // Drawn after the squares so that they do not cover the frame.
    cairo_rectangle(cr, fx, fy, fw, fh);
    setColor(cr, hex(0x1b1b1b));
    cairo_set_line_width(cr, std::max(1.0, w * 0.06));
    cairo_stroke(cr);
    cairo_restore(cr);
}

void drawLock(cairo_t* cr, double x, double y, double w, double h) {
    const double lw = w * 0.07;
    cairo_save(cr);
    cairo_new_path(cr);
    // With y down, the angles from pi to 2 pi trace the upper half, from left to right, so the
    // next line carries on down the right leg.
    cairo_arc(cr, x + w / 2, y + h * 0.42, w * 0.28, M_PI, 2 * M_PI);
    cairo_line_to(cr, x + w * 0.78, y + h * 0.5);
    setColor(cr, hex(0x5d6670));
    cairo_set_line_width(cr, w * 0.16);
    cairo_stroke_preserve(cr);
    setColor(cr, hex(0xc4ccd4));
    cairo_set_line_width(cr, w * 0.08);
    cairo_stroke(cr);
    // The arc's left end stops at 0.42 h and the body starts at 0.48 h; this leg bridges the gap,
    // its foot hidden under the body.
    cairo_move_to(cr, x + w * 0.22, y + h * 0.42);
    cairo_line_to(cr, x + w * 0.22, y + h * 0.5);
    cairo_set_line_width(cr, w * 0.16);
    setColor(cr, hex(0x5d6670));
    cairo_stroke(cr);
    roundRectPath(cr, x + w * 0.08, y + h * 0.48, w * 0.84, h * 0.48, w * 0.12);
    cairo_pattern_t* p = verticalStops(y + h * 0.48, y + h * 0.96, {hex(0xffd86b), hex(0xe0a21e)});
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    setColor(cr, hex(0x8a5a0a));
    cairo_set_line_width(cr, lw);
    cairo_stroke(cr);
    ellipsePath(cr, x + w / 2, y + h * 0.66, w * 0.08, w * 0.08);
    cairo_move_to(cr, x + w * 0.47, y + h * 0.68);
    cairo_line_to(cr, x + w * 0.53, y + h * 0.68);
    cairo_line_to(cr, x + w * 0.55, y + h * 0.84);
    cairo_line_to(cr, x + w * 0.45, y + h * 0.84);
    cairo_close_path(cr);
    setColor(cr, hex(0x5a3a05));
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace artgen
