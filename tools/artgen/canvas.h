// Drawing helpers shared by every part of the image generator: colours, paths, gradients,
// text, a small deterministic random source and PNG output. Depends on cairo only.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace artgen {

struct Rgb {
    double r, g, b;
};

// 0xRRGGBB to a colour.
constexpr Rgb hex(std::uint32_t c) {
    return {((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0};
}
Rgb mix(Rgb a, Rgb b, double t);
Rgb lighter(Rgb c, double t);  // towards white
Rgb darker(Rgb c, double t);   // towards black

void setColor(cairo_t* cr, Rgb c, double alpha = 1.0);
void fillStroke(cairo_t* cr, Rgb fill, Rgb line, double lineWidth);

// Paths (no fill): the caller fills or strokes them.
void ellipsePath(cairo_t* cr, double cx, double cy, double rx, double ry);
void roundRectPath(cairo_t* cr, double x, double y, double w, double h, double r);
void starPath(cairo_t* cr, double cx, double cy, double rOuter, double rInner, int points = 5,
              double rotation = 0.0);

// Vertical linear gradient from top colour to bottom colour over [y0, y1].
void fillVertical(cairo_t* cr, Rgb top, Rgb bottom, double y0, double y1);
// A gradient source with any number of evenly spaced stops, top to bottom.
cairo_pattern_t* verticalStops(double y0, double y1, std::initializer_list<Rgb> stops);

// A glossy rounded star (the game's star icon), centred at (cx, cy).
void drawStar(cairo_t* cr, double cx, double cy, double r, Rgb color, bool earned = true);

// Bold sans-serif text centred on (cx, cy) with a dark outline; shrunk to maxWidth when given.
void outlinedText(cairo_t* cr, const std::string& text, double cx, double cy, double size,
                  Rgb fill, Rgb outline, double outlineWidth, double maxWidth = 0);

// Deterministic random numbers (the output must not change between runs).
class Rand {
public:
    explicit Rand(std::uint32_t seed) : s_(seed * 2654435761u + 1u) {}
    std::uint32_t next();
    double unit();                          // [0, 1)
    double range(double lo, double hi);     // [lo, hi)
private:
    std::uint32_t s_;
};

// An ARGB image being drawn; written as PNG by save().
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    cairo_t* cr() const { return cr_; }
    int width() const { return w_; }
    int height() const { return h_; }
    void save(const std::filesystem::path& file);
private:
    int w_, h_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

}  // namespace artgen
