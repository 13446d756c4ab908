/*
 * Keeps analytics records in an SQLite file until they have been uploaded. Records enter the blobs
 * table without a batch; assignBatch stores a header and stamps the waiting records with its
 * number, pendingUpload joins all batches into one body, and deleteBatches removes those the
 * caller names. Two small name-and-value tables hold settings and user identifiers. open() must
 * succeed before anything else is used, and later failures show as false, an empty optional or a
 * fallback value.
 */
#include "services/analytics/zul_analytics_store.h"

#include "platform/core/log.h"
#include "platform/data/statement.h"
#include "platform/data/transaction.h"

namespace zul_analytics {

using platform::Statement;

namespace {

// For statements that return no rows: a row, an error or a failed prepare all count as failure.
bool done(Statement& statement) { return statement.isValid() && statement.step() == Statement::Step::Done; }

}  // namespace

bool Store::open(const std::filesystem::path& file) {
    std::error_code ignored;
    // Has to be asked before the database is opened, since opening creates the file.
    created_ = !std::filesystem::exists(file, ignored);
    std::filesystem::create_directories(file.parent_path(), ignored);
    if (!database_.open(file)) {
        platform::logf("analytics: cannot open the event store: %s", database_.lastErrorMessage().c_str());
        return false;
    }
    // Waits up to five seconds for a lock held by another connection before a statement fails as
    // busy.
    database_.setBusyTimeout(std::chrono::milliseconds(5000));
    // Every CREATE tolerates an existing table, so this runs on each open. A NULL batch marks a
    // record not yet assigned, and AUTOINCREMENT never reuses an id, so id order is the order of
    // insertion even after deletions.
    const bool prepared = database_.exec(
        "PRAGMA journal_mode=WAL;"
        // A commit survives the game being killed; only a power cut may take the last ones.
        "PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS info (name TEXT PRIMARY KEY, value TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS identifiers (name TEXT PRIMARY KEY, value TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS blobs (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, "
        "  session TEXT NOT NULL, body TEXT NOT NULL, batch INTEGER);"
        "CREATE INDEX IF NOT EXISTS blobs_batch ON blobs (batch);"
        "CREATE TABLE IF NOT EXISTS batches (seq INTEGER PRIMARY KEY, header TEXT NOT NULL);");
    if (!prepared) {
        platform::logf("analytics: cannot prepare the event store: %s", database_.lastErrorMessage().c_str());
        // Closed again so that a store without its tables is not left open.
        database_.close();
        return false;
    }
    return true;
}

std::optional<std::string> Store::info(const std::string& name) {
    Statement read = database_.prepare("SELECT value FROM info WHERE name = ?1");
    // A missing name and a failed read both give an empty optional; the caller cannot tell them
    // apart.
    if (!read.isValid() || !read.bindText(1, name) || read.step() != Statement::Step::Row) return std::nullopt;
    return read.columnText(0);
}

std::int64_t Store::infoInteger(const std::string& name, std::int64_t fallback) {
    const std::optional<std::string> text = info(name);
    if (!text || text->empty()) return fallback;
    // The fallback covers only missing or empty text. Text that does not start with a number gives
    // 0, and "12abc" gives 12.
    return std::strtoll(text->c_str(), nullptr, 10);
}

bool Store::setInfo(const std::string& name, const std::string& value) {
    // The name is the primary key, so an earlier value is replaced rather than duplicated.
    Statement put = database_.prepare("INSERT OR REPLACE INTO info (name, value) VALUES (?1, ?2)");
    return put.isValid() && put.bindText(1, name) && put.bindText(2, value) && done(put);
}

bool Store::removeInfo(const std::string& name) {
    Statement remove = database_.prepare("DELETE FROM info WHERE name = ?1");
    // True also when the name was not there, as deleting no rows is still a completed statement.
    return remove.isValid() && remove.bindText(1, name) && done(remove);
}

Identifiers Store::identifiers() {
    Identifiers all;
    Statement read = database_.prepare("SELECT name, value FROM identifiers ORDER BY name");
    while (read.isValid() && read.step() == Statement::Step::Row) all.emplace_back(read.columnText(0), read.columnText(1));
    return all;
}

std::optional<std::string> Store::identifier(const std::string& name) {
    Statement read = database_.prepare("SELECT value FROM identifiers WHERE name = ?1");
    if (!read.isValid() || !read.bindText(1, name) || read.step() != Statement::Step::Row) return std::nullopt;
    return read.columnText(0);
}

bool Store::setIdentifier(const std::string& name, const std::string& value) {
    // An empty value means removal, so this method never stores an empty identifier.
    if (value.empty()) {
        Statement remove = database_.prepare("DELETE FROM identifiers WHERE name = ?1");
        return remove.isValid() && remove.bindText(1, name) && done(remove);
    }
    Statement put = database_.prepare("INSERT OR REPLACE INTO identifiers (name, value) VALUES (?1, ?2)");
    return put.isValid() && put.bindText(1, name) && put.bindText(2, value) && done(put);
}

bool Store::addBlob(char kind, const std::string& session, const std::string& body) {
    // Prepared on first use and kept for later inserts. compactIfNeeded finalizes it, after which
    // this line prepares it anew.
    if (!addBlob_.isValid()) addBlob_ = database_.prepare("INSERT INTO blobs (kind, session, body) VALUES (?1, ?2, ?3)");
    Statement& add = addBlob_;
    // SQLite refuses new bindings on a statement that has been stepped and not reset. The second
    // reset leaves it idle after a failed step as well.
    add.reset();
    const bool ok = add.isValid() && add.bindText(1, std::string(1, kind)) && add.bindText(2, session) &&
                    add.bindText(3, body) && done(add);
    add.reset();
    return ok;
}

bool Store::hasUnassignedBlobs() {
    Statement read = database_.prepare("SELECT 1 FROM blobs WHERE batch IS NULL LIMIT 1");
    return read.isValid() && read.step() == Statement::Step::Row;
}

bool Store::assignBatch(std::int64_t seq, const std::string& header) {
    Statement add = database_.prepare("INSERT INTO batches (seq, header) VALUES (?1, ?2)");
    // The sequence number is the primary key, so a number already in use fails here, before any
    // record is stamped.
    if (!add.isValid() || !add.bindInt64(1, seq) || !add.bindText(2, header) || !done(add)) return false;
    // Takes every waiting record at once: with records 1 to 3 waiting and seq 7, all three get
    // batch 7, and a record added afterwards waits for the next batch.
    Statement assign = database_.prepare("UPDATE blobs SET batch = ?1 WHERE batch IS NULL");
    return assign.isValid() && assign.bindInt64(1, seq) && done(assign);
}

bool Store::removeLatestBlob(char kind, const std::string& session) {
    // Ids grow with insertion, so the highest one is the latest record of that kind and session,
    // whether or not it is in a batch. With no match the subquery is NULL, nothing is deleted and
    // the result is still true.
    Statement remove = database_.prepare(
        "DELETE FROM blobs WHERE id = (SELECT MAX(id) FROM blobs WHERE kind = ?1 AND session = ?2)");
    return remove.isValid() && remove.bindText(1, std::string(1, kind)) && remove.bindText(2, session) && done(remove);
}

Store::Upload Store::pendingUpload() {
    Upload upload;
    // Batches go in ascending number, each header directly followed by its own records in
    // insertion order. Records without a batch are not included. The returned list of numbers is
    // what deleteBatches needs once the upload is settled.
    Statement headers = database_.prepare("SELECT seq, header FROM batches ORDER BY seq");
    Statement blobs = database_.prepare("SELECT body FROM blobs WHERE batch = ?1 ORDER BY id");
    while (headers.isValid() && headers.step() == Statement::Step::Row) {
        const std::int64_t seq = headers.columnInt64(0);
        upload.batches.push_back(seq);
        upload.body += headers.columnText(1);
        // One statement serves all batches, so it must be reset before the next number is bound.
        blobs.reset();
        blobs.bindInt64(1, seq);
        while (blobs.isValid() && blobs.step() == Statement::Step::Row) upload.body += blobs.columnText(0);
    }
    return upload;
}

bool Store::deleteBatches(const std::vector<std::int64_t>& batches) {
    // Groups all the deletes: the commit is reached only if every record and header delete
    // succeeded.
    platform::Transaction transaction(database_);
    Statement blobs = database_.prepare("DELETE FROM blobs WHERE batch = ?1");
    Statement headers = database_.prepare("DELETE FROM batches WHERE seq = ?1");
    for (std::int64_t seq : batches) {
        blobs.reset();
        headers.reset();
        if (!blobs.bindInt64(1, seq) || !done(blobs) || !headers.bindInt64(1, seq) || !done(headers)) return false;
    }
    return transaction.commit();
}

std::int64_t Store::keptBytes() {
    // SUM over an empty table is NULL, which would make the whole addition NULL, hence IFNULL.
    // Records still waiting for a batch are counted too.
    Statement read = database_.prepare(
        "SELECT (SELECT IFNULL(SUM(LENGTH(body)), 0) FROM blobs) + (SELECT IFNULL(SUM(LENGTH(header)), 0) FROM batches)");
    if (!read.isValid() || read.step() != Statement::Step::Row) return 0;
    return read.columnInt64(0);
}

void Store::compactIfNeeded() {
    Statement free = database_.prepare("PRAGMA freelist_count");
    Statement count = database_.prepare("PRAGMA page_count");
    if (!free.isValid() || !count.isValid() || free.step() != Statement::Step::Row ||
        count.step() != Statement::Step::Row) {
        return;
    }
    const std::int64_t freePages = free.columnInt64(0), pages = count.columnInt64(0);
    // VACUUM fails while other statements on the connection are still active, so both reads are
    // ended first, and the kept insert statement below.
    free.finalize();
    count.finalize();
    // Rewriting the file is costly, so it must both have more than 256 free pages and be more than
    // half empty: 300 free of 500 qualifies, while 300 of 700 or 200 of 210 does not.
    if (freePages > 256 && freePages * 2 > pages) {
        addBlob_.finalize();
        database_.exec("VACUUM");
    }
}

}  // namespace zul_analytics
