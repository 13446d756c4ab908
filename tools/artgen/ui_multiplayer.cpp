// Pictures of the multiplayer lists and pop-ups: row backgrounds, tab headers, row buttons,
// trophies, the default avatar, the section header, the close button and the game icon.
#include <cmath>
#include <string>

#include "images.h"
#include "sprites.h"
#include "ui_kit.h"

namespace artgen {
namespace {

// A list row; `round` says which corners are rounded: 1 top, 2 bottom, 3 both.
void row(cairo_t* cr, double w, double h, int round) {
    // The path is inset by the full line width. An outline centred on it covers 0.75 to 2.25
    // points from each edge, so the picture's border never cuts it.
    double r = 12, lw = 1.5;
    cairo_new_path(cr);
    double x0 = lw, y0 = lw, x1 = w - lw, y1 = h - lw;
    // The two bits are tested separately: 1 gives rt 12 and rb 0, 3 gives both 12, and 0 leaves
    // both at 0, so the straight edges meet in square corners.
    double rt = (round & 1) ? r : 0, rb = (round & 2) ? r : 0;
    cairo_move_to(cr, x0 + rt, y0);
    cairo_line_to(cr, x1 - rt, y0);
    // The outline runs clockwise on screen, because y grows downwards and cairo_arc increases its
    // angle: here from straight up (-M_PI / 2) to the right (0). Each arc begins where the
    // previous line ended, so no extra joining segment appears.
    if (rt > 0) cairo_arc(cr, x1 - rt, y0 + rt, rt, -M_PI / 2, 0);
    cairo_line_to(cr, x1, y1 - rb);
    if (rb > 0) cairo_arc(cr, x1 - rb, y1 - rb, rb, 0, M_PI / 2);
    cairo_line_to(cr, x0 + rb, y1);
    if (rb > 0) cairo_arc(cr, x0 + rb, y1 - rb, rb, M_PI / 2, M_PI);
    cairo_line_to(cr, x0, y0 + rt);
    if (rt > 0) cairo_arc(cr, x0 + rt, y0 + rt, rt, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
    cairo_pattern_t* p = verticalStops(0, h, {hex(0xffffff), hex(0xe4f1fb)});
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern since cairo_set_source, so the local one
    // can be dropped here. The path survives the fill for the stroke below.
    cairo_pattern_destroy(p);
    setColor(cr, hex(0x8fb8d8));
    cairo_set_line_width(cr, lw);
    cairo_stroke(cr);
    // On a 60-point row the line covers y 58.5 to 59.5, over the lower part of the outline, so it
    // has to be drawn after it.
    if (!(round & 2)) {  // a separator towards the next row
        cairo_move_to(cr, 10, h - 1);
        cairo_line_to(cr, w - 10, h - 1);
        setColor(cr, hex(0xc3dcef));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
}

void tabs(cairo_t* cr, double w, double h, int active) {
    const char* labels[] = {"FRIENDS", "WORLD"};
    for (int i = 0; i < 2; ++i) {
        // Each tab gives up 2 points on both sides: at width 300 they span 2 to 148 and 152 to
        // 298.
        double x = i * w / 2 + 2, tw = w / 2 - 4;
        bool on = (i == active);
        // The extra 10 points push the lower rounded corners past the bottom edge, so tabs end
        // flat there: at height 40 the active one spans 2 to 52. The inactive one starts 4 points
        // lower and looks set back.
        roundRectPath(cr, x, on ? 2 : 6, tw, h + 10, 10);
        // A bare braced list cannot be an operand of ?:, so both branches spell out the list type.
        cairo_pattern_t* p = verticalStops(0, h, on ? std::initializer_list<Rgb>{hex(0x6fc3ff), hex(0x2f8fe0)}
                                                    : std::initializer_list<Rgb>{hex(0xc7d3de), hex(0x97a7b6)});
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
        setColor(cr, on ? hex(0x1d5f99) : hex(0x6b7a89));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        outlinedText(cr, labels[i], x + tw / 2, h * 0.55, h * 0.38, hex(0xffffff), on ? hex(0x1d5f99) : hex(0x6b7a89), 3);
    }
}

void trophy(cairo_t* cr, double w, double h, Rgb metal, const char* place) {
    double cx = w / 2;
    Rgb line = darker(metal, 0.5);
    // The handles are stroked before the cup, which then covers whatever reaches into its body.
    cairo_new_path(cr);
    cairo_arc(cr, cx - w * 0.3, h * 0.3, w * 0.12, M_PI / 2, 1.5 * M_PI);
    // Moving to the right arc's starting point keeps cairo_arc from drawing a line across from the
    // left handle. The point matches exactly only in a square picture, where 0.3 - 0.12 gives
    // 0.18.
    cairo_move_to(cr, cx + w * 0.3, h * 0.18);
    cairo_arc(cr, cx + w * 0.3, h * 0.3, w * 0.12, -M_PI / 2, M_PI / 2);
    setColor(cr, line);
    cairo_set_line_width(cr, w * 0.07);
    cairo_stroke(cr);
    cairo_new_path(cr);
    // The outline goes along the rim, down the right side through stem and base, then back up the
    // left with mirrored offsets. A change to one side needs the same change on the other.
    cairo_move_to(cr, cx - w * 0.32, h * 0.1);
    cairo_line_to(cr, cx + w * 0.32, h * 0.1);
    cairo_curve_to(cr, cx + w * 0.3, h * 0.5, cx + w * 0.12, h * 0.58, cx + w * 0.06, h * 0.62);
    cairo_line_to(cr, cx + w * 0.06, h * 0.74);
    cairo_line_to(cr, cx + w * 0.22, h * 0.82);
    cairo_line_to(cr, cx + w * 0.22, h * 0.92);
    cairo_line_to(cr, cx - w * 0.22, h * 0.92);
    cairo_line_to(cr, cx - w * 0.22, h * 0.82);
    cairo_line_to(cr, cx - w * 0.06, h * 0.74);
    cairo_line_to(cr, cx - w * 0.06, h * 0.62);
    cairo_curve_to(cr, cx - w * 0.12, h * 0.58, cx - w * 0.3, h * 0.5, cx - w * 0.32, h * 0.1);
    cairo_close_path(cr);
    cairo_pattern_t* p = verticalStops(0, h, {lighter(metal, 0.5), metal, darker(metal, 0.2)});
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    setColor(cr, line);
    cairo_set_line_width(cr, w * 0.04);
    cairo_stroke(cr);
    outlinedText(cr, place, cx, h * 0.32, h * 0.3, hex(0xffffff), line, h * 0.06);
}

void avatar(cairo_t* cr, double w, double h) {
    ellipsePath(cr, w / 2, h / 2, w / 2 - 1.5, h / 2 - 1.5);
    cairo_pattern_t* p = verticalStops(0, h, {hex(0xbfe6fa), hex(0x5fb4ea)});
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    // At height 50 the feet are at y 61 and the penguin is 60 tall, so its lower part falls below
    // the picture and the head fills the disc. The clip keeps the rest inside the circle.
    penguinPortrait(cr, Outfit::Normal, w / 2 - w * 0.04, h * 1.22, h * 1.2);
    cairo_restore(cr);
    setColor(cr, hex(0xffffff));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
}

void smallButton(const std::filesystem::path& out, const char* name, const char* label, Rgb c) {
    saveUi(out, name, 70, 32, [label, c](cairo_t* cr, double w, double h) { pillButton(cr, 0, 0, w, h, c, label); });
}

}  // namespace

void generateMultiplayerImages(const std::filesystem::path& out) {
    // Stacked as 1, 0, 2, the row pictures form one block rounded only at its outer corners; 3
    // suits a row standing alone.
    saveUi(out, "PDMulti_player-unico.png", 300, 60, [](cairo_t* cr, double w, double h) { row(cr, w, h, 3); });
    saveUi(out, "PDMulti_barra-topo.png", 300, 60, [](cairo_t* cr, double w, double h) { row(cr, w, h, 1); });
    saveUi(out, "PDMulti_barra-meio.png", 300, 60, [](cairo_t* cr, double w, double h) { row(cr, w, h, 0); });
    saveUi(out, "PDMulti_barra-final.png", 300, 60, [](cairo_t* cr, double w, double h) { row(cr, w, h, 2); });
    saveUi(out, "PDMulti_player-topoA.png", 300, 40, [](cairo_t* cr, double w, double h) { tabs(cr, w, h, 0); });
    saveUi(out, "PDMulti_player-topoB.png", 300, 40, [](cairo_t* cr, double w, double h) { tabs(cr, w, h, 1); });
    saveUi(out, "PDMulti_barra-avatar.png", 50, 50, avatar);
    smallButton(out, "PDMulti_bt-play.png", "PLAY", hex(0x3cb44b));
    smallButton(out, "PDMulti_bt-poke.png", "POKE", hex(0xff9a1f));
    smallButton(out, "PDMulti_invite.png", "INVITE", hex(0x2f8fe0));
    saveUi(out, "multi_taca-1.png", 32, 32, [](cairo_t* cr, double w, double h) { trophy(cr, w, h, hex(0xffc933), "1"); });
    saveUi(out, "multi_taca-2.png", 32, 32, [](cairo_t* cr, double w, double h) { trophy(cr, w, h, hex(0xc9d1d9), "2"); });
    saveUi(out, "multi_taca-3.png", 32, 32, [](cairo_t* cr, double w, double h) { trophy(cr, w, h, hex(0xd98a4a), "3"); });
    saveUi(out, "sectionHeader.png", 320, 22, [](cairo_t* cr, double w, double h) {
        cairo_rectangle(cr, 0, 0, w, h);
        fillVertical(cr, hex(0x6fb6e8), hex(0x2f7fc4), 0, h);
        // This one-point highlight lies over the gradient, so it must come second.
        cairo_rectangle(cr, 0, 0, w, 1);
        setColor(cr, hex(0xffffff), 0.6);
        cairo_fill(cr);
    });
    saveUi(out, "Button_x.png", 30, 30, [](cairo_t* cr, double w, double h) {
        roundButton(cr, w / 2, h / 2, w / 2 - 1, hex(0xe5463b), [](cairo_t* c) {
            // Glyph coordinates and the line width are fractions of the button's unit icon box,
            // not points.
            cairo_move_to(c, -0.2, -0.2);
            cairo_line_to(c, 0.2, 0.2);
            cairo_move_to(c, 0.2, -0.2);
            cairo_line_to(c, -0.2, 0.2);
            cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
            setColor(c, hex(0xffffff));
            cairo_set_line_width(c, 0.14);
            cairo_stroke(c);
        });
    });
    // The game's icon (also served to wall posts).
    saveUi(out, "icone114.png", 114, 114, [](cairo_t* cr, double w, double h) {
        roundRectPath(cr, 0, 0, w, h, 20);
        cairo_pattern_t* p = verticalStops(0, h, {hex(0x7fd0ff), hex(0x2f8fe0)});
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        // The snow is wider than the picture, 79.8 points to each side of the centre, and its
        // crest is at y 91.2. The penguin's feet, at about 104.9, therefore stand on the snow.
        ellipsePath(cr, w / 2, h * 1.02, w * 0.7, h * 0.22);
        setColor(cr, hex(0xffffff));
        cairo_fill(cr);
        penguinPortrait(cr, Outfit::Normal, w / 2, h * 0.92, h * 0.8);
    }, false);
}

}  // namespace artgen
