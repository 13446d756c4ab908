// Pictures of the menus: the full-screen backgrounds (with their four-inch and tablet
// versions), world and level buttons, stars, locks, the mode cards, the buttons of the
// menus, pause and game-over screens.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "images.h"
#include "scenery.h"
#include "sprites.h"
#include "ui_kit.h"

namespace artgen {
namespace {

const Rgb kBlue = hex(0x2f8fe0), kGreen = hex(0x3cb44b), kOrange = hex(0xff9a1f), kRed = hex(0xe5463b),
          kPurple = hex(0x8a5cf0), kGrey = hex(0x7d8a99);

// Saves a full-screen background at phone (480x320), four-inch (568x320) and tablet
// (1024x768) sizes under the three given names.
void saveBackground(const std::filesystem::path& out, const std::string& phone, const std::string& fourInch,
                    const std::string& pad, const DrawFn& draw) {
    saveUi(out, phone, 480, 320, draw);
    saveUi(out, fourInch, 568, 320, draw);
    saveUi(out, pad, 1024, 768, draw, false);
}

void logo(cairo_t* cr, double cx, double cy, double size) {
    cairo_save(cr);
    outlinedText(cr, "Vantoro", cx + size * 0.04, cy + size * 0.06, size, hex(0x0b2c55), hex(0x0b2c55), size * 0.2);
    outlinedText(cr, "Vantoro", cx, cy, size, hex(0xffffff), hex(0x1565c0), size * 0.16);
    cairo_restore(cr);
}

// The title filling a w x h picture.
void logoPicture(cairo_t* cr, double w, double h) { logo(cr, w / 2, h / 2 - h * 0.03, std::min(h * 0.72, w / 4.9)); }

// Where the main menu's layouts place the title on each screen: left of the buttons, which
// start at x 300 (phone), 344 (four-inch phone) and 640 (tablet).
struct LogoPlace {
    double x, y, w, h;
};
LogoPlace logoPlace(double w) {
    if (w >= 1024) return {48, 56, 560, 160};
    if (w >= 568) return {24, 16, 300, 86};
    return {12, 18, 280, 80};
}

void mainMenuScenery(cairo_t* cr, double w, double h) {
    drawScenery(cr, Theme::Antartida, w, h);
    // a big snowy hill in front with the penguin on top
    cairo_move_to(cr, 0, h);
    cairo_line_to(cr, 0, h * 0.8);
    cairo_curve_to(cr, w * 0.25, h * 0.62, w * 0.45, h * 0.68, w * 0.62, h * 0.82);
    cairo_curve_to(cr, w * 0.75, h * 0.92, w * 0.9, h * 0.88, w, h * 0.84);
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    fillVertical(cr, hex(0xffffff), hex(0xcfe6f7), h * 0.62, h);
    double s = std::min(w / 480.0, h / 320.0);
    penguinPortrait(cr, Outfit::Normal, w * 0.2, h * 0.73, 130 * s);
    drawFish(cr, w * 0.36, h * 0.69, 36 * s);
}

// The launch image: the main menu's picture with the title where the menu shows it.
void launchImage(cairo_t* cr, double w, double h) {
    mainMenuScenery(cr, w, h);
    const LogoPlace p = logoPlace(w);
    cairo_save(cr);
    cairo_translate(cr, p.x, p.y);
    logoPicture(cr, p.w, p.h);
    cairo_restore(cr);
}

void labBackground(cairo_t* cr, double w, double h) {
    // an ice cave: cool gradient, ice bricks and a spotlight on the floor
    cairo_rectangle(cr, 0, 0, w, h);
    fillVertical(cr, hex(0x3d7fc4), hex(0x9fd3f5), 0, h);
    double s = std::min(w / 480.0, h / 320.0), bw = 60 * s, bh = 26 * s;
    for (int row = 0; row * bh < h * 0.75; ++row)
        for (int col = -1; col * bw < w; ++col) {
            double x = col * bw + ((row % 2) ? bw / 2 : 0), y = row * bh;
            roundRectPath(cr, x + 2 * s, y + 2 * s, bw - 4 * s, bh - 4 * s, 5 * s);
            setColor(cr, hex(0xffffff), 0.08 + 0.04 * ((row + col) % 3));
            cairo_fill(cr);
        }
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h * 0.85, 0, w / 2, h * 0.85, w * 0.5);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.55);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_rectangle(cr, 0, h * 0.78, w, h * 0.22);
    fillVertical(cr, hex(0xeaf6ff), hex(0xbfdff5), h * 0.78, h);
}

void plainMenu(cairo_t* cr, double w, double h) {
    cairo_rectangle(cr, 0, 0, w, h);
    fillVertical(cr, hex(0x5fb4ea), hex(0xe3f4ff), 0, h);
    Rand r(91);
    double s = std::min(w / 480.0, h / 320.0);
    for (int i = 0; i < 40; ++i) drawFlake(cr, r.range(0, w), r.range(0, h), r.range(3, 7) * s);
    drawCloud(cr, w * 0.05, h * 0.08, 120 * s, 40 * s, 0.8);
    drawCloud(cr, w * 0.65, h * 0.15, 140 * s, 45 * s, 0.8);
    cairo_move_to(cr, 0, h);
    cairo_line_to(cr, 0, h * 0.86);
    cairo_curve_to(cr, w * 0.3, h * 0.78, w * 0.7, h * 0.94, w, h * 0.84);
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    setColor(cr, hex(0xffffff));
    cairo_fill(cr);
}

void worldBackground(cairo_t* cr, double w, double h, Theme t) {
    drawScenery(cr, t, w, h);
    cairo_rectangle(cr, 0, 0, w, h);
    setColor(cr, hex(0xffffff), 0.18);
    cairo_fill(cr);
}

void worldButton(cairo_t* cr, double w, double h, int world) {
    static const Theme themes[] = {Theme::Antartida, Theme::Sahara, Theme::Rio, Theme::Rainbow, Theme::Hawaii, Theme::Everest};
    double m = 3, r = 14;
    panel(cr, m, m, w - 2 * m, h - 2 * m, r, hex(0xffffff), hex(0xdbeaf6));
    cairo_save(cr);
    roundRectPath(cr, m + 4, m + 4, w - 2 * m - 9, h - 2 * m - 9, r - 3);
    cairo_clip(cr);
    cairo_translate(cr, m + 4, m + 4);
    double iw = w - 2 * m - 9, ih = h - 2 * m - 9;
    if (world <= 6) {
        drawScenery(cr, themes[world - 1], iw, ih);
    } else {  // worlds still to come
        cairo_rectangle(cr, 0, 0, iw, ih);
        fillVertical(cr, hex(0x6b7c93), hex(0x3c4a5e), 0, ih);
        outlinedText(cr, "?", iw * 0.75, ih * 0.45, ih * 0.6, hex(0xffffff), hex(0x2b3545), 3);
    }
    cairo_restore(cr);
    ellipsePath(cr, 24, 24, 15, 15);
    fillStroke(cr, hex(0xffd23a), hex(0x8a5a0a), 2);
    outlinedText(cr, std::to_string(world), 24, 24, 18, hex(0xffffff), hex(0x8a5a0a), 3);
}

void levelButton(cairo_t* cr, double w, double h) {
    // an ice block
    roundRectPath(cr, 3, 4, w - 6, h - 6, 10);
    setColor(cr, hex(0x1d5f99), 0.6);
    cairo_fill(cr);
    roundRectPath(cr, 3, 2, w - 6, h - 7, 10);
    cairo_pattern_t* p = verticalStops(0, h, {hex(0xf2fbff), hex(0xa9dcf7), hex(0x6cbcec)});
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    setColor(cr, hex(0x2a79b8));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_move_to(cr, 10, 10);
    cairo_line_to(cr, w * 0.45, 8);
    cairo_move_to(cr, 9, 14);
    cairo_line_to(cr, 11, h * 0.45);
    setColor(cr, hex(0xffffff), 0.9);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

struct Mode {
    Outfit outfit;
    const char* big;
    const char* small;
};

void icon(const std::filesystem::path& out, const std::string& name, Rgb color,
          const std::function<void(cairo_t*)>& glyph, int size = 44) {
    saveUi(out, name, size, size, [&](cairo_t* cr, double w, double h) {
        roundButton(cr, w / 2, h / 2, w / 2 - 1, color, glyph);
    });
}

void whiteStroke(cairo_t* cr, double width) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColor(cr, hex(0x1a1a1a), 0.35);
    cairo_set_line_width(cr, width * 1.6);
    cairo_stroke_preserve(cr);
    setColor(cr, hex(0xffffff));
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void gameOverPanel(cairo_t* cr, double w, double h, bool withOffer) {
    // The "TIME'S UP!" ribbon stands out above the panel's top edge, whole: its rounded top and
    // outline lie inside the picture, which would otherwise cut them flat.
    panel(cr, 2, 8, w - 4, h - 10, 22, hex(0xe9f6ff), hex(0xa9d4f2));
    roundRectPath(cr, w * 0.18, 2, w * 0.64, 40, 14);
    cairo_pattern_t* p = verticalStops(2, 42, {hex(0xff8a7a), hex(0xd9362b)});
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    setColor(cr, hex(0x8a1a12));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    outlinedText(cr, "TIME'S UP!", w / 2, 22, 22, hex(0xffffff), hex(0x8a1a12), 4);
    // The bear runs along the bottom edge, under the buttons the screen lays over the panel.
    drawRunningBear(cr, w * 0.035, h - 42, 48, 28);
    if (withOffer) {  // a frame at the right for the recommended penguin
        panel(cr, w * 0.62, h * 0.24, w * 0.34, h * 0.62, 14, hex(0xfff6d6), hex(0xffd978), hex(0xf5a623));
        for (int i = 0; i < 3; ++i) drawStar(cr, w * 0.69 + i * 22, h * 0.32, 9, hex(0xffdd1f));
    }
}

}  // namespace

void generateBackgrounds(const std::filesystem::path& out) {
    // The main menu's background; its title is a picture of its own that the menu's layouts
    // place clear of the buttons.
    saveBackground(out, "tela_inicial.png", "tela_inicial-568h_v3.png", "tela_inicial-iPad.png", mainMenuScenery);
    saveUi(out, "logo.png", 280, 80, logoPicture);
    saveUi(out, "logo-568h.png", 300, 86, logoPicture);
    saveUi(out, "logo-iPad.png", 560, 160, logoPicture, false);
    // The launch image, shown the moment the game starts: the main menu's picture, which the
    // menu's buttons then come over.
    saveBackground(out, "Default.png", "Default-568h.png", "Default-Landscape~ipad.png", launchImage);
    saveBackground(out, "labBackground.png", "labBackgroundiPhone5.png", "labBackgroundiPad.png", labBackground);
    saveBackground(out, "fundo_menu.png", "fundo_menu-568h.png", "fundo_menu-iPad.png", plainMenu);
    static const Theme themes[] = {Theme::Antartida, Theme::Sahara, Theme::Rio, Theme::Rainbow, Theme::Hawaii, Theme::Everest};
    for (int i = 0; i < 6; ++i) {
        std::string base = "fundo_mundo" + std::to_string(i + 1);
        Theme t = themes[i];
        saveBackground(out, base + ".png", base + "-568h.png", base + "-iPad.png",
                       [t](cairo_t* cr, double w, double h) { worldBackground(cr, w, h, t); });
    }
}

void generateMenuImages(const std::filesystem::path& out) {
    // Stars of the world screen: earned and missing.
    saveUi(out, "estrela1.png", 24, 24, [](cairo_t* cr, double w, double h) { drawStar(cr, w / 2, h / 2 + 0.5, w / 2, hex(0xffd21f)); });
    saveUi(out, "estrela2.png", 24, 24, [](cairo_t* cr, double w, double h) { drawStar(cr, w / 2, h / 2 + 0.5, w / 2, hex(0x888888), false); });
    saveUi(out, "cadeado.png", 32, 40, [](cairo_t* cr, double w, double h) { drawLock(cr, 1, 1, w - 2, h - 2); });
    saveUi(out, "fase.png", 56, 56, levelButton);
    for (int world = 1; world <= 8; ++world)
        saveUi(out, "mundo" + std::to_string(world) + ".png", 140, 100,
               [world](cairo_t* cr, double w, double h) { worldButton(cr, w, h, world); });

    // Mode selection: a big and a small picture of every play mode.
    const Mode modes[] = {
        {Outfit::Normal, "choose_big_pinguim.png", "choose_mode_V02_pinguim.png"},
        {Outfit::Kids, "choose_big_kids.png", "choose_mode_kids.png"},
        {Outfit::Super, "choose_big_super.png", "choose_mode_super.png"},
        {Outfit::Pinguinette, "choose_big_V02_pinguinette.png", "choose_mode_V02_pinguinette.png"},
        {Outfit::Mago, "choose_big_magic.png", "choose_mode_magic.png"},
        {Outfit::Soldado, "choose_big_soldier.png", "choose_mode_V02_soldado.png"},
        {Outfit::Ninja, "choose_big_ninja.png", "choose_mode_ninja.png"},
        {Outfit::Greaser, "choose_big_quiffo.png", "choose_mode_quiffo.png"},
        {Outfit::Zumbi, "choose_big_zombie.png", "choose_mode_V02_zombie.png"},
        {Outfit::Punk, "choose_big_punk.png", "choose_mode_punk.png"},
        {Outfit::Barbaro, "choose_big_viking.png", "choose_mode_V02_viking.png"},
        {Outfit::Bombeiro, "choose_big_fireman.png", "choose_mode_fireman.png"},
        {Outfit::Urso, "choose_big_bear.png", "choose_mode_V02_bear.png"},
        {Outfit::Space, "choose_big_space.png", "choose_mode_space.png"},
    };
    for (const Mode& m : modes) {
        Outfit o = m.outfit;
        saveUi(out, m.big, 200, 150, [o](cairo_t* cr, double w, double h) { outfitCard(cr, o, w, h); });
        saveUi(out, m.small, 100, 75, [o](cairo_t* cr, double w, double h) { outfitCard(cr, o, w, h); });
    }

    // Text buttons.
    struct B { const char* name; const char* label; Rgb color; int w; } buttons[] = {
        {"btn_play.png", "PLAY", kGreen, 160},       {"btn_options.png", "OPTIONS", kBlue, 160},
        {"btn_shop.png", "SHOP", kOrange, 160},      {"btn_multiplayer.png", "MULTIPLAYER", kPurple, 160},
        {"btn_resume.png", "RESUME", kGreen, 160},   {"btn_retry.png", "RETRY", kOrange, 160},
        {"btn_menu.png", "MENU", kBlue, 160},        {"btn_next.png", "NEXT", kGreen, 160},
        {"btn_skip.png", "SKIP", kGrey, 120},        {"btn_unlock.png", "UNLOCK", kOrange, 120},
        {"btn_noads.png", "NO ADS", kRed, 120},      {"btn_help.png", "HELP", kBlue, 120},
        // Buttons whose caption the screen writes over them, and the achievements card's button.
        {"btn_blank_orange.png", "", kOrange, 120},  {"btn_open.png", "OPEN", kOrange, 120},
    };
    for (const B& b : buttons) {
        B c = b;
        saveUi(out, c.name, c.w, 48, [c](cairo_t* cr, double w, double h) { pillButton(cr, 0, 0, w, h, c.color, c.label); });
    }

    // Round icon buttons.
    icon(out, "btn_back.png", kBlue, [](cairo_t* cr) {
        cairo_move_to(cr, 0.18, -0.28);
        cairo_line_to(cr, -0.2, 0.0);
        cairo_line_to(cr, 0.18, 0.28);
        whiteStroke(cr, 0.13);
    });
    icon(out, "btn_pause.png", kBlue, [](cairo_t* cr) {
        cairo_move_to(cr, -0.14, -0.25);
        cairo_line_to(cr, -0.14, 0.25);
        cairo_move_to(cr, 0.14, -0.25);
        cairo_line_to(cr, 0.14, 0.25);
        whiteStroke(cr, 0.14);
    });
    icon(out, "btn_leaderboard.png", kPurple, [](cairo_t* cr) {
        cairo_rectangle(cr, -0.33, 0.0, 0.2, 0.26);
        cairo_rectangle(cr, -0.1, -0.22, 0.2, 0.48);
        cairo_rectangle(cr, 0.13, -0.1, 0.2, 0.36);
        fillStroke(cr, hex(0xffffff), hex(0x3b2475), 0.04);
    });
    icon(out, "btn_achievements.png", kOrange, [](cairo_t* cr) {
        drawStar(cr, 0, 0.02, 0.36, hex(0xffe066));
    });
    icon(out, "btn_superfish.png", kOrange, [](cairo_t* cr) {
        drawFish(cr, 0.0, 0.02, 0.95, hex(0xff5a3c));
        starPath(cr, 0.3, -0.3, 0.16, 0.07);
        setColor(cr, hex(0xffffff));
        cairo_fill(cr);
    }, 64);

    // Round icons of the play menu's bar.
    icon(out, "btn_shop_icon.png", kOrange, [](cairo_t* cr) {
        // a shopping bag with a fish on it
        roundRectPath(cr, -0.3, -0.12, 0.6, 0.46, 0.06);
        fillStroke(cr, hex(0xffffff), hex(0x8a4a00), 0.04);
        cairo_arc(cr, 0, -0.12, 0.16, M_PI, 2 * M_PI);
        whiteStroke(cr, 0.06);
        drawFish(cr, 0, 0.11, 0.36, hex(0xff9a1f));
    });
    icon(out, "btn_multiplayer_icon.png", kPurple, [](cairo_t* cr) {
        // two players' heads and shoulders
        for (double dx : {-0.16, 0.16}) {
            ellipsePath(cr, dx, -0.1, 0.12, 0.12);
            fillStroke(cr, hex(0xffffff), hex(0x3b2475), 0.035);
            cairo_arc(cr, dx, 0.3, 0.2, M_PI, 2 * M_PI);
            cairo_close_path(cr);
            fillStroke(cr, hex(0xffffff), hex(0x3b2475), 0.035);
        }
    });

    // The login choice and the account area of the options screen.
    saveUi(out, "btn_facebook.png", 130, 44, [](cairo_t* cr, double w, double h) { pillButton(cr, 0, 0, w, h, hex(0x3b5998), "FACEBOOK"); });
    saveUi(out, "btn_guest.png", 130, 44, [](cairo_t* cr, double w, double h) { pillButton(cr, 0, 0, w, h, kGreen, "GUEST"); });
    saveUi(out, "btn_blank.png", 124, 44, [](cairo_t* cr, double w, double h) { pillButton(cr, 0, 0, w, h, kBlue, ""); });

    // The options screen's switches.
    for (bool on : {true, false}) {
        saveUi(out, on ? "switch_on.png" : "switch_off.png", 80, 32, [on](cairo_t* cr, double w, double h) {
            const Rgb track = on ? kGreen : hex(0xb8c2cc);
            roundRectPath(cr, 1, 1, w - 2, h - 2, h / 2 - 1);
            cairo_pattern_t* p = verticalStops(0, h, {darker(track, 0.15), track, lighter(track, 0.2)});
            cairo_set_source(cr, p);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(p);
            setColor(cr, darker(track, 0.45));
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
            outlinedText(cr, on ? "ON" : "OFF", on ? w * 0.33 : w * 0.67, h / 2, h * 0.42, hex(0xffffff), darker(track, 0.5), 2.5);
            const double r = h / 2 - 3, cx = on ? w - h / 2 : h / 2;
            ellipsePath(cr, cx, h / 2, r, r);
            cairo_pattern_t* knob = verticalStops(h / 2 - r, h / 2 + r, {hex(0xffffff), hex(0xdfe7ee)});
            cairo_set_source(cr, knob);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(knob);
            setColor(cr, hex(0x7d8a99));
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        });
    }

    // The options screen's panel.
    saveUi(out, "fundo_options.png", 300, 196, [](cairo_t* cr, double w, double h) {
        panel(cr, 2, 2, w - 4, h - 4, 18, hex(0x4f9be0), hex(0x1f5f9e), hex(0xd6ecff));
    });

    // The help picture (also shown before world 1 level 1) and the unlock picture.
    saveUi(out, "help_panel.png", 400, 220, [](cairo_t* cr, double w, double h) {
        panel(cr, 2, 2, w - 4, h - 4, 20, hex(0xe9f6ff), hex(0xa9d4f2));
        // a hill, the penguin diving down it, then flying off the next crest
        cairo_save(cr);
        roundRectPath(cr, 16, 44, w - 36, h * 0.5, 12);
        cairo_clip(cr);
        cairo_rectangle(cr, 0, 0, w, h);
        fillVertical(cr, hex(0x5fb4ea), hex(0xd6efff), 44, 44 + h * 0.5);
        cairo_move_to(cr, 0, h * 0.72);
        cairo_curve_to(cr, w * 0.2, h * 0.3, w * 0.35, h * 0.4, w * 0.5, h * 0.66);
        cairo_curve_to(cr, w * 0.65, h * 0.9, w * 0.8, h * 0.35, w, h * 0.5);
        cairo_line_to(cr, w, h);
        cairo_line_to(cr, 0, h);
        cairo_close_path(cr);
        fillVertical(cr, hex(0xffffff), hex(0xbfdff5), h * 0.35, h * 0.8);
        cairo_restore(cr);
        penguinPortrait(cr, Outfit::Normal, w * 0.34, h * 0.58, 44, Pose::Dive);
        penguinPortrait(cr, Outfit::Normal, w * 0.78, h * 0.36, 44, Pose::FlyOpen);
        drawFish(cr, w * 0.56, h * 0.6, 22);
        // where the finger holds the screen, and where it has let go
        for (int i = 0; i < 2; ++i) {
            const double fx = i == 0 ? w * 0.2 : w * 0.62, fy = h * 0.3;
            ellipsePath(cr, fx, fy, 16, 16);
            setColor(cr, hex(0xffffff), i == 0 ? 0.85 : 0.35);
            cairo_fill_preserve(cr);
            setColor(cr, hex(0x1565c0));
            cairo_set_line_width(cr, 3);
            cairo_stroke(cr);
            if (i == 0) {
                ellipsePath(cr, fx, fy, 7, 7);
                setColor(cr, hex(0x1565c0));
                cairo_fill(cr);
            }
            outlinedText(cr, i == 0 ? "HOLD" : "LET GO", fx, fy + 28, 12, hex(0xffffff), hex(0x1565c0), 3);
        }
    });
    saveUi(out, "unlock_panel.png", 400, 220, [](cairo_t* cr, double w, double h) {
        panel(cr, 2, 2, w - 4, h - 4, 20, hex(0xfff6d6), hex(0xffd978), hex(0xf5a623));
        for (int i = 0; i < 3; ++i) drawStar(cr, w * 0.16 + i * 46, h * 0.42, 20, hex(0xffd21f));
        // an arrow from the stars to an opening lock
        cairo_move_to(cr, w * 0.5, h * 0.42);
        cairo_line_to(cr, w * 0.64, h * 0.42);
        cairo_move_to(cr, w * 0.6, h * 0.34);
        cairo_line_to(cr, w * 0.65, h * 0.42);
        cairo_line_to(cr, w * 0.6, h * 0.5);
        whiteStroke(cr, 6);
        drawLock(cr, w * 0.72, h * 0.18, 60, 76);
    });

    // Pause and game-over panels.
    saveUi(out, "fundo_pause.png", 320, 240, [](cairo_t* cr, double w, double h) {
        panel(cr, 2, 2, w - 4, h - 4, 22, hex(0xe9f6ff), hex(0xa9d4f2));
        outlinedText(cr, "PAUSED", w / 2, 30, 26, hex(0xffffff), hex(0x1565c0), 5);
        drawFlake(cr, 30, 30, 12);
        drawFlake(cr, w - 30, 30, 12);
    });
    saveUi(out, "fundo_gameover.png", 320, 240, [](cairo_t* cr, double w, double h) { gameOverPanel(cr, w, h, false); });
    saveUi(out, "fundo_gameover_v2.png", 440, 260, [](cairo_t* cr, double w, double h) { gameOverPanel(cr, w, h, true); });
    // The results of a cleared level and of a multiplayer race: rounded night-blue cards with a
    // light rim, the title's band a shade lighter.
    for (const auto& [name, w, h] : {std::tuple{"fundo_fimdafase.png", 360, 244}, std::tuple{"fundo_resultado.png", 400, 284}}) {
        saveUi(out, name, w, h, [](cairo_t* cr, double w, double h) {
            // A thin rim, so that the buttons along the edges stay clear of it.
            cairo_save(cr);
            roundRectPath(cr, 2, 4, w - 4, h - 5, 20);
            setColor(cr, hex(0x000000), 0.25);
            cairo_fill(cr);
            roundRectPath(cr, 1.5, 1.5, w - 4, h - 4.5, 20);
            cairo_pattern_t* p = verticalStops(0, h, {hex(0x1f5e9e), hex(0x103a66)});
            cairo_set_source(cr, p);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(p);
            setColor(cr, hex(0xffffff), 0.9);
            cairo_set_line_width(cr, 3);
            cairo_stroke(cr);
            cairo_restore(cr);
            cairo_save(cr);
            roundRectPath(cr, 8, 8, w - 16, h - 16, 15);
            cairo_clip(cr);
            cairo_rectangle(cr, 0, 0, w, 40);
            setColor(cr, hex(0xffffff), 0.12);
            cairo_fill(cr);
            cairo_restore(cr);
        });
    }
}

}  // namespace artgen
