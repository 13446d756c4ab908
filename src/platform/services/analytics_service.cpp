/*
 * Keeps application events in an SQLite table and posts them in batches to an HTTP collector.
 * Callers only capture values and hand closures to queue_, which opens the store when first needed
 * and runs inserts, reads, requests and deletes one after another, so database_ needs no lock of
 * its own. mutex_ guards the key and session, which several threads touch. Rows are deleted only
 * after an answer that settles the batch, so an event may be sent twice but is not lost to a
 * failed request.
 */
#include "platform/services/analytics_service.h"

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/data/statement.h"
#include "platform/device/device_identifier.h"
#include "platform/device/settings.h"
#include "platform/net/http_client.h"
#include "platform/storage/profile.h"

namespace platform {

namespace {

constexpr const char* kDefaultCollector = "http://127.0.0.1:8080/analytics-service/v1/events";

// Guards the pointer in sharedSlot(), not the service behind it.
std::mutex gSharedMutex;
AnalyticsService*& sharedSlot() {
    static AnalyticsService* library = nullptr;
    return library;
}

// Parameter values as the service keeps them: texts and numbers as they are, anything else as
// its JSON text.
Json cleanParameters(const Json& parameters) {
    Json clean = Json::object();
    if (!parameters.is_object()) return clean;
    for (const auto& [key, value] : parameters.items()) {
        // A value of true is kept as the text "true", and a nested object as its JSON text.
        clean[key] = (value.is_string() || value.is_number()) ? value : Json(writeJson(value));
    }
    return clean;
}

// Decides whether a batch is finished with. A refusal such as 400 counts, because sending the same
// rows again would hold up the events behind them; 429, 503 or 302 gives false and the rows stay.
bool accepted(const HttpResponse& response) {
    if (response.failed()) return false;
    if (response.status >= 200 && response.status < 300) return true;
    return response.status >= 400 && response.status < 500 && response.status != 408 && response.status != 429;
}

}  // namespace

AnalyticsService::AnalyticsService(std::filesystem::path file) : file_(std::move(file)) {}

// database_ is declared after queue_ and so is destroyed before it. Draining here lets queued
// closures finish while the members they use still exist.
AnalyticsService::~AnalyticsService() { queue_.drain(); }

AnalyticsService& AnalyticsService::shared() {
    std::lock_guard lock(gSharedMutex);
    AnalyticsService*& library = sharedSlot();
    if (library == nullptr) {
        library = new AnalyticsService(Profile::shared().root() / "Library" / "Application Support" /
                                       "AnalyticsService.sqlite");
    }
    return *library;
}

void AnalyticsService::resetShared() {
    AnalyticsService* old = nullptr;
    {
        std::lock_guard lock(gSharedMutex);
        std::swap(old, sharedSlot());
    }
    // Deleted outside the lock: the destructor waits for queued work, perhaps a request with a
    // 60-second timeout, and shared() would block meanwhile. References obtained from shared()
    // earlier are dangling after this.
    delete old;
}

// Runs on queue_. A failure closes the database again, so isOpen() does not hide it and the next
// event or send tries afresh.
bool AnalyticsService::openStore() {
    if (database_.isOpen()) return true;
    std::error_code ignored;
    std::filesystem::create_directories(file_.parent_path(), ignored);
    if (!database_.open(file_) ||
        !database_.exec("CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                        "session TEXT NOT NULL, name TEXT NOT NULL, parameters TEXT NOT NULL, time REAL NOT NULL)")) {
        logf("analytics service: cannot open its store: %s", database_.lastErrorMessage().c_str());
        database_.close();
        return false;
    }
    database_.setBusyTimeout(std::chrono::milliseconds(2000));
    return true;
}

void AnalyticsService::startSession(const std::string& apiKey) {
    {
        std::lock_guard lock(mutex_);
        apiKey_ = apiKey;
        session_ = makeRandomUuid();
    }
    // The key must be stored first, because sendKept() gives up when it finds none.
    sendPending();
}

bool AnalyticsService::hasSession() const {
    std::lock_guard lock(mutex_);
    return !session_.empty();
}

void AnalyticsService::logEvent(const std::string& name, const Json& parameters) {
    std::string session;
    {
        std::lock_guard lock(mutex_);
        session = session_;
    }
    if (name.empty()) return;
    const double time = calendarNow() + kReferenceDateUnixSeconds;
    // The parameters become text in the capture, on the calling thread, so the closure holds no
    // reference to the caller's Json. Session and time are also those of the call, even if a new
    // session starts before the insert runs.
    queue_.async([this, session, name, text = writeJson(cleanParameters(parameters)), time] {
        if (!openStore()) return;
        Statement add = database_.prepare("INSERT INTO events (session, name, parameters, time) VALUES (?1, ?2, ?3, ?4)");
        if (!add.isValid() || !add.bindText(1, session) || !add.bindText(2, name) || !add.bindText(3, text) ||
            !add.bindDouble(4, time) || add.step() != Statement::Step::Done) {
            logf("analytics service: an event could not be kept: %s", database_.lastErrorMessage().c_str());
        }
    });
}

void AnalyticsService::sendPending() {
    queue_.async([this] { sendKept(); });
}

void AnalyticsService::sendKept() {
    std::string apiKey;
    {
        std::lock_guard lock(mutex_);
        apiKey = apiKey_;
    }
    if (apiKey.empty() || !openStore()) return;
    // Takes the oldest 5000. With 5200 events kept, the other 200 wait for the next send, as
    // nothing here loops.
    Statement read = database_.prepare("SELECT id, session, name, parameters, time FROM events ORDER BY id LIMIT 5000");
    Json events = Json::array();
    std::int64_t last = 0;
    while (read.isValid() && read.step() == Statement::Step::Row) {
        last = read.columnInt64(0);
        events.push_back({{"session", read.columnText(1)},
                          {"name", read.columnText(2)},
                          {"parameters", parseJson(read.columnText(3), "kept event").value_or(Json::object())},
                          {"time", read.columnDouble(4)}});
    }
    // Ends the read before the slow request and before the DELETE on the same table.
    read.finalize();
    if (events.empty()) return;

    HttpRequest request;
    request.url = Settings::shared().string("analyticsServiceURL", kDefaultCollector);
    if (request.url.empty()) return;  // no collector: everything stays in the profile
    request.method = "POST";
    request.headers.set("Content-Type", "application/json");
    request.body = writeJson(Json{{"apiKey", apiKey}, {"events", events}});
    request.timeoutSeconds = 60;
    const HttpResponse response = HttpClient::shared().perform(request);
    if (!accepted(response)) return;  // kept for the next batch
    // Inserts share this serial queue and AUTOINCREMENT gives newer rows higher ids, so an event
    // logged during the request lies above last and survives. If the delete fails, the batch goes
    // out again next time.
    Statement done = database_.prepare("DELETE FROM events WHERE id <= ?1");
    if (!done.isValid() || !done.bindInt64(1, last) || done.step() != Statement::Step::Done) {
        logf("analytics service: sent events could not be removed: %s", database_.lastErrorMessage().c_str());
    }
}

void AnalyticsService::waitUntilIdle() { queue_.drain(); }

std::vector<AnalyticsServiceEvent> AnalyticsService::keptEvents() {
    std::vector<AnalyticsServiceEvent> kept;
    // Waits its turn behind inserts already queued, so those events are in the result.
    queue_.sync([&] {
        if (!openStore()) return;
        Statement read = database_.prepare("SELECT session, name, parameters, time FROM events ORDER BY id");
        while (read.isValid() && read.step() == Statement::Step::Row) {
            kept.push_back({read.columnText(0), read.columnText(1),
                            parseJson(read.columnText(2), "kept event").value_or(Json::object()), read.columnDouble(3)});
        }
    });
    return kept;
}

}  // namespace platform
