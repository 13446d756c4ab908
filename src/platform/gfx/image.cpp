// PNG decoding and encoding through libpng's memory-to-memory interface.
#include "platform/gfx/image.h"

#include <png.h>

#include <algorithm>
#include <cmath>

#include "platform/core/bundle.h"
#include "platform/core/log.h"
#include "platform/storage/atomic_file.h"

namespace platform {
namespace {

// Exact rounding of c * a / 255: the quotient is never halfway, as 255 is odd.
inline std::uint8_t premultiply(unsigned c, unsigned a) { return static_cast<std::uint8_t>((c * a + 127) / 255); }

// The inverse, rounded to nearest; premultiplying the result gives back `c` for every valid
// premultiplied pixel (c <= a), so a save and a load leave an image unchanged.
inline std::uint8_t unpremultiply(unsigned c, unsigned a) {
    if (a == 0) return 0;
    const unsigned v = (c * 255 + a / 2) / a;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

// deflate gives at most about 1032 bytes for one byte of compressed data.
constexpr std::uint64_t kMostInflation = 1032;

// Whether the file is large enough to hold the pixels its header claims: a tiny file claiming a
// huge picture would otherwise have the whole picture allocated and filled before the data runs
// out. Called once libpng has accepted the signature and header (IHDR, always first).
bool canHoldItsPixels(std::string_view bytes, std::uint64_t width, std::uint64_t height) {
    if (bytes.size() < 29) return false;
    const unsigned depth = static_cast<unsigned char>(bytes[24]);
    const unsigned colourType = static_cast<unsigned char>(bytes[25]);
    const unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const std::uint64_t leastData = width * height * channels * depth / 8;  // every pixel once
    return leastData <= bytes.size() * kMostInflation;
}

}  // namespace

Image decodePng(std::string_view bytes, std::string_view source, std::string* why) {
    // Each failure is logged with the bytes' name, and its reason handed to the caller.
    const auto fail = [&](const std::string& reason) {
        logf("Cannot read PNG %.*s: %s", static_cast<int>(source.size()), source.data(), reason.c_str());
        if (why) *why = reason;
        return Image{};
    };
    if (bytes.empty()) return fail("it is empty");
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return fail(png.message);
    if (png.width == 0 || png.height == 0 || png.width > kMaxImageSide || png.height > kMaxImageSide ||
        static_cast<std::int64_t>(png.width) * png.height > kMaxImagePixels) {
        png_image_free(&png);
        return fail("unreasonable size " + std::to_string(png.width) + "x" + std::to_string(png.height));
    }
    if (!canHoldItsPixels(bytes, png.width, png.height)) {
        png_image_free(&png);
        return fail(std::to_string(png.width) + "x" + std::to_string(png.height) + " pixels cannot fit in " +
                    std::to_string(bytes.size()) + " bytes");
    }
    png.format = PNG_FORMAT_RGBA;
    // Without a gAMA or sRGB chunk, take 16-bit samples as sRGB like 8-bit ones.
    png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;

    Image image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        const std::string reason = png.message;
        png_image_free(&png);
        return fail(reason);
    }
    std::uint8_t* const pixels = image.pixels.data();
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        std::uint8_t* p = pixels + i;
        const unsigned a = p[3];
        if (a == 255) continue;
        p[0] = premultiply(p[0], a);
        p[1] = premultiply(p[1], a);
        p[2] = premultiply(p[2], a);
    }
    return image;
}

Image loadPng(const std::filesystem::path& file, std::string* why) {
    std::optional<std::string> bytes = readWholeFile(file);
    if (!bytes) {
        logf("Cannot open image %s", file.c_str());
        if (why) *why = "it cannot be opened";
        return {};
    }
    return decodePng(*bytes, file.native(), why);
}

Image loadImageResource(const std::string& name, const std::string& type) {
    std::optional<std::filesystem::path> path = Bundle::main().pathForResource(name, type);
    if (!path) {
        logf("No image resource %s.%s", name.c_str(), type.c_str());
        return {};
    }
    return loadPng(*path);
}

std::optional<std::filesystem::path> imageResourcePath(const std::string& name, float scale, bool& doubled) {
    std::string base = name;
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0) base.resize(base.size() - 4);
    const Bundle& bundle = Bundle::main();
    doubled = false;
    if (scale >= 2) {
        if (auto p = bundle.pathForResource(base + "@2x", "png")) {
            doubled = true;
            return p;
        }
    }
    if (auto p = bundle.pathForResource(base, "png")) return p;
    return bundle.pathForResource(name);
}

Image loadImageResourceForScale(const std::string& name, float scale) {
    bool doubled = false;
    const std::optional<std::filesystem::path> path = imageResourcePath(name, scale, doubled);
    if (!path) {
        logf("No image resource %s", name.c_str());
        return {};
    }
    return loadPng(*path);
}

std::string encodePng(const Image& image) {
    const size_t expected = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
    if (image.empty() || image.pixels.size() != expected) {
        logLine("Cannot encode PNG: empty or malformed image");
        return {};
    }
    std::vector<std::uint8_t> straight(image.pixels);
    for (size_t i = 0; i < straight.size(); i += 4) {
        std::uint8_t* p = straight.data() + i;
        const unsigned a = p[3];
        if (a == 255) continue;
        p[0] = unpremultiply(p[0], a);
        p[1] = unpremultiply(p[1], a);
        p[2] = unpremultiply(p[2], a);
    }

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // Written once into room for the largest PNG these pixels can make (asking libpng for the
    // exact size first would compress the picture twice).
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, straight.data(), 0, nullptr)) {
        logf("Cannot encode PNG: %s", png.message);
        return {};
    }
    bytes.resize(size);
    return bytes;
}

bool savePng(const Image& image, const std::filesystem::path& file) {
    const std::string bytes = encodePng(image);
    if (bytes.empty()) return false;
    return writeFileAtomically(file, bytes);
}

Image cutToDisc(const Image& image) {
    Image out = image;
    if (image.empty()) return out;
    const double cx = image.width / 2.0, cy = image.height / 2.0, radius = std::min(cx, cy);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // How much of the pixel the disc covers, from its centre's distance to the rim.
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const double cover = std::clamp(radius - d + 0.5, 0.0, 1.0);
            if (cover >= 1.0) continue;
            std::uint8_t* p = out.pixel(x, y);
            for (int c = 0; c < 4; ++c) p[c] = static_cast<std::uint8_t>(std::lround(p[c] * cover));
        }
    }
    return out;
}

}  // namespace platform
