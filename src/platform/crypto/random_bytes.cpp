// Secure random bytes from libcrypto's default generator (seeded by the kernel).
#include "platform/crypto/random_bytes.h"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>

#include "platform/core/log.h"

namespace platform {

std::optional<Bytes> secureRandomBytes(std::size_t count) {
    Bytes bytes(count, '\0');
    std::size_t done = 0;
    // A count of 0 skips the loop and gives empty bytes, not a failure.
    while (done < count) {
        // RAND_bytes counts in int, so a larger request goes in pieces.
        int chunk = static_cast<int>(std::min<std::size_t>(count - done, INT_MAX));
        if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data() + done), chunk) != 1) {
            logLine("crypto: secure random source failed");
            // Drops the whole buffer, whose unfilled rest is still zeros.
            return std::nullopt;
        }
        done += static_cast<std::size_t>(chunk);
    }
    return bytes;
}

}  // namespace platform
