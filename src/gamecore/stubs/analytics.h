// Minimal stand-ins for the analytics facades, until remote configuration, ads and analytics
// land: events go nowhere. The last event is kept so the core's helpers can be checked.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "app/stubs/stand_in_calls.h"

using Parametros = std::map<std::string, std::string>;

namespace gamecore_stubs {

class GameAnalytics {
public:
    static void sendEvent(const std::string& nome) { sendEvent(nome, nullptr); }
    static void sendEvent(const std::string& nome, const Parametros* withParameters);

    // The sessions, as the application's life cycle drives them: recorded, nothing is sent.
    static void setFlurryID(const std::string& key) { app_stubs::recordCall("GameAnalytics.setFlurryID"); }
    static void considerUserForRetention(bool consider) {
        app_stubs::recordCall(std::string("GameAnalytics.considerUserForRetention ") + (consider ? "YES" : "NO"));
    }
    static void startSessionWithFirstSession(bool firstSession) {
        app_stubs::recordCall(std::string("GameAnalytics.startSessionWithFirstSession ") + (firstSession ? "YES" : "NO"));
    }
    static void sessionDidEnterBackground() { app_stubs::recordCall("GameAnalytics.sessionDidEnterBackground"); }
    static void sessionDidEnterForeground() { app_stubs::recordCall("GameAnalytics.sessionDidEnterForeground"); }
    static void finishSession() { app_stubs::recordCall("GameAnalytics.finishSession"); }

    // The last event sent (name and parameters, empty when none).
    static const std::string& ultimoEvento();
    static const Parametros& ultimosParametros();
    // Every event name sent since the last clear, oldest first (any thread may send).
    static std::vector<std::string> eventosEnviados();
    static void limpaEventos();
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
