// MultiplayerGameState: what multiplayer knows of the application: the device's push token and
// the country code the pushes are kept under. The application sets them on the main thread when
// they change (the token when the registration answers, the country code when the push section of
// the remote configuration arrives); until then, and once the application is gone, there is none.
// They are values kept under a lock, never a look into the application: the cloud's queues read
// them while the main thread changes them.
// Any thread.
// Depends on: nothing but the standard library.
#pragma once
#include <optional>
#include <string>

class MultiplayerGameState {
public:
    static void setPushToken(std::optional<std::string> token);            // lower-case hex
    static void setCountryCodeForPush(std::optional<std::string> code);    // PushNotificationManager's
    static std::optional<std::string> pushToken();
    static std::optional<std::string> countryCodeForPush();
};
