// Pictures of the shop screen and its offers: card backs, product buttons, the tiles' rows and
// check marks, the unlock animation's rays and glow, and the offer pop-up and banner.
#include <cmath>
#include <string>

#include "images.h"
#include "sprites.h"
#include "ui_kit.h"

namespace artgen {
namespace {

// Light rays from the centre: `n` wedges, every other one lit.
void rays(cairo_t* cr, double w, double h, int n, Rgb c) {
    // The save and restore keep the moved origin and the gradient source from leaking into
    // whatever is drawn next on this context.
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, w / 2);
    // Both stops have the same colour and only the opacity falls, from 0.95 to 0, so the rays fade
    // out without changing hue.
    cairo_pattern_add_color_stop_rgba(g, 0, c.r, c.g, c.b, 0.95);
    cairo_pattern_add_color_stop_rgba(g, 1, c.r, c.g, c.b, 0);
    // Stepping by two skips every other slice. With n = 8 a slice is 22.5 degrees, so the first
    // ray covers 0 to 22.5 and the second 45 to 67.5.
    for (int i = 0; i < 2 * n; i += 2) {
        cairo_move_to(cr, 0, 0);
        cairo_arc(cr, 0, 0, w / 2, i * M_PI / n, (i + 1) * M_PI / n);
        cairo_close_path(cr);
    }
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_restore(cr);
}

void glow(cairo_t* cr, double w, double h) {
    cairo_pattern_t* g = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, w / 2);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 0.85, 1);
    // The glow stays strong for most of its radius and then drops quickly: in a 200 picture
    // opacity is still 0.8 at 60 from the centre and reaches 0 at 100.
    cairo_pattern_add_color_stop_rgba(g, 0.6, 1, 0.85, 0.4, 0.8);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.7, 0.2, 0);
    cairo_set_source(cr, g);
    // Painting needs no path. Past the last stop the gradient keeps that stop's colour, which is
    // fully transparent, so the corners stay empty.
    cairo_paint(cr);
    cairo_pattern_destroy(g);
}

void check(cairo_t* cr, double w, double h) {
    cairo_move_to(cr, w * 0.15, h * 0.55);
    cairo_line_to(cr, w * 0.42, h * 0.82);
    cairo_line_to(cr, w * 0.88, h * 0.18);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The width scales with the picture, so the mark keeps its weight at other sizes: 3.2 at 16 by
    // 16, with the elbow at about (6.7, 13.1).
    cairo_set_line_width(cr, w * 0.2);
    cairo_set_source_rgb(cr, 0.2, 0.75, 0.25);
    cairo_stroke(cr);
}

void fishPile(cairo_t* cr, double w, double h) {
    // The second fish is drawn later and so overlaps this one. Positions follow both sides but the
    // fish size follows the width alone: 40 in the 80 by 80 picture, 55 in the 110 by 120 one.
    drawFish(cr, w * 0.38, h * 0.62, w * 0.5);
    drawFish(cr, w * 0.6, h * 0.42, w * 0.5, hex(0xf08a24));
}

}  // namespace

void generateShopScreenImages(const std::filesystem::path& out) {
    const Rgb azul = hex(0x2d7fd3), verde = hex(0x3cb44b), laranja = hex(0xf08a24), vermelho = hex(0xe5463b);
    saveUi(out, "shop_background.png", 480, 320, [](cairo_t* cr, double w, double h) {
        // Both ends have x = 0, so the colour changes only from top to bottom, from a stronger
        // blue to a pale one.
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.36, 0.66, 0.93);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.84, 0.93, 0.99);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
    });
    saveUi(out, "shop_card_bg.png", 120, 270, [](cairo_t* cr, double w, double h) {
        panel(cr, 2, 2, w - 4, h - 4, 12, hex(0x1f5e9e), hex(0x103a66));
    });
    saveUi(out, "popup_offer_bg.png", 360, 260, [](cairo_t* cr, double w, double h) {
        panel(cr, 4, 4, w - 8, h - 8, 18, hex(0x2f86d6), hex(0x164c86));
    });
    saveUi(out, "offer_banner_bg.png", 300, 76, [](cairo_t* cr, double w, double h) {
        // The rim colour is passed explicitly here; the other panels in this function leave it to
        // panel's default.
        panel(cr, 2, 2, w - 4, h - 4, 10, hex(0x2d2d5e), hex(0x15153a), hex(0xffe14d));
    });
    saveUi(out, "tile_row.png", 134, 20, [](cairo_t* cr, double w, double h) {
        panel(cr, 1, 1, w - 2, h - 2, 5, hex(0x2a6fb5), hex(0x1d558f));
    });
    saveUi(out, "check.png", 16, 16, check);
    // The three pictures differ in colour and in ray count, and fewer rays are wider: 8, 12 and 6
    // give rays of 22.5, 15 and 30 degrees.
    saveUi(out, "unlock_rays1.png", 100, 100, [](cairo_t* cr, double w, double h) { rays(cr, w, h, 8, hex(0xfff2a8)); });
    saveUi(out, "unlock_rays2.png", 100, 100, [](cairo_t* cr, double w, double h) { rays(cr, w, h, 12, hex(0xffd34d)); });
    saveUi(out, "unlock_rays3.png", 100, 100, [](cairo_t* cr, double w, double h) { rays(cr, w, h, 6, hex(0xffffff)); });
    saveUi(out, "unlock_glow.png", 200, 200, glow);
    saveUi(out, "shop_fish.png", 80, 80, fishPile);
    saveUi(out, "offer_fish.png", 110, 120, fishPile);
    // This offer is an outfit card drawn at 200 by 160, not square like the 120 by 120 shop cards.
    saveUi(out, "offer_magic.png", 200, 160, [](cairo_t* cr, double w, double h) {
        outfitCard(cr, Outfit::Mago, w, h);
    });
    saveUi(out, "shop_star.png", 80, 80, [](cairo_t* cr, double w, double h) { drawStar(cr, w / 2, h / 2, w * 0.4, hex(0xffdd1f)); });
    saveUi(out, "shop_trophy.png", 80, 80, [](cairo_t* cr, double w, double h) {
        drawStar(cr, w / 2, h * 0.4, w * 0.3, hex(0xffc21f));
        cairo_rectangle(cr, w * 0.35, h * 0.7, w * 0.3, h * 0.15);
        cairo_set_source_rgb(cr, 0.8, 0.55, 0.1);
        cairo_fill(cr);
    });
    saveUi(out, "shop_noads.png", 80, 80, [](cairo_t* cr, double w, double h) {
        cairo_arc(cr, w / 2, h / 2, w * 0.38, 0, 2 * M_PI);
        // Starting a new subpath keeps a line from being drawn from the end of the circle to the
        // slash. The slash ends about 30.5 from the centre at 80 by 80, against a ring radius of
        // 30.4, so it meets the ring, and one stroke draws both.
        cairo_move_to(cr, w * 0.23, h * 0.23);
        cairo_line_to(cr, w * 0.77, h * 0.77);
        cairo_set_line_width(cr, w * 0.09);
        cairo_set_source_rgb(cr, 0.9, 0.25, 0.2);
        cairo_stroke(cr);
    });
    // One row per button: file name, picture size, fill colour and label. A new button needs only
    // a new row.
    struct Button {
        const char* nome;
        int w, h;
        Rgb cor;
        const char* texto;
    } botoes[] = {
        {"btn_1.png", 90, 30, laranja, "1 STAR"},       {"btn_5.png", 90, 30, laranja, "5 STARS"},
        {"btn_30.png", 90, 30, laranja, "30 STARS"},    {"btn_3.png", 90, 30, azul, "3 FISH"},
        {"btn_15.png", 90, 30, azul, "15 FISH"},        {"btn_50.png", 90, 30, azul, "50 FISH"},
        {"btn_restore.png", 90, 30, azul, "RESTORE"},   {"btn_getit.png", 150, 44, verde, ""},
        {"btn_useit.png", 110, 40, verde, "USE IT"},    {"btn_close_wide.png", 110, 40, vermelho, "CLOSE"},
        {"btn_like.png", 44, 24, azul, "LIKE"},
    };
    for (const Button& b : botoes) {
        const Button c = b;
        // The button fills its picture from corner to corner, so the row's size is also the
        // button's size. The row is captured by value, label pointer included.
        saveUi(out, c.nome, c.w, c.h, [c](cairo_t* cr, double w, double h) { pillButton(cr, 0, 0, w, h, c.cor, c.texto); });
    }
    saveUi(out, "btn_close.png", 40, 40, [vermelho](cairo_t* cr, double w, double h) {
        roundButton(cr, w / 2, h / 2, w * 0.45, vermelho, [](cairo_t* cr) {
            // These small numbers are fractions of the button, not pixels: the callback relies on
            // roundButton having moved and scaled the context. The line width is in the same
            // units.
            cairo_move_to(cr, -0.25, -0.25);
            cairo_line_to(cr, 0.25, 0.25);
            // A fresh start point keeps the two strokes of the cross separate; without it the end
            // of the first would be joined to the second.
            cairo_move_to(cr, 0.25, -0.25);
            cairo_line_to(cr, -0.25, 0.25);
            cairo_set_line_width(cr, 0.14);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_stroke(cr);
        });
    });
}

}  // namespace artgen
