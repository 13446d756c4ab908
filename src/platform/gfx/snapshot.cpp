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
    std::vector<std::uint8_t> rows(rowBytes * image.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    image.pixels.resize(rows.size());
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(image.pixels.data() + y * rowBytes, rows.data() + (image.height - 1 - y) * rowBytes, rowBytes);
    }
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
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
