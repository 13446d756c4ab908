// Reading the framebuffer back (GL rows run bottom to top, images top to bottom).
#include "platform/gfx/snapshot.h"

#include <cstring>

#include "platform/core/log.h"

namespace platform {

Image snapshot(const Drawable& drawable) {
    if (drawable.widthPx <= 0 || drawable.heightPx <= 0) return {};
    Image image;
    image.width = drawable.widthPx;
    image.height = drawable.heightPx;
    const size_t rowBytes = static_cast<size_t>(image.width) * 4;
    image.pixels.resize(rowBytes * image.height);
    std::uint8_t* const pixels = image.pixels.data();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Turned over in place: a screen's picture is read often, and is large.
    std::vector<std::uint8_t> row(rowBytes);
    for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* const upper = pixels + top * rowBytes;
        std::uint8_t* const lower = pixels + bottom * rowBytes;
        std::memcpy(row.data(), upper, rowBytes);
        std::memcpy(upper, lower, rowBytes);
        std::memcpy(lower, row.data(), rowBytes);
    }
    for (size_t i = 3; i < image.pixels.size(); i += 4) pixels[i] = 255;
    return image;
}

bool saveSnapshot(const Drawable& drawable, const std::filesystem::path& file) {
    Image image = snapshot(drawable);
    if (image.empty()) {
        logf("Cannot save a snapshot of an empty drawable to %s", file.c_str());
        return false;
    }
    return savePng(image, file);
}

}  // namespace platform
