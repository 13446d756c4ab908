// Snapshots of the screen: the bound drawable's pixels as an image, and saved as PNG.
// Read before presenting: a window's back buffer is undefined after a swap.
#pragma once
#include <filesystem>

#include "platform/gfx/gl_context.h"
#include "platform/gfx/image.h"

namespace platform {

// Reads the whole drawable (it must be bound, its context current) into an image with rows
// from top to bottom. The surface is opaque, like the game's screen: what is shown is the
// colour channels as they are, so the image's alpha is 255 everywhere.
Image snapshot(const Drawable& drawable);

// snapshot() saved as a PNG file. False and a log line on failure.
bool saveSnapshot(const Drawable& drawable, const std::filesystem::path& file);

}  // namespace platform
