// Digests and HMAC through libcrypto's one-shot calls.
#include "platform/crypto/digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>

#include "platform/core/log.h"

namespace platform {
namespace {

Bytes digestOf(const EVP_MD* type, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out, &length, type, nullptr) != 1) {
        // Only an out-of-memory condition inside libcrypto gets here; a wrong digest
        // must never pass for a right one.
        logLine("crypto: digest failed");
        std::abort();
    }
    return Bytes(reinterpret_cast<const char*>(out), length);
}

}  // namespace

Bytes md5(std::string_view data) { return digestOf(EVP_md5(), data); }
Bytes sha1(std::string_view data) { return digestOf(EVP_sha1(), data); }
Bytes sha256(std::string_view data) { return digestOf(EVP_sha256(), data); }

Bytes hmacSha256(std::string_view key, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // HMAC() treats a null key pointer as "no key"; give it a real pointer for empty keys.
    static const unsigned char emptyKey = 0;
    const void* keyBytes = key.empty() ? &emptyKey : static_cast<const void*>(key.data());
    if (HMAC(EVP_sha256(), keyBytes, static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &length) == nullptr) {
        logLine("crypto: HMAC-SHA256 failed");
        std::abort();
    }
    return Bytes(reinterpret_cast<const char*>(out), length);
}

}  // namespace platform
