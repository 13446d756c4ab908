// Bitmaps: PNG files decoded into premultiplied RGBA8 pixels, and encoded back to PNG.
//
// Images come from the bundle (the game's art), from files and from snapshots of the screen.
// Pixels are kept premultiplied by alpha, the form the game's textures and blending expect.
// A missing or damaged file gives an empty image and a log line, never a crash.
// Depends on platform/core (Log, Bundle), platform/storage (atomic writes) and libpng.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Image {
    int width = 0;
    int height = 0;
    // width * height * 4 bytes, rows from top to bottom, R G B A per pixel, the colour
    // channels premultiplied by alpha.
    std::vector<std::uint8_t> pixels;

    bool empty() const { return width <= 0 || height <= 0; }
    const std::uint8_t* pixel(int x, int y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
    std::uint8_t* pixel(int x, int y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// Largest side and area accepted when decoding; a header claiming more is treated as damaged
// instead of asking for gigabytes.
inline constexpr int kMaxImageSide = 16384;
inline constexpr std::int64_t kMaxImagePixels = 64LL * 1024 * 1024;

// Decodes PNG bytes of any colour type and depth. `source` names them in log lines; `why`, when
// given, gets the reason of a failure (libpng's word, "unreasonable size 60000x60000").
Image decodePng(std::string_view bytes, std::string_view source = "image data", std::string* why = nullptr);
Image loadPng(const std::filesystem::path& file, std::string* why = nullptr);
// Loads the bundle resource `name`.`type` ("Normal_Penguin", "png").
Image loadImageResource(const std::string& name, const std::string& type = "png");
// The bundle file of the picture `name` (".png" optional) for a screen of `scale` pixels a
// point: its "@2x" form when the screen is doubled and the bundle has one (`doubled` then
// true), else the plain one. Nothing when the bundle has neither.
std::optional<std::filesystem::path> imageResourcePath(const std::string& name, float scale, bool& doubled);
// Loads that file; empty (and a log line) when the bundle has none.
Image loadImageResourceForScale(const std::string& name, float scale);

// The largest disc centred in `image` (a square picture cut round, as avatars are shown): the
// pixels outside it made transparent, its edge smoothed over one pixel.
Image cutToDisc(const Image& image);

// Encodes to an 8-bit RGBA PNG (straight alpha, as the format stores it). Empty on failure.
std::string encodePng(const Image& image);
// Writes the PNG atomically, creating missing folders. False and a log line on failure.
bool savePng(const Image& image, const std::filesystem::path& file);

}  // namespace platform
