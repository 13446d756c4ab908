// Drawing helpers shared by every part of the image generator.
#include "canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace artgen {

// Blends colours, builds and paints cairo paths, centres text, produces repeatable pseudo-random
// numbers and owns the pixel surface that ends up as a PNG. The path helpers only add to the
// context's current path, and the caller or one of the fill helpers paints it afterwards.
// Everything drawn through a Canvas's context lands in its surface, which save reads back. Colour
// steps all rest on linear blending, where t = 0 keeps the first colour and t = 1 gives the
// second.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb lighter(Rgb c, double t) { return mix(c, {1, 1, 1}, t); }
Rgb darker(Rgb c, double t) { return mix(c, {0, 0, 0}, t); }

void setColor(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// The fill keeps the path so that the stroke can reuse it, and the stroke then clears it. The line
// lies over the fill with half its width inside the shape; colour, width and join stay changed in
// the context.
void fillStroke(cairo_t* cr, Rgb fill, Rgb line, double lineWidth) {
    setColor(cr, fill);
    cairo_fill_preserve(cr);
    setColor(cr, line);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// The path survives cairo_restore while the scaling does not, so a later stroke has an even width
// all round. Both radii must be non-zero, as cairo rejects a scale of 0.
void ellipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

void roundRectPath(cairo_t* cr, double x, double y, double w, double h, double r) {
    // A radius above half the shorter side would make the corners cross: 60 by 20 with r = 15 is
    // drawn with 10, giving round ends.
    r = std::min(r, std::min(w, h) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

void starPath(cairo_t* cr, double cx, double cy, double rOuter, double rInner, int points,
              double rotation) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        // The quarter turn back puts the first tip at the top. Five points give ten vertices, 36
        // degrees apart, alternating between the outer and inner radius.
        double a = rotation - M_PI / 2 + i * M_PI / points;
        double r = (i % 2 == 0) ? rOuter : rInner;
        double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if (i == 0) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

// The caller owns the returned pattern and must destroy it.
cairo_pattern_t* verticalStops(double y0, double y1, std::initializer_list<Rgb> stops) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    int n = static_cast<int>(stops.size()), i = 0;
    for (Rgb c : stops) {
        // Stops are spread evenly, three of them at 0, 0.5 and 1; a single stop goes to 0 rather
        // than dividing by zero.
        cairo_pattern_add_color_stop_rgb(p, n > 1 ? double(i) / (n - 1) : 0.0, c.r, c.g, c.b);
        ++i;
    }
    return p;
}

void fillVertical(cairo_t* cr, Rgb top, Rgb bottom, double y0, double y1) {
    cairo_pattern_t* p = verticalStops(y0, y1, {top, bottom});
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void drawStar(cairo_t* cr, double cx, double cy, double r, Rgb color, bool earned) {
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The tips stay short of r to leave room for the outline: 0.86 plus half of the 0.12 line
    // reaches 0.92 of r.
    starPath(cr, cx, cy, r * 0.86, r * 0.42);
    if (earned) {
        cairo_pattern_t* p = verticalStops(cy - r, cy + r, {lighter(color, 0.45), color, darker(color, 0.15)});
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
        setColor(cr, darker(color, 0.45));
    } else {
        setColor(cr, hex(0x6a7a8c), 0.55);
        cairo_fill_preserve(cr);
        setColor(cr, hex(0x3a4654), 0.8);
    }
    cairo_set_line_width(cr, r * 0.12);
    cairo_stroke(cr);
    if (earned) {  // a little shine on the upper left arm
        ellipsePath(cr, cx - r * 0.22, cy - r * 0.2, r * 0.16, r * 0.09);
        setColor(cr, {1, 1, 1}, 0.7);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void outlinedText(cairo_t* cr, const std::string& text, double cx, double cy, double size,
                  Rgb fill, Rgb outline, double outlineWidth, double maxWidth) {
    cairo_save(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // A maxWidth of 0 or less means no limit. Text 200 wide with an outline of 10 and a limit of
    // 105 gets k = 0.5; it is measured again because the centring below needs the new extents.
    if (maxWidth > 0 && e.width + outlineWidth > maxWidth) {
        double k = maxWidth / (e.width + outlineWidth);
        size *= k;
        outlineWidth *= k;
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, text.c_str(), &e);
    }
    // Extents are relative to the text origin, so taking off the bearings centres the visible ink
    // rather than the baseline.
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
    cairo_text_path(cr, text.c_str());
    if (outlineWidth > 0) {
        setColor(cr, outline);
        cairo_set_line_width(cr, outlineWidth);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // Stroked before the fill, which then covers the inner half, so only half of outlineWidth
        // shows around the letters.
        cairo_stroke_preserve(cr);
    }
    setColor(cr, fill);
    cairo_fill(cr);
    cairo_restore(cr);
}

// A state of 0 would stay 0 for good, so the seed must be non-zero. From state 1 the first result
// is 270369.
std::uint32_t Rand::next() {  // xorshift32
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
}
// The upper 24 bits divided by 2 to the 24th give a value from 0 up to, but not including, 1.
double Rand::unit() { return (next() >> 8) / 16777216.0; }
double Rand::range(double lo, double hi) { return lo + (hi - lo) * unit(); }

Canvas::Canvas(int width, int height) : w_(width), h_(height) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cr_ = cairo_create(surface_);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void Canvas::save(const std::filesystem::path& file) {
    // Written with libpng rather than cairo's writer so that compression can favour speed:
    // the build draws a few hundred images every time the generator changes.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    std::vector<unsigned char> rgba(static_cast<size_t>(w_) * h_ * 4);
    for (int y = 0; y < h_; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
        unsigned char* dst = rgba.data() + static_cast<size_t>(y) * w_ * 4;
        for (int x = 0; x < w_; ++x) {
            std::uint32_t p = src[x];  // premultiplied ARGB in native byte order
            unsigned a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            // Cairo stores colour multiplied by alpha and PNG wants it plain. With a = 128, a
            // stored 64 becomes (64 * 255 + 64) / 128 = 128; alpha 0 is left out to avoid dividing
            // by zero.
            if (a != 0 && a != 255) {
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
            }
            dst[4 * x + 0] = static_cast<unsigned char>(std::min(r, 255u));
            dst[4 * x + 1] = static_cast<unsigned char>(std::min(g, 255u));
            dst[4 * x + 2] = static_cast<unsigned char>(std::min(b, 255u));
            dst[4 * x + 3] = static_cast<unsigned char>(a);
        }
    }
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + file.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Libpng reports errors by jumping back to this setjmp, so later failures also end up here,
    // where everything is released before the exception is thrown.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        throw std::runtime_error("cannot encode " + file.string());
    }
    png_init_io(png, f);
    png_set_compression_level(png, 3);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
    png_set_IHDR(png, info, w_, h_, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h_; ++y) png_write_row(png, rgba.data() + static_cast<size_t>(y) * w_ * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only on closing, so a full disk can first show up here.
    if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace artgen
