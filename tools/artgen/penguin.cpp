// The round penguin in its fourteen outfits and five poses. Everything is drawn in game units
// around the penguin's anchor (see penguin.h); the head's features and hats are drawn in a
// head frame (unit = head radius, face towards +x, crown at y = -1) so they follow each pose.
#include "penguin.h"

#include <cmath>

#include "canvas.h"

namespace artgen {
namespace {

// Body-level pieces use this width directly. Inside the head frame it must first be divided by the
// head radius, as drawPenguin does for hlw, because the frame's scale multiplies line widths too.
constexpr double kLine = 0.0062;  // outline width in game units

struct Look {
    Rgb body, belly, beak, feet;
};

// Starts from the default colours and overrides only what differs, so an outfit without a case,
// such as Punk or Space, keeps the default body, belly, beak and feet.
Look lookOf(Outfit o) {
    Look l{hex(0x23304d), hex(0xfbfcff), hex(0xffa62b), hex(0xff9422)};
    switch (o) {
        case Outfit::Kids: l.body = hex(0x8e9bb0); l.belly = hex(0xeef1f6); break;
        case Outfit::Super: l.body = hex(0x2147b8); break;
        case Outfit::Pinguinette: l.body = hex(0x3b2e63); break;
        case Outfit::Mago: l.body = hex(0x2c2a5e); break;
        case Outfit::Soldado: l.body = hex(0x3f4a2a); l.belly = hex(0xf4f1e4); break;
        case Outfit::Ninja: l.body = hex(0x15151c); break;
        case Outfit::Zumbi: l.body = hex(0x4e6b45); l.belly = hex(0xbfd0a4); l.beak = hex(0xc9963e); l.feet = hex(0xb98433); break;
        case Outfit::Urso: l.body = hex(0x7a4a27); l.belly = hex(0xe0b07a); break;
        default: break;
    }
    return l;
}

// Derived from the body colour, so recolouring a body in lookOf also moves its outline, and the
// bear's ears in hat() stay matched to both.
Rgb lineOf(const Look& l) { return darker(l.body, 0.6); }

// Centre and radius in game units, rotation in radians. With y pointing down, a positive rotation
// tips the face, which looks along +x, towards the ground.
struct Frame {
    double x, y, r, rot;
};

// Ellipses are stored as centre and radii, relative to the anchor at the origin. The upright flag
// separates walking from lying, and the cape, the decorations and the feet all branch on it.
struct Geometry {
    bool upright;
    double bx, by, brx, bry;        // body ellipse
    double lx, ly, lrx, lry;        // belly ellipse (clipped to the body)
    Frame head;
};

// Open and closed flippers share one geometry per stance; what tells them apart is drawn by the
// flipper calls in drawPenguin.
Geometry geometryOf(Pose p) {
    switch (p) {
        case Pose::WalkOpen:
        case Pose::WalkClosed:
            // Values follow the field order: body, belly, then head frame. Here the body runs from
            // y = -0.198 to 0.058, and the head's crown is at -0.142 - 0.068 = -0.21, just above
            // the top of the body.
            return {true, -0.015, -0.07, 0.098, 0.128, 0.02, -0.045, 0.068, 0.098, {0.008, -0.142, 0.068, 0.0}};
        case Pose::FlyOpen:
        case Pose::FlyClosed:
            return {false, 0.0, -0.035, 0.155, 0.09, 0.012, 0.006, 0.14, 0.056, {0.1, -0.068, 0.058, 0.15}};
        case Pose::Dive:
            // Longer and flatter than in flight (half-length 0.17 against 0.155, half-height 0.08
            // against 0.09), with the head tipped down by 0.28 radians, about 16 degrees.
            return {false, 0.0, -0.03, 0.17, 0.08, 0.012, 0.008, 0.155, 0.046, {0.122, -0.05, 0.055, 0.28}};
    }
    return {};
}

// Saves the cairo state, and the caller must match it with cairo_restore. Cairo applies the last
// transform first, so a point is scaled by the radius, rotated, then moved: in the walking poses
// the crown (0, -1) lands at (0.008, -0.21).
void enter(cairo_t* cr, const Frame& f) {
    cairo_save(cr);
    cairo_translate(cr, f.x, f.y);
    cairo_rotate(cr, f.rot);
    cairo_scale(cr, f.r, f.r);
}

// A flipper from its root towards angle a (radians, 0 = +x, y downwards).
void flipper(cairo_t* cr, double x, double y, double a, double len, double width, Rgb fill, Rgb line) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, a);
    cairo_new_path(cr);
    cairo_move_to(cr, 0, -width / 2);
    cairo_curve_to(cr, len * 0.45, -width * 0.62, len * 0.9, -width * 0.25, len, 0);
    cairo_curve_to(cr, len * 0.9, width * 0.3, len * 0.45, width * 0.55, 0, width / 2);
    cairo_arc_negative(cr, 0, 0, width / 2, M_PI / 2, -M_PI / 2);
    cairo_close_path(cr);
    // The current path is not part of cairo's saved state, so the shape built in the rotated frame
    // survives this restore and is painted with the outer transform.
    cairo_restore(cr);
    fillStroke(cr, fill, line, kLine);
}

void foot(cairo_t* cr, double x, double y, double rot, const Look& l) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, rot);
    ellipsePath(cr, 0, 0, 0.036, 0.015);
    cairo_restore(cr);
    fillStroke(cr, l.feet, darker(l.feet, 0.45), kLine * 0.8);
}

// ---- body-level outfit pieces ----

void cape(cairo_t* cr, const Geometry& g) {
    // Drawn before the body, which hides the part nearest the neck. When upright the cape has
    // fixed points; when lying, its front end is tied to the head frame, so in flight it starts
    // from hx = 0.07, hy = -0.088, while the tail end stays near x = -0.2.
    Rgb red = hex(0xe5322d);
    cairo_new_path(cr);
    if (g.upright) {
        cairo_move_to(cr, -0.06, -0.16);
        cairo_curve_to(cr, -0.11, -0.1, -0.135, -0.02, -0.125, 0.05);
        cairo_curve_to(cr, -0.1, 0.035, -0.085, 0.06, -0.06, 0.045);
        cairo_curve_to(cr, -0.04, -0.03, -0.02, -0.1, 0.03, -0.165);
    } else {
        double hx = g.head.x - 0.03, hy = g.head.y - 0.02;
        cairo_move_to(cr, hx, hy - 0.02);
        cairo_curve_to(cr, hx - 0.12, hy - 0.08, -0.15, -0.16, -0.205, -0.12);
        cairo_curve_to(cr, -0.185, -0.11, -0.2, -0.085, -0.19, -0.07);
        cairo_curve_to(cr, -0.12, -0.1, hx - 0.1, hy + 0.02, hx, hy + 0.04);
    }
    cairo_close_path(cr);
    fillStroke(cr, red, darker(red, 0.5), kLine);
}

void backDecor(cairo_t* cr, Outfit o, const Geometry& g) {
    // Drawn over the body, under the belly, clipped to the body.
    if (o == Outfit::Soldado) {
        // Positions are picked in the body's bounding box, so spots near its corners fall partly
        // or wholly outside the ellipse and are cut by the clip set in drawPenguin. The index
        // cycles through the three colours, giving 5, 5 and 4 spots.
        Rand r(7);
        Rgb spots[] = {hex(0x5d6b35), hex(0x2d3520), hex(0x7b7142)};
        for (int i = 0; i < 14; ++i) {
            double x = g.bx + r.range(-1, 1) * g.brx, y = g.by + r.range(-1, 1) * g.bry;
            ellipsePath(cr, x, y, r.range(0.015, 0.03), r.range(0.01, 0.02));
            setColor(cr, spots[i % 3]);
            cairo_fill(cr);
        }
    } else if (o == Outfit::Mago) {
        // The constant seed repeats the same offsets on each call, scaled by the body radii, so
        // the pattern stretches with the pose. The belly is painted afterwards and covers the
        // stars beneath it.
        Rand r(11);
        for (int i = 0; i < 9; ++i) {
            double x = g.bx + r.range(-0.9, 0.9) * g.brx, y = g.by + r.range(-0.9, 0.9) * g.bry;
            starPath(cr, x, y, 0.012, 0.005);
            setColor(cr, hex(0xffe066), 0.85);
            cairo_fill(cr);
        }
    } else if (o == Outfit::Bombeiro) {
        // The two values of t become -0.3 and +0.3, placing the bands either side of a middle
        // line. Bands run across the body: horizontal when upright, at y = -0.051 and -0.009, and
        // vertical when lying. They are 0.4 long, more than the body, and rely on the clip to trim
        // them.
        for (double t : {0.35, 0.65}) {
            if (g.upright) cairo_rectangle(cr, -0.2, g.by + g.bry * (t * 2 - 1) * 0.55 + 0.04, 0.4, 0.014);
            else cairo_rectangle(cr, g.bx + g.brx * (t * 2 - 1) * 0.8 - 0.007, -0.2, 0.014, 0.4);
            setColor(cr, hex(0xf5d142));
            cairo_fill(cr);
        }
    }
}

// Runs after the body clip has been lifted, so nothing trims these pieces. Their coordinates are
// fixed numbers chosen for the walking geometry; moving the walking body or belly in geometryOf
// means moving them as well.
void frontDecor(cairo_t* cr, Outfit o, const Geometry& g, const Look& l) {
    if (!g.upright) return;  // the belly faces the ground when lying
    if (o == Outfit::Super) {
        ellipsePath(cr, 0.022, -0.06, 0.032, 0.03);
        fillStroke(cr, hex(0xffd23a), hex(0xb0781a), kLine * 0.8);
        starPath(cr, 0.022, -0.059, 0.022, 0.009);
        setColor(cr, hex(0xe5322d));
        cairo_fill(cr);
    } else if (o == Outfit::Zumbi) {
        cairo_set_line_width(cr, kLine * 0.8);
        setColor(cr, hex(0x3d2f2a));
        cairo_move_to(cr, 0.035, -0.095);
        cairo_line_to(cr, 0.0, -0.005);
        for (int i = 0; i < 4; ++i) {
            // Each stitch sits at fraction t of the seam from (0.035, -0.095) to (0, -0.005). For
            // i = 0, t = 0.15 gives a centre of about (0.030, -0.082). Seam and stitches collect
            // in one path and are stroked together.
            double t = 0.15 + i * 0.23, x = 0.035 - 0.035 * t, y = -0.095 + 0.09 * t;
            cairo_move_to(cr, x - 0.012, y - 0.004);
            cairo_line_to(cr, x + 0.012, y + 0.004);
        }
        cairo_stroke(cr);
    } else if (o == Outfit::Space) {
        roundRectPath(cr, -0.008, -0.08, 0.058, 0.038, 0.008);
        fillStroke(cr, hex(0xc9d3df), hex(0x56606e), kLine * 0.8);
        Rgb lights[] = {hex(0xff4d4d), hex(0x4dff88), hex(0x4db8ff)};
        for (int i = 0; i < 3; ++i) {
            ellipsePath(cr, 0.006 + i * 0.015, -0.061, 0.0052, 0.0052);
            setColor(cr, lights[i]);
            cairo_fill(cr);
        }
    } else if (o == Outfit::Soldado) {
        cairo_set_line_width(cr, kLine * 0.6);
        setColor(cr, hex(0x9aa0a6));
        cairo_move_to(cr, -0.01, -0.11);
        cairo_line_to(cr, 0.02, -0.075);
        cairo_line_to(cr, 0.05, -0.11);
        cairo_stroke(cr);
        // The tag is centred on x = 0.02, where the chain's V comes to its point, and its top edge
        // at -0.08 covers that point at -0.075.
        roundRectPath(cr, 0.01, -0.08, 0.02, 0.026, 0.004);
        fillStroke(cr, hex(0xd8dde2), hex(0x6b7177), kLine * 0.6);
    }
    (void)l;
}

// ---- head-level pieces (head units) ----

void eyes(cairo_t* cr, Outfit o, Pose p, double lw) {
    // The rear eye comes first, so the larger front one lies on top where they meet: the rear ends
    // at x = 0.33 and the front begins at 0.32.
    struct E { double x, y, r; } es[2] = {{0.08, -0.15, 0.25}, {0.62, -0.1, 0.3}};
    for (int i = 0; i < 2; ++i) {
        const E& e = es[i];
        // Tested before any outfit, so in a dive the lashes, brows and crossed-out eye are all
        // skipped. The three points form a chevron whose tip points towards the beak.
        if (p == Pose::Dive) {  // squinting with effort
            cairo_set_line_width(cr, lw * 1.6);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            setColor(cr, hex(0x101010));
            cairo_move_to(cr, e.x - e.r * 0.8, e.y - e.r * 0.3);
            cairo_line_to(cr, e.x + e.r * 0.7, e.y);
            cairo_line_to(cr, e.x - e.r * 0.8, e.y + e.r * 0.35);
            cairo_stroke(cr);
            continue;
        }
        // Only the rear eye is crossed out; the front one goes on to the normal drawing below,
        // with a smaller, dark red pupil.
        if (o == Outfit::Zumbi && i == 0) {  // a crossed-out eye
            cairo_set_line_width(cr, lw * 1.5);
            setColor(cr, hex(0x1c1c1c));
            cairo_move_to(cr, e.x - e.r, e.y - e.r);
            cairo_line_to(cr, e.x + e.r, e.y + e.r);
            cairo_move_to(cr, e.x + e.r, e.y - e.r);
            cairo_line_to(cr, e.x - e.r, e.y + e.r);
            cairo_stroke(cr);
            continue;
        }
        ellipsePath(cr, e.x, e.y, e.r, e.r * 1.12);
        fillStroke(cr, hex(0xffffff), hex(0x1a1a1a), lw);
        // The pupil sits 0.28 of the eye radius forward, which makes the penguin look ahead. With
        // the usual 0.56 its front edge reaches 0.84 of the radius, still inside the white.
        double pr = (o == Outfit::Zumbi) ? e.r * 0.3 : e.r * 0.56;
        ellipsePath(cr, e.x + e.r * 0.28, e.y + e.r * 0.1, pr, pr * 1.1);
        setColor(cr, o == Outfit::Zumbi ? hex(0x6b1010) : hex(0x121420));
        cairo_fill(cr);
        ellipsePath(cr, e.x + e.r * 0.12, e.y - e.r * 0.18, pr * 0.35, pr * 0.35);
        setColor(cr, hex(0xffffff));
        cairo_fill(cr);
        if (o == Outfit::Pinguinette) {  // lashes
            cairo_set_line_width(cr, lw);
            setColor(cr, hex(0x1a1a1a));
            for (int k = 0; k < 3; ++k) {
                // Lash roots lie at -0.5, -0.05 and +0.4 radians from straight up. The factor 1.12
                // is the eye ellipse's own height, which keeps the roots on its edge; the tips
                // turn a further 0.2 radians backwards.
                double a = -M_PI / 2 - 0.5 + k * 0.45;
                cairo_move_to(cr, e.x + e.r * std::cos(a), e.y + e.r * 1.12 * std::sin(a));
                cairo_line_to(cr, e.x + e.r * 1.45 * std::cos(a - 0.2), e.y + e.r * 1.5 * std::sin(a - 0.2));
            }
            cairo_stroke(cr);
        }
        if (o == Outfit::Ninja || o == Outfit::Punk || o == Outfit::Barbaro) {  // fierce brows
            cairo_set_line_width(cr, lw * 1.8);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            setColor(cr, hex(0x0a0a0a));
            // The brow drops from 1.45 eye radii above the centre at the back to 1.0 at the front,
            // and this slope towards the beak gives the angry look.
            cairo_move_to(cr, e.x - e.r * 0.9, e.y - e.r * 1.45);
            cairo_line_to(cr, e.x + e.r * 0.9, e.y - e.r * 1.0);
            cairo_stroke(cr);
        }
    }
}

void beak(cairo_t* cr, const Look& l, double lw) {
    cairo_new_path(cr);
    cairo_move_to(cr, 0.86, 0.02);
    cairo_curve_to(cr, 1.15, 0.04, 1.4, 0.15, 1.45, 0.27);
    cairo_curve_to(cr, 1.3, 0.42, 1.1, 0.5, 0.86, 0.5);
    cairo_close_path(cr);
    fillStroke(cr, l.beak, darker(l.beak, 0.5), lw);
    // No colour is set for the mouth line, so it takes the source that is current after
    // fillStroke.
    cairo_move_to(cr, 0.9, 0.27);
    cairo_line_to(cr, 1.3, 0.29);
    cairo_set_line_width(cr, lw * 0.7);
    cairo_stroke(cr);
}

void cheek(cairo_t* cr, Outfit o) {
    double a = (o == Outfit::Pinguinette) ? 0.8 : 0.45;
    ellipsePath(cr, 0.52, 0.42, 0.2, 0.12);
    setColor(cr, hex(0xff7fa0), a);
    cairo_fill(cr);
}

// Works in head units, with lw already converted to them. It runs last in the head frame so that
// headgear covers the face; outfits without a case, such as Super, get no headgear.
void hat(cairo_t* cr, Outfit o, const Look& l, double lw) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    switch (o) {
        case Outfit::Kids: {  // propeller cap
            Rgb quarters[] = {hex(0xe53935), hex(0xfdd835), hex(0x1e88e5), hex(0x43a047)};
            for (int i = 0; i < 4; ++i) {
                cairo_new_path(cr);
                cairo_move_to(cr, 0, -0.45);
                // With y down, angles from pi to 2 pi cover the upper half, from back to front.
                // Each wedge takes 45 degrees and is filled without an outline, so that one stroke
                // round the whole dome can follow.
                cairo_arc(cr, 0, -0.45, 0.95, M_PI + i * M_PI / 4, M_PI + (i + 1) * M_PI / 4);
                cairo_close_path(cr);
                setColor(cr, quarters[i]);
                cairo_fill(cr);
            }
            cairo_arc(cr, 0, -0.45, 0.95, M_PI, 2 * M_PI);
            cairo_close_path(cr);
            setColor(cr, hex(0x202020));
            cairo_set_line_width(cr, lw);
            cairo_stroke(cr);
            cairo_new_path(cr);
            cairo_move_to(cr, 0.7, -0.5);
            cairo_curve_to(cr, 1.1, -0.55, 1.35, -0.45, 1.38, -0.36);
            cairo_line_to(cr, 0.8, -0.38);
            cairo_close_path(cr);
            fillStroke(cr, hex(0xe53935), hex(0x202020), lw);
            cairo_move_to(cr, 0, -1.4);
            cairo_line_to(cr, 0, -1.62);
            cairo_set_line_width(cr, lw * 1.5);
            cairo_stroke(cr);
            ellipsePath(cr, -0.38, -1.65, 0.36, 0.1);
            fillStroke(cr, hex(0xfdd835), hex(0x202020), lw);
            ellipsePath(cr, 0.38, -1.65, 0.36, 0.1);
            fillStroke(cr, hex(0x1e88e5), hex(0x202020), lw);
            // The blades stop 0.02 short of the middle on each side, and this hub of radius 0.09
            // goes on last to close the gap.
            ellipsePath(cr, 0, -1.64, 0.09, 0.09);
            fillStroke(cr, hex(0xe53935), hex(0x202020), lw);
            break;
        }
        case Outfit::Pinguinette: {  // a bow
            Rgb pink = hex(0xff5fa2);
            for (int s : {-1, 1}) {
                cairo_new_path(cr);
                cairo_move_to(cr, -0.35, -0.95);
                // Both loops start at the knot's centre. The sign s throws one loop backwards,
                // ending at x = -0.97, and the other forwards, ending at 0.27; the knot is painted
                // afterwards to hide where they meet.
                cairo_curve_to(cr, -0.35 + s * 0.2 - 0.3, -1.6 + (s > 0 ? 0.1 : 0), -0.35 + s * 0.75, -1.4,
                               -0.35 + s * 0.62, -0.85);
                cairo_close_path(cr);
                fillStroke(cr, pink, darker(pink, 0.5), lw);
            }
            ellipsePath(cr, -0.35, -0.95, 0.17, 0.15);
            fillStroke(cr, lighter(pink, 0.2), darker(pink, 0.5), lw);
            break;
        }
        case Outfit::Mago: {  // wizard hat
            Rgb purple = hex(0x6c3fc0);
            cairo_new_path(cr);
            cairo_move_to(cr, -0.95, -0.62);
            cairo_curve_to(cr, -0.6, -1.1, -0.5, -1.7, -0.75, -2.12);
            cairo_curve_to(cr, -0.1, -1.8, 0.5, -1.2, 0.95, -0.62);
            cairo_close_path(cr);
            fillStroke(cr, purple, darker(purple, 0.55), lw);
            starPath(cr, -0.2, -1.05, 0.2, 0.08, 5, 0.2);
            setColor(cr, hex(0xffe066));
            cairo_fill(cr);
            starPath(cr, 0.35, -0.82, 0.11, 0.045);
            cairo_fill(cr);
            // The brim follows the cone because it has to hide the cone's straight lower edge at y
            // = -0.62.
            ellipsePath(cr, 0, -0.6, 1.2, 0.2);
            fillStroke(cr, lighter(purple, 0.1), darker(purple, 0.55), lw);
            break;
        }
        case Outfit::Soldado: {  // army helmet
            Rgb olive = hex(0x6b7a35);
            cairo_new_path(cr);
            cairo_arc(cr, 0, -0.3, 1.04, M_PI, 2 * M_PI);
            cairo_close_path(cr);
            fillStroke(cr, olive, darker(olive, 0.55), lw);
            roundRectPath(cr, -1.22, -0.42, 2.44, 0.24, 0.12);
            fillStroke(cr, darker(olive, 0.15), darker(olive, 0.55), lw);
            starPath(cr, 0.1, -0.85, 0.25, 0.1);
            setColor(cr, hex(0xf2f2f2));
            cairo_fill(cr);
            break;
        }
        case Outfit::Ninja: {  // headband with tails
            Rgb red = hex(0xd92b2b);
            cairo_new_path(cr);
            cairo_move_to(cr, -0.95, -0.25);
            cairo_curve_to(cr, -1.6, -0.1, -1.9, 0.15, -2.0, 0.3);
            cairo_curve_to(cr, -1.7, 0.15, -1.4, 0.05, -0.9, -0.05);
            cairo_close_path(cr);
            fillStroke(cr, red, darker(red, 0.5), lw);
            cairo_new_path(cr);
            cairo_move_to(cr, -0.95, -0.3);
            cairo_curve_to(cr, -1.5, -0.5, -1.75, -0.45, -2.05, -0.3);
            cairo_curve_to(cr, -1.7, -0.25, -1.4, -0.2, -0.9, -0.15);
            cairo_close_path(cr);
            fillStroke(cr, red, darker(red, 0.5), lw);
            cairo_new_path(cr);
            // Two arcs make the band: out along radius 1.0, then back along 0.72 in the opposite
            // direction. Cairo joins them with a straight line, and closing the path makes the
            // other end.
            cairo_arc(cr, 0, 0, 1.0, M_PI + 0.35, 2 * M_PI - 0.35);
            cairo_arc_negative(cr, 0, 0, 0.72, 2 * M_PI - 0.42, M_PI + 0.42);
            cairo_close_path(cr);
            fillStroke(cr, red, darker(red, 0.5), lw);
            break;
        }
        case Outfit::Greaser: {  // a tall glossy quiff
            Rgb hair = hex(0x17171d);
            cairo_new_path(cr);
            cairo_move_to(cr, -0.98, -0.1);
            cairo_curve_to(cr, -1.1, -0.9, -0.5, -1.35, 0.3, -1.45);
            cairo_curve_to(cr, 0.9, -1.55, 1.45, -1.25, 1.3, -0.85);
            cairo_curve_to(cr, 1.15, -0.5, 0.75, -0.75, 0.85, -0.95);
            cairo_curve_to(cr, 0.5, -0.8, 0.1, -0.75, -0.3, -0.55);
            cairo_curve_to(cr, -0.6, -0.4, -0.8, -0.1, -0.98, -0.1);
            cairo_close_path(cr);
            fillStroke(cr, hair, hex(0x000000), lw);
            cairo_move_to(cr, -0.45, -1.05);
            cairo_curve_to(cr, -0.1, -1.28, 0.4, -1.35, 0.9, -1.28);
            setColor(cr, hex(0xffffff), 0.55);
            cairo_set_line_width(cr, lw * 1.8);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_stroke(cr);
            break;
        }
        case Outfit::Zumbi: {  // stitched scalp
            setColor(cr, hex(0x2b211c));
            cairo_set_line_width(cr, lw);
            cairo_move_to(cr, -0.6, -0.62);
            cairo_line_to(cr, 0.25, -0.82);
            for (int i = 0; i < 4; ++i) {
                // Stitch centres step by 0.24 in x and -0.05 in y, which keeps them close to the
                // seam's slope.
                double x = -0.5 + i * 0.24, y = -0.64 - i * 0.05;
                cairo_move_to(cr, x - 0.05, y - 0.12);
                cairo_line_to(cr, x + 0.05, y + 0.12);
            }
            cairo_stroke(cr);
            break;
        }
        case Outfit::Punk: {  // mohawk and studded collar
            Rgb cols[] = {hex(0xff2d9b), hex(0x39e639)};
            for (int i = 0; i < 5; ++i) {
                // Five spikes 0.5 radians apart, from pi + 0.55 to pi + 2.55. The vector (nx, ny)
                // runs along the head's edge, so each base is 0.4 wide; neighbours are about 0.445
                // apart at that radius, which leaves a thin gap.
                double a = M_PI + 0.55 + i * 0.5;  // from the back over the crown to the front
                double bx = std::cos(a) * 0.9, by = std::sin(a) * 0.9;
                double tx = std::cos(a) * 1.75, ty = std::sin(a) * 1.75;
                double nx = -std::sin(a) * 0.2, ny = std::cos(a) * 0.2;
                cairo_new_path(cr);
                cairo_move_to(cr, bx - nx, by - ny);
                cairo_line_to(cr, tx, ty);
                cairo_line_to(cr, bx + nx, by + ny);
                cairo_close_path(cr);
                fillStroke(cr, cols[i % 2], darker(cols[i % 2], 0.55), lw);
            }
            break;
        }
        case Outfit::Barbaro: {  // horned helmet
            Rgb horn = hex(0xf1e4c3), steel = hex(0xa9b3bd);
            // Mirrored horns, filled before the dome so that it covers their roots, which lie
            // inside its radius of 0.98.
            for (int s : {-1, 1}) {
                cairo_new_path(cr);
                cairo_move_to(cr, s * 0.7, -0.62);
                cairo_curve_to(cr, s * 1.2, -0.7, s * 1.45, -1.0, s * 1.4, -1.55);
                cairo_curve_to(cr, s * 1.2, -1.15, s * 1.0, -0.95, s * 0.75, -0.95);
                cairo_close_path(cr);
                fillStroke(cr, horn, darker(horn, 0.55), lw);
            }
            cairo_new_path(cr);
            cairo_arc(cr, 0, -0.35, 0.98, M_PI, 2 * M_PI);
            cairo_close_path(cr);
            fillStroke(cr, steel, darker(steel, 0.6), lw);
            roundRectPath(cr, -1.05, -0.47, 2.1, 0.24, 0.1);
            fillStroke(cr, hex(0xc8a25a), darker(hex(0xc8a25a), 0.55), lw);
            cairo_rectangle(cr, -0.1, -1.3, 0.2, 0.85);
            fillStroke(cr, hex(0xc8a25a), darker(hex(0xc8a25a), 0.55), lw);
            break;
        }
        case Outfit::Bombeiro: {  // firefighter's helmet
            Rgb red = hex(0xd8261f);
            cairo_new_path(cr);
            cairo_move_to(cr, -1.6, -0.2);
            cairo_curve_to(cr, -1.3, -0.3, -1.1, -0.35, -0.95, -0.4);
            cairo_curve_to(cr, -0.9, -1.3, 0.9, -1.4, 1.0, -0.45);
            cairo_line_to(cr, 1.3, -0.42);
            cairo_line_to(cr, 1.25, -0.3);
            cairo_curve_to(cr, 0.3, -0.35, -0.8, -0.3, -1.6, -0.2);
            cairo_close_path(cr);
            fillStroke(cr, red, darker(red, 0.55), lw);
            cairo_new_path(cr);
            cairo_move_to(cr, 0.15, -0.45);
            cairo_line_to(cr, 0.1, -1.05);
            cairo_line_to(cr, 0.6, -1.0);
            cairo_line_to(cr, 0.65, -0.45);
            cairo_close_path(cr);
            fillStroke(cr, hex(0xf4c542), darker(hex(0xf4c542), 0.5), lw);
            break;
        }
        case Outfit::Urso: {  // the bear suit's ears
            for (double x : {-0.62, 0.42}) {
                ellipsePath(cr, x, -0.92, 0.34, 0.32);
                // The body's own fill and outline colours make the ears read as part of the suit.
                fillStroke(cr, l.body, lineOf(l), lw);
                ellipsePath(cr, x, -0.9, 0.17, 0.16);
                setColor(cr, l.belly);
                cairo_fill(cr);
            }
            break;
        }
        case Outfit::Space: {  // glass helmet with an antenna
            cairo_move_to(cr, 0, -1.38);
            cairo_line_to(cr, 0.15, -1.85);
            setColor(cr, hex(0x7a8694));
            cairo_set_line_width(cr, lw * 1.5);
            cairo_stroke(cr);
            ellipsePath(cr, 0.15, -1.88, 0.14, 0.14);
            fillStroke(cr, hex(0xff4040), hex(0x7a1010), lw);
            // The glass spans x from -1.26 to 1.58, enough to enclose the beak tip at 1.45. It is
            // painted over the finished face at 28% opacity, and the preserved path is then
            // stroked as the rim.
            ellipsePath(cr, 0.16, -0.02, 1.42, 1.38);
            setColor(cr, hex(0xbfe9ff), 0.28);
            cairo_fill_preserve(cr);
            setColor(cr, hex(0xdfe6ee));
            cairo_set_line_width(cr, lw * 2.5);
            cairo_stroke(cr);
            cairo_arc(cr, 0.16, -0.02, 1.15, M_PI * 1.1, M_PI * 1.45);
            setColor(cr, hex(0xffffff), 0.8);
            cairo_set_line_width(cr, lw * 2);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_stroke(cr);
            break;
        }
        default: break;
    }
}

}  // namespace

// Paints from back to front, so the order of the steps decides what hides what. The caller's
// transform must already map game units with the anchor at the origin; the cairo state is saved
// here and restored at the end.
void drawPenguin(cairo_t* cr, Outfit o, Pose p) {
    const Look l = lookOf(o);
    const Rgb line = lineOf(l);
    const Geometry g = geometryOf(p);
    // Cancels the head frame's scale so that face lines match the body outline: when walking,
    // 0.0062 / 0.068 is about 0.091, which scales back to 0.0062. The 0.88 must equal the factor
    // applied to head.r below.
    const double hlw = kLine / (g.head.r * (o == Outfit::Space ? 0.88 : 1.0));
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);

    // 1. Behind the body: cape, far flipper, far foot.
    if (o == Outfit::Super) cape(cr, g);
    // This is the only pose that shows the far flipper. It is 15% darker and at a different angle
    // from the near one, so the two can be told apart.
    if (p == Pose::FlyOpen) flipper(cr, 0.0, -0.095, -M_PI * 0.64, 0.12, 0.05, darker(l.body, 0.15), line);
    if (!g.upright) {
        double fy = (p == Pose::Dive) ? 0.0 : 0.008;
        // The far foot sits 0.008 further back than the near one drawn in step 3, and is turned
        // more, so it shows from behind.
        foot(cr, -g.brx - 0.004, fy, 0.35, l);
    }

    // 2. Body and belly.
    ellipsePath(cr, g.bx, g.by, g.brx, g.bry);
    setColor(cr, l.body);
    cairo_fill_preserve(cr);
    cairo_save(cr);
    // Everything up to the matching restore is confined to the body ellipse. The path is then
    // dropped, or the shading rectangle would be added to it.
    cairo_clip_preserve(cr);
    cairo_new_path(cr);
    {
        // soft shading on the back
        cairo_pattern_t* sh = cairo_pattern_create_radial(g.bx + g.brx * 0.3, g.by - g.bry * 0.5, 0.01,
                                                          g.bx, g.by, std::max(g.brx, g.bry) * 1.1);
        cairo_pattern_add_color_stop_rgba(sh, 0, 1, 1, 1, 0.18);
        cairo_pattern_add_color_stop_rgba(sh, 1, 0, 0, 0, 0.12);
        cairo_rectangle(cr, -1, -1, 2, 2);
        cairo_set_source(cr, sh);
        cairo_fill(cr);
        // The context holds its own reference to the pattern, so this releases only ours.
        cairo_pattern_destroy(sh);
    }
    backDecor(cr, o, g);
    ellipsePath(cr, g.lx, g.ly, g.lrx, g.lry);
    setColor(cr, l.belly);
    cairo_fill(cr);
    cairo_restore(cr);
    // The fills used up the earlier path, so the ellipse is built again. Stroking waits until the
    // clip is gone, because half of the line lies outside the ellipse and would be cut off.
    ellipsePath(cr, g.bx, g.by, g.brx, g.bry);
    setColor(cr, line);
    cairo_set_line_width(cr, kLine);
    cairo_stroke(cr);
    frontDecor(cr, o, g, l);

    // 3. Near flipper and feet.
    switch (p) {
        // Angles turn from +x towards the ground: 0.8 pi is 144 degrees, back and down, while the
        // closed pose's 0.56 pi is 101 degrees, almost straight down.
        case Pose::WalkOpen: flipper(cr, -0.035, -0.1, M_PI * 0.8, 0.112, 0.046, l.body, line); break;
        case Pose::WalkClosed: flipper(cr, -0.03, -0.105, M_PI * 0.56, 0.1, 0.044, l.body, line); break;
        // Negative angles point upwards: -0.7 pi is 126 degrees the other way, raised and swept
        // back.
        case Pose::FlyOpen: flipper(cr, 0.025, -0.085, -M_PI * 0.7, 0.13, 0.05, l.body, line); break;
        case Pose::FlyClosed: flipper(cr, 0.025, -0.045, M_PI * 0.83, 0.12, 0.045, l.body, line); break;
        case Pose::Dive: flipper(cr, 0.05, -0.035, M_PI * 0.98, 0.13, 0.034, l.body, line); break;
    }
    if (g.upright) {
        // The feet reach to about y = 0.07, past the body's lower edge at 0.058.
        foot(cr, -0.045, 0.052, 0.0, l);
        foot(cr, 0.03, 0.055, 0.0, l);
    } else {
        double fy = (p == Pose::Dive) ? 0.018 : 0.028;
        foot(cr, -g.brx + 0.004, fy, 0.15, l);
    }

    // 4. Head: collar, face, hat.
    Frame head = g.head;
    if (o == Outfit::Space) head.r *= 0.88;  // a smaller face keeps the glass helmet inside the sprite
    // No head outline is drawn: the face lies directly on the body ellipse.
    enter(cr, head);
    cheek(cr, o);
    eyes(cr, o, p, hlw);
    beak(cr, l, hlw);
    hat(cr, o, l, hlw);
    cairo_restore(cr);

    cairo_restore(cr);
}

}  // namespace artgen
