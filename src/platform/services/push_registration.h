// Remote notifications on the desktop. There is no push service to register with here:
// registering answers on the main run loop with a device token made for the profile (the
// SHA-256 of the device identifier, 32 bytes, the same every run), so the token's way through
// the game works; pushes themselves reach the game through the local cloud, not through this.
// A device whose token the push relay gives to another device (it registered with the cloud
// again under a new identity) makes a new one: 32 random bytes, kept in the keychain stand-in
// and answered by every registration from then on, as a phone's push service hands out a new
// token.
// The types asked for become the enabled types. Main thread only.
// Depends on: platform core (run loop), crypto (SHA-256, random bytes), device (identifier),
// storage (the keychain), host (the Application whose delegate hears the answer).
#pragma once
#include <string>

namespace platform {

// Remote-notification types, as the game asks for them (alert | badge | sound = 7).
inline constexpr int kRemoteNotificationBadge = 1;
inline constexpr int kRemoteNotificationSound = 2;
inline constexpr int kRemoteNotificationAlert = 4;

class PushRegistration {
public:
    // Registers; the application's delegate hears didRegisterForRemoteNotifications with the
    // token on the main run loop (or didFailToRegister when failing was asked for by a test).
    static void registerForRemoteNotificationTypes(int types);
    // The device token registering gives (32 bytes), the same every run of the profile until it
    // is renewed.
    static std::string deviceToken();
    // Makes and keeps a new device token; the next registration answers it. Returns it.
    static std::string renewDeviceToken();
    static constexpr const char* kRenewedTokenItem = "com.kivora.vantoro.push-device-token";
    static int enabledRemoteNotificationTypes();
    // Tests: the next registrations fail; everything back to unregistered.
    static void setFailsForTests(bool fails);
    static void resetForTests();
};

}  // namespace platform
