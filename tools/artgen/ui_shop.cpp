// Pictures of the shop and its offers: outfit cards (bright, and dark while locked), the
// older cards, offer pictures, the daily-bonus cards and fish, and the bonus-round wheel.
#include <cmath>
#include <string>

#include "images.h"
#include "sprites.h"
#include "ui_kit.h"

namespace artgen {
namespace {

// One row of the tables in generateShopImages: the outfit to draw and the file names to save it
// under. The names are string literals, so the pointers stay valid for the whole run.
struct Card {
    Outfit outfit;
    const char* name;
    // The loop over the main cards tests this before saving a second picture. The loop over the
    // older cards never reads it.
    const char* dark;  // nullptr when the card has no locked picture
};

// `rays` rays of a radius-r burst around (cx, cy), glowing from `inner` at the centre (at
// opacity `innerAlpha`) to a transparent `outer` at the rim.
void glowingRays(cairo_t* cr, double cx, double cy, double r, int rays, Rgb inner, double innerAlpha, Rgb outer) {
    cairo_save(cr);
    // With the origin moved to the centre, the gradient and the wedges can both be given around
    // (0, 0). The source has to be set under this same transform, or the glow would no longer sit
    // on the rays.
    cairo_translate(cr, cx, cy);
    cairo_pattern_t* glow = cairo_pattern_create_radial(0, 0, 0, 0, 0, r);
    cairo_pattern_add_color_stop_rgba(glow, 0, inner.r, inner.g, inner.b, innerAlpha);
    cairo_pattern_add_color_stop_rgba(glow, 1, outer.r, outer.g, outer.b, 0);
    // The circle is cut into 2 * rays equal slices and only the even ones are added, which leaves
    // gaps as wide as the rays. With 12 rays a slice is 15 degrees: 0 to 15 is lit, 15 to 30
    // empty, 30 to 45 lit.
    for (int i = 0; i < 2 * rays; i += 2) {
        // cairo_arc first draws a line from the current point to the start of the arc, so starting
        // at the centre makes a wedge instead of a sliver along the rim.
        cairo_move_to(cr, 0, 0);
        cairo_arc(cr, 0, 0, r, i * M_PI / rays, (i + 1) * M_PI / rays);
        cairo_close_path(cr);
    }
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    // The context holds its own reference to the source, so this only gives up ours. The restore
    // that follows brings back the caller's source and origin.
    cairo_pattern_destroy(glow);
    cairo_restore(cr);
}

void offerPicture(cairo_t* cr, double w, double h, Outfit o, const char* badge) {
    // The rays go first so that the penguin covers their centre. On a 200 by 160 picture they
    // spread from (100, 88) with radius 100, so they run past the top and bottom edges and are cut
    // off there.
    glowingRays(cr, w / 2, h * 0.55, w * 0.5, 12, {1, 0.95, 0.6}, 0.95, outfitColor(o));
    penguinPortrait(cr, o, w / 2, h * 0.95, h * 0.82);
    if (badge) {
        cairo_save(cr);
        // Moving the origin to the badge's centre before turning makes the star and its text tilt
        // together, by 0.25 radians or about 14 degrees, without shifting the badge.
        cairo_translate(cr, w * 0.8, h * 0.2);
        cairo_rotate(cr, 0.25);
        starPath(cr, 0, 0, h * 0.17, h * 0.12, 12);
        fillStroke(cr, hex(0xff3b3b), hex(0x8a1010), 2);
        outlinedText(cr, badge, 0, 0, h * 0.08, hex(0xffffff), hex(0x8a1010), 0);
        cairo_restore(cr);
    }
}

// A day card of the daily bonus: stage 1 future, 2 today, 3 past.
void dayCard(cairo_t* cr, double w, double h, int stage, bool lastDay) {
    // A stage other than 1 or 2 gets the grey of a past day. The bottom colour below uses the same
    // tests, and the two must stay in step. The rim depends on lastDay alone.
    Rgb top = stage == 2 ? hex(0xfff3c4) : stage == 1 ? hex(0xe8f4fd) : hex(0xd5dbe2);
    Rgb bottom = stage == 2 ? hex(0xffc94a) : stage == 1 ? hex(0x9fcdf0) : hex(0x9aa6b3);
    Rgb rim = lastDay ? hex(0xffb300) : hex(0xffffff);
    panel(cr, 2, 2, w - 4, h - 4, 12, top, bottom, rim);
    if (lastDay) {  // a star in each top corner, clear of the day's title between them
        // Positions follow the card's size but the star's size is fixed: on a 70 by 90 card the
        // stars sit at x 9.1 and 60.9, y 9.9.
        for (double x : {w * 0.13, w * 0.87}) drawStar(cr, x, h * 0.11, 6, hex(0xffdd1f));
    }
    if (stage == 3) {  // already collected: a tick
        cairo_move_to(cr, w * 0.62, h * 0.78);
        cairo_line_to(cr, w * 0.72, h * 0.88);
        cairo_line_to(cr, w * 0.9, h * 0.66);
        // Cap, join and width are read when the path is stroked, so they may be set after the
        // lines are added. There is no save here, so they stay set on the context afterwards.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        setColor(cr, hex(0x2e9e3e));
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
    }
}

void fishPicture(cairo_t* cr, double w, double h, int stage) {
    Rgb c = stage == 2 ? hex(0xff6a3c) : stage == 1 ? hex(0x2f8fe0) : hex(0x8a96a3);
    drawFish(cr, w / 2, h / 2, w * 0.92, c);
    // Only today's fish gets the sparkle, drawn after the fish so that it lies on top, at about
    // (37, 7) in a 48 by 32 picture.
    if (stage == 2) {
        starPath(cr, w * 0.78, h * 0.22, h * 0.2, h * 0.08);
        setColor(cr, hex(0xffe066));
        cairo_fill(cr);
    }
}

// This must stay even: the prizes alternate by k % 2, so with an odd count the last sector and
// sector 0 would be neighbours with the same prize.
const int kSectors = 10;

void sectorPath(cairo_t* cr, double cx, double cy, double r, int k) {
    // sector k centred on the pointer at the top when k = 0, counted clockwise
    double a0 = -M_PI / 2 + (k - 0.5) * 2 * M_PI / kSectors, a1 = a0 + 2 * M_PI / kSectors;
    // This only builds the path; the caller fills and strokes it. Angles grow clockwise because y
    // points down: sector 0 runs from -108 to -72 degrees, sector 1 from -72 to -36.
    cairo_move_to(cr, cx, cy);
    cairo_arc(cr, cx, cy, r, a0, a1);
    cairo_close_path(cr);
}

void sectorLabel(cairo_t* cr, double cx, double cy, double r, int k, const std::string& text, double size) {
    double a = -M_PI / 2 + k * 2 * M_PI / kSectors;
    cairo_save(cr);
    cairo_translate(cr, cx + std::cos(a) * r * 0.68, cy + std::sin(a) * r * 0.68);
    // The text turns with its sector, so it reads upright when that sector is at the top. For k =
    // 0 the turn is 0; for k = 5, at the bottom, it is 180 degrees.
    cairo_rotate(cr, a + M_PI / 2);
    outlinedText(cr, text, 0, 0, size, hex(0xffffff), hex(0x5a1a1a), size * 0.22);
    cairo_restore(cr);
}

// The wheel: sectors alternate 50 % (even) and 40 % (odd); prize 1 lies 0.6 of a half turn
// (three sectors) away from prize 0.
void wheel(cairo_t* cr, double w, double h) {
    // The margin of 6 leaves room for the golden rim at r + 5: in a 260 picture r is 124 and the
    // rim reaches 129 of the 130 available. prizeHighlight repeats this formula and must change
    // with it.
    double cx = w / 2, cy = h / 2, r = w / 2 - 6;
    ellipsePath(cr, cx, cy + 3, r + 4, r + 4);
    setColor(cr, hex(0x000000), 0.3);
    cairo_fill(cr);
    ellipsePath(cr, cx, cy, r + 5, r + 5);
    fillStroke(cr, hex(0xffc933), hex(0x8a5a0a), 2);
    for (int k = 0; k < kSectors; ++k) {
        sectorPath(cr, cx, cy, r, k);
        setColor(cr, k % 2 ? hex(0x3d8bff) : hex(0xff4d6a));
        // The path is kept for the white border; a plain cairo_fill would clear it and leave the
        // stroke nothing to draw.
        cairo_fill_preserve(cr);
        setColor(cr, hex(0xffffff));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        sectorLabel(cr, cx, cy, r, k, k % 2 ? "40%" : "50%", r * 0.12);
    }
    // The half step puts each bulb on a border between sectors, the first at -72 degrees. A
    // separate loop keeps later sectors from painting over bulbs already drawn.
    for (int k = 0; k < kSectors; ++k) {  // bulbs on the rim
        double a = -M_PI / 2 + (k + 0.5) * 2 * M_PI / kSectors;
        ellipsePath(cr, cx + std::cos(a) * (r + 1), cy + std::sin(a) * (r + 1), 4, 4);
        fillStroke(cr, hex(0xfffbe0), hex(0x8a5a0a), 1);
    }
    ellipsePath(cr, cx, cy, r * 0.16, r * 0.16);
    fillStroke(cr, hex(0xffd23a), hex(0x8a5a0a), 2);
    penguinPortrait(cr, Outfit::Normal, cx, cy + r * 0.12, r * 0.26);
}

void prizeHighlight(cairo_t* cr, double w, double h, const char* text) {
    double cx = w / 2, cy = h / 2, r = w / 2 - 6;
    // Only the top sector is drawn, at the place where wheel puts sector 0, so the picture fits
    // over a wheel that has stopped with the winning sector at the top. Both prizes share the
    // colour and differ only in the text.
    sectorPath(cr, cx, cy, r, 0);
    setColor(cr, hex(0xfff27a), 0.85);
    cairo_fill_preserve(cr);
    setColor(cr, hex(0xffffff));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    sectorLabel(cr, cx, cy, r, 0, text, r * 0.14);
}

void congratulations(cairo_t* cr, double w, double h, const char* percent) {
    outlinedText(cr, "CONGRATULATIONS!", w / 2, h * 0.25, h * 0.22, hex(0xffe066), hex(0x8a3a00), h * 0.06);
    // The percent sign comes with the argument: "50%" gives "50% OFF!".
    std::string line = std::string(percent) + " OFF!";
    outlinedText(cr, line, w / 2, h * 0.68, h * 0.42, hex(0xffffff), hex(0xd92b2b), h * 0.1);
}

// The rays behind the congratulations text.
void flare(cairo_t* cr, double w, double h) { glowingRays(cr, w / 2, h / 2, w * 0.5, 16, {1, 0.97, 0.7}, 1, {1, 0.75, 0.2}); }

// The wheel's pointer, pointing down at the sector on top.
void pointer(cairo_t* cr, double w, double h) {
    // In a 36 by 44 picture the corners are (3, 3), (33, 3) and (18, 41), so the tip is centred.
    cairo_move_to(cr, 3, 3);
    cairo_line_to(cr, w - 3, 3);
    cairo_line_to(cr, w / 2, h - 3);
    cairo_close_path(cr);
    fillStroke(cr, hex(0xffd23a), hex(0x8a5a0a), 2.5);
}

}  // namespace

void generateShopImages(const std::filesystem::path& out) {
    const Card cards[] = {
        {Outfit::Kids, "shop_kids.png", nullptr},
        {Outfit::Super, "shop_super.png", nullptr},
        {Outfit::Pinguinette, "shop_penguinette.png", nullptr},
        {Outfit::Mago, "shop_magic.png", nullptr},
        {Outfit::Soldado, "shop_soldado.png", "shop_soldado_escuro.png"},
        {Outfit::Ninja, "shop_ninja.png", "shop_ninja_escuro.png"},
        {Outfit::Greaser, "shop_quiffo.png", "shop_quiffo_escuro.png"},
        {Outfit::Zumbi, "shop_zumbi.png", "shop_zumbi_escuro.png"},
        {Outfit::Punk, "shop_punk.png", "shop_punk_escuro.png"},
        {Outfit::Barbaro, "shop_barbaro.png", "shop_barbaro_escuro.png"},
        {Outfit::Bombeiro, "shop_bombeiro.png", "shop_bombeiro_escuro.png"},
        {Outfit::Urso, "shop_bear.png", "shop_bear_escuro.png"},
        {Outfit::Space, "shop_space.png", "shop_space_escuro.png"},
    };
    for (const Card& c : cards) {
        Outfit o = c.outfit;
        // The outfit is captured by value, so the drawing function does not depend on the loop
        // variable.
        saveUi(out, c.name, 120, 120, [o](cairo_t* cr, double w, double h) { outfitCard(cr, o, w, h); });
        if (c.dark)
            saveUi(out, c.dark, 120, 120, [o](cairo_t* cr, double w, double h) { outfitCard(cr, o, w, h, true); });
    }
    // The older, plainer cards shown while multiplayer is unavailable.
    const Card old[] = {{Outfit::Super, "shop_s_p_old.png", nullptr},
                        {Outfit::Pinguinette, "shop_girl_old.png", nullptr},
                        {Outfit::Mago, "shop_magic_old.png", nullptr}};
    for (const Card& c : old) {
        Outfit o = c.outfit;
        saveUi(out, c.name, 120, 120, [o](cairo_t* cr, double w, double h) { outfitCard(cr, o, w, h, false, false); });
    }

    // Offer pictures.
    saveUi(out, "offer_super.png", 200, 160, [](cairo_t* cr, double w, double h) { offerPicture(cr, w, h, Outfit::Super, "SALE"); });
    saveUi(out, "offer_kids.png", 200, 160, [](cairo_t* cr, double w, double h) { offerPicture(cr, w, h, Outfit::Kids, "SALE"); });
    saveUi(out, "offer_pinguinette.png", 200, 160, [](cairo_t* cr, double w, double h) { offerPicture(cr, w, h, Outfit::Pinguinette, "NEW"); });

    // Daily bonus: 01 future, 02 today, 03 past.
    for (int stage = 1; stage <= 3; ++stage) {
        // The leading zero is fixed text, which suits single digits only: stage 2 gives "02" and
        // day_base02.png. Each pass writes three files, with lastDay changing the card but not the
        // fish.
        std::string n = "0" + std::to_string(stage);
        saveUi(out, "day_base" + n + ".png", 70, 90, [stage](cairo_t* cr, double w, double h) { dayCard(cr, w, h, stage, false); });
        saveUi(out, "day_base_lastday" + n + ".png", 70, 90, [stage](cairo_t* cr, double w, double h) { dayCard(cr, w, h, stage, true); });
        saveUi(out, "fish_" + n + ".png", 48, 32, [stage](cairo_t* cr, double w, double h) { fishPicture(cr, w, h, stage); });
    }

    // Bonus-round wheel.
    saveUi(out, "roleta.png", 260, 260, wheel);
    // The size must match roleta.png, since the sector's centre and radius are worked out from it.
    saveUi(out, "roleta_premo50.png", 260, 260, [](cairo_t* cr, double w, double h) { prizeHighlight(cr, w, h, "50%"); });
    saveUi(out, "roleta_premo40.png", 260, 260, [](cairo_t* cr, double w, double h) { prizeHighlight(cr, w, h, "40%"); });
    saveUi(out, "congratulations50_text.png", 300, 90, [](cairo_t* cr, double w, double h) { congratulations(cr, w, h, "50%"); });
    saveUi(out, "congratulations40_text.png", 300, 90, [](cairo_t* cr, double w, double h) { congratulations(cr, w, h, "40%"); });
    saveUi(out, "btn_stop.png", 120, 48, [](cairo_t* cr, double w, double h) { pillButton(cr, 0, 0, w, h, hex(0xe5463b), "STOP"); });
    saveUi(out, "btn_spin.png", 120, 48, [](cairo_t* cr, double w, double h) { pillButton(cr, 0, 0, w, h, hex(0x3cb44b), "SPIN"); });
    // pointer already has the parameters a drawing function needs, so it is passed directly; a
    // lambda is used where extra arguments must be filled in.
    saveUi(out, "roleta_seta.png", 36, 44, pointer);
    saveUi(out, "bonus_flare.png", 300, 300, flare);
    // Daily-bonus collect button and the discount shop.
    saveUi(out, "btn_collect.png", 100, 36, [](cairo_t* cr, double w, double h) { pillButton(cr, 0, 0, w, h, hex(0x3cb44b), ""); });
    saveUi(out, "btn_buy_discount.png", 120, 40, [](cairo_t* cr, double w, double h) { pillButton(cr, 0, 0, w, h, hex(0xff8a1f), ""); });
    saveUi(out, "fundo_bonus_shop.png", 460, 300, [](cairo_t* cr, double w, double h) {
        panel(cr, 4, 4, w - 8, h - 8, 18, hex(0x2f6fd6), hex(0x163a7a), hex(0xffd23a));
    });
    saveUi(out, "fundo_daily_bonus.png", 460, 200, [](cairo_t* cr, double w, double h) {
        // No rim colour is given here, so panel uses its default, unlike the discount shop's
        // background above.
        panel(cr, 4, 4, w - 8, h - 8, 18, hex(0x41a7f5), hex(0x1c5fa8));
    });
}

}  // namespace artgen
