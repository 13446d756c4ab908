/*
 * Draws a small fixed scene with GL ES 1.1, lists the colours expected at chosen points of it, and
 * compares an image with that list. A test uploads the quadrant image as a texture, passes its
 * name to drawScene(), reads the surface back and hands the image and the probes to
 * expectProbes(). The quad positions stand both in drawScene() and in sceneProbes(), so they have
 * to change together. The two Python scripts give a second opinion on PNG files and print pixels
 * as lower-case hex, the same form that toHex() makes.
 */
#include "gfx_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace gfxtest {

platform::Image quadrantTexture() {
    platform::Image image;
    image.width = 2;
    image.height = 2;
    // The colours are already multiplied by alpha: half-covered blue is (0, 0, 128, 128) and not
    // (0, 0, 255, 128). The blend function in drawScene() relies on that.
    image.pixels = {255, 0, 0, 255, /**/ 0, 0, 128, 128,  // top: red, half-covered blue
                    0, 255, 0, 255, /**/ 0, 0, 0, 0};     // bottom: green, clear
    return image;
}

void drawScene(int widthPx, int heightPx, GLuint texture) {
    // Fixed-function state as the game sets it at a level start.
    glDisable(GL_DITHER);
    // The state is set outright instead of assumed, so the result doesn't depend on what an
    // earlier draw left in the context.
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnable(GL_BLEND);
    // The source factor is GL_ONE because the texels are premultiplied. GL_SRC_ALPHA would apply
    // alpha a second time and bring the blue of 128 down to about 64.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // With GL_MODULATE the texel is multiplied by this colour, so opaque white passes the texture
    // through unchanged.
    glColor4f(1, 1, 1, 1);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit equals one pixel, with the origin at the bottom left. The quad positions below can
    // thus be read as GL pixel coordinates.
    glOrthof(0, static_cast<GLfloat>(widthPx), 0, static_cast<GLfloat>(heightPx), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // A unit quad, corners in triangle-strip order (left top, left bottom, right top, right
    // bottom), with texture v growing downwards: x, y, u, v per vertex.
    const GLfloat quad[] = {0, 1, 0, 0, /**/ 0, 0, 0, 1, /**/ 1, 1, 1, 0, /**/ 1, 0, 1, 1};
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    // While a buffer is bound, the last argument is a byte offset into it. A vertex takes 4
    // floats, or 16 bytes: the position starts at byte 0 and the texture coordinates at byte 8.
    glVertexPointer(2, GL_FLOAT, 4 * sizeof(GLfloat), reinterpret_cast<const void*>(0));
    glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(GLfloat), reinterpret_cast<const void*>(2 * sizeof(GLfloat)));

    glPushMatrix();
    // The scale applies to the vertices first and the translation after it, so the unit quad
    // covers 8 to 40 on both axes. In the other order the offset of 8 would be scaled to 256, off
    // a 64-pixel surface.
    glTranslatef(8, 8, 0);
    glScalef(32, 32, 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glPopMatrix();

    glPushMatrix();
    // This starts from the popped matrix, giving 44 to 60. Without the pop, the offset would be
    // multiplied by the first quad's scale of 32.
    glTranslatef(44, 44, 0);
    glScalef(16, 16, 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glPopMatrix();

    // With no buffer bound, later pointer calls take client memory addresses again and not
    // offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
}

// The points lie near the quad corners, within the outer half of a texel, so nearest and
// edge-clamped linear filtering give the same colour. The lambda flips rows: at height 64, GL row
// 36 becomes image row 64 - 1 - 36 = 27. Over white, the half-covered blue leaves red and green at
// 255 * 127/255 = 127.
std::vector<Probe> sceneProbes(int heightPx) {
    // GL pixel (x, y) counts rows from the bottom.
    auto at = [heightPx](int x, int y, int r, int g, int b, const char* what) {
        return Probe{x, heightPx - 1 - y, r, g, b, what};
    };
    // Half-covered blue over white: 128 + 255 * (1 - 128/255).
    return {
        at(8 + 3, 8 + 32 - 4, 255, 0, 0, "big quad, top left: red"),
        at(8 + 32 - 4, 8 + 32 - 4, 127, 127, 255, "big quad, top right: blue blended over white"),
        at(8 + 3, 8 + 3, 0, 255, 0, "big quad, bottom left: green"),
        at(8 + 32 - 4, 8 + 3, 255, 255, 255, "big quad, bottom right: clear texel leaves white"),
        at(44 + 1, 44 + 16 - 2, 255, 0, 0, "small quad, top left: red"),
        at(44 + 16 - 2, 44 + 16 - 2, 127, 127, 255, "small quad, top right: blended blue"),
        at(44 + 1, 44 + 1, 0, 255, 0, "small quad, bottom left: green"),
        at(3, 3, 255, 255, 255, "background corner"),
        at(42, 20, 255, 255, 255, "between the quads"),
    };
}

// A failed ASSERT returns from this function but not from the calling test, which goes on with its
// next line.
void expectProbes(const platform::Image& image, const std::vector<Probe>& probes, int tolerance) {
    ASSERT_FALSE(image.empty());
    for (const Probe& p : probes) {
        // The upper bounds are checked before pixel() is called, so a smaller image than expected
        // gives a failure instead of a read past its end.
        ASSERT_LT(p.x, image.width);
        ASSERT_LT(p.y, image.height);
        const std::uint8_t* px = image.pixel(p.x, p.y);
        EXPECT_NEAR(px[0], p.r, tolerance) << p.what;
        EXPECT_NEAR(px[1], p.g, tolerance) << p.what;
        EXPECT_NEAR(px[2], p.b, tolerance) << p.what;
        // Alpha gets no tolerance: the image must be fully opaque at the probed points.
        EXPECT_EQ(px[3], 255) << p.what;
    }
}

// Writes two digits per byte, high half first: 175 gives "af". Lower case matters, as the result
// is compared as text with the output of Python's hex().
std::string toHex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Rows are stored with filter byte 0, and expected pixels are worked out from the source values,
// not by decoding the file. For example, (200, 100, 50, 64) becomes (50, 25, 13, 64). The bad_crc
// kind flips one bit of the IDAT data after its checksum was made, so the two disagree. The huge
// and claims_large kinds pair a large header with a few bytes of data. These three print an empty
// line.
const char* const kPngWriterPy = R"PY(
import struct, sys, zlib

def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

def png(width, height, depth, colour_type, raw_rows, extra=b''):
    ihdr = struct.pack('>IIBBBBB', width, height, depth, colour_type, 0, 0, 0)
    data = b''.join(b'\x00' + row for row in raw_rows)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + extra +
            chunk(b'IDAT', zlib.compress(data)) + chunk(b'IEND', b''))

def premultiplied(pixels):
    return bytes(v for r, g, b, a in pixels for v in (round(r * a / 255), round(g * a / 255), round(b * a / 255), a))

kind, path = sys.argv[1], sys.argv[2]
expected = b''
if kind == 'rgba8':
    rows = [[(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 0)],
            [(200, 100, 50, 64), (255, 255, 255, 255), (10, 20, 30, 1)]]
    data = png(3, 2, 8, 6, [bytes(v for p in row for v in p) for row in rows])
    expected = premultiplied([p for row in rows for p in row])
elif kind == 'palette':
    palette = [(255, 0, 0), (0, 0, 255), (250, 250, 250)]
    alphas = [255, 100, 0]
    indices = [[0, 1, 2, 1], [2, 1, 0, 0]]
    extra = chunk(b'PLTE', bytes(v for c in palette for v in c)) + chunk(b'tRNS', bytes(alphas))
    data = png(4, 2, 8, 3, [bytes(r) for r in indices], extra)
    expected = premultiplied([palette[i] + (alphas[i],) for r in indices for i in r])
elif kind == 'gray_alpha16':
    samples = [[(65535, 65535), (32768, 65535 // 2)], [(0, 0), (4660, 22136)]]
    data = png(2, 2, 16, 4, [b''.join(struct.pack('>HH', g, a) for g, a in row) for row in samples])
    eight = lambda v: round(v * 255 / 65535)
    expected = premultiplied([(eight(g),) * 3 + (eight(a),) for row in samples for g, a in row])
elif kind == 'huge':
    data = png(100000, 100000, 8, 6, [b'\x00\x00\x00\x00'])
elif kind == 'claims_large':
    # Within the size caps, but far more pixels than its few bytes could ever inflate to.
    data = png(8192, 8192, 8, 6, [b'\x00' * 16])
elif kind == 'bad_crc':
    good = png(2, 2, 8, 6, [b'\x10' * 8, b'\x20' * 8])
    start = good.index(b'IDAT') + 4
    data = good[:start + 3] + bytes([good[start + 3] ^ 0x40]) + good[start + 4:]
else:
    sys.exit('unknown kind ' + kind)
open(path, 'wb').write(data)
print(expected.hex())
)PY";

// Undoes row filters 1 to 4 with the byte 4 places to the left, the one above and the one above
// left; outside the image they count as 0. The filters build on restored bytes, so rows must be
// handled from the top down. A failed assert ends the script with a non-zero exit code.
const char* const kPngReaderPy = R"PY(
import struct, sys, zlib

data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n', 'signature'
pos, idat, header = 8, b'', None
while pos < len(data):
    length, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    crc, = struct.unpack('>I', data[pos + 8 + length:pos + 12 + length])
    assert zlib.crc32(kind + body) == crc, 'crc of ' + kind.decode()
    if kind == b'IHDR':
        header = struct.unpack('>IIBBBBB', body)
    elif kind == b'IDAT':
        idat += body
    pos += 12 + length
width, height, depth, colour_type, _, _, interlace = header
assert depth == 8 and colour_type == 6 and interlace == 0, 'expected 8-bit RGBA'
raw, stride = zlib.decompress(idat), width * 4
rows, prev = [], bytearray(stride)
for y in range(height):
    kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - 4] if i >= 4 else 0
        b = prev[i]
        c = prev[i - 4] if i >= 4 else 0
        if kind == 1: line[i] = (line[i] + a) & 255
        elif kind == 2: line[i] = (line[i] + b) & 255
        elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            line[i] = (line[i] + pred) & 255
    rows.append(bytes(line))
    prev = line
pixels = b''.join(rows)
out = bytearray()
for i in range(0, len(pixels), 4):
    r, g, b, a = pixels[i:i + 4]
    out += bytes((round(r * a / 255), round(g * a / 255), round(b * a / 255), a))
print(width, height, out.hex())
)PY";

}  // namespace gfxtest
