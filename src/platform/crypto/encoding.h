// Text forms of bytes: Base64 (standard alphabet, with padding), Base64url and hexadecimal.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto/bytes.h"

namespace platform {

std::string base64Encode(std::string_view bytes);
// Base64url without padding (RFC 4648 section 5): "-" and "_" for "+" and "/", no "=".
std::string base64UrlEncode(std::string_view bytes);

// Strict decoding: the text must be whole padded groups of four characters of the
// standard alphabet, with '=' only at the end. Anything else gives nothing.
std::optional<Bytes> base64Decode(std::string_view text);

// Two lowercase hexadecimal digits a byte.
std::string hexEncode(std::string_view bytes);

// Reads pairs of hexadecimal digits (either case) into bytes. A lone last digit is
// ignored, so text shorter than two characters gives no bytes; a character that is
// not a hexadecimal digit gives nothing.
std::optional<Bytes> hexDecode(std::string_view text);

}  // namespace platform
