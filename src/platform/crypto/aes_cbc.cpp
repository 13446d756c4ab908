// AES-CBC through libcrypto's EVP cipher interface; padding is PKCS#7 (EVP's default).
#include "platform/crypto/aes_cbc.h"

#include <openssl/evp.h>

#include <cstdint>
#include <memory>

#include "platform/core/log.h"

namespace platform {
namespace {

// Frees the context on every way out of run(), the failing ones included.
struct ContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

const EVP_CIPHER* cipherForKey(std::size_t keySize) {
    switch (keySize) {
        case 16: return EVP_aes_128_cbc();
        case 24: return EVP_aes_192_cbc();
        case 32: return EVP_aes_256_cbc();
        default: return nullptr;
    }
}

// Both directions share this path. Every size is checked before libcrypto sees a pointer, because
// EVP_CipherInit_ex takes the key and IV without their lengths and would read past a short one.
std::optional<Bytes> run(bool encrypt, std::string_view key, std::string_view iv, std::string_view input) {
    const char* what = encrypt ? "encrypt" : "decrypt";
    const EVP_CIPHER* cipher = cipherForKey(key.size());
    if (cipher == nullptr) {
        logf("crypto: AES %s refused: key of %zu bytes", what, key.size());
        return std::nullopt;
    }
    if (iv.size() != kAesBlockSize) {
        logf("crypto: AES %s refused: IV of %zu bytes", what, iv.size());
        return std::nullopt;
    }
    // Padding adds at least one byte, so even an empty plain text encrypts to one full block;
    // empty cipher text therefore can't be a valid result. Plain text may have any length.
    if (!encrypt && (input.empty() || input.size() % kAesBlockSize != 0)) {
        logf("crypto: AES decrypt refused: %zu bytes is not whole blocks", input.size());
        return std::nullopt;
    }
    // EVP_CipherUpdate counts in int.
    if (input.size() > static_cast<std::size_t>(INT32_MAX) - 2 * kAesBlockSize) {
        logf("crypto: AES %s refused: input too large", what);
        return std::nullopt;
    }

    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context ||
        EVP_CipherInit_ex(context.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                          reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) != 1) {
        logf("crypto: AES %s could not start", what);
        return std::nullopt;
    }

    // Encrypting can grow the data by up to one block: 16 bytes in give 32 out, since a full block
    // of padding follows.
    Bytes output(input.size() + kAesBlockSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    int written = 0;
    int finalWritten = 0;
    // Update holds back the last block when decrypting, and Final checks and strips its padding.
    // Final must write right after what Update wrote.
    if (EVP_CipherUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), out + written, &finalWritten) != 1) {
        logf("crypto: AES %s failed%s", what, encrypt ? "" : " (bad key or padding)");
        return std::nullopt;
    }
    // Cuts the buffer to the bytes really written. Decrypting 32 bytes that hold 20 of plain text
    // starts with a buffer of 48; Update writes 16 and Final 4, leaving 20.
    output.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(finalWritten));
    return output;
}

}  // namespace

std::optional<Bytes> aesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain) {
    return run(true, key, iv, plain);
}

std::optional<Bytes> aesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view cipher) {
    return run(false, key, iv, cipher);
}

}  // namespace platform
