// Shared pieces of the gfx tests: the test scene drawn with GL ES 1.1, and
// independent PNG writers and readers in Python.
#pragma once
#include <GLES/gl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"
#include "platform/gfx/image.h"
#include "support/log_capture.h"

namespace gfxtest {

using testsupport::LogCapture;

// A 2x2 premultiplied texture: top row opaque red, blue at half coverage; bottom row opaque
// green, fully clear.
platform::Image quadrantTexture();

// Draws the scene into the bound drawable (at least 64x64 pixels, projection in pixels):
// a white background; the texture on a 32-pixel quad at (8, 8) and, after the matrix is popped,
// on a 16-pixel quad at (44, 44), both from one vertex buffer with premultiplied blending.
void drawScene(int widthPx, int heightPx, GLuint texture);

struct Probe {
    int x, y;  // image coordinates, rows from the top
    int r, g, b;
    const char* what;
};
// Points of the scene with their expected colours, for a surface of the given height.
std::vector<Probe> sceneProbes(int heightPx);
// Checks every probe within `tolerance` per channel (reports each miss).
void expectProbes(const platform::Image& image, const std::vector<Probe>& probes, int tolerance = 2);

std::string toHex(const std::vector<std::uint8_t>& bytes);

// Python: writes a PNG of the given kind to argv[2] and prints the premultiplied RGBA pixels
// it should decode to, as hex (nothing for the damaged kinds).
extern const char* const kPngWriterPy;
// Python: reads the 8-bit RGBA PNG argv[1] (checking every chunk CRC) and prints
// "width height hex" with its pixels premultiplied by alpha.
extern const char* const kPngReaderPy;

}  // namespace gfxtest
