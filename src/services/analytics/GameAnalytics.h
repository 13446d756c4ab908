// GameAnalytics: the class-level facade every analytics event of the game passes through. Plain
// events and events with parameters go to the analytics service (its event library,
// platform::AnalyticsService) and to the maker's analytics client (ZulAnalytics); events with a
// numeric value and screen tags go to the maker's client alone. It also starts, closes, uploads
// and resumes the sessions with the application's life cycle, and keeps the "OneTime_" events
// already sent (user defaults "GameAnalytics_arrayWithEventsAlreadySent").
// Main thread.
// Depends on: the analytics client, the platform's analytics service, the return-rate managers.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/data/json.h"

using Parameters = std::map<std::string, std::string>;

class GameAnalytics {
public:
    // The days since install on which the maker's return-rate events are sent.
    static const std::vector<int>& returnRateDays();

    static void sendEvent(const std::string& name);
    // WithParameters: an object of texts and numbers, or none.
    static void sendEvent(const std::string& name, const platform::Json* withParameters);
    static void sendEvent(const std::string& name, const Parameters* withParameters);
    // Maker's client only, with the value as the attribute "value".
    static void sendEvent(const std::string& name, double withValue);
    static void sendEvent(const std::string& name, double withValue, const std::string& andInfo);
    static void sendEvent(const std::string& name, double withValue, const platform::Json& andParameters);
    static void tagScreen(const std::string& screen);

    // Sent once per install as "OneTime_<name>".
    static void sendOneTimeEvent(const std::string& name);
    static void sendOneTimeEvent(const std::string& name, const platform::Json* withParams);

    static void setFlurryID(const std::string& key);
    static std::string flurryID();
    // Raises AnalyticsException "Flurry ID not set" when no service key was set.
    static void startSessionWithFirstSession(bool firstSession);
    static void startSessionWithUserAttributes(const platform::Json* attributes, bool andFirstSession);
    static void setUserAttributes(const platform::Json& attributes);
    static void finishSession();
    static void sessionDidEnterBackground();
    static void sessionDidEnterForeground();
    static void considerUserForRetention(bool consider);
    static void recoverableUserAttributesOnReinstall(const platform::Json& attributes);
    // The bundle identifier with "." replaced by "-": the maker's client's application key.
    static std::string trimmedAppKey();
    static std::string generateUUID();

    static GameAnalytics& sharedInstance();
    // Forgets the shared instance and the service key; the next use loads the list again (tests).
    static void resetForTests();

    std::vector<std::string> arrayWithEventsAlreadySent;

private:
    GameAnalytics();
    void sendOneTimeEventNow(const std::string& name, const platform::Json* withParams);
};

// The game core's once-per-install events, sent as "[ONE TIME EVENT] <name>" (user defaults
// "GameAnalyticsOneTimeEvents_arrayWithEventsAlreadySent").
class GameAnalyticsOneTimeEvents {
public:
    static GameAnalyticsOneTimeEvents& sharedInstance();
    static void resetForTests();

    void sendOneTimeEvent(const std::string& name, const Parameters* withSpecificInformation = nullptr);

    std::vector<std::string> arrayWithEventsAlreadySent;

private:
    GameAnalyticsOneTimeEvents();
};
