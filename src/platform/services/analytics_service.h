// The analytics service's event library, stand-in: a session started with the application's
// key, and events with parameters (texts or numbers). Every event is kept in the profile
// (Library/Application Support/AnalyticsService.sqlite) until the service's collector has taken
// it, so nothing is lost when the network is away. The kept events go to the collector (the
// settings' "analyticsServiceURL", the local vantoro-cloud by default; an empty address keeps
// them all in the profile) as one JSON batch when a session starts and when the library is
// asked to send (the game leaving the foreground):
//   POST {"apiKey": key, "events": [{"session", "name", "parameters", "time"}, ...]}
// An answer of 200-299, or a refusal (400-499 but 408 and 429), ends the events sent; any other
// outcome keeps them for the next batch. Events logged before the first session starts are kept
// too (with no session) and go out with the first batch.
//
// All work runs on the library's own serial queue; calls return at once. Thread-safe.
// Depends on: platform core (queue, clock, log), data (SQLite, JSON), net (HTTP), storage
// (profile), device (settings).
#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/serial_queue.h"
#include "platform/data/database.h"
#include "platform/data/json.h"

namespace platform {

struct AnalyticsServiceEvent {
    std::string session;
    std::string name;
    Json parameters = Json::object();
    double time = 0;  // seconds since 1970
};

class AnalyticsService {
public:
    // A library keeping its events in `file`.
    explicit AnalyticsService(std::filesystem::path file);
    ~AnalyticsService();  // finishes the queued work first
    AnalyticsService(const AnalyticsService&) = delete;
    AnalyticsService& operator=(const AnalyticsService&) = delete;

    // The library of the run, keeping its events in the shared profile.
    static AnalyticsService& shared();
    // Drops the shared library (after its queued work); the next shared() makes a new one in the
    // profile installed then. For tests.
    static void resetShared();

    // Starts a session with the application's key, then sends what is kept.
    void startSession(const std::string& apiKey);
    bool hasSession() const;
    // Logs an event with its parameters (an object of texts and numbers; anything else is
    // written as its JSON text).
    void logEvent(const std::string& name, const Json& parameters = Json::object());
    // Sends what is kept now (on the library's queue).
    void sendPending();

    // Waits until everything asked so far has run (tests).
    void waitUntilIdle();
    // The events kept and not yet taken by the collector, oldest first.
    std::vector<AnalyticsServiceEvent> keptEvents();

private:
    bool openStore();
    void sendKept();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::string apiKey_;
    std::string session_;
    SerialQueue queue_{"AnalyticsService"};
    Database database_;  // used on queue_ only
};

}  // namespace platform
