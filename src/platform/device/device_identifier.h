// The device identifier: a random UUID made once per profile and kept in the keychain
// stand-in, so it is the same in every run with the same profile and differs between
// profiles, like the identifier a phone gives each vendor's apps.
#pragma once
#include <string>

namespace platform {

class Keychain;

// Name of the keychain item that holds the identifier.
inline constexpr const char* kDeviceIdentifierItem = "com.kivora.vantoro.device-identifier";

// A new random UUID (version 4) in upper case, 8-4-4-4-12: "1B4E28BA-2FA1-41D2-883F-0016D3CCA427".
std::string makeRandomUuid();

// The identifier kept in `keychain`, made and stored on first use. When it cannot be stored
// the new identifier is still answered (and a line logged); the next run makes another.
std::string deviceIdentifier(Keychain& keychain);

// The identifier of the shared profile's keychain.
std::string deviceIdentifier();

}  // namespace platform
