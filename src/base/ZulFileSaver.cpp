/*
 * Saves a value by archiving it to bytes, encrypting them on request and writing them to the
 * user-defaults store; reading runs the same steps backwards. The encryption key is derived again
 * on each call from a secret held in the keychain, so encrypted entries are readable only while
 * that secret survives. Whether an entry is encrypted is not recorded with it: the caller must
 * pass the same flag when reading as when saving.
 */
#include "base/ZulFileSaver.h"

#include <atomic>

#include "platform/core/log.h"
#include "platform/crypto/aes_cbc.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "platform/crypto/random_bytes.h"
#include "platform/storage/keychain.h"
#include "platform/storage/keyed_archive.h"
#include "platform/storage/user_defaults.h"

namespace {
// Null means the standard store. The atomic covers the pointer alone; an installed store must
// outlive its use here.
std::atomic<platform::UserDefaults*> gStore{nullptr};

const std::string& zeroIv() {
    // Allocated once and not freed, so it stays usable during static destruction. Entries already
    // stored depend on this value: in CBC, decrypting with another one garbles the first block.
    static const std::string* iv = new std::string(platform::kAesBlockSize, '\0');
    return *iv;
}

// The profile's secret text: 32 random bytes as 64 hexadecimal digits, made once and kept in
// the keychain. Nothing when it can be neither read nor kept: a key that would not come back
// in the next run must not encrypt anything.
std::optional<std::string> segredoDoPerfil() {
    platform::Keychain& keychain = platform::Keychain::shared();
    // An empty stored text counts as missing and is replaced by a new secret.
    if (auto stored = keychain.get(ZulFileSaver::kKeyItem); stored && !stored->empty()) return stored;
    auto bytes = platform::secureRandomBytes(32);
    if (!bytes) return std::nullopt;
    std::string segredo = platform::hexEncode(*bytes);
    // The secret is handed out only after the keychain has accepted it.
    if (!keychain.set(ZulFileSaver::kKeyItem, segredo)) {
        platform::logLine("ZulFileSaver: the encryption secret could not be kept");
        return std::nullopt;
    }
    return segredo;
}
}  // namespace

platform::UserDefaults& ZulFileSaver::userDefaults() {
    platform::UserDefaults* store = gStore.load();
    return store ? *store : platform::UserDefaults::standard();
}

void ZulFileSaver::setUserDefaults(platform::UserDefaults* store) { gStore.store(store); }

std::optional<platform::Bytes> ZulFileSaver::getEncryptDecryptKey() {
    auto segredo = segredoDoPerfil();
    if (!segredo) return std::nullopt;
    // The digest is taken over the 64-character hexadecimal text, not the 32 bytes behind it. Its
    // 32 bytes are the AES-256 key size. Hashing the decoded bytes instead would give another key
    // and leave existing entries unreadable.
    return platform::sha256(*segredo);
}

std::optional<platform::Bytes> ZulFileSaver::encryptData(const platform::Bytes& data) {
    auto key = getEncryptDecryptKey();
    if (!key) return std::nullopt;
    // Same key, same vector and same data give the same cipher text, which the unchanged-data
    // check in saveObjectIndeed relies on.
    return platform::aesCbcEncrypt(*key, zeroIv(), data);
}

std::optional<platform::Bytes> ZulFileSaver::decryptData(const platform::Bytes& data) {
    auto key = getEncryptDecryptKey();
    if (!key) return std::nullopt;
    return platform::aesCbcDecrypt(*key, zeroIv(), data);
}

bool ZulFileSaver::saveObjectIndeed(const platform::Bytes& data, const std::string& withKey) {
    platform::UserDefaults& store = userDefaults();
    // The same bytes are already there (the cipher is deterministic): nothing to write.
    if (store.object(withKey) == platform::Value::data(data)) return true;
    store.setData(withKey, data);
    store.synchronize();
    return true;
}

std::optional<platform::Bytes> ZulFileSaver::recoverObjectIndeedWithKey(const std::string& key) {
    platform::Value stored = userDefaults().object(key);
    // A value of another type under this key is treated as if nothing were stored.
    if (!stored.isData()) return std::nullopt;
    return std::move(stored).asData();
}

bool ZulFileSaver::saveObject(const platform::Value& object, const std::string& withKey, bool useCryptography) {
    auto archive = platform::archiveToBytes(object);
    if (!archive) {
        platform::logf("ZulFileSaver: %s not saved: %s", withKey.c_str(), archive.error().c_str());
        return false;
    }
    platform::Bytes data = std::move(*archive);
    if (useCryptography) {
        auto cipher = encryptData(data);
        // Leaves before the store is touched, so a failed encryption neither overwrites the old
        // value nor falls back to plain data.
        if (!cipher) return false;
        data = std::move(*cipher);
    }
    return saveObjectIndeed(data, withKey);
}

platform::Value ZulFileSaver::recoverObjectWithKey(const std::string& key, bool useCryptography) {
    auto data = recoverObjectIndeedWithKey(key);
    if (!data) return {};
    if (useCryptography) {
        auto plain = decryptData(*data);
        // No key and failed decryption end the same way, in a null Value, so the caller cannot
        // tell them from a missing entry.
        if (!plain) return {};
        data = std::move(plain);
    }
    auto object = platform::unarchiveBytes(*data);
    if (!object) return {};
    return std::move(*object);
}
