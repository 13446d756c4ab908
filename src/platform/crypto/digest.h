// Message digests and keyed hashes on OpenSSL's libcrypto.
// Each returns the raw digest bytes; hexEncode (encoding.h) gives the usual text form.
#pragma once
#include <string_view>

#include "platform/crypto/bytes.h"

namespace platform {

Bytes md5(std::string_view data);     // 16 bytes
Bytes sha1(std::string_view data);    // 20 bytes
Bytes sha256(std::string_view data);  // 32 bytes

// HMAC with SHA-256: 32 bytes. Any key length.
Bytes hmacSha256(std::string_view key, std::string_view data);

}  // namespace platform
