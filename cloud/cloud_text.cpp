/*
 * One strict UTF-8 decoder serves both text checks: it hands code points to a callback, and each
 * check is that callback plus its reading of the result. The JSON printer beside it tolerates bad
 * bytes instead.
 */
#include "cloud_text.h"

namespace cloud {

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
            // Each continuation byte adds six bits: E2 80 AE goes 0x2, 0x80, 0x202E.
            code = (code << 6) | (d & 0x3F);
        }
        // `smallest` catches overlong forms: C0 80 decodes to 0, below the 0x80 where two-byte
        // forms start.
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        if (!take(code)) return false;
        i += length;
    }
    return true;
}

bool isUtf8(std::string_view text) {
    return eachCodePoint(text, [](char32_t) { return true; });
}

bool holdsDirectionOverride(std::string_view utf8) {
    bool found = false;
    // The result is dropped because false means either a find or malformed text; `found` tells
    // which.
    eachCodePoint(utf8, [&](char32_t code) {
        found = (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
        return !found;
    });
    return found;
}

std::string listing(const platform::Json& json, int indent) {
    // The default error handler would throw on bytes that are not UTF-8.
    return json.dump(indent, ' ', false, platform::Json::error_handler_t::replace);
}

}  // namespace cloud
