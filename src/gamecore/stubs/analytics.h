// Minimal stand-ins for the analytics facades, until remote configuration, ads and analytics
// land: events go nowhere. The last event is kept so the core's helpers can be checked.
#pragma once
#include <map>
#include <string>

using Parametros = std::map<std::string, std::string>;

namespace gamecore_stubs {

class GameAnalytics {
public:
    static void sendEvent(const std::string& nome) { sendEvent(nome, nullptr); }
    static void sendEvent(const std::string& nome, const Parametros* withParameters);

    // The last event sent (name and parameters, empty when none).
    static const std::string& ultimoEvento();
    static const Parametros& ultimosParametros();
};

class GameAnalyticsOneTimeEvents {
public:
    static GameAnalyticsOneTimeEvents& sharedInstance();
    void sendOneTimeEvent(const std::string& nome, const Parametros* withSpecificInformation) {}
};

class ZulCommonEvents {
public:
    static void startLevel(int nivel, const Parametros* withParams) {}
    static void winLevel(int nivel, const Parametros* withParams) {}
};

}  // namespace gamecore_stubs

using gamecore_stubs::GameAnalytics;
using gamecore_stubs::GameAnalyticsOneTimeEvents;
using gamecore_stubs::ZulCommonEvents;
