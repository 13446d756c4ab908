/*
 * Supplies one identifier string for the device and remembers it in a shared instance. The
 * platform's own identifier is preferred; when that is empty, a random one is looked up in, or
 * added to, the keychain under a name built from the bundle and a fixed key text.
 */
#include "base/ZulSecureUDID.h"

#include "platform/core/bundle.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "platform/device/device_identifier.h"
#include "platform/storage/keychain.h"

// sizeof counts the terminating null, hence the minus one. The text feeds the keychain item name,
// so an edit that changes its length stops the build; one of equal length passes.
static_assert(sizeof(ZulSecureUDID::kDomainKey) - 1 == 41, "the secure-identifier key text has 41 characters");

ZulSecureUDID& ZulSecureUDID::sharedZulSecureUDID() {
    static ZulSecureUDID* shared = new ZulSecureUDID();  // made once, under the static's guard
    return *shared;
}

std::string ZulSecureUDID::identifier() { return sharedZulSecureUDID().getIdentifier(); }

std::string ZulSecureUDID::bundleIdentifier() {
    return platform::Bundle::main().bundleIdentifier + "_" + "_domainkey";
}

std::string ZulSecureUDID::getIdentifier() {
    if (currentIdentifier.empty()) currentIdentifier = refreshOrGetSavedIdentifier();
    return currentIdentifier;
}

std::string ZulSecureUDID::refreshOrGetSavedIdentifier() {
    std::string porFornecedor = platform::deviceIdentifier();
    if (!porFornecedor.empty()) return porFornecedor;
    return secureIdentifierForDomain(bundleIdentifier(), kDomainKey);
}

std::string ZulSecureUDID::secureIdentifierForDomain(const std::string& domain, const std::string& key) {
    platform::Keychain& keychain = platform::Keychain::shared();
    // The name carries 16 hexadecimal digits, the first 8 bytes of the digest, instead of the key
    // text. Changing the domain, the key or this format looks up a different item and so yields a
    // new identifier.
    const std::string item = "secure-identifier." + domain + "." + platform::hexEncode(platform::sha256(key)).substr(0, 16);
    if (auto stored = keychain.get(item); stored && !stored->empty()) return *stored;
    std::string novo = platform::makeRandomUuid();
    keychain.set(item, novo);
    return novo;
}
