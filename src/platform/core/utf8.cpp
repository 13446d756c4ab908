/*
 * Decodes UTF-8 strictly and judges names by their code points. judgeName refuses a name that is
 * too long, malformed or holds a code point that could upset the layout of text around it;
 * otherwise it looks for at least one visible character. Visibility combines ICU's character
 * properties with the two tables here, which are built on first use and then only read.
 */
#include "platform/core/utf8.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace platform {

std::optional<std::vector<char32_t>> utf8CodePoints(std::string_view text) {
    std::vector<char32_t> out;
    // A code point takes at least one byte, so this is always room enough.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra;
        char32_t cp;
        if (lead < 0x80) {
            extra = 0, cp = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            extra = 1, cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            extra = 2, cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            extra = 3, cp = lead & 0x07;
        } else {
            // Reached by a stray continuation byte, by 0xC0 and 0xC1, which could begin only
            // overlong forms, and by 0xF5 upward, which would lie past 0x10FFFF.
            return std::nullopt;
        }
        if (i + extra >= text.size()) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are not UTF-8.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

bool isControlCodePoint(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

bool breaksLine(char32_t code) { return code == 0x2028 || code == 0x2029; }

// The embedding and override controls, then the isolates. The single marks U+200E and U+200F lie
// outside both ranges.
bool turnsTextDirection(char32_t code) { return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069); }

const std::vector<int>& invisibleCategories() {
    // Allocated once and never freed, so the reference stays valid even while other statics are
    // destroyed at exit.
    static const auto* table = new std::vector<int>{
        U_CONTROL_CHAR,       U_FORMAT_CHAR,        U_SURROGATE,          U_SPACE_SEPARATOR,
        U_LINE_SEPARATOR,     U_PARAGRAPH_SEPARATOR,
        U_NON_SPACING_MARK,  // a mark shows only on a character before it
        U_ENCLOSING_MARK,
    };
    return *table;
}

const std::vector<char32_t>& blankByDesign() {
    // Blank by design, though neither spaces nor ignorable: the braille pattern without dots and
    // the Hangul fillers.
    static const auto* table = new std::vector<char32_t>{0x2800, 0x3164, 0xFFA0, 0x115F, 0x1160};
    return *table;
}

bool isVisibleCodePoint(char32_t code) {
    const auto c = static_cast<UChar32>(code);
    if (isControlCodePoint(code) || u_isUWhiteSpace(c) || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
        return false;
    const std::vector<int>& invisible = invisibleCategories();
    if (std::find(invisible.begin(), invisible.end(), static_cast<int>(u_charType(c))) != invisible.end()) return false;
    const std::vector<char32_t>& blank = blankByDesign();
    return std::find(blank.begin(), blank.end(), code) == blank.end();
}

NameVerdict judgeName(std::string_view text) {
    // The limit counts bytes, not characters, and is checked before any decoding work.
    if (text.size() > kLongestName) return NameVerdict::Refused;
    const auto points = utf8CodePoints(text);
    if (!points) return NameVerdict::Refused;
    bool shows = false;
    for (char32_t code : *points) {
        if (isControlCodePoint(code) || breaksLine(code) || turnsTextDirection(code)) return NameVerdict::Refused;
        // The loop goes on after a visible character, since a later code point may still refuse
        // the name. Empty text passes through and shows nothing.
        shows = shows || isVisibleCodePoint(code);
    }
    return shows ? NameVerdict::Showable : NameVerdict::ShowsNothing;
}

bool isShowableName(std::string_view text) { return judgeName(text) == NameVerdict::Showable; }

}  // namespace platform
