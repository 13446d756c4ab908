// Bytes from the system's cryptographically secure random source (libcrypto's RAND).
// For identifiers and keys; game randomness uses platform::Random instead.
#pragma once
#include <cstddef>
#include <optional>

#include "platform/crypto/bytes.h"

namespace platform {

// `count` secure random bytes, or nothing when the source cannot deliver them.
std::optional<Bytes> secureRandomBytes(std::size_t count);

}  // namespace platform
