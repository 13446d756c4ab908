// AmazonKeyChainWrapper: the device's cloud identity and temporary credentials in the keychain,
// six items named "com.kivora.vantoro.voreve." followed by "UID", "KEY", "AWSAccessKey",
// "AWSSecretKey", "AWSSecurityToken" and "AWSExpirationDate" (milliseconds since 1970 as text).
// Credentials count as expired from 15 minutes before their expiry, so they are renewed in time.
// Values never reach a log; log lines name the item only. Class operations over the profile's
// keychain (0600 file in a 0700 folder); any thread.
// Depends on: platform storage (keychain), core (clock), cloud (credentials, clock skew).
#pragma once
#include <optional>
#include <string>

#include "platform/cloud/cloud_signature.h"

class AmazonKeyChainWrapper {
public:
    static constexpr const char* kPrefixo = "com.kivora.vantoro.voreve.";
    static constexpr double kMargemDeRenovacao = 900;  // seconds before the expiry

    static bool registerDeviceId(const std::string& uid, const std::string& key);
    static std::optional<std::string> getUidForDevice();
    static std::optional<std::string> getKeyForDevice();

    static bool storeCredentialsInKeyChain(const std::string& accessKey, const std::string& secretKey,
                                           const std::string& securityToken, const std::string& expiration);
    // The stored credentials; nothing when one of them is missing or they have expired.
    static std::optional<platform::CloudCredentials> getCredentialsFromKeyChain();
    // Expired, or no expiry stored.
    static bool areCredentialsExpired();
    // Whether 15 minutes from now is past `expiry` (seconds since 1970).
    static bool isExpired(double expiry);
    // Milliseconds since 1970 as text (its leading digits) to whole seconds since 1970.
    static double convertStringToDate(const std::string& milliseconds);

    static std::optional<std::string> getValueFromKeyChain(const std::string& name);
    static bool storeValueInKeyChain(const std::string& value, const std::string& name);
    // Deletes all six items.
    static void wipeKeyChain();
    // Deletes the four credential items, keeping identifier and key.
    static void wipeCredentialsFromKeyChain();

    // The full item name of `suffix` ("UID", "KEY", ...).
    static std::string itemName(const std::string& suffix) { return kPrefixo + suffix; }
};
