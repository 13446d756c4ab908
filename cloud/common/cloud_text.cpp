#include "cloud_text.h"

#include "platform/core/utf8.h"

namespace cloud {

namespace {

// Controls (C0, DEL, C1), the line and paragraph separators and the direction overrides,
// embeddings and isolates are the game's own refusals (platform/core/utf8.h): a name the game
// refuses in a link is refused here too.
using platform::breaksLine;
using platform::isControlCodePoint;
using platform::turnsTextDirection;
// LRM, RLM and ALM.
bool isDirectionMark(char32_t c) { return c == 0x200E || c == 0x200F || c == 0x061C; }
bool isNoncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }
// What letters and emoji are written with though it shows nothing by itself: the zero-width
// non-joiner and joiner, variation selectors, tags.
bool joinsOrSelects(char32_t c) {
    return c == 0x200C || c == 0x200D || (c >= 0x180B && c <= 0x180D) || c == 0x180F || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF);
}
// The other characters that show nothing and can hide between letters: Unicode's default-ignorable
// code points (zero-width space, word joiner, byte-order mark, soft hyphen, invisible operators,
// fillers) and the interlinear annotation marks.
bool isHidden(char32_t c) {
    return c == 0x00AD || c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || c == 0x180E ||
           c == 0x200B || (c >= 0x2060 && c <= 0x2065) || (c >= 0x206A && c <= 0x206F) || c == 0x3164 || c == 0xFEFF ||
           c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFFB) || (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
           (c >= 0xE0000 && c <= 0xE0FFF && !joinsOrSelects(c));
}
// Spaces of every width (Unicode's White_Space) and the blank braille pattern.
bool isSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           breaksLine(c) || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0x2800;
}
bool isVisible(char32_t c) {
    return !isSpace(c) && !isControlCodePoint(c) && !turnsTextDirection(c) && !isDirectionMark(c) && !isNoncharacter(c) &&
           !joinsOrSelects(c) && !isHidden(c);
}

}  // namespace

bool eachCodePoint(std::string_view text, const std::function<bool(char32_t)>& take) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t code;
        size_t length;
        char32_t smallest;
        if (c < 0x80) { code = c; length = 1; smallest = 0; }
        else if ((c & 0xE0) == 0xC0) { code = c & 0x1F; length = 2; smallest = 0x80; }
        else if ((c & 0xF0) == 0xE0) { code = c & 0x0F; length = 3; smallest = 0x800; }
        else if ((c & 0xF8) == 0xF0) { code = c & 0x07; length = 4; smallest = 0x10000; }
        else return false;
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            code = (code << 6) | (d & 0x3F);
        }
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        if (!take(code)) return false;
        i += length;
    }
    return true;
}

bool isUtf8(std::string_view text) {
    return eachCodePoint(text, [](char32_t) { return true; });
}

std::string markupEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        case '\r': out += "&#xD;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::string nameProblem(std::string_view name) {
    std::string problem;
    bool visible = false;
    const bool utf8 = eachCodePoint(name, [&](char32_t c) {
        if (isControlCodePoint(c)) problem = "a control character";
        else if (breaksLine(c)) problem = "a line or paragraph separator";
        else if (isNoncharacter(c)) problem = "a noncharacter";
        else if (turnsTextDirection(c) || isDirectionMark(c)) problem = "a direction override, isolate or mark";
        else if (isHidden(c)) problem = "a character that shows nothing between letters";
        visible = visible || isVisible(c);
        return problem.empty();
    });
    if (!problem.empty()) return problem;
    if (!utf8) return "text that is not UTF-8";
    return visible ? "" : "no visible character";
}

std::string listing(const platform::Json& json, int indent) {
    return json.dump(indent, ' ', false, platform::Json::error_handler_t::replace);
}

}  // namespace cloud
