/*
 * Keeps the device identity and the temporary credentials as separate keychain items, read and
 * stored through two small helpers, with no copy held in memory. The expiry is checked again at
 * each read of the credentials, so a stale set is withheld without being deleted; removal happens
 * only in the two wipe methods.
 */
#include "Multiplayer/AmazonKeyChainWrapper.h"

#include <charconv>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/storage/keychain.h"

namespace {

// wipeKeyChain walks this list, so an item stored under a name absent from it would survive a full
// wipe.
const char* const kItens[] = {"UID", "KEY", "AWSAccessKey", "AWSSecretKey", "AWSSecurityToken", "AWSExpirationDate"};

// The clock counts from the platform's reference date; the offset makes it comparable with
// expiries counted from 1970.
double agoraUnix() { return platform::Clock::shared().now() + platform::kReferenceDateUnixSeconds; }

}  // namespace

std::optional<std::string> AmazonKeyChainWrapper::getValueFromKeyChain(const std::string& name) {
    return platform::Keychain::shared().get(name);
}

bool AmazonKeyChainWrapper::storeValueInKeyChain(const std::string& value, const std::string& name) {
    const bool ok = platform::Keychain::shared().set(name, value);
    if (!ok) platform::logf("keychain: could not store %s", name.c_str());
    return ok;
}

bool AmazonKeyChainWrapper::registerDeviceId(const std::string& uid, const std::string& key) {
    return storeValueInKeyChain(uid, itemName("UID")) && storeValueInKeyChain(key, itemName("KEY"));
}

std::optional<std::string> AmazonKeyChainWrapper::getUidForDevice() { return getValueFromKeyChain(itemName("UID")); }
std::optional<std::string> AmazonKeyChainWrapper::getKeyForDevice() { return getValueFromKeyChain(itemName("KEY")); }

// Stores in order and stops at the first failure. The expiry goes last: when none was stored
// before, an interrupted run leaves the set reading as expired.
bool AmazonKeyChainWrapper::storeCredentialsInKeyChain(const std::string& accessKey, const std::string& secretKey,
                                                       const std::string& securityToken,
                                                       const std::string& expiration) {
    return storeValueInKeyChain(accessKey, itemName("AWSAccessKey")) &&
           storeValueInKeyChain(secretKey, itemName("AWSSecretKey")) &&
           storeValueInKeyChain(securityToken, itemName("AWSSecurityToken")) &&
           storeValueInKeyChain(expiration, itemName("AWSExpirationDate"));
}

std::optional<platform::CloudCredentials> AmazonKeyChainWrapper::getCredentialsFromKeyChain() {
    auto accessKey = getValueFromKeyChain(itemName("AWSAccessKey"));
    auto secretKey = getValueFromKeyChain(itemName("AWSSecretKey"));
    auto securityToken = getValueFromKeyChain(itemName("AWSSecurityToken"));
    if (!accessKey || !secretKey || !securityToken || areCredentialsExpired()) return std::nullopt;
    return platform::CloudCredentials{std::move(*accessKey), std::move(*secretKey), std::move(*securityToken)};
}

bool AmazonKeyChainWrapper::areCredentialsExpired() {
    const auto expiration = getValueFromKeyChain(itemName("AWSExpirationDate"));
    if (!expiration) return true;
    // Text without leading digits converts to 0, which is 1970, and so counts as expired.
    return isExpired(convertStringToDate(*expiration));
}

// With an expiry of 10000, credentials are still valid at 9100 (9100 + 900 is not greater) and
// expired at 9101.
bool AmazonKeyChainWrapper::isExpired(double expiry) { return agoraUnix() + kMargemDeRenovacao > expiry; }

double AmazonKeyChainWrapper::convertStringToDate(const std::string& milliseconds) {
    long long valor = 0;
    const char* inicio = milliseconds.data();
    const char* fim = inicio + milliseconds.size();
    while (inicio < fim && (*inicio == ' ' || *inicio == '\t')) ++inicio;
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped first.
    if (inicio < fim && *inicio == '+') ++inicio;
    std::from_chars(inicio, fim, valor);  // leading digits; anything else reads as 0
    // The integer division drops the milliseconds: "1700000000999" gives 1700000000. A number too
    // large for long long left valor at 0.
    return static_cast<double>(valor / 1000);
}

void AmazonKeyChainWrapper::wipeKeyChain() {
    for (const char* item : kItens) platform::Keychain::shared().remove(itemName(item));
}

// Identifier and key stay, so getToken can ask for new credentials without registering again.
void AmazonKeyChainWrapper::wipeCredentialsFromKeyChain() {
    for (const char* item : {"AWSAccessKey", "AWSSecretKey", "AWSSecurityToken", "AWSExpirationDate"})
        platform::Keychain::shared().remove(itemName(item));
}
