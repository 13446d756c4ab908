// The server: the services of the stand-in cloud on one address of this machine. It listens on
// 127.0.0.1 only and runs until SIGINT or SIGTERM.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analytics/analytics_ledger.h"
#include "database/database_bounds.h"
#include "push/push_relay_service.h"
#include "queues/queue_service.h"
#include "token_vending/token_vending_service.h"

namespace cloud {

struct ServerOptions {
    int port = 8080;  // 0: a free port, announced on standard output
    std::filesystem::path dataDir;
    double tokenLifetimeSeconds = 12 * 3600;  // of the credentials the token-vending server issues
    int registrationsPerMinute = TokenVendingService::kDefaultRegistrationsPerMinute;  // of new devices
    // of new devices from one client address
    int registrationsPerAddress = TokenVendingService::kDefaultRegistrationsPerAddress;
    bool pushRelay = true;                    // take push requests off their queue (--no-push-relay: leave them)
    double socialTokenLifetimeSeconds = 60 * 86400;  // of the social service's access tokens
    double readSeconds = 10;  // for a request's head and body to arrive, where its route says nothing
    double answerSeconds = ServerLimits().answerSeconds;  // for an answer to be taken, where its route says nothing
    // Open connections at once (at most the descriptors the system lets it open, less 64); past
    // them the connection idle longest, or the slowest, makes room for a new one.
    std::size_t connections = 4000;
    // The least rate of a request's body and of an answer as its client takes it, in bytes a
    // second (0: none), and the seconds either may fall behind it or move nothing.
    double leastRate = ServerLimits().leastRate;
    double graceSeconds = ServerLimits().graceSeconds;
    // What the clients of one device, and of one client address, may hold at once: long polls
    // (the push relay's waits and the queues' receives that wait), and bytes of answers their
    // clients have not yet taken.
    std::size_t deviceLongPolls = ServerLimits().longPollsPerDevice;
    std::size_t addressLongPolls = ServerLimits().longPollsPerAddress;
    std::size_t deviceAnswerBytes = ServerLimits().answerBytesPerDevice;
    std::size_t addressAnswerBytes = ServerLimits().answerBytesPerAddress;
    // The threads that run request handlers, and those aside (heavy social queries).
    std::size_t threads = ServerLimits().threads;
    std::size_t asideThreads = ServerLimits().asideThreads;
    DatabaseBounds database;    // what the database keeps, and what each device writes to it
    AnalyticsBounds analytics;  // what the analytics sink keeps
    std::int64_t queueBytes = QueueService::kDefaultMostBytes;      // what a message queue holds
    QueueAddressBounds exchangeByAddress;  // what the devices of one address do on the exchange
    int parkedPushes = PushRelayService::kDefaultMostParked;        // pushes kept for players without a device
};

// Runs the server in the foreground. Standard output gets one line once it listens:
//   vantoro-cloud: serving DATA-DIR on http://127.0.0.1:PORT
// Returns the process's exit code.
int runServer(const ServerOptions& options);

// `vantoro-cloud put-file PATH FILE`: replaces the document at PATH with FILE's bytes.
int putFile(const std::filesystem::path& dataDir, const std::string& path, const std::filesystem::path& file);

// `vantoro-cloud tables`: every item of the database's tables as one JSON object.
int printTables(const std::filesystem::path& dataDir);
// `vantoro-cloud queue NAME`: the messages of a queue as a JSON array.
int printQueue(const std::filesystem::path& dataDir, const std::string& name);
// `vantoro-cloud pushes`: the pushes the relay keeps for games that have not taken them.
int printPushes(const std::filesystem::path& dataDir);
// `vantoro-cloud push --token T --promo FILE`: a promotional push (FILE: a JSON object) for the
// game of device token T; a running server hands it over within a second.
int sendPromotion(const std::filesystem::path& dataDir, const std::string& token, const std::filesystem::path& file);

// `vantoro-cloud analytics-answer STATUS...`: the next uploads of analytics batches are answered
// with these statuses, one each, and not kept.
int scriptAnalyticsAnswers(const std::filesystem::path& dataDir, const std::vector<int>& statuses);

// `vantoro-cloud analytics [--since T] [--service]`: prints the kept analytics records (or the
// analytics service's events) received at or after T, seconds since 1970, as JSON lines; with
// `--kept` (`kept`), how much each application keeps and what was dropped, as one JSON object.
int printAnalytics(const std::filesystem::path& dataDir, std::int64_t since, bool serviceEvents, bool kept);

// `vantoro-cloud ads-provider NAME [--fill-rate R] [--answer-delay S]`: an ad provider's settings.
int configureAdProvider(const std::filesystem::path& dataDir, const std::string& provider,
                        std::optional<double> fillRate, std::optional<double> answerDelay);
// `vantoro-cloud ads`: the ad service's settings, what it served and what was reported, as JSON.
int printAds(const std::filesystem::path& dataDir);

}  // namespace cloud
