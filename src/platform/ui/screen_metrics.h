// What the user interface knows of the screen it runs on: the kind of device (phone or pad),
// the screen size in points as the current orientation shows it, and the pixels per point.
// The host sets it at start-up from the device profile; layout files are chosen from it.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/ui/geometry.h"

namespace platform {

enum class Idiom { Phone, Pad };

struct ScreenMetrics {
    Idiom idiom = Idiom::Phone;
    Size size{480, 320};  // points, landscape on phones
    float scale = 1;      // pixels per point

    Rect bounds() const { return {0, 0, size.width, size.height}; }
    // A phone whose long side is 568 points.
    bool isFourInchPhone() const;
    Size pixelSize() const { return {size.width * scale, size.height * scale}; }

    static const ScreenMetrics& current();
    static void setCurrent(const ScreenMetrics& metrics);
};

// File name of the layout of screen class `screenClass` for `metrics`: "<class>iPad.json" on a pad,
// "<class>Iphone5.json" on a four-inch phone, "<class>.json" otherwise.
std::string layoutFileName(const std::string& screenClass, const ScreenMetrics& metrics);

// The layout file of `screenClass` in the main bundle: the variant for the current screen when
// the bundle has one, else the plain "<class>.json"; nothing when neither exists.
std::optional<std::filesystem::path> findLayoutFile(const std::string& screenClass);

}  // namespace platform
