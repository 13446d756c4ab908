// AES in CBC mode with PKCS#7 padding, on OpenSSL's libcrypto.
// The key size picks the variant: 16 bytes AES-128, 24 bytes AES-192, 32 bytes AES-256.
// The initialisation vector is always 16 bytes. Nothing here throws: a wrong key or
// IV size, cipher text that is not whole blocks, or padding that does not check out
// gives an empty optional (and a log line that names the problem, never the data).
#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/crypto/bytes.h"

namespace platform {

inline constexpr std::size_t kAesBlockSize = 16;

std::optional<Bytes> aesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain);
std::optional<Bytes> aesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view cipher);

}  // namespace platform
