/*
 * Keeps a running account of the bytes that stored analytics take and deletes the oldest items
 * once an account passes its bound. Two tables move together: analytics_kept has a row for each
 * item, analytics_usage the sum of those rows for each application, so a size check need not add
 * up the items. note() adds to both, drop() takes from both. A caller notes an item and then calls
 * keepWithinBounds() in the same transaction. drop() also deletes the data behind an item and
 * counts it in analytics_dropped, which summary() reports beside what is left.
 */
#include "analytics_ledger.h"

#include <algorithm>

#include "common/sql_bind.h"

namespace cloud {

namespace {

using platform::Json;
using Step = platform::Statement::Step;

// These texts are stored in the column "kind", and drop() and summary() compare against them. A
// changed text would leave rows already stored unmatched, and drop() would treat them as
// attributions.
const char* nameOf(AnalyticsLedger::Kind kind) {
    switch (kind) {
        case AnalyticsLedger::Kind::upload: return "upload";
        case AnalyticsLedger::Kind::events: return "events";
        case AnalyticsLedger::Kind::attribution: return "attribution";
    }
    return "";
}

// The one number a query answers; nothing when the store fails.
template <typename... Values>
std::optional<std::int64_t> number(platform::Database& db, std::string_view sql, const Values&... values) {
    auto s = bound(db, sql, values...);
    if (!s.isValid()) return std::nullopt;
    const Step step = s.step();
    // A query without a row counts as 0, not as a failure: an application not yet in
    // analytics_usage keeps 0 bytes, and keepWithinBounds() reads an id of 0 as "no item", since
    // AUTOINCREMENT ids start at 1.
    if (step == Step::Done) return 0;
    if (step != Step::Row) return std::nullopt;
    return s.columnInt64(0);
}

// A count of 0 writes nothing and succeeds. Otherwise the first drop makes the row and later ones
// add to it: 5 records and then 3 leave one row with 8.
bool countDropped(platform::Database& db, const char* what, std::int64_t count) {
    return count == 0 || execute(db,
                                 "INSERT INTO analytics_dropped (what, count) VALUES (?1, ?2) "
                                 "ON CONFLICT (what) DO UPDATE SET count = count + excluded.count",
                                 what, count);
}

// The analytics kept before there was a ledger, noted in the order they came.
constexpr const char* kNoteOldItems =
    "INSERT INTO analytics_kept (app_key, kind, item, bytes) SELECT app_key, kind, item, bytes FROM ("
    "  SELECT u.received AS at, u.app_key, 'upload' AS kind, u.id AS item, length(CAST(u.text AS BLOB)) + 64 + "
    "    COALESCE((SELECT SUM(length(CAST(r.record AS BLOB)) + 64) FROM analytics_records r WHERE r.upload = u.id), 0) "
    "    AS bytes FROM analytics_uploads u"
    "  UNION ALL SELECT received, app_key, 'attribution', id, length(CAST(body AS BLOB)) + 64 FROM analytics_attributions"
    "  UNION ALL SELECT MIN(received), '', 'events', 0, SUM(length(CAST(session AS BLOB)) + length(CAST(name AS BLOB)) + "
    "    length(CAST(parameters AS BLOB)) + 64) FROM analytics_service_events WHERE batch IS NULL HAVING COUNT(*) > 0"
    ") ORDER BY at;"
    "UPDATE analytics_service_events SET batch = (SELECT MAX(id) FROM analytics_kept WHERE kind = 'events') "
    "  WHERE batch IS NULL;"
    "INSERT INTO analytics_usage (app_key, bytes) SELECT app_key, SUM(bytes) FROM analytics_kept GROUP BY app_key;";

}  // namespace

bool AnalyticsLedger::prepare(platform::Database& db, std::string* error) {
    // The column "batch" is added before its index, which cannot be made without it. The tables of
    // records, batches and service events must exist by now.
    const bool made =
        db.exec("CREATE TABLE IF NOT EXISTS analytics_kept (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                "  app_key TEXT NOT NULL, kind TEXT NOT NULL, item INTEGER NOT NULL, bytes INTEGER NOT NULL);"
                "CREATE INDEX IF NOT EXISTS analytics_kept_by_app ON analytics_kept (app_key, id);"
                "CREATE TABLE IF NOT EXISTS analytics_usage (app_key TEXT PRIMARY KEY, bytes INTEGER NOT NULL);"
                "CREATE INDEX IF NOT EXISTS analytics_usage_by_bytes ON analytics_usage (bytes);"
                "CREATE TABLE IF NOT EXISTS analytics_dropped (what TEXT PRIMARY KEY, count INTEGER NOT NULL);"
                "CREATE INDEX IF NOT EXISTS analytics_records_by_upload ON analytics_records (upload);"
                "CREATE INDEX IF NOT EXISTS analytics_batches_by_upload ON analytics_batches (upload)") &&
        addColumn(db, "analytics_service_events", "batch", "INTEGER") &&
        db.exec("CREATE INDEX IF NOT EXISTS analytics_service_events_by_batch ON analytics_service_events (batch)");
    // Noted once, by whichever process comes first: a ledger that notes anything notes all.
    const bool noted = made && db.exec("BEGIN IMMEDIATE") &&
                       [&] {
                           // BEGIN IMMEDIATE takes the write lock before this count, so two
                           // processes starting together cannot both find the ledger empty and
                           // note the old items twice.
                           const auto known = number(db, "SELECT COUNT(*) FROM analytics_kept");
                           return known && (*known > 0 || db.exec(kNoteOldItems));
                       }() &&
                       db.exec("COMMIT");
    if (!noted) {
        *error = "cannot prepare the analytics ledger: " + db.lastErrorMessage();
        // Comes after the message is copied, because running another statement replaces the
        // database's last error.
        db.exec("ROLLBACK");
    }
    return noted;
}

std::string AnalyticsLedger::tooLarge(std::int64_t bytes) const {
    // The smaller bound decides, and an item exactly that large passes: with the default bounds
    // 33554432 bytes (32 MiB) are kept and one more is refused. Without this check
    // keepWithinBounds() could drop all the application's older items and then the new one too.
    const std::int64_t most = std::min(bounds_.bytes, bounds_.bytesPerApplication);
    if (bytes <= most) return "";
    return "it would keep " + std::to_string(bytes) + " bytes, more than the " + std::to_string(most) +
           " bytes the sink keeps for an application";
}

std::optional<std::int64_t> AnalyticsLedger::note(platform::Database& db, const std::string& app, Kind kind,
                                                  std::int64_t item, std::int64_t bytes) {
    if (!execute(db, "INSERT INTO analytics_kept (app_key, kind, item, bytes) VALUES (?1, ?2, ?3, ?4)", app,
                 nameOf(kind), item, bytes))
        return std::nullopt;
    // Read before the next statement, whose insert into analytics_usage can change the last row
    // id.
    const std::int64_t id = db.lastInsertRowId();
    // Raises the sum by the bytes just written to the ledger row. drop() subtracts that same
    // number, so the two tables agree as long as both statements stand or fall together.
    if (!execute(db,
                 "INSERT INTO analytics_usage (app_key, bytes) VALUES (?1, ?2) "
                 "ON CONFLICT (app_key) DO UPDATE SET bytes = bytes + excluded.bytes",
                 app, bytes))
        return std::nullopt;
    return id;
}

bool AnalyticsLedger::keepWithinBounds(platform::Database& db, const std::string& app) {
    // The application's own oldest first; past the bound of all, the oldest of the application
    // that keeps the most (fair_share.h), so that applications made up by the dozen never push
    // out another's.
    for (const bool all : {false, true}) {
        for (;;) {
            // Read again after each drop. With a bound of 100 for an application and three items
            // of 40, 120 is over, the oldest goes, and 80 ends the loop.
            const auto kept = all ? number(db, "SELECT COALESCE(SUM(bytes), 0) FROM analytics_usage")
                                  : number(db, "SELECT bytes FROM analytics_usage WHERE app_key = ?1", app);
            if (!kept) return false;
            if (*kept <= (all ? bounds_.bytes : bounds_.bytesPerApplication)) break;
            // The application that keeps the most is chosen anew each time. Say all may keep 60, A
            // has items of 20, 15 and 15, B of 10 and 30: A loses 20 and has 30, then B with 40 is
            // the largest and loses 10, and 60 is within the bound.
            const auto oldest =
                all ? number(db,
                             "SELECT id FROM analytics_kept WHERE app_key = (SELECT app_key FROM analytics_usage "
                             "ORDER BY bytes DESC, app_key LIMIT 1) ORDER BY id LIMIT 1")
                    : number(db, "SELECT id FROM analytics_kept WHERE app_key = ?1 ORDER BY id LIMIT 1", app);
            if (!oldest) return false;
            if (*oldest == 0) break;  // nothing left to drop
            if (!drop(db, *oldest)) return false;
        }
    }
    return true;
}

bool AnalyticsLedger::drop(platform::Database& db, std::int64_t id) {
    auto noted = bound(db, "SELECT app_key, kind, item, bytes FROM analytics_kept WHERE id = ?1", id);
    if (!noted.isValid() || noted.step() != Step::Row) return false;
    const std::string app = noted.columnText(0), kind = noted.columnText(1);
    const std::int64_t item = noted.columnInt64(2), bytes = noted.columnInt64(3);
    // The row's values are copied out first; the statement is closed before the row it read is
    // deleted.
    noted.finalize();
    bool done = true;
    if (kind == "upload") {
        // The order matters: db.changes() tells how many records went only until the next write,
        // and && runs the steps from left to right.
        done = execute(db, "DELETE FROM analytics_records WHERE upload = ?1", item) &&
               countDropped(db, "records", db.changes()) && execute(db, "DELETE FROM analytics_batches WHERE upload = ?1", item) &&
               execute(db, "DELETE FROM analytics_uploads WHERE id = ?1", item) && countDropped(db, "uploads", 1);
    } else if (kind == "events") {
        // Events are found by the ledger's own id, not by `item`, which is 0 for a batch.
        done = execute(db, "DELETE FROM analytics_service_events WHERE batch = ?1", id) &&
               countDropped(db, "events", db.changes());
    } else {
        done = execute(db, "DELETE FROM analytics_attributions WHERE id = ?1", item) && countDropped(db, "attributions", 1);
    }
    // An application left with no bytes loses its usage row, so summary() no longer lists it.
    return done && execute(db, "DELETE FROM analytics_kept WHERE id = ?1", id) &&
           execute(db, "UPDATE analytics_usage SET bytes = bytes - ?2 WHERE app_key = ?1", app, bytes) &&
           execute(db, "DELETE FROM analytics_usage WHERE app_key = ?1 AND bytes <= 0", app) &&
           countDropped(db, "bytes", bytes);
}

Json AnalyticsLedger::summary(platform::Database& db) {
    // An object from the start, so that an empty ledger gives {} and not null.
    Json applications = Json::object();
    std::int64_t total = 0;
    auto apps = bound(db, "SELECT app_key, bytes FROM analytics_usage ORDER BY app_key");
    while (apps.isValid() && apps.step() == Step::Row) {
        const std::string app = apps.columnText(0);
        total += apps.columnInt64(1);
        // Uploads and attributions are counted in the ledger, one row each. Records and events
        // need the join to their own tables, because one ledger row stands for a whole upload or
        // batch.
        applications[app] = {
            {"bytes", apps.columnInt64(1)},
            {"uploads", number(db, "SELECT COUNT(*) FROM analytics_kept WHERE app_key = ?1 AND kind = 'upload'", app).value_or(0)},
            {"records", number(db,
                               "SELECT COUNT(*) FROM analytics_records r JOIN analytics_kept k ON k.kind = 'upload' AND "
                               "k.item = r.upload WHERE k.app_key = ?1",
                               app)
                            .value_or(0)},
            {"events", number(db,
                              "SELECT COUNT(*) FROM analytics_service_events e JOIN analytics_kept k ON k.id = e.batch "
                              "WHERE k.app_key = ?1",
                              app)
                           .value_or(0)},
            {"attributions",
             number(db, "SELECT COUNT(*) FROM analytics_kept WHERE app_key = ?1 AND kind = 'attribution'", app).value_or(0)}};
    }
    // Starts with each name at 0, since analytics_dropped has no row for what was never dropped.
    Json dropped = {{"bytes", 0}, {"uploads", 0}, {"records", 0}, {"events", 0}, {"attributions", 0}};
    auto counts = bound(db, "SELECT what, count FROM analytics_dropped");
    while (counts.isValid() && counts.step() == Step::Row) dropped[counts.columnText(0)] = counts.columnInt64(1);
    return {{"bytes", total}, {"applications", std::move(applications)}, {"dropped", std::move(dropped)}};
}

}  // namespace cloud
