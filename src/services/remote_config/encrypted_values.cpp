/*
 * Seals and opens values by encrypting first and authenticating second, with one 32-byte key
 * serving as cipher key and as the source of the MAC key. Sealing draws a random IV, encrypts,
 * then appends a tag over both; opening goes the other way and checks the tag before it decrypts
 * and parses. sealBytes returns raw bytes while openEncryptedValue expects Base64 text, so a
 * caller has to encode in between.
 */
#include "services/remote_config/encrypted_values.h"

#include "platform/core/log.h"
#include "platform/crypto/aes_cbc.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "platform/crypto/random_bytes.h"

namespace remote_config {

namespace {

constexpr size_t kIvSize = platform::kAesBlockSize;
constexpr size_t kTagSize = 32;

// The label keeps this key distinct from the cipher key; changing it makes values sealed earlier
// fail authentication.
platform::Bytes macKey(const platform::Bytes& cryptoKey) {
    return platform::hmacSha256(cryptoKey, "vantoro remote value authentication");
}

bool sameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Differences are gathered over the whole length instead of returning at the first one, so the
    // time taken does not tell how many leading bytes matched.
    unsigned char differ = 0;
    for (size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

}  // namespace

platform::Bytes cryptoKeyForPassPhrase(std::string_view passPhrase) { return platform::sha256(passPhrase); }

std::optional<platform::Bytes> sealBytes(const platform::Bytes& cryptoKey, std::string_view plain) {
    if (cryptoKey.size() != 32) return std::nullopt;
    std::optional<platform::Bytes> iv = platform::secureRandomBytes(kIvSize);
    if (!iv) return std::nullopt;
    std::optional<platform::Bytes> cipher = platform::aesCbcEncrypt(cryptoKey, *iv, plain);
    if (!cipher) return std::nullopt;
    platform::Bytes sealed = *iv + *cipher;
    return sealed + platform::hmacSha256(macKey(cryptoKey), sealed);
}

std::optional<platform::Json> openEncryptedValue(const platform::Bytes& cryptoKey, const platform::Json& value) {
    if (cryptoKey.size() != 32) {
        platform::logLine("remote config: an encrypted value was found but no key is configured; skipped");
        return std::nullopt;
    }
    if (!value.is_string()) {
        platform::logLine("remote config: an encrypted value is not text; skipped");
        return std::nullopt;
    }
    std::optional<platform::Bytes> sealed = platform::base64Decode(value.get_ref<const std::string&>());
    // The smallest sealed value is 16 + 16 + 32 = 64 bytes, since padding gives even an empty text
    // one block. The check also keeps the substr calls below in range.
    if (!sealed || sealed->size() < kIvSize + platform::kAesBlockSize + kTagSize) {
        platform::logLine("remote config: an encrypted value is not Base64 of a sealed value; skipped");
        return std::nullopt;
    }
    // These views point into sealed, which must stay unchanged until decryption is done.
    const std::string_view all(*sealed);
    const std::string_view body = all.substr(0, all.size() - kTagSize);
    if (!sameBytes(platform::hmacSha256(macKey(cryptoKey), body), all.substr(body.size()))) {
        platform::logLine("remote config: an encrypted value does not authenticate; skipped");
        return std::nullopt;
    }
    std::optional<platform::Bytes> plain = platform::aesCbcDecrypt(cryptoKey, body.substr(0, kIvSize), body.substr(kIvSize));
    if (!plain) {
        platform::logLine("remote config: an encrypted value does not decrypt; skipped");
        return std::nullopt;
    }
    std::optional<platform::Json> decoded = platform::parseJson(*plain, "an encrypted remote value");
    if (!decoded) platform::logLine("remote config: an encrypted value is not JSON; skipped");
    return decoded;
}

}  // namespace remote_config
