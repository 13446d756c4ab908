#include "cloud_server.h"

#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "ads/ad_service.h"
#include "analytics/analytics_service.h"
#include "store/cloud_store.h"
#include "common/cloud_text.h"
#include "database/database_service.h"
#include "files/file_service.h"
#include "http/http_server.h"
#include "push/push_relay_service.h"
#include "queues/queue_service.h"
#include "short_links/short_link_service.h"
#include "social/social_service.h"
#include "token_vending/token_vending_service.h"
#include "platform/storage/atomic_file.h"

namespace cloud {

namespace {

// Everything a running server holds, made in dependency order.
struct Services {
    explicit Services(const ServerOptions& options = {})
        : analytics(store, options.analytics),
          tokens(store, options.tokenLifetimeSeconds, options.registrationsPerMinute, options.registrationsPerAddress),
          queues(store, tokens.lookupFunction(), options.queueBytes, options.exchangeByAddress),
          pushRelay(store, tokens.lookupFunction(), options.parkedPushes),
          social(store, options.socialTokenLifetimeSeconds) {
        // The player table's device tokens are the relay's to register.
        database.setWatch(&pushRelay.registry());
        database.setBounds(options.database);
    }

    CloudStore store;
    FileService files{store};
    AnalyticsService analytics;
    TokenVendingService tokens;
    DatabaseService database{store, tokens.lookupFunction()};
    QueueService queues;
    ShortLinkService shortLinks{store};
    PushRelayService pushRelay;
    SocialService social;
    AdService ads{store};

    // `existingOnly`: for the commands that only print what the store holds.
    bool open(const std::filesystem::path& dataDir, bool existingOnly = false) {
        std::string error;
        if (!store.open(dataDir, &error, existingOnly) || !files.prepare(&error) || !analytics.prepare(&error) ||
            !tokens.prepare(&error) || !database.prepare(&error) || !queues.prepare(&error) ||
            !shortLinks.prepare(&error) || !pushRelay.prepare(&error) || !social.prepare(&error) ||
            !ads.prepare(&error)) {
            std::fprintf(stderr, "vantoro-cloud: %s\n", error.c_str());
            return false;
        }
        return true;
    }
};

}  // namespace

int runServer(const ServerOptions& options) {
    // Bodies of megabytes (inflated uploads) get memory of their own from the system, given back
    // as soon as they go: the allocator's own threshold would rise after the first and keep
    // every later one in its heaps.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // SIGINT and SIGTERM stop the server from a thread of their own, so it ends cleanly.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    Services services(options);
    if (!services.open(options.dataDir)) return 1;
    services.files.seedDefaults();
    services.store.makeDurable();  // the documents' answers do not wait for it

    ServerLimits limits;
    limits.readSeconds = options.readSeconds;
    limits.answerSeconds = options.answerSeconds;
    limits.connections = options.connections;
    limits.leastRate = options.leastRate;
    limits.graceSeconds = options.graceSeconds;
    limits.longPollsPerDevice = options.deviceLongPolls;
    limits.longPollsPerAddress = options.addressLongPolls;
    limits.answerBytesPerDevice = options.deviceAnswerBytes;
    limits.answerBytesPerAddress = options.addressAnswerBytes;
    limits.threads = options.threads;
    limits.asideThreads = options.asideThreads;
    // Connections that wait cost only a descriptor: as many as the system lets a process open.
    if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
        if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur > 128)
            limits.connections = std::min<std::size_t>(limits.connections, files.rlim_cur - 64);
    }
    HttpServer server(limits);
    // A write is acknowledged once it is on the disk.
    server.beforeEachAnswer([&services] { services.store.makeDurable(); });
    services.files.registerRoutes(server);
    services.analytics.registerRoutes(server);
    services.tokens.registerRoutes(server);
    services.queues.registerRoutes(server);
    services.shortLinks.registerRoutes(server);
    services.pushRelay.registerRoutes(server);
    services.social.registerRoutes(server);
    services.ads.registerRoutes(server);
    // The database, the queues and the short links share the root: the database's requests name
    // their operation in X-Amz-Target, the short-link requests carry JSON, the queues' name their
    // queue in a form parameter. A queue call in the JSON protocol names "AmazonSQS.<Action>" in
    // X-Amz-Target: the queues refuse it, saying which protocol they speak.
    enum class Root { database, shortLinks, queues, queuesInJson };
    const auto serviceOf = [](const Request& request) {
        if (request.header("X-Amz-Target").starts_with("AmazonSQS.")) return Root::queuesInJson;
        if (request.hasHeader("X-Amz-Target")) return Root::database;
        if (request.mediaType() == "application/json") return Root::shortLinks;
        return Root::queues;
    };
    // Answered through a Responder: a queue's long poll is answered once a message comes.
    server.routeLater(
        "POST", "/",
        [&services, serviceOf](const Request& request, Responder answer) {
            Response response;
            switch (serviceOf(request)) {
                case Root::database:
                    services.database.handle(request, response,
                                             [&answer](const std::string& device) { return answer.roomForAnswers(device); });
                    break;
                case Root::shortLinks: services.shortLinks.handle(request, response); break;
                case Root::queues: return services.queues.serveAtRoot(request, std::move(answer));
                case Root::queuesInJson: QueueService::refuseJsonProtocol(request, response); break;
            }
            answer.answer(std::move(response));
        },
        {.bodyBytes = std::max(DatabaseService::kLargestRequest, QueueService::kLargestRequest)},
        [serviceOf](const Request& request, Response& response, int status, const std::string& why) {
            switch (serviceOf(request)) {
                case Root::database: return DatabaseService::refuse(request, response, status, why);
                case Root::shortLinks: return ShortLinkService::refuse(request, response, status, why);
                case Root::queues: return QueueService::refuse(request, response, status, why);
                case Root::queuesInJson: return QueueService::refuseInJson(request, response, status, why);
            }
        });
    if (options.pushRelay) {
        services.queues.setOnMessage([&services](const std::string& queue) {
            if (queue == kPushQueue) services.pushRelay.wake();
        });
    }

    std::string refused;
    const int port = server.bindTo("127.0.0.1", options.port, &refused);
    if (port <= 0) {
        std::fprintf(stderr, "vantoro-cloud: cannot listen on 127.0.0.1:%d: %s\n", options.port, refused.c_str());
        return 1;
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    services.shortLinks.setBaseUrl(base);
    services.social.setBaseUrl(base);
    services.ads.setBaseUrl(base);
    if (options.pushRelay) services.pushRelay.start();
    std::printf("vantoro-cloud: serving %s on http://127.0.0.1:%d\n", options.dataDir.c_str(), port);
    // The line is for whoever watches; a server started without an output serves all the same.
    std::fflush(stdout);
    std::clearerr(stdout);

    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        services.pushRelay.shutdown();  // the games waiting for pushes are answered at once
        services.queues.shutdown();     // and so are the queues' long polls
        server.shutdown();
    });
    server.serve();
    kill(getpid(), SIGTERM);  // wakes the stopper if the server ended by itself
    stopper.join();
    return 0;
}

int putFile(const std::filesystem::path& dataDir, const std::string& path, const std::filesystem::path& file) {
    std::optional<std::string> bytes = platform::readWholeFile(file);
    if (!bytes) {
        std::fprintf(stderr, "vantoro-cloud: cannot read %s\n", file.c_str());
        return 1;
    }
    Services services;
    if (!services.open(dataDir)) return 1;
    std::string error;
    if (!services.files.put(path, *bytes, &error)) {
        std::fprintf(stderr, "vantoro-cloud: %s\n", error.c_str());
        return 1;
    }
    std::printf("vantoro-cloud: %s now serves %s (%zu bytes, ETag %s)\n", path.c_str(), file.c_str(), bytes->size(),
                FileService::entityTag(*bytes).c_str());
    return 0;
}

int printTables(const std::filesystem::path& dataDir) {
    Services services;
    if (!services.open(dataDir, true)) return 1;
    std::printf("%s\n", listing(services.database.dump()).c_str());
    return 0;
}

int printQueue(const std::filesystem::path& dataDir, const std::string& name) {
    if (!QueueService::isQueue(name)) {
        std::fprintf(stderr, "vantoro-cloud: no queue named %s\n", name.c_str());
        return 1;
    }
    Services services;
    if (!services.open(dataDir, true)) return 1;
    std::printf("%s\n", listing(services.queues.dump(name)).c_str());
    return 0;
}

int printPushes(const std::filesystem::path& dataDir) {
    Services services;
    if (!services.open(dataDir, true)) return 1;
    std::printf("%s\n", listing(services.pushRelay.dump()).c_str());
    return 0;
}

int sendPromotion(const std::filesystem::path& dataDir, const std::string& token, const std::filesystem::path& file) {
    std::optional<std::string> bytes = platform::readWholeFile(file);
    if (!bytes) {
        std::fprintf(stderr, "vantoro-cloud: cannot read %s\n", file.c_str());
        return 1;
    }
    std::optional<platform::Json> promotion = platform::parseJson(*bytes, file.string());
    if (!promotion) {
        std::fprintf(stderr, "vantoro-cloud: %s is not JSON\n", file.c_str());
        return 1;
    }
    Services services;
    if (!services.open(dataDir)) return 1;
    std::string error;
    if (!services.pushRelay.keepPromotion(token, std::move(*promotion), &error)) {
        std::fprintf(stderr, "vantoro-cloud: %s\n", error.c_str());
        return 1;
    }
    std::printf("vantoro-cloud: a promotion waits for the game of %s\n", token.c_str());
    return 0;
}

}  // namespace cloud

namespace cloud {

int scriptAnalyticsAnswers(const std::filesystem::path& dataDir, const std::vector<int>& statuses) {
    Services services;
    if (!services.open(dataDir)) return 1;
    std::string error;
    if (!services.analytics.scriptAnswers(statuses, &error)) {
        std::fprintf(stderr, "vantoro-cloud: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int printAnalytics(const std::filesystem::path& dataDir, std::int64_t since, bool serviceEvents, bool kept) {
    Services services;
    if (!services.open(dataDir, true)) return 1;
    if (kept) {
        services.analytics.printKept();
        return 0;
    }
    std::string error;
    if (!services.analytics.print(since, serviceEvents, &error)) {
        std::fprintf(stderr, "vantoro-cloud: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace cloud

namespace cloud {

int configureAdProvider(const std::filesystem::path& dataDir, const std::string& provider,
                        std::optional<double> fillRate, std::optional<double> answerDelay) {
    Services services;
    if (!services.open(dataDir)) return 1;
    std::string error;
    if (!services.ads.configure(provider, fillRate, answerDelay, &error)) {
        std::fprintf(stderr, "vantoro-cloud: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int printAds(const std::filesystem::path& dataDir) {
    Services services;
    if (!services.open(dataDir, true)) return 1;
    std::printf("%s\n", listing(services.ads.dump()).c_str());
    return 0;
}

}  // namespace cloud
