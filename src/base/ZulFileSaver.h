// ZulFileSaver: single objects kept in the user-defaults store, each as the data of a keyed
// archive under the caller's key, optionally encrypted. The shop keeps its outfit, world and
// lives entries here encrypted; the cross-promotion prompt keeps its list of campaigns plain.
//
// Encryption: AES-256-CBC, PKCS#7 padding, an all-zero initialisation vector, the cipher text
// alone stored. The key is the SHA-256 digest of a secret text of this profile, kept in the
// keychain stand-in and made on first use. It is not the device identifier: that identifier
// leaves the device (the multiplayer guest id is built from it), so a key derived from it would
// be no secret at all.
//
// Class methods only; called on the main thread. Nothing here throws.
// Depends on: platform storage (user defaults, keyed archives, keychain), platform crypto.
#pragma once
#include <optional>
#include <string>

#include "platform/crypto/bytes.h"
#include "platform/storage/plist_value.h"

namespace platform {
class UserDefaults;
}

class ZulFileSaver {
public:
    // Archives the object, encrypts the data when asked, stores it under the key and writes the
    // store at once. False when encryption failed or the object could not be archived; nothing
    // is stored then and the previous value stays.
    static bool saveObject(const platform::Value& object, const std::string& withKey, bool useCryptography);
    // The object stored under the key, or a null Value ("nil") when nothing is stored, the data
    // cannot be decrypted or it is not an archive.
    static platform::Value recoverObjectWithKey(const std::string& key, bool useCryptography);

    // Internal steps.
    static std::optional<platform::Bytes> getEncryptDecryptKey();
    static std::optional<platform::Bytes> encryptData(const platform::Bytes& data);
    static std::optional<platform::Bytes> decryptData(const platform::Bytes& data);
    static bool saveObjectIndeed(const platform::Bytes& data, const std::string& withKey);
    static std::optional<platform::Bytes> recoverObjectIndeedWithKey(const std::string& key);

    // The store used: UserDefaults::standard() unless another one was installed (tests).
    static platform::UserDefaults& userDefaults();
    static void setUserDefaults(platform::UserDefaults* store);  // not owned; nullptr: standard

    // Name of the keychain item that holds the profile's secret text.
    static constexpr const char* kKeyItem = "com.kivora.vantoro.file-saver-secret";
};
