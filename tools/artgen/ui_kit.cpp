// Building blocks of the menu pictures.
#include "ui_kit.h"

#include <cmath>

namespace artgen {

void saveUi(const std::filesystem::path& out, const std::string& name, int w, int h, const DrawFn& draw,
            bool retina) {
    for (int scale = 1; scale <= (retina ? 2 : 1); ++scale) {
        Canvas c(w * scale, h * scale);
        cairo_scale(c.cr(), scale, scale);
        draw(c.cr(), w, h);
        std::string file = name;
        if (scale == 2) file = name.substr(0, name.size() - 4) + "@2x.png";
        c.save(out / file);
    }
}

void panel(cairo_t* cr, double x, double y, double w, double h, double radius, Rgb top, Rgb bottom, Rgb rim) {
    double s = std::max(1.5, std::min(w, h) * 0.03);
    cairo_save(cr);
    // The shadow is shifted by 0.4 s and s but shrunk by s, so it stays inside the box. The rim is
    // centred on the face's edge, so half of it falls outside x and y, and callers need a small
    // margin there.
    roundRectPath(cr, x + s * 0.4, y + s, w - s, h - s, radius);
    setColor(cr, hex(0x000000), 0.25);
    cairo_fill(cr);
    roundRectPath(cr, x, y, w - s, h - s, radius);
    cairo_pattern_t* p = verticalStops(y, y + h, {top, bottom});
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    setColor(cr, rim, 0.9);
    cairo_set_line_width(cr, s);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void pillButton(cairo_t* cr, double x, double y, double w, double h, Rgb color, const std::string& label) {
    cairo_save(cr);
    double r = h / 2, lw = std::max(1.0, h * 0.06);
    // This dark slab reaches lower than the face and shows as a lip: at h = 100 the face ends at y
    // + 88 and the slab at y + 97.
    roundRectPath(cr, x + lw, y + lw * 2, w - lw * 2, h - lw * 2.5, r);
    setColor(cr, darker(color, 0.5));
    cairo_fill(cr);
    roundRectPath(cr, x + lw, y + lw, w - lw * 2, h - lw * 3, r);
    cairo_pattern_t* p = verticalStops(y, y + h, {lighter(color, 0.35), color, darker(color, 0.12)});
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    setColor(cr, darker(color, 0.45));
    cairo_set_line_width(cr, lw);
    cairo_stroke(cr);
    // The gloss goes over the face but under the label, so the text keeps its full colour.
    roundRectPath(cr, x + h * 0.25, y + lw * 2.2, w - h * 0.5, h * 0.32, h * 0.16);
    setColor(cr, hex(0xffffff), 0.35);
    cairo_fill(cr);
    if (!label.empty())
        outlinedText(cr, label, x + w / 2, y + h * 0.46, h * 0.42, hex(0xffffff), darker(color, 0.55), h * 0.1,
                     w - h * 0.6);
    cairo_restore(cr);
}

void roundButton(cairo_t* cr, double cx, double cy, double r, Rgb color, const std::function<void(cairo_t*)>& icon) {
    cairo_save(cr);
    double lw = std::max(1.0, r * 0.09);
    ellipsePath(cr, cx, cy + lw, r - lw, r - lw);
    setColor(cr, darker(color, 0.5));
    cairo_fill(cr);
    ellipsePath(cr, cx, cy, r - lw, r - lw * 1.5);
    cairo_pattern_t* p = verticalStops(cy - r, cy + r, {lighter(color, 0.35), color, darker(color, 0.15)});
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    setColor(cr, darker(color, 0.45));
    cairo_set_line_width(cr, lw);
    cairo_stroke(cr);
    ellipsePath(cr, cx, cy - r * 0.45, r * 0.55, r * 0.25);
    setColor(cr, hex(0xffffff), 0.3);
    cairo_fill(cr);
    cairo_translate(cr, cx, cy);
    // The icon draws around (0, 0) in units of 1.1 r, so a shape from -0.5 to 0.5 spans 0.55 r
    // each side. Its line widths scale too.
    cairo_scale(cr, r * 1.1, r * 1.1);
    icon(cr);
    cairo_restore(cr);
}

void penguinPortrait(cairo_t* cr, Outfit o, double cx, double feetY, double height, Pose pose) {
    // The upright penguin spans 0.37 units from its hat to its feet; the feet end 0.07 below the anchor.
    double s = height / 0.37;
    cairo_save(cr);
    // For height 185, s is 500: the anchor moves up 35 so that the feet land on feetY, and 7.5 to
    // the right.
    cairo_translate(cr, cx + 0.015 * s, feetY - 0.07 * s);
    cairo_scale(cr, s, s);
    drawPenguin(cr, o, pose);
    cairo_restore(cr);
}

Rgb outfitColor(Outfit o) {
    switch (o) {
        case Outfit::Normal: return hex(0x4fa8e8);
        case Outfit::Kids: return hex(0x6fcf6a);
        case Outfit::Super: return hex(0xff6b5a);
        case Outfit::Pinguinette: return hex(0xff8cc6);
        case Outfit::Mago: return hex(0x9b72e8);
        case Outfit::Soldado: return hex(0x9db35a);
        case Outfit::Ninja: return hex(0x5c6178);
        case Outfit::Greaser: return hex(0x3fc1c9);
        case Outfit::Zumbi: return hex(0x7fa35c);
        case Outfit::Punk: return hex(0xe05cc0);
        case Outfit::Barbaro: return hex(0xd9a05b);
        case Outfit::Bombeiro: return hex(0xff8a3d);
        case Outfit::Urso: return hex(0xc49a6c);
        case Outfit::Space: return hex(0x3b4a8f);
    }
    // Reached by values outside the enumerators, which can occur because the ad campaigns cast a
    // number from JSON to Outfit. Leaving out a default lets compilers warn when a new outfit has
    // no case.
    return hex(0x4fa8e8);
}

void outfitCard(cairo_t* cr, Outfit o, double w, double h, bool dark, bool rays) {
    Rgb c = outfitColor(o);
    double m = std::min(w, h) * 0.04, r = std::min(w, h) * 0.14;
    panel(cr, m, m, w - 2 * m, h - 2 * m, r, lighter(c, 0.35), darker(c, 0.1));
    cairo_save(cr);
    roundRectPath(cr, m * 2, m * 2, w - 4 * m, h - 4 * m, r * 0.8);
    // Keeps the rays and the floor inside the panel's rim; the restore below lifts it before the
    // penguin is drawn.
    cairo_clip(cr);
    if (rays) {
        cairo_translate(cr, w / 2, h * 0.55);
        // Every second of 16 sectors is filled, giving 8 rays. The longer side as radius is enough
        // to reach every corner from this centre.
        for (int i = 0; i < 16; i += 2) {
            cairo_move_to(cr, 0, 0);
            cairo_arc(cr, 0, 0, std::max(w, h), i * M_PI / 8, (i + 1) * M_PI / 8);
            cairo_close_path(cr);
        }
        setColor(cr, hex(0xffffff), 0.16);
        cairo_fill(cr);
        // Moves the origin back, since the floor is placed in card coordinates.
        cairo_translate(cr, -w / 2, -h * 0.55);
    }
    // a snowy floor
    ellipsePath(cr, w / 2, h * 0.98, w * 0.6, h * 0.16);
    setColor(cr, hex(0xffffff), 0.7);
    cairo_fill(cr);
    cairo_restore(cr);
    // The feet at 0.9 h stand on the floor, whose top edge is at 0.82 h.
    penguinPortrait(cr, o, w / 2, h * 0.9, h * 0.78);
    if (dark) {  // locked: a dark veil over everything drawn so far
        roundRectPath(cr, m, m, w - 2 * m - 1, h - 2 * m - 1, r);
        setColor(cr, hex(0x0b0f1a), 0.62);
        cairo_fill(cr);
    }
}

}  // namespace artgen
