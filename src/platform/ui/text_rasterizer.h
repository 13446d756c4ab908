// Text to pixels with SDL2_ttf: lays text out in lines (wrapping at spaces, ending a line that
// does not fit with "..."), fills the letters in the text colour over an optional outline, and
// gives a premultiplied RGBA image. Fonts are found by name in the bundle ("<name>.ttf"), then
// among the DejaVu fonts; any other name falls back to DejaVu Sans (Bold when the name says so).
// Main thread only.
#pragma once
#include <memory>
#include <string>

#include "platform/gfx/image.h"
#include "platform/ui/canvas.h"

namespace platform {

class TextRasterizer {
public:
    static TextRasterizer& shared();

    // `scale` is pixels per point; `maxWidth` the width in points to lay out in (0: one line,
    // as long as the text). An empty image for empty text or when no font can be opened.
    Image render(const std::string& text, const TextStyle& style, float scale, float maxWidth);
    // Size in points the text takes laid out the same way.
    Size measure(const std::string& text, const TextStyle& style, float scale, float maxWidth);

    ~TextRasterizer();

private:
    TextRasterizer();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
