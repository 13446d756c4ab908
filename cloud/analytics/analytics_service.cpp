/*
 * Takes in uploads, install attributions and batches of service events over HTTP and stores them
 * in the cloud store's database. registerRoutes() checks a request against its row of
 * kAnalyticsOperations, whose handler passes it to one of the accept methods. Each of these checks
 * and measures its input without the store's lock, then takes the lock, writes its rows in one
 * transaction, notes their bytes in the ledger and lets it drop old items before the commit.
 * prepare() has to run first, as it makes the tables. scriptAnswers() queues statuses that later
 * uploads are answered with instead of being kept.
 */
#include "analytics_service.h"

#include <chrono>
#include <cstdio>
#include <strings.h>

#include "common/cloud_text.h"
#include "http/http_server.h"
#include "http/operation_parameters.h"
#include "platform/data/gzip.h"
#include "platform/data/json.h"
#include "platform/data/statement.h"
#include "platform/data/transaction.h"

namespace cloud {

namespace {

using platform::Statement;

// The first bound is for an upload's body as sent, the second for what it inflates to: 1048576 and
// 8388608 bytes. The route carries both, and acceptUpload() applies the second itself when the
// body is still compressed.
constexpr std::size_t kLargestUpload = 1024 * 1024;
constexpr std::size_t kLargestInflatedUpload = 8 * 1024 * 1024;
constexpr std::size_t kLargestEventBatch = 1024 * 1024;
constexpr std::size_t kLargestAttribution = 64 * 1024;

// Seconds since the epoch with their fraction, the unit of the columns "received"; print()
// compares its `since` with them.
double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// For statements that return no rows. An invalid statement, a row or an error all count as
// failure, so one call after the binds settles whether the write was made.
bool done(Statement& statement) { return statement.isValid() && statement.step() == Statement::Step::Done; }

AnalyticsService::Answer fail(int status, const std::string& why) { return {status, why + "\n"}; }

// What a batch of the service's events takes: the members of its JSON object (its address
// none), each event the members kEvent names.
constexpr Operation<> kEventBatch = {.name = "a batch of events",
                                     .method = "POST",
                                     .path = "/analytics-service/v1/events",
                                     .parameters = {"apiKey", "events"},
                                     .body = Body::json,
                                     .limits = {.bodyBytes = kLargestEventBatch}};
// It has no method or path, since an event is never requested by itself: it only gives
// refusedMember() the names an event may have.
constexpr Operation<> kEvent = {.name = "an event", .parameters = {"session", "name", "parameters", "time"}, .body = Body::json};

// One batch of an upload: its header and the record lines after it.
struct Batch {
    // The primary key of analytics_batches, across all uploads: while a uuid is in that table, a
    // batch that carries it is not stored again.
    std::string uuid;
    std::int64_t seq = 0;
    std::vector<std::pair<std::string, std::string>> records;  // kind, line
    // The header's line as it came, stored as a record of kind "h" ahead of the batch's other
    // lines.
    std::string header;
};

}  // namespace

bool AnalyticsService::prepare(std::string* error) {
    std::lock_guard lock(store_.lock());
    // analytics_service_events is made here without its column "batch". The ledger's prepare()
    // adds it, so new and older databases get it the same way.
    const bool ok = store_.database().exec(
        "CREATE TABLE IF NOT EXISTS analytics_uploads (id INTEGER PRIMARY KEY AUTOINCREMENT, received REAL NOT NULL, "
        "  app_key TEXT NOT NULL, install_id TEXT NOT NULL, upload_time TEXT NOT NULL, client_version TEXT NOT NULL, "
        "  first_session INTEGER NOT NULL, text BLOB NOT NULL);"
        "CREATE TABLE IF NOT EXISTS analytics_batches (uuid TEXT PRIMARY KEY, upload INTEGER NOT NULL, "
        "  seq INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS analytics_records (id INTEGER PRIMARY KEY AUTOINCREMENT, upload INTEGER NOT NULL, "
        "  batch TEXT NOT NULL, kind TEXT NOT NULL, received REAL NOT NULL, record TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS analytics_attributions (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "  received REAL NOT NULL, app_key TEXT NOT NULL, body TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS analytics_service_events (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "  received REAL NOT NULL, session TEXT NOT NULL, name TEXT NOT NULL, parameters TEXT NOT NULL, "
        "  time REAL NOT NULL);"
        "CREATE TABLE IF NOT EXISTS analytics_scripted_answers (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "  status INTEGER NOT NULL);");
    if (!ok) *error = "cannot prepare the analytics tables: " + store_.database().lastErrorMessage();
    // The ledger comes second because it indexes tables made above and adds a column to one. When
    // the tables fail it is not called, and the first reason stays in `error`.
    return ok && ledger_.prepare(store_.database(), error);
}

// Takes the oldest queued status and deletes its row, so that it answers one upload only. It does
// not lock: the caller must hold the store's lock, or two uploads could read the same row. With an
// empty queue, or when the store fails, it returns nothing and the upload is handled as usual.
std::optional<int> AnalyticsService::takeScriptedAnswer() {
    platform::Database& db = store_.database();
    Statement next = db.prepare("SELECT id, status FROM analytics_scripted_answers ORDER BY id LIMIT 1");
    if (!next.isValid() || next.step() != Statement::Step::Row) return std::nullopt;
    const std::int64_t id = next.columnInt64(0);
    const int status = next.columnInt(1);
    // Both columns are copied out before this, since the row cannot be read once the statement is
    // finalized.
    next.finalize();
    Statement remove = db.prepare("DELETE FROM analytics_scripted_answers WHERE id = ?1");
    if (!remove.isValid() || !remove.bindInt64(1, id) || !done(remove)) return std::nullopt;
    return status;
}

AnalyticsService::Answer AnalyticsService::acceptUpload(const Upload& upload) {
    {
        // The block ends the lock before the body is inflated and parsed, which can take a while.
        // A queued status is answered without looking at the body, and nothing of that upload is
        // kept.
        std::lock_guard lock(store_.lock());
        if (std::optional<int> scripted = takeScriptedAnswer()) return {*scripted, "scripted answer\n"};
    }
    // The first two bytes decide, not the header: a gzip stream begins with 1f 8b. The size is
    // tested first, so an empty body or one of a single byte is not read past its end.
    const bool isGzip = upload.body.size() >= 2 && upload.body[0] == '\x1f' && upload.body[1] == '\x8b';
    // Stays empty when the body does not start as gzip and its header did not call it gzip either.
    // Plain text without that header is therefore refused with 400.
    std::optional<platform::Bytes> text;
    bool overLimit = false;
    if (isGzip) {
        text = platform::inflateGzipOrZlib(upload.body, kLargestInflatedUpload, &overLimit);
    } else if (upload.gzipEncoded) {
        text = upload.body;  // the transport took the gzip off
    }
    // Tested before `text`, so that a body over the limit is answered 413 whatever the inflater
    // returned.
    if (overLimit)
        return fail(413, "the body inflates to more than " + std::to_string(kLargestInflatedUpload) + " bytes");
    if (!text) return fail(400, "the body is not gzip");

    // Split into batches: a header line opens one, the lines after it are its records.
    std::vector<Batch> batches;
    // The start of the next line. In "a\n\nb", 4 bytes long, the lines start at 0, 2 and 3; the
    // one at 2 is empty and skipped. The last has no line end, so `end` becomes 4 and `at` 5,
    // which ends the loop.
    size_t at = 0;
    while (at < text->size()) {
        size_t end = text->find('\n', at);
        if (end == std::string::npos) end = text->size();
        const std::string_view line(text->data() + at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        const JsonBody read = readJsonBody(line, "analytics record");
        const std::optional<platform::Json>& record = read.value;
        if (!record || !record->is_object() || !record->contains("dt") || !(*record)["dt"].is_string()) {
            return fail(400, "a line is not a JSON record");
        }
        if (const auto why = refusedRepeat(read, "a line of an upload")) return fail(400, *why);
        const std::string kind = (*record)["dt"].get<std::string>();
        // A header opens a batch and is not put among its records. The lines that follow go to
        // this batch until the next header.
        if (kind == "h") {
            Batch batch;
            batch.uuid = record->value("u", "");
            batch.seq = record->value("seq", std::int64_t{0});
            batch.header = std::string(line);
            if (batch.uuid.empty()) return fail(400, "a batch header has no \"u\"");
            batches.push_back(std::move(batch));
            continue;
        }
        // Such a record has no uuid to be stored under, and back() on an empty vector is
        // undefined.
        if (batches.empty()) return fail(400, "a record comes before any batch header");
        // The line is copied as the client wrote it, not written again from the parsed JSON, so
        // print() gives back the same text.
        batches.back().records.emplace_back(kind, std::string(line));
    }

    // The text and every line are kept (lines of batches taken before are not kept again).
    const auto lineBytes = [](const std::string& line) {
        // The size of one stored row as the ledger measures it: its text and a fixed 64 bytes. The
        // ledger's prepare() uses the same measure for old items.
        return static_cast<std::int64_t>(line.size()) + AnalyticsLedger::kRowBytes;
    };
    // The text is stored whole and each line once more, so both count. A header and two records of
    // 100 bytes, each with a line end, make a text of 303 bytes: 303 + 64 and three times 100 + 64
    // give 859.
    std::int64_t bytes = lineBytes(*text);
    for (const Batch& batch : batches) {
        bytes += lineBytes(batch.header);
        for (const auto& record : batch.records) bytes += lineBytes(record.second);
    }
    // Measured before batches already taken are known, so an upload sent again is held to its full
    // size here.
    if (const std::string why = ledger_.tooLarge(bytes); !why.empty()) return fail(413, "the upload is not kept: " + why);

    // Declared before the transaction and so destroyed after it: on every return the transaction
    // ends while the lock is still held.
    std::lock_guard lock(store_.lock());
    platform::Database& db = store_.database();
    // One time for the upload and all its records, so a given `since` in print() takes in all of
    // them or none.
    const double received = nowSeconds();
    platform::Transaction transaction(db);
    Statement addUpload = db.prepare(
        "INSERT INTO analytics_uploads (received, app_key, install_id, upload_time, client_version, first_session, text) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!transaction.isActive() || !addUpload.isValid() || !addUpload.bindDouble(1, received) ||
        !addUpload.bindText(2, upload.appKey) || !addUpload.bindText(3, upload.installId) ||
        !addUpload.bindText(4, upload.uploadTime) || !addUpload.bindText(5, upload.clientVersion) ||
        !addUpload.bindInt(6, upload.firstSession ? 1 : 0) || !addUpload.bindBlob(7, *text) || !done(addUpload)) {
        return fail(500, "the store refused the upload");
    }
    // Read before the batches are added, because their inserts change the last row id. Batches,
    // records and the ledger all refer to the upload by it.
    const std::int64_t uploadId = db.lastInsertRowId();
    // OR IGNORE makes a uuid that is already there a successful insert of no row, so a repeated
    // batch is not mistaken for a failure of the store.
    Statement addBatch = db.prepare("INSERT OR IGNORE INTO analytics_batches (uuid, upload, seq) VALUES (?1, ?2, ?3)");
    Statement addRecord = db.prepare(
        "INSERT INTO analytics_records (upload, batch, kind, received, record) VALUES (?1, ?2, ?3, ?4, ?5)");
    int kept = 0;
    for (const Batch& batch : batches) {
        // A SQLite statement that has run must be reset before new values can be bound to it; the
        // same holds for addRecord below.
        addBatch.reset();
        if (!addBatch.bindText(1, batch.uuid) || !addBatch.bindInt64(2, uploadId) || !addBatch.bindInt64(3, batch.seq) ||
            !done(addBatch)) {
            return fail(500, "the store refused a batch");
        }
        // db.changes() speaks of the latest write, so it is read before any other. A uuid used
        // twice within one upload ends here too: the second batch is skipped.
        if (db.changes() == 0) {  // taken before: sent again after a lost answer
            // These lines are not stored again, so their bytes come off, while the upload's text
            // stays counted because its row was added above. Of an upload measured at 859 bytes,
            // 367 of them for the text, a full repeat notes 367.
            bytes -= lineBytes(batch.header);
            for (const auto& record : batch.records) bytes -= lineBytes(record.second);
            continue;
        }
        // The header goes first, so it gets the lowest id of its batch and print(), which sorts by
        // id, shows it before its records.
        std::vector<std::pair<std::string, std::string>> lines = {{"h", batch.header}};
        lines.insert(lines.end(), batch.records.begin(), batch.records.end());
        for (const auto& [kind, line] : lines) {
            addRecord.reset();
            if (!addRecord.bindInt64(1, uploadId) || !addRecord.bindText(2, batch.uuid) || !addRecord.bindText(3, kind) ||
                !addRecord.bindDouble(4, received) || !addRecord.bindText(5, line) || !done(addRecord)) {
                return fail(500, "the store refused a record");
            }
            // Headers count as well: a new batch with two records answers 3, and an upload whose
            // batches were all taken before answers 0.
            ++kept;
        }
    }
    // `bytes` is final only after the loop. The note has to come before keepWithinBounds(), which
    // otherwise would not see the new item in the sums; older uploads it drops go in the same
    // transaction.
    if (!ledger_.note(db, upload.appKey, AnalyticsLedger::Kind::upload, uploadId, bytes) ||
        !ledger_.keepWithinBounds(db, upload.appKey))
        return fail(500, "the store refused to note the upload");
    if (!transaction.commit()) return fail(500, "the store could not commit");
    return {200, "{\"records\":" + std::to_string(kept) + "}\n"};
}

AnalyticsService::Answer AnalyticsService::acceptAttribution(const std::string& appKey, std::string_view body) {
    // The body is kept as it came, in one row, so its size and one row's 64 bytes are all there is
    // to count.
    const std::int64_t bytes = static_cast<std::int64_t>(body.size()) + AnalyticsLedger::kRowBytes;
    if (const std::string why = ledger_.tooLarge(bytes); !why.empty())
        return fail(413, "the attribution is not kept: " + why);
    std::lock_guard lock(store_.lock());
    platform::Database& db = store_.database();
    platform::Transaction transaction(db);
    Statement add = db.prepare("INSERT INTO analytics_attributions (received, app_key, body) VALUES (?1, ?2, ?3)");
    // The chain runs from left to right and stops at the first failure. lastInsertRowId() is read
    // once the insert is done and before note() inserts a row of its own, and the commit comes
    // last.
    if (!transaction.isActive() || !add.isValid() || !add.bindDouble(1, nowSeconds()) || !add.bindText(2, appKey) ||
        !add.bindText(3, body) || !done(add) ||
        !ledger_.note(db, appKey, AnalyticsLedger::Kind::attribution, db.lastInsertRowId(), bytes) ||
        !ledger_.keepWithinBounds(db, appKey) || !transaction.commit()) {
        return fail(500, "the store refused the attribution");
    }
    return {200, "{}\n"};
}

AnalyticsService::Answer AnalyticsService::acceptServiceEvents(std::string_view body) {
    JsonBody read = readJsonBody(body, "analytics service batch");
    std::optional<platform::Json>& batch = read.value;
    if (!batch || !batch->is_object()) return fail(400, "the body is not a JSON object");
    if (const auto why = refusedRepeat(read, kEventBatch.name)) return fail(400, *why);
    if (const auto why = refusedMember(*batch, kEventBatch)) return fail(400, *why);
    if (!batch->contains("events") || !(*batch)["events"].is_array()) return fail(400, "\"events\" must be an array");
    const platform::Json& events = (*batch)["events"];
    // Every event is checked before any is kept: a batch is kept whole or not at all.
    for (size_t i = 0; i < events.size(); ++i) {
        const platform::Json& event = events[i];
        // Events are numbered from 0, as in "event 0: not an object", which names the first.
        const std::string which = "event " + std::to_string(i) + ": ";
        if (!event.is_object()) return fail(400, which + "not an object");
        if (const auto why = refusedMember(event, kEvent)) return fail(400, which + *why);
        // Only the name is required. A missing session becomes "", a missing time 0 and missing
        // parameters an empty object when the events are copied below.
        if (!event.contains("name") || !event["name"].is_string()) return fail(400, which + "\"name\" must be a text");
        if (event.contains("session") && !event["session"].is_string())
            return fail(400, which + "\"session\" must be a text");
        if (event.contains("time") && !event["time"].is_number()) return fail(400, which + "\"time\" must be a number");
        if (event.contains("parameters") && !event["parameters"].is_object())
            return fail(400, which + "\"parameters\" must be an object");
    }
    struct Kept {
        std::string session, name, parameters;
        double time;
    };
    std::vector<Kept> kept;
    std::int64_t bytes = 0;
    for (const platform::Json& event : events) {
        const platform::Json parameters = event.contains("parameters") ? event["parameters"] : platform::Json::object();
        // Relies on the checks above: the JSON library's value() throws when a member is there
        // with a type that does not fit.
        kept.push_back({event.value("session", ""), event["name"].get<std::string>(), platform::writeJson(parameters),
                        event.value("time", 0.0)});
        // An event with the session "s1", the name "open" and parameters written as {} counts 2 +
        // 4 + 2 + 64 = 72 bytes.
        bytes += static_cast<std::int64_t>(kept.back().session.size() + kept.back().name.size() +
                                           kept.back().parameters.size()) +
                 AnalyticsLedger::kRowBytes;
    }
    if (const std::string why = ledger_.tooLarge(bytes); !why.empty()) return fail(413, "the events are not kept: " + why);
    // An apiKey that is missing or not a text is not refused: the batch is then kept under the
    // application "", as are the events from before the ledger.
    const std::string app = batch->contains("apiKey") && (*batch)["apiKey"].is_string() ? (*batch)["apiKey"].get<std::string>()
                                                                                        : std::string();
    std::lock_guard lock(store_.lock());
    platform::Database& db = store_.database();
    platform::Transaction transaction(db);
    // Noted before its rows are stored, unlike an upload, because each event carries the ledger's
    // id in its column "batch", and drop() finds the events by it. `item` is 0, as a batch has no
    // row of its own.
    const auto noted = transaction.isActive() ? ledger_.note(db, app, AnalyticsLedger::Kind::events, 0, bytes) : std::nullopt;
    if (!noted) return fail(500, "the store refused the events");
    Statement add = db.prepare(
        "INSERT INTO analytics_service_events (received, session, name, parameters, time, batch) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    const double received = nowSeconds();
    for (const Kept& event : kept) {
        add.reset();
        if (!add.bindDouble(1, received) || !add.bindText(2, event.session) || !add.bindText(3, event.name) ||
            !add.bindText(4, event.parameters) || !add.bindDouble(5, event.time) || !add.bindInt64(6, *noted) ||
            !done(add)) {
            return fail(500, "the store refused an event");
        }
    }
    // Runs once all events are in. Past the bound of all applications the new batch can itself be
    // the item dropped, and events added after that would belong to no item.
    if (!ledger_.keepWithinBounds(db, app)) return fail(500, "the store refused the events");
    if (!transaction.commit()) return fail(500, "the store could not commit");
    return {200, "{}\n"};
}

// The statuses are used in the order given, since takeScriptedAnswer() goes by id. They wait in
// the database, so the process that queues them need not be the one that answers uploads.
bool AnalyticsService::scriptAnswers(const std::vector<int>& statuses, std::string* error) {
    std::lock_guard lock(store_.lock());
    Statement add = store_.database().prepare("INSERT INTO analytics_scripted_answers (status) VALUES (?1)");
    for (int status : statuses) {
        add.reset();
        if (!add.bindInt(1, status) || !done(add)) {
            *error = "cannot queue the answer: " + store_.database().lastErrorMessage();
            return false;
        }
    }
    return true;
}

bool AnalyticsService::print(std::int64_t since, bool serviceEvents, std::string* error) {
    std::lock_guard lock(store_.lock());
    // `since` is in seconds and included in the range. Records are printed as the stored lines,
    // batch headers among them; service events are put together again from their columns.
    Statement read =
        serviceEvents
            ? store_.database().prepare("SELECT session, name, parameters, time FROM analytics_service_events "
                                        "WHERE received >= ?1 ORDER BY id")
            : store_.database().prepare("SELECT record FROM analytics_records WHERE received >= ?1 ORDER BY id");
    if (!read.isValid() || !read.bindInt64(1, since)) {
        *error = "cannot read the analytics tables: " + store_.database().lastErrorMessage();
        return false;
    }
    while (read.step() == Statement::Step::Row) {
        if (serviceEvents) {
            // The ordered type keeps the members in the order they are set here.
            platform::OrderedJson event;
            event["session"] = read.columnText(0);
            event["name"] = read.columnText(1);
            // Parsed again so that the parameters print as a nested object and not as a quoted
            // text. The last argument turns the parser's exceptions off.
            event["parameters"] = platform::OrderedJson::parse(read.columnText(2), nullptr, false);
            event["time"] = read.columnDouble(3);
            std::printf("%s\n", platform::writeJson(event).c_str());
        } else {
            std::printf("%s\n", read.columnText(0).c_str());
        }
    }
    return true;
}

void AnalyticsService::printKept() {
    // summary() runs several queries and does not lock, so the lock is held here to keep other
    // holders from changing the tables between them.
    std::lock_guard lock(store_.lock());
    std::printf("%s\n", listing(AnalyticsLedger::summary(store_.database())).c_str());
}

namespace {

// The sink's operations, one row each: what each takes (an upload no parameter, its records
// kept as they come; an attribution the fields of its form; a batch of events the members of
// its JSON object; anything else is refused, 400 naming it, not ignored), its route and the
// bounds of its body, what answers it, and the type of its answers where it is not the sink's
// own (an attribution's are JSON whatever their status; the others' are JSON, and a refusal
// plain text).
using SinkHandler = AnalyticsService::Answer (*)(AnalyticsService& sink, const Request& request);
// The handlers capture nothing, which lets each lambda convert to the plain function pointer
// SinkHandler; one with a capture would not compile. What a handler needs has to come through its
// two arguments.
constexpr Operation<SinkHandler> kAnalyticsOperations[] = {
    {.name = "an upload",
     .method = "POST",
     .path = R"(/api/v2/applications/([^/]+)/uploads)",
     .body = Body::whole,
     .headers = {"x-install-id", "x-upload-time", "x-client-version", "ll-first-session"},
     .handler = [](AnalyticsService& sink, const Request& request) {
         AnalyticsService::Upload upload;
         upload.appKey = request.matches[1];
         upload.installId = request.header("x-install-id");
         upload.uploadTime = request.header("x-upload-time");
         upload.clientVersion = request.header("x-client-version");
         // Only the exact text "true" marks a first session; anything else is stored as 0.
         upload.firstSession = request.header("ll-first-session") == "true";
         // Compared without regard to case. acceptUpload() looks at this flag only when the body
         // does not start as gzip.
         upload.gzipEncoded = strcasecmp(request.header("Content-Encoding").c_str(), "gzip") == 0;
         upload.body = request.body;
         return sink.acceptUpload(upload);
     },
     .limits = {.bodyBytes = kLargestUpload, .inflatedBytes = kLargestInflatedUpload}},
    {.name = "an attribution",
     .method = "POST",
     .path = R"(/fb_install/([^/]+))",
     .parameters = {"fb_attrib_first", "fb_attrib_first_date", "dpid_type", "dpid", "install_id"},
     .handler = [](AnalyticsService& sink, const Request& request) {
         return sink.acceptAttribution(request.matches[1], request.body);
     },
     .limits = {.bodyBytes = kLargestAttribution},
     .answerType = "application/json"},
    {.name = kEventBatch.name,
     .method = kEventBatch.method,
     .path = kEventBatch.path,
     .parameters = kEventBatch.parameters,
     .body = kEventBatch.body,
     .handler = [](AnalyticsService& sink, const Request& request) { return sink.acceptServiceEvents(request.body); },
     .limits = kEventBatch.limits},
};

}  // namespace

// Built from the same table that registerRoutes() serves, so a row added there shows up in both.
std::vector<Operation<>> AnalyticsService::operations() { return described(kAnalyticsOperations); }

void AnalyticsService::registerRoutes(HttpServer& server) {
    // Each route keeps a reference to its row and a pointer to this service. The table has static
    // storage and outlives the routes; the service itself must live as long as the server may call
    // them.
    for (const auto& operation : kAnalyticsOperations)
        server.route(std::string(operation.method), std::string(operation.path),
                     [this, &operation](const Request& request, Response& response) {
                         // Checked before the handler runs, so a refused upload does not use up a
                         // scripted answer.
                         const auto why = refusedRequest(request, operation);
                         const Answer answer = why ? fail(400, *why) : operation.handler(*this, request);
                         response.status = answer.status;
                         const std::string_view type = !operation.answerType.empty() ? operation.answerType
                                                       : answer.status == 200         ? "application/json"
                                                                                      : "text/plain";
                         response.setContent(answer.body, type);
                     },
                     operation.limits, plainRefusal);
}

}  // namespace cloud
