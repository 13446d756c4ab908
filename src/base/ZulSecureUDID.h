// ZulSecureUDID: the device identifier of the game. The platform's per-vendor identifier when
// the device answers one; otherwise the identifier that the secure-identifier store keeps for
// the game's domain and key, which stays the same across launches on this device.
// One shared instance; main thread.
// Depends on: platform device (identifier, profile), platform storage (keychain).
#pragma once
#include <string>

class ZulSecureUDID {
public:
    ZulSecureUDID() = default;

    static ZulSecureUDID& sharedZulSecureUDID();
    // The shared instance's getIdentifier.
    static std::string identifier();
    // The domain given to the secure-identifier store: "<bundle id>__domainkey".
    static std::string bundleIdentifier();

    // currentIdentifier, worked out again when it is still empty, and kept for the run.
    std::string getIdentifier();
    // The identifier itself: the per-vendor one, else the secure-identifier store's.
    std::string refreshOrGetSavedIdentifier();

    // The store's identifier for a domain and a key: a random identifier made on first use and
    // kept in the keychain stand-in under a name made from both.
    static std::string secureIdentifierForDomain(const std::string& domain, const std::string& key);

    // The fixed key text given to the secure-identifier store with the domain (41 characters).
    static constexpr const char kDomainKey[] = "Vantoro:penguins-slide;fish,stars&hills!!";

private:
    std::string currentIdentifier;
};
