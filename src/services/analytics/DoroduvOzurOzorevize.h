// DoroduvOzurOzorevize: the game's own analytics facade. Its two forwarders are what the
// game's screens and managers call; both hand on to GameAnalytics. Also the coarse range labels
// the game puts in event parameters. Class level; main thread.
#pragma once
#include <string>

#include "platform/data/json.h"

class DoroduvOzurOzorevize {
public:
    // sendEventFlurry: GameAnalytics sendEvent.
    static void sendEvent(const std::string& event);
    // sendEventFlurry:withGenericParameters: GameAnalytics sendEvent with the parameters.
    static void sendEvent(const std::string& event, const platform::Json& withSpecificInformation);

    // The game's session hooks do nothing: GameAnalytics drives the sessions.
    static void sessionDidEnterBackground() {}
    static void sessionDidEnterForeground() {}
    static void finishSession() {}
    static void tagScreen(const std::string& screen) {}

    // "< 0", "0", "1", "2 - 4", "5 - 9", "10 - 19", "20 - 49", "50 - 99", "100 - 299",
    // "300 - 999", "1000 - 9999", ">= 10000".
    static std::string stringWithN(long long n);
    // "< 0.01", "0.01 - 0.02", ... "5.0 - 10.0", ">= 10.0"; "nao pertence a R" for NaN.
    static std::string stringWithNPrecision(float value);
    static std::string getRandomUUID();
};
