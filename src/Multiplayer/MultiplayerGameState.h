// MultiplayerGameState: what multiplayer reaches of the application: the device's push token
// and the country code the pushes are kept under. The application delegate sets it when it is
// made. Unset (or a field left empty), it answers as a delegate just made would: no push token,
// no country code.
// Any thread (the token is read by the games manager, the country code by the player table's
// writes).
// Depends on: nothing but the standard library.
#pragma once
#include <functional>
#include <optional>
#include <string>

struct MultiplayerGameState {
    std::function<std::optional<std::string>()> pushNotificationToken;       // lower-case hex
    std::function<std::optional<std::string>()> specificCountryCodeForPush;  // PushNotificationManager's

    static void set(MultiplayerGameState state);
    // The fields' answers, the unset ones included.
    static std::optional<std::string> pushToken();
    static std::optional<std::string> countryCodeForPush();
};
