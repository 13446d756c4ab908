// Encrypted values of a remote document. A flagged value is Base64 text of
//   16-byte IV | AES-256-CBC cipher text (PKCS#7) | HMAC-SHA256 of IV and cipher text,
// whose plain text is the value written as JSON. The cipher key is the SHA-256 digest of the
// configuration's pass phrase; the MAC key is derived from it. A value that does not
// authenticate is refused before anything is decrypted, and what decrypts is only ever read
// as JSON: bytes from the network are never unarchived into objects.
#pragma once
#include <optional>
#include <string_view>

#include "platform/crypto/bytes.h"
#include "platform/data/json.h"

namespace remote_config {

// The cipher key for a pass phrase (its SHA-256 digest).
platform::Bytes cryptoKeyForPassPhrase(std::string_view passPhrase);

// IV, cipher text and tag of `plain` under `cryptoKey`; nothing when the key is not 32 bytes
// or no random IV could be had.
std::optional<platform::Bytes> sealBytes(const platform::Bytes& cryptoKey, std::string_view plain);

// The JSON value an encrypted document value holds; nothing (with a log line saying why, never
// the value) when it is not Base64 text, does not authenticate, or does not decrypt to JSON.
std::optional<platform::Json> openEncryptedValue(const platform::Bytes& cryptoKey, const platform::Json& value);

}  // namespace remote_config
