// Base64 and hexadecimal, written out: both are small and their edge rules are ours.
#include "platform/crypto/encoding.h"

#include <cstdint>

#include "platform/core/hex_digit.h"

namespace platform {
namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHexDigits[] = "0123456789abcdef";

// Value of a Base64 character, or -1.
int base64Value(char c) {
    // The offsets mirror the positions in kBase64Alphabet: capitals from 0, small letters from 26,
    // digits from 52. The two must change together.
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts to uint8_t matter where char is signed: a byte of 0x80 or more would otherwise
        // extend its sign over the rest of the group. "Man" makes 0x4D616E, which splits into 19,
        // 22, 5, 46 and so "TWFu".
        std::uint32_t group = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                              (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
        text += kBase64Alphabet[(group >> 18) & 63];
        text += kBase64Alphabet[(group >> 12) & 63];
        text += kBase64Alphabet[(group >> 6) & 63];
        text += kBase64Alphabet[group & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes are left, and zero bits fill the group. "M" alone makes 0x4D0000, so 19
        // and 16 give "TQ" and two "=" complete it.
        std::uint32_t group = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (rest == 2) group |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        text += kBase64Alphabet[(group >> 18) & 63];
        text += kBase64Alphabet[(group >> 12) & 63];
        text += rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

// base64Decode does not undo this: it refuses "-" and "_", and any length that is not a multiple
// of four.
std::string base64UrlEncode(std::string_view bytes) {
    std::string text = base64Encode(bytes);
    while (!text.empty() && text.back() == '=') text.pop_back();
    for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return text;
}

std::optional<Bytes> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    Bytes bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        // Only the last group may be padded; in an earlier one the padding stays 0, so its "="
        // fails the lookup below.
        if (last && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
        std::uint32_t group = 0;
        for (int k = 0; k < 4; ++k) {
            // Padded places count as zero to keep the group at 24 bits: "TQ==" becomes 0x4D0000,
            // and only its top byte is kept.
            int value = k < 4 - padding ? base64Value(text[i + k]) : 0;
            if (value < 0) return std::nullopt;  // also catches '=' anywhere but the end
            group = (group << 6) | std::uint32_t(value);
        }
        bytes += char((group >> 16) & 0xff);
        if (padding < 2) bytes += char((group >> 8) & 0xff);
        if (padding < 1) bytes += char(group & 0xff);
    }
    return bytes;
}

std::string hexEncode(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // Unsigned, so that both halves stay within 0 to 15 as indexes into kHexDigits.
        auto b = std::uint8_t(c);
        text += kHexDigits[b >> 4];
        text += kHexDigits[b & 15];
    }
    return text;
}

std::optional<Bytes> hexDecode(std::string_view text) {
    Bytes bytes;
    bytes.reserve(text.size() / 2);
    // Written as i + 1 < size because size() - 1 would wrap round on empty text.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        int high = hexDigitValue(text[i]);
        int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += char((high << 4) | low);
    }
    return bytes;
}

}  // namespace platform
