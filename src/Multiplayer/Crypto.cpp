/*
 * Unpacks the token server's encrypted answers and makes up the random text used as device
 * identifier and key. decrypt runs in a fixed order, from Base64 text to bytes, then vector and
 * cipher text, then AES with the hex key, and bad input at a step ends it with an empty result.
 */
#include "Multiplayer/Crypto.h"

#include "platform/crypto/aes_cbc.h"
#include "platform/crypto/encoding.h"
#include "platform/crypto/random_bytes.h"

std::optional<platform::Bytes> Crypto::decrypt(std::string_view body, std::string_view key) {
    // Line breaks and blanks a server may wrap its Base64 in are not part of it.
    std::string text;
    for (char c : body)
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t') text.push_back(c);
    const auto bytes = platform::base64Decode(text);
    // Fewer than 16 bytes cannot hold the vector, and substr below would throw for a start past
    // the end.
    if (!bytes || bytes->size() < platform::kAesBlockSize) return std::nullopt;
    const auto aesKey = hexDecode(key);
    if (!aesKey) return std::nullopt;
    // Of 48 decoded bytes, the first 16 are the vector and the other 32 the cipher text. Both are
    // views into bytes, which outlives the call.
    return aes128Decrypt(std::string_view(*bytes).substr(platform::kAesBlockSize), *aesKey,
                         std::string_view(*bytes).substr(0, platform::kAesBlockSize));
}

std::optional<platform::Bytes> Crypto::aes128Decrypt(std::string_view cipher, std::string_view key,
                                                     std::string_view iv) {
    // Sixteen bytes is the AES-128 key size, so a key text of 32 hex digits passes and one of 30
    // gives nothing.
    if (key.size() != 16) return std::nullopt;
    return platform::aesCbcDecrypt(key, iv, cipher);
}

std::optional<platform::Bytes> Crypto::hexDecode(std::string_view text) { return platform::hexDecode(text); }

std::string Crypto::hexEncode(std::string_view bytes) { return platform::hexEncode(bytes); }

std::optional<std::string> Crypto::generateRandomString() {
    const auto bytes = platform::secureRandomBytes(16);
    if (!bytes) return std::nullopt;
    return platform::hexEncode(*bytes);
}
