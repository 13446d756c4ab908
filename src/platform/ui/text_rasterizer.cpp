// TextRasterizer: font lookup, line layout and compositing of outline and fill.
#include "platform/ui/text_rasterizer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "platform/core/bundle.h"
#include "platform/core/log.h"

namespace platform {

namespace {

// Turns a string into premultiplied RGBA pixels, or into just the size it takes. Both paths round
// the font size to pixels, fetch a font from the cache in Impl and have layout split the text into
// measured lines; measure then divides by the scale, while render paints each line's outline and
// then its fill. Layout works with the unoutlined font in both, so an outline never changes where
// lines break. The cached fonts belong to Impl's map and stay open until the rasterizer is
// destroyed.
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

struct Line {
    std::string text;
    int width = 0;  // pixels, fill font
};

// Byte index of the start of the last UTF-8 character of `s`.
size_t lastCharStart(const std::string& s) {
    // `s` must not be empty, or the subtraction wraps around.
    size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}

// Length in bytes of the UTF-8 character starting at `i`.
size_t charLength(const std::string& s, size_t i) {
    auto lead = static_cast<unsigned char>(s[i]);
    // A stray continuation byte counts as one, so a caller stepping through the text always
    // advances; the min below keeps a character cut off at the end inside the string.
    size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return std::min(n, s.size() - i);
}

}  // namespace

struct TextRasterizer::Impl {
    bool ready = false;
    // The outline is part of the key because SDL_ttf sets it on the font itself, so plain and
    // outlined text need separate handles. A null entry records a failed opening, which is then
    // neither retried nor logged again.
    std::map<std::tuple<std::string, int, int>, TTF_Font*> fonts;  // path, pixel size, outline
    // Names whose fallback has been logged; fontPath runs on every lookup and would otherwise
    // repeat the message each time.
    std::set<std::string> reportedNames;

    // Resolving the name before the cache is searched lets different names that fall back to the
    // same file share one font.
    std::string fontPath(const std::string& name) {
        if (auto path = Bundle::main().pathForResource(name, "ttf")) return path->string();
        std::string dejavu = kFontFolder + name + ".ttf";
        if (std::filesystem::exists(dejavu)) return dejavu;
        bool bold = name.find("Bold") != std::string::npos || name.find("bold") != std::string::npos;
        if (reportedNames.insert(name).second)
            logf("font %s not found, using DejaVu Sans%s", name.c_str(), bold ? " Bold" : "");
        return std::string(kFontFolder) + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    }

    // The returned font stays owned by the cache, so callers must not close it. Null means SDL_ttf
    // is not ready or the file did not open.
    TTF_Font* font(const std::string& name, int pixelSize, int outline) {
        if (!ready) return nullptr;
        std::string path = fontPath(name);
        auto key = std::make_tuple(path, pixelSize, outline);
        if (auto it = fonts.find(key); it != fonts.end()) return it->second;
        TTF_Font* opened = TTF_OpenFont(path.c_str(), pixelSize);
        if (!opened) {
            logf("cannot open font %s: %s", path.c_str(), TTF_GetError());
        } else if (outline > 0) {
            TTF_SetFontOutline(opened, outline);
        }
        fonts[key] = opened;
        return opened;
    }

    static int width(TTF_Font* f, const std::string& s) {
        int w = 0, h = 0;
        if (s.empty() || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
        return w;
    }

    // Shortens `s` until it fits `limit` pixels with "..." after it.
    static std::string withEllipsis(TTF_Font* f, std::string s, int limit) {
        while (!s.empty() && width(f, s + "...") > limit) s.erase(lastCharStart(s));
        // If even the dots are wider than the limit, the text is emptied and the dots are returned
        // anyway, so the result can exceed the limit.
        return s + "...";
    }

    // Splits at newlines first, then wraps each paragraph unless there is no limit or just one
    // line is allowed. `maxLines` of 0 or less means any number, and even empty text gives one
    // line.
    std::vector<Line> layout(TTF_Font* f, const std::string& text, int maxLines, int limit) {
        std::vector<Line> lines;
        bool cut = false;
        size_t start = 0;
        // The comparison includes the end so that a trailing newline yields a last empty line:
        // "a\n" gives "a" and "".
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string paragraph = text.substr(start, end - start);
            start = end + 1;
            if (limit <= 0 || maxLines == 1) {
                lines.push_back({paragraph, 0});
            } else {
                // Greedy wrap at spaces; a word longer than the line is broken between characters.
                std::string current;
                size_t i = 0;
                while (i <= paragraph.size()) {
                    size_t next = paragraph.find(' ', i);
                    if (next == std::string::npos) next = paragraph.size();
                    std::string word = paragraph.substr(i, next - i);
                    i = next + 1;
                    std::string candidate = current.empty() ? word : current + " " + word;
                    if (width(f, candidate) <= limit) {
                        current = std::move(candidate);
                        continue;
                    }
                    if (!current.empty()) lines.push_back({current, 0});
                    // Each pass takes at least one character, so the word shrinks; a single
                    // character wider than the limit ends the loop and is kept. With 20-pixel
                    // letters and a limit of 50, "abcde" gives lines "ab" and "cd", and "e" goes
                    // on as the start of the next line.
                    while (width(f, word) > limit && charLength(word, 0) < word.size()) {
                        size_t pos = 0;
                        std::string head;
                        while (pos < word.size()) {
                            std::string more = head + word.substr(pos, charLength(word, pos));
                            if (!head.empty() && width(f, more) > limit) break;
                            head = std::move(more);
                            pos += charLength(word, pos);
                        }
                        lines.push_back({head, 0});
                        word.erase(0, pos);
                    }
                    current = std::move(word);
                }
                lines.push_back({current, 0});
            }
            if (maxLines > 0 && static_cast<int>(lines.size()) >= maxLines) {
                // Text was lost if this paragraph made too many lines or another paragraph
                // follows. After the last paragraph `start` is size + 1, so text that exactly
                // fills the allowed lines is not marked as cut.
                cut = static_cast<int>(lines.size()) > maxLines || start <= text.size();
                lines.resize(static_cast<size_t>(maxLines));
                break;
            }
        }
        if (limit > 0 && !lines.empty()) {
            Line& last = lines.back();
            // A cut line gets its dots even when it fits by itself. In the one-line case, which
            // skips wrapping, this is where a long paragraph is shortened to the limit.
            if (cut || width(f, last.text) > limit) last.text = withEllipsis(f, last.text, limit);
        }
        // Widths are taken last because the ellipsis may have changed the text; alignment in
        // render relies on them.
        for (auto& line : lines) line.width = width(f, line.text);
        return lines;
    }
};

TextRasterizer& TextRasterizer::shared() {
    // Created on first use and not deleted, so it remains usable while other static objects are
    // being destroyed.
    static auto* rasterizer = new TextRasterizer();
    return *rasterizer;
}

TextRasterizer::TextRasterizer() : impl_(std::make_unique<Impl>()) {
    // If SDL_ttf is already initialised, that is reused. On failure font() returns null, and
    // measuring and rendering give empty results.
    impl_->ready = TTF_WasInit() || TTF_Init() == 0;
    if (!impl_->ready) logf("text drawing unavailable: %s", TTF_GetError());
}

TextRasterizer::~TextRasterizer() {
    for (auto& [key, font] : impl_->fonts)
        if (font) TTF_CloseFont(font);
}

Size TextRasterizer::measure(const std::string& text, const TextStyle& style, float scale, float maxWidth) {
    // Size 17 at scale 1.5 is 25.5 and rounds to 26 pixels; the floor of 1 keeps tiny text from
    // asking for size 0. `scale` must not be zero, as the result is divided by it.
    int pixelSize = std::max(1, static_cast<int>(std::lround(style.fontSize * scale)));
    TTF_Font* fill = impl_->font(style.fontName, pixelSize, 0);
    if (!fill || text.empty()) return {};
    auto lines = impl_->layout(fill, text, style.numberOfLines, static_cast<int>(maxWidth * scale));
    int widest = 0;
    for (const auto& line : lines) widest = std::max(widest, line.width);
    // Counts line spacing alone; the room render adds for an outline and its offset is not part of
    // the measured size.
    float height = static_cast<float>(TTF_FontLineSkip(fill)) * static_cast<float>(lines.size());
    return {static_cast<float>(widest) / scale, height / scale};
}

Image TextRasterizer::render(const std::string& text, const TextStyle& style, float scale, float maxWidth) {
    Image out;
    int pixelSize = std::max(1, static_cast<int>(std::lround(style.fontSize * scale)));
    TTF_Font* fill = impl_->font(style.fontName, pixelSize, 0);
    if (!fill || text.empty()) return out;
    // A thin outline still gets one whole pixel at small scales.
    const int outline = style.hasOutline() ? std::max(1, static_cast<int>(std::lround(style.outlineWidth * scale))) : 0;
    TTF_Font* stroke = outline ? impl_->font(style.fontName, pixelSize, outline) : nullptr;
    const int offX = static_cast<int>(std::lround(style.outlineOffset.x * scale));
    const int offY = static_cast<int>(std::lround(style.outlineOffset.y * scale));

    auto lines = impl_->layout(fill, text, style.numberOfLines, static_cast<int>(maxWidth * scale));
    const int lineSkip = TTF_FontLineSkip(fill);
    int widest = 0;
    for (const auto& line : lines) widest = std::max(widest, line.width);
    // The letters sit `outline` pixels in from the edges so the outline fits around them.
    const int padLeft = outline + std::max(0, -offX), padTop = outline + std::max(0, -offY);
    out.width = widest + 2 * outline + std::abs(offX);
    out.height = lineSkip * static_cast<int>(lines.size()) + 2 * outline + std::abs(offY);
    // Text that is just a newline, without an outline, has width 0 and ends here.
    if (out.width <= 0 || out.height <= 0) return Image{};
    out.pixels.assign(static_cast<size_t>(out.width) * out.height * 4, 0);

    // The fill's colour on row `y` of the image: the style's colour, or its gradient from the
    // bottom of the text (gradientBottom) to its top (gradientTop).
    const int textTop = padTop, textHeight = std::max(1, lineSkip * static_cast<int>(lines.size()) - 1);
    auto fillColor = [&](int y) {
        if (!style.gradient) return style.color;
        // Despite its name this grows downwards: 0 at the top row, 1 at the bottom. With a
        // textHeight of 20, row 10 below the top mixes both colours equally. The gradient spans
        // all lines together.
        const float up = std::clamp(static_cast<float>(y - textTop) / static_cast<float>(textHeight), 0.f, 1.f);
        const Color& b = style.gradientBottom;
        const Color& t = style.gradientTop;
        return Color{t.r + (b.r - t.r) * up, t.g + (b.g - t.g) * up, t.b + (b.b - t.b) * up, t.a + (b.a - t.a) * up};
    };

    // Lays a glyph mask (an SDL surface in white with alpha) over the image in `color` (or, for
    // the fill, in the fill's colour of each row).
    auto composite = [&](SDL_Surface* mask, int x0, int y0, Color flat, bool isFill) {
        if (!mask) return;
        // This format has the bytes in the order R, G, B, A on every platform, so alpha is at
        // offset 3 below.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(mask, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(mask);
        if (!rgba) return;
        SDL_LockSurface(rgba);
        for (int y = 0; y < rgba->h; ++y) {
            int ty = y0 + y;
            if (ty < 0 || ty >= out.height) continue;
            // Rows are stepped by pitch, since a surface may pad them beyond four bytes per pixel.
            const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
            const Color color = isFill ? fillColor(ty) : flat;
            for (int x = 0; x < rgba->w; ++x) {
                int tx = x0 + x;
                if (tx < 0 || tx >= out.width) continue;
                float a = row[x * 4 + 3] / 255.f * color.a;
                if (a <= 0) continue;
                std::uint8_t* p = out.pixel(tx, ty);
                float keep = 1 - a;  // source over, premultiplied
                // Full red at a = 0.5 over opaque black gives red 128 and alpha 127.5 + 127.5 =
                // 255.
                p[0] = static_cast<std::uint8_t>(std::lround(color.r * a * 255 + p[0] * keep));
                p[1] = static_cast<std::uint8_t>(std::lround(color.g * a * 255 + p[1] * keep));
                p[2] = static_cast<std::uint8_t>(std::lround(color.b * a * 255 + p[2] * keep));
                p[3] = static_cast<std::uint8_t>(std::lround(a * 255 + p[3] * keep));
            }
        }
        SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
    };

    const SDL_Color white{255, 255, 255, 255};
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // A blank line draws nothing but keeps its height, because `y` is computed from the line's
        // index.
        if (line.text.empty()) continue;
        int x = padLeft;
        // Lines are aligned within the widest line, not within maxWidth: a 60-pixel line beside
        // one of 100 moves in by 20 when centred.
        if (style.alignment == TextAlignment::Center) x += (widest - line.width) / 2;
        else if (style.alignment == TextAlignment::Right) x += widest - line.width;
        int y = padTop + lineSkip * static_cast<int>(i);
        // The outline glyphs are `outline` pixels larger on every side than the filled ones.
        if (stroke)
            composite(TTF_RenderUTF8_Blended(stroke, line.text.c_str(), white), x - outline + offX, y - outline + offY,
                      style.outlineColor, false);
        // Painted after the line's outline, which would otherwise cover the letters.
        composite(TTF_RenderUTF8_Blended(fill, line.text.c_str(), white), x, y, style.color, true);
    }
    return out;
}

}  // namespace platform
