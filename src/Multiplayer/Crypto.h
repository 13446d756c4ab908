// Crypto: the cryptography of the token-vending client. The token answer is Base64 of a 16-byte
// initialisation vector followed by AES-128-CBC cipher text (PKCS#7 padding) under the device
// key; the device's identifier and key are 16 secure random bytes written as 32 lower-case hex
// digits. Class operations, no state; any thread.
// Depends on: platform crypto.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto/bytes.h"

class Crypto {
public:
    // The plain bytes of a token answer's body, with `key` the device key's 32 hex digits;
    // nothing when the body is not Base64, is shorter than 16 bytes or does not decrypt.
    static std::optional<platform::Bytes> decrypt(std::string_view body, std::string_view key);
    static std::optional<platform::Bytes> aes128Decrypt(std::string_view cipher, std::string_view key,
                                                        std::string_view iv);
    // Pairs of hex digits to bytes; text shorter than two characters gives no bytes, an odd last
    // digit is ignored; nothing when a character is not a hex digit.
    static std::optional<platform::Bytes> hexDecode(std::string_view text);
    static std::string hexEncode(std::string_view bytes);
    // 16 secure random bytes as 32 lower-case hex digits; nothing when the source fails.
    static std::optional<std::string> generateRandomString();
};
