/*
 * Draws a user's picture in memory and packs it as a PNG. drawSocialPicture() takes a hue from the
 * id and a letter from the name, turns the letter's bitmap into line segments, measures each
 * nearby pixel's distance to them, and blends ground, disc and letter by those distances.
 * encodeRgbaPng() then compresses the pixels with zlib and wraps them in PNG chunks. Nothing is
 * kept between calls, so the result depends on the arguments alone.
 */
#include "social_picture.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <vector>

namespace cloud {

namespace {

// A 5 x 7 pixel font of the capital letters and digits: seven rows of five bits, the high bit
// on the left.
constexpr std::array<std::uint8_t, 7> glyph(char c) {
    // In 'A' the first row, 0x0E, is 01110: the three middle cells are lit. Lowercase letters fall
    // to the default, so the caller must pass capitals.
    switch (c) {
    case 'A': return {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11};
    case 'B': return {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E};
    case 'C': return {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E};
    case 'D': return {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C};
    case 'E': return {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F};
    case 'F': return {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10};
    case 'G': return {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F};
    case 'H': return {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11};
    case 'I': return {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E};
    case 'J': return {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C};
    case 'K': return {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11};
    case 'L': return {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F};
    case 'M': return {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11};
    case 'N': return {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11};
    case 'O': return {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E};
    case 'P': return {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10};
    case 'Q': return {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D};
    case 'R': return {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11};
    case 'S': return {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E};
    case 'T': return {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04};
    case 'U': return {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E};
    case 'V': return {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04};
    case 'W': return {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A};
    case 'X': return {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11};
    case 'Y': return {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04};
    case 'Z': return {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F};
    case '0': return {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E};
    case '1': return {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E};
    case '2': return {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F};
    case '3': return {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E};
    case '4': return {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02};
    case '5': return {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E};
    case '6': return {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E};
    case '7': return {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08};
    case '8': return {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E};
    case '9': return {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C};
    default: return {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04};  // '?'
    }
}

struct Rgb {
    std::uint8_t r, g, b;
};

// A colour of the hue `hue` (0-360) at saturation s and value v (0-1).
Rgb fromHsv(double hue, double s, double v) {
    // c is the spread between the strongest and weakest channel, x the middle channel's share of
    // it, and m the amount added to all three. For hue 210, s 0.25, v 0.95: c = 0.2375, x =
    // 0.11875, m = 0.7125, which gives 182, 212, 242.
    const double c = v * s, x = c * (1 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    if (hue < 60) r = c, g = x;
    else if (hue < 120) r = x, g = c;
    else if (hue < 180) g = c, b = x;
    else if (hue < 240) g = x, b = c;
    else if (hue < 300) r = x, b = c;
    else r = c, b = x;
    const auto byte = [m](double value) { return static_cast<std::uint8_t>(std::lround((value + m) * 255)); };
    return {byte(r), byte(g), byte(b)};
}

// Highest byte first, the order PNG requires: 100 becomes 00 00 00 64.
void putU32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// The length counts the data alone, while the checksum covers the type and the data, so the two
// are joined before crc32 runs. An empty chunk such as IEND still carries its type and checksum.
void putChunk(std::string& png, const char* type, const std::string& data) {
    putU32(png, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    putU32(png, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// Expects size * size * 4 bytes, row by row from the top. Returns an empty string if compression
// fails.
std::string encodeRgbaPng(const std::vector<std::uint8_t>& rgba, int size) {
    std::string rows;  // each row: filter byte 0, then the pixels
    for (int y = 0; y < size; ++y) {
        rows.push_back('\0');
        rows.append(reinterpret_cast<const char*>(&rgba[static_cast<size_t>(y * size * 4)]), static_cast<size_t>(size * 4));
    }
    // The largest size the packed rows can reach: for 100 pixels a side the input is 100 rows of
    // 401 bytes, or 40100.
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packedSize, '\0');
    // packedSize goes in as the room available and comes back as the bytes written, hence the
    // resize afterwards.
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
                  static_cast<uLong>(rows.size()), 9) != Z_OK)
        return {};
    packed.resize(packedSize);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putU32(header, static_cast<std::uint32_t>(size));
    putU32(header, static_cast<std::uint32_t>(size));
    // The length is given because the literal holds zero bytes, and a string made from it without
    // one would stop at the first.
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter choice, no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", "");
    return png;
}

// The strokes of a glyph: a segment from each lit cell's centre to each lit neighbour's (a
// diagonal only where no corner cell joins them already), and a dot for a cell standing alone;
// in glyph cells.
struct Segment {
    double x0, y0, x1, y1;
};
// Looks only right, down and to the two lower diagonals, so each pair of neighbours is joined
// once, from the cell met first. A cell joined only from earlier ones also gets a dot; it lies on
// a stroke's end and changes no distance.
std::vector<Segment> strokesOf(const std::array<std::uint8_t, 7>& letter) {
    // Cells outside the grid count as unlit, so neighbours need no bounds check. Column 0 is bit
    // 4.
    const auto lit = [&](int x, int y) { return x >= 0 && x < 5 && y >= 0 && y < 7 && (letter[static_cast<size_t>(y)] >> (4 - x) & 1); };
    std::vector<Segment> strokes;
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 5; ++x) {
            if (!lit(x, y)) continue;
            const double cx = x + 0.5, cy = y + 0.5;
            bool joined = false;
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}, std::pair{-1, 1}}) {
                if (!lit(x + dx, y + dy)) continue;
                // In 'L' the cell above the corner and the one right of the corner touch
                // diagonally, but the lit corner joins them already; a diagonal there would fill
                // in the angle.
                if (dx != 0 && dy != 0 && (lit(x + dx, y) || lit(x, y + dy))) continue;
                strokes.push_back({cx, cy, cx + dx, cy + dy});
                joined = true;
            }
            if (!joined) strokes.push_back({cx, cy, cx, cy});
        }
    }
    return strokes;
}

// t is the place along the segment nearest the point, held between its ends, which is what rounds
// the stroke's tips. For the point (2, 1) and the segment (0, 0) to (1, 0), t is 2, held to 1, and
// the distance is 1.41. A dot has length 0 and would divide by zero, so t is 0 there.
double distanceToSegment(double px, double py, const Segment& s) {
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, length = dx * dx + dy * dy;
    const double t = length > 0 ? std::clamp(((px - s.x0) * dx + (py - s.y0) * dy) / length, 0.0, 1.0) : 0.0;
    return std::hypot(px - (s.x0 + t * dx), py - (s.y0 + t * dy));
}

// A share of 0 keeps the lower colour and 1 gives the upper: 100 under 255 at 0.2 is 131.
Rgb blend(Rgb under, Rgb over, double share) {
    const auto one = [share](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(std::lround(a + (b - a) * share)); };
    return {one(under.r, over.r), one(under.g, over.g), one(under.b, over.b)};
}

}  // namespace

std::string drawSocialPicture(std::int64_t id, std::string_view name) {
    const int size = kSocialPictureSize;
    // Unsigned arithmetic lets the product wrap for large ids without undefined behaviour.
    // Neighbouring small ids land far apart: id 1 gives hue 241, id 2 gives 122.
    const double hue = static_cast<double>(static_cast<std::uint64_t>(id) * 2654435761u % 360u);
    const Rgb ground = fromHsv(hue, 0.25, 0.95), disc = fromHsv(hue, 0.6, 0.75), white{255, 255, 255};
    char initial = '?';
    // Only an ASCII letter or digit has a glyph. An empty name, or one starting with a multi-byte
    // character, keeps the question mark.
    if (!name.empty() && static_cast<unsigned char>(name[0]) < 0x80 && std::isalnum(static_cast<unsigned char>(name[0])))
        initial = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    const std::vector<Segment> strokes = strokesOf(glyph(initial));

    std::vector<std::uint8_t> rgba(static_cast<size_t>(size * size * 4));
    // The initial in round strokes over a 5 x 7 grid of 9-pixel cells in the middle of the disc,
    // every edge smoothed over a pixel.
    constexpr double kCell = 9, kStroke = 4.2;  // pixels: a cell, half a stroke's width
    // For 100 pixels the grid starts at 27.5 across and 18.5 down.
    const double left = (size - 5 * kCell) / 2, top = (size - 7 * kCell) / 2;
    const double centre = size / 2.0, radius = size * 0.46;
    // Each pixel's distance to the nearest stroke, worked out only around each stroke: farther
    // than half a stroke and its smoothing, a pixel takes no white, whatever the distance.
    std::vector<double> nearestStroke(static_cast<size_t>(size * size), 1e9);
    // 4.2 + 0.5 rounds up to 5, and one more pixel covers the rounding down to whole pixels: 6.
    const int reach = static_cast<int>(std::ceil(kStroke + 0.5)) + 1;
    for (const Segment& s : strokes) {
        const auto pixel = [&](double cell, double origin) { return static_cast<int>(std::floor(origin + cell * kCell)); };
        const int x0 = std::max(0, pixel(std::min(s.x0, s.x1), left) - reach);
        const int x1 = std::min(size - 1, pixel(std::max(s.x0, s.x1), left) + reach);
        const int y0 = std::max(0, pixel(std::min(s.y0, s.y1), top) - reach);
        const int y1 = std::min(size - 1, pixel(std::max(s.y0, s.y1), top) + reach);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                double& nearest = nearestStroke[static_cast<size_t>(y * size + x)];
                // Measured in cells from the pixel's centre, then scaled back to pixels to compare
                // with kStroke.
                nearest = std::min(nearest, distanceToSegment((x + 0.5 - left) / kCell, (y + 0.5 - top) / kCell, s) * kCell);
            }
    }
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // With a radius of 46 the disc is full up to 45.5 pixels from the centre, half at 46
            // and gone at 46.5.
            const double inDisc = std::clamp(radius - std::hypot(px - centre, py - centre) + 0.5, 0.0, 1.0);
            Rgb colour = blend(ground, disc, inDisc);
            const double nearest = nearestStroke[static_cast<size_t>(y * size + x)];
            // White is full up to 3.7 pixels from a stroke's middle line and gone at 4.7; pixels
            // no stroke reached still hold 1e9 and take none.
            colour = blend(colour, white, std::clamp(kStroke - nearest + 0.5, 0.0, 1.0));
            std::uint8_t* p = &rgba[static_cast<size_t>((y * size + x) * 4)];
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
            p[3] = 255;
        }
    }
    return encodeRgbaPng(rgba, size);
}

}  // namespace cloud
