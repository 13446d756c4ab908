// DataHelper: conversions the multiplayer encodings share: cloud attribute values read as
// text, numbers and truths; the Latin-1 text form of bytes; gzip and inflate of recorded runs;
// and the blank-text test. Class operations only, no state.
// Depends on: platform data (gzip), platform core (log).
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "Multiplayer/AttributeValue.h"
#include "platform/crypto/bytes.h"

class DataHelper {
public:
    // The string form when present, else the number's text; nothing for a missing attribute.
    static std::optional<std::string> getString(const AttributeValue* value);
    // The number's text when present, else the string, read by the leading-number rules (text
    // that does not start with a number gives 0); 0, false or 0.0 for a missing attribute.
    static int getInt(const AttributeValue* value);
    static bool getBool(const AttributeValue* value);
    static float getFloat(const AttributeValue* value);

    // Text (UTF-8) to bytes by ISO Latin-1: one byte per character; nothing when a character is
    // above U+00FF or the text is not UTF-8.
    static std::optional<platform::Bytes> getGZipDataFromString(std::string_view text);
    // Bytes to text by ISO Latin-1: each byte is the character with that code.
    static std::string getStringFromGZipData(std::string_view bytes);

    // gzip of the bytes (deflate, default level, 15-bit window, memory level 8); nothing for
    // empty input or a failure, with a log line.
    static std::optional<platform::Bytes> gzipData(std::string_view data);
    // Inflates zlib or gzip bytes into at most `limit` bytes; empty input comes back empty;
    // nothing for broken or oversized data.
    static std::optional<platform::Bytes> gzipInflate(std::string_view data, size_t limit);

    // No text, or only spaces and tabs.
    static bool isEmpty(const std::optional<std::string>& text);
};
