/*
 * Converts cloud attribute values to plain C++ values and recorded bytes to and from text. The
 * numeric readers take their text from textoNumerico, number form first, while getString prefers
 * the string form, so an attribute carrying both can answer differently. The two Latin-1 methods
 * are inverses: bytes turned into text by getStringFromGZipData come back unchanged through
 * getGZipDataFromString. Failures are told by an empty optional.
 */
#include "Multiplayer/DataHelper.h"

#include "Multiplayer/MultiplayerText.h"
#include "base/Utils.h"
#include "platform/core/log.h"
#include "platform/data/gzip.h"

namespace {
// The text an attribute is read as a number from: the number's, else the string's.
const std::string* textoNumerico(const AttributeValue* value) {
    if (!value) return nullptr;
    // The pointer leads into the attribute itself, so it must not outlive value.
    if (value->n) return &*value->n;
    if (value->s) return &*value->s;
    return nullptr;
}
}  // namespace

std::optional<std::string> DataHelper::getString(const AttributeValue* value) {
    if (!value) return std::nullopt;
    if (value->s) return value->s;
    return value->n;
}

int DataHelper::getInt(const AttributeValue* value) {
    const std::string* texto = textoNumerico(value);
    return texto ? multiplayer_text::intFromText(*texto) : 0;
}

bool DataHelper::getBool(const AttributeValue* value) {
    const std::string* texto = textoNumerico(value);
    return texto ? multiplayer_text::boolFromText(*texto) : false;
}

float DataHelper::getFloat(const AttributeValue* value) {
    const std::string* texto = textoNumerico(value);
    return texto ? multiplayer_text::floatFromText(*texto) : 0.0f;
}

std::optional<platform::Bytes> DataHelper::getGZipDataFromString(std::string_view text) {
    platform::Bytes bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // ASCII passes through. Lead bytes 0xC2 and 0xC3 are the two that encode U+0080 to U+00FF,
        // so their low two bits become the top bits of the result: 0xC3 0xA9 gives (3 << 6) | 0x29
        // = 0xE9. A lead byte at the end of the text, or one without a continuation byte, is
        // refused.
        if (c < 0x80) {
            bytes.push_back(static_cast<char>(c));
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            // U+0080 .. U+00FF: two bytes in UTF-8.
            bytes.push_back(static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F)));
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

std::string DataHelper::getStringFromGZipData(std::string_view bytes) {
    std::string text;
    // Worst case, reached when every byte is 0x80 or above: 0xE9 becomes the pair 0xC3 0xA9.
    text.reserve(bytes.size() * 2);
    for (char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        if (c < 0x80) {
            text.push_back(static_cast<char>(c));
        } else {
            text.push_back(static_cast<char>(0xC0 | (c >> 6)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return text;
}

std::optional<platform::Bytes> DataHelper::gzipData(std::string_view data) {
    if (data.empty()) {
        platform::logLine("gzipData: Error: Can't compress an empty or null NSData object.");
        return std::nullopt;
    }
    auto comprimido = platform::gzipCompress(data);
    if (!comprimido) {
        platform::logLine("gzipData: zlib error while attempting compression");
        return std::nullopt;
    }
    platform::logf("gzipData: Compressed file from %zu B to %zu B", data.size(), comprimido->size());
    return comprimido;
}

std::optional<platform::Bytes> DataHelper::gzipInflate(std::string_view data, size_t limit) {
    // gzipData refuses empty input but this accepts it, so nullopt here means the inflate itself
    // failed.
    if (data.empty()) return platform::Bytes();
    return platform::inflateGzipOrZlib(data, limit);
}

bool DataHelper::isEmpty(const std::optional<std::string>& text) { return Utils::isEmpty(text); }
