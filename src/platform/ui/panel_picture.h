// Panels drawn at run time for screens that have no pictures of their own in the bundle: a
// rounded rectangle filled with a vertical gradient and edged with a rim, smoothed at its edges,
// at the screen's pixel density.
#pragma once
#include "platform/gfx/image.h"
#include "platform/ui/geometry.h"

namespace platform {

struct PanelLook {
    float radius = 0;         // points
    Color top, bottom;        // the fill's colours at the top and at the bottom
    Color rim = Color::clear();
    float rimWidth = 0;       // points, inside the edge
};

// A picture of `size` points at `scale` pixels a point (premultiplied RGBA); outside the rounded
// corners it is see-through.
Image panelPicture(Size size, float scale, const PanelLook& look);

}  // namespace platform
