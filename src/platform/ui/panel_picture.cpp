#include "platform/ui/panel_picture.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Signed distance (pixels) from the centre of pixel (x, y) to the edge of the rounded rectangle
// of size w x h and corner radius r: negative inside.
double distanceToEdge(double x, double y, double w, double h, double r) {
    const double qx = std::abs(x - w / 2) - (w / 2 - r), qy = std::abs(y - h / 2) - (h / 2 - r);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - r;
}

Color mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

Image panelPicture(Size size, float scale, const PanelLook& look) {
    Image out;
    out.width = std::max(1, static_cast<int>(std::lround(size.width * scale)));
    out.height = std::max(1, static_cast<int>(std::lround(size.height * scale)));
    out.pixels.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
    const double w = out.width, h = out.height;
    const double r = std::clamp<double>(look.radius * scale, 0.0, std::min(w, h) / 2);
    const double rim = std::max(0.0, static_cast<double>(look.rimWidth) * scale);
    for (int y = 0; y < out.height; ++y) {
        const Color fill = mix(look.top, look.bottom, out.height > 1 ? static_cast<float>(y) / (out.height - 1) : 0.f);
        for (int x = 0; x < out.width; ++x) {
            const double d = distanceToEdge(x + 0.5, y + 0.5, w, h, r);
            const double cover = std::clamp(0.5 - d, 0.0, 1.0);  // the shape's share of the pixel
            if (cover <= 0) continue;
            // The rim's share: pixels within `rim` of the edge, smoothed on its inner side.
            const double onRim = rim > 0 ? std::clamp(d + rim + 0.5, 0.0, 1.0) : 0.0;
            const Color c = mix(fill, look.rim, static_cast<float>(onRim * look.rim.a));
            const double alpha = cover * (onRim * look.rim.a + (1 - onRim * look.rim.a) * fill.a);
            std::uint8_t* p = out.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(std::lround(255 * c.r * alpha));
            p[1] = static_cast<std::uint8_t>(std::lround(255 * c.g * alpha));
            p[2] = static_cast<std::uint8_t>(std::lround(255 * c.b * alpha));
            p[3] = static_cast<std::uint8_t>(std::lround(255 * alpha));
        }
    }
    return out;
}

}  // namespace platform
