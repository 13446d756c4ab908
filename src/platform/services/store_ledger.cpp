// The store's ledger (see store_ledger.h).
#include "platform/services/store_ledger.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/console_log.h"
#include "platform/core/log.h"
#include "platform/data/database.h"
#include "platform/data/salvage.h"
#include "platform/data/write_ahead_log.h"
#include "platform/storage/damaged_file.h"

namespace platform {

namespace {

// The order is a contract: readRow reads by these positions, 0 to 7, and startAfresh binds its
// values in the same order, 1 to 8.
constexpr const char* kColumns = "id, product, state, error, date, original, finished, seq";

// Whether the file holds the ledger's own schema and nothing else: the transactions table with
// its columns as the ledger makes them (and its primary key's index), or no table yet. A file
// whose schema was changed can pass SQLite's checks yet refuse every row the ledger records.
enum class Schema { Ours, Other, Unread };
// Unread means a query failed and says nothing about the schema itself; openChecked then looks at
// the database's result code to tell damage from a file that is merely unavailable.
Schema schemaOf(Database& db) {
    Statement objects = db.prepare("SELECT type, name FROM sqlite_master");
    if (!objects.isValid()) return Schema::Unread;
    Statement::Step step;
    while ((step = objects.step()) == Statement::Step::Row) {
        const std::string kind = objects.columnText(0), name = objects.columnText(1);
        if (!(kind == "table" && name == "transactions") &&
            !(kind == "index" && name == "sqlite_autoindex_transactions_1"))
            return Schema::Other;
    }
    if (step != Statement::Step::Done) return Schema::Unread;
    // "name type notnull pk" of each column, in order.
    static const char* const kShape[] = {
        "id TEXT 0 1",         "product TEXT 1 0", "state INTEGER 1 0",    "error INTEGER 1 0",
        "date REAL 1 0",       "original TEXT 0 0", "finished INTEGER 1 0", "seq INTEGER 1 0"};
    Statement columns = db.prepare("PRAGMA table_info(transactions)");
    if (!columns.isValid()) return Schema::Unread;
    size_t n = 0;
    while ((step = columns.step()) == Statement::Step::Row) {
        // From table_info, column 1 is the name, 2 the type, 3 the not-null flag and 5 the primary
        // key position. The id column gives "id TEXT 0 1": not declared NOT NULL, and first in the
        // key.
        const std::string shape = columns.columnText(1) + " " + columns.columnText(2) + " " +
                                  std::to_string(columns.columnInt(3)) + " " + std::to_string(columns.columnInt(5));
        // The bound is tested before kShape is indexed, so a ninth column returns Other instead of
        // reading past the array. Column order counts as well as content.
        if (n >= std::size(kShape) || shape != kShape[n++]) return Schema::Other;
    }
    if (step != Statement::Step::Done) return Schema::Unread;
    // No columns means that the table does not exist yet, and createTable will make it. A number
    // between none and all means that trailing columns are missing.
    return n == 0 || n == std::size(kShape) ? Schema::Ours : Schema::Other;
}

// One row as it is kept.
struct Row {
    std::string id, product, original;
    // Tells a NULL original from an id. The difference matters to lasting(), which counts a
    // restored row only when its original is NULL.
    bool hasOriginal = false;
    int state = 0, error = 0, finished = 0;
    double date = 0;
    long long seq = 0;
};

// The statement must stand on a row selected with kColumns.
Row readRow(Statement& s) {
    Row r;
    r.id = s.columnText(0);
    r.product = s.columnText(1);
    r.state = s.columnInt(2);
    r.error = s.columnInt(3);
    r.date = s.columnDouble(4);
    r.hasOriginal = !s.isNull(5);
    if (r.hasOriginal) r.original = s.columnText(5);
    r.finished = s.columnInt(6);
    r.seq = s.columnInt64(7);
    return r;
}

// A row as the store tells it (its original transaction looked up apart).
std::shared_ptr<StoreTransaction> transactionOf(const Row& r) {
    auto t = std::make_shared<StoreTransaction>();
    t->transactionIdentifier = r.id;
    t->productIdentifier = r.product;
    // The number is cast without a range check. Stored states are the enum's values, so
    // renumbering TransactionState would change the meaning of existing ledgers and of the
    // literals in the queries below.
    t->state = static_cast<TransactionState>(r.state);
    t->errorCode = r.error;
    t->date = r.date;
    return t;
}

bool isDamage(int code) {
    // SQLite's extended codes carry the primary code in their low byte: 267 is 256 + 11, and
    // masking leaves 11, the plain code for a corrupt database.
    const int primary = code & 0xff;
    return primary == kSqlCorrupt || primary == kSqlNotADatabase;
}

// Every row that can still be read from a damaged ledger (those on damaged pages are skipped,
// see salvage.h), in the order they were recorded.
std::vector<Row> rowsReadableIn(const std::filesystem::path& file) {
    std::vector<Row> rows;
    Database db;
    // Read-only, so that salvaging does not alter the file that was set aside. If it cannot be
    // opened, the result is an empty list and the new ledger starts empty.
    if (!db.open(file, Database::OpenMode::ReadOnly)) return rows;
    salvageRows(db, "transactions", kColumns, [&rows](Statement& s) { rows.push_back(readRow(s)); });
    // Salvage need not yield rows in recorded order. Sorting by seq restores it, and rows with
    // equal seq stay in the order in which they were read.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.seq < b.seq; });
    return rows;
}

// Moves a side file of the ledger ("-wal", "-journal", "-shm") to sit beside `moved`.
void moveSideFile(const std::filesystem::path& ledger, const std::filesystem::path& moved, const char* suffix) {
    std::error_code ec;
    // SQLite finds side files by the database's full name plus a suffix, so the suffix has to
    // follow the new name exactly for the moved database to be read together with them.
    const std::filesystem::path side = ledger.string() + suffix;
    if (std::filesystem::exists(side, ec)) std::filesystem::rename(side, moved.string() + suffix, ec);
}

}  // namespace

struct StoreLedger::Impl {
    Database db;
};

// Always ends with a usable database, if need be one in memory; isKept() tells the two apart. The
// write-ahead file must be examined before openChecked(), because opening the database lets SQLite
// replay it.
StoreLedger::StoreLedger(std::filesystem::path file) : file_(std::move(file)), impl_(std::make_unique<Impl>()) {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);

    // 1. A write-ahead file that SQLite would replay blindly: one that is not the ledger's goes
    // aside before SQLite sees it; of one with frames that do not check out, a copy is kept.
    const WriteAheadLogCheck wal = checkWriteAheadLog(file_);
    const std::filesystem::path walFile = file_.string() + "-wal";
    if (wal.present && !wal.databaseUsesIt) {
        if (auto moved = moveDamagedFileAside(walFile, "the store's ledger")) {
            // The shared-memory file is an index into the write-ahead file that was just moved;
            // SQLite builds a new one when it needs it.
            std::filesystem::remove(file_.string() + "-shm", ec);
            logError("the store's ledger: a write-ahead file that does not belong to it lay beside it; it is kept as " +
                     moved->filename().string() + " and the ledger is read without it");
        }
    } else if (wal.suspect()) {
        // The copy has to be made now: openChecked() leaves write-ahead mode, which folds the file
        // into the database and deletes it.
        std::filesystem::path copy = walFile.string() + ".damaged";
        // Looks for a free name so that earlier copies are kept: first ".damaged", then
        // ".damaged-1", ".damaged-2" and so on.
        for (int n = 1; std::filesystem::exists(copy, ec); ++n) copy = walFile.string() + ".damaged-" + std::to_string(n);
        std::filesystem::copy_file(walFile, copy, ec);
        logError("the store's ledger: its write-ahead file holds data that cannot be read (a copy is kept as " +
                 copy.filename().string() + "); purchases recorded only there may be missing");
    }

    // 2. The file itself, checked; a damaged one goes aside and a new one starts.
    switch (openChecked()) {
        case Opening::Opened: return;
        case Opening::Damaged: startAfresh(); return;
        case Opening::Unavailable: break;
    }
    logError("the store's ledger " + file_.string() + " cannot be opened (" + impl_->db.lastErrorMessage() +
             "): purchases cannot be recorded, so the store takes none");
    // With a table in memory the queries and inserts still work for this run. kept_ stays false
    // from openChecked(), and the store refuses payments on that ground.
    impl_->db.open(":memory:");
    createTable();
}

StoreLedger::~StoreLedger() = default;

bool StoreLedger::createTable() {
    // IF NOT EXISTS leaves a present table as it is, so a change to the columns here does not
    // reach old files. It must also be repeated in kShape, or schemaOf would take every newly made
    // ledger for a foreign one.
    return impl_->db.exec(
        "CREATE TABLE IF NOT EXISTS transactions ("
        "  id TEXT PRIMARY KEY, product TEXT NOT NULL, state INTEGER NOT NULL, error INTEGER NOT NULL,"
        "  date REAL NOT NULL, original TEXT, finished INTEGER NOT NULL DEFAULT 0,"
        "  seq INTEGER NOT NULL)");
}

// Damaged leads to the file being moved aside and replaced, while Unavailable leaves it where it
// is. A file that is only locked or unreadable must therefore not be reported as Damaged.
StoreLedger::Opening StoreLedger::openChecked() {
    Database& db = impl_->db;
    // Stays false on every early return and becomes true only once all checks have passed.
    kept_ = false;
    // Reads the result code of the latest call, so it has to be used directly after the call that
    // failed.
    auto failed = [&db] { return isDamage(db.lastResultCode()) ? Opening::Damaged : Opening::Unavailable; };
    if (!db.open(file_)) return failed();
    db.setBusyTimeout(std::chrono::milliseconds(2000));
    // A rollback journal with full syncs: each commit is in the file itself when it returns.
    // (An older ledger kept in write-ahead mode is checkpointed into the file here.)
    {
        Statement mode = db.prepare("PRAGMA journal_mode=DELETE");
        if (!mode.isValid() || mode.step() != Statement::Step::Row) return failed();
        // Another mode means that the switch did not take place, which is no sign of damage, so
        // the file is left alone.
        if (mode.columnText(0) != "delete") return Opening::Unavailable;
    }
    if (!db.exec("PRAGMA synchronous=FULL")) return failed();
    {
        Statement check = db.prepare("PRAGMA quick_check");
        if (!check.isValid() || check.step() != Statement::Step::Row) return failed();
        if (check.columnText(0) != "ok") return Opening::Damaged;  // damage SQLite found and listed
    }
    switch (schemaOf(db)) {
        case Schema::Ours: break;
        // A foreign schema is handled like damage: the file goes aside, and rows that can be read
        // under the expected column names are carried over.
        case Schema::Other: return Opening::Damaged;
        case Schema::Unread: return failed();
    }
    if (!createTable()) return failed();
    kept_ = true;
    return Opening::Opened;
}

// Replaces the damaged file with a new ledger and carries over what can be read. The rows are
// collected from the moved file before the new one is opened under the old name.
void StoreLedger::startAfresh() {
    // The connection must be closed before the file and its side files are renamed.
    impl_->db.close();
    const std::optional<std::filesystem::path> moved = moveDamagedFileAside(file_, "the store's ledger");
    std::vector<Row> rows;
    if (moved) {
        // The journal and write-ahead file may hold part of the old data, and left behind they
        // would be taken for the new ledger's own.
        moveSideFile(file_, *moved, "-journal");
        moveSideFile(file_, *moved, "-wal");
        std::error_code ec;
        std::filesystem::remove(file_.string() + "-shm", ec);
        rows = rowsReadableIn(*moved);
    }
    // If the move failed, the damaged file still has the ledger's name, so no reopening is tried.
    // openChecked() runs all its checks on the new file as well.
    if (!moved || openChecked() != Opening::Opened) {
        logError("the store's ledger " + file_.string() +
                 " is damaged and no new one can be made: purchases cannot be recorded, so the store takes none");
        impl_->db.open(":memory:");
        createTable();
        kept_ = false;
        return;
    }
    Database& db = impl_->db;
    size_t copied = 0;
    // A single transaction for all rows, because with full syncs each insert on its own would wait
    // for the disk.
    db.begin();
    for (const Row& r : rows) {
        // Unlike insert(), this keeps the finished flag and seq of each row, so granted purchases
        // stay granted and the order survives. OR IGNORE passes over a row whose id is already
        // there, as salvage may read one twice.
        Statement s = db.prepare(std::string("INSERT OR IGNORE INTO transactions (") + kColumns +
                                 ") VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        s.bindText(1, r.id);
        s.bindText(2, r.product);
        s.bindInt(3, r.state);
        s.bindInt(4, r.error);
        s.bindDouble(5, r.date);
        if (r.hasOriginal) s.bindText(6, r.original);
        else s.bindNull(6);
        s.bindInt(7, r.finished);
        s.bindInt64(8, r.seq);
        if (s.step() == Statement::Step::Done) ++copied;
    }
    db.commit();
    logError("the store's ledger was damaged: it is kept as " + moved->filename().string() +
             " and a new one holds the " + std::to_string(copied) + " transactions that could be read from it");
}

// --- Rows ------------------------------------------------------------------------------------------

bool StoreLedger::insert(const StoreTransaction& t) {
    // A new row starts unfinished and takes the next seq: 1 in an empty table, 8 when the highest
    // is 7. An id that already exists violates the primary key and makes the insert fail.
    Statement s = impl_->db.prepare(
        "INSERT INTO transactions (id, product, state, error, date, original, finished, seq) "
        "VALUES (?, ?, ?, ?, ?, ?, 0, (SELECT IFNULL(MAX(seq), 0) + 1 FROM transactions))");
    s.bindText(1, t.transactionIdentifier);
    s.bindText(2, t.productIdentifier);
    s.bindInt(3, static_cast<int>(t.state));
    s.bindInt(4, t.errorCode);
    s.bindDouble(5, t.date);
    if (t.originalTransaction) s.bindText(6, t.originalTransaction->transactionIdentifier);
    else s.bindNull(6);
    if (s.step() == Statement::Step::Done) return true;
    logf("the store's ledger did not record a transaction of %s: %s", t.productIdentifier.c_str(),
         impl_->db.lastErrorMessage().c_str());
    return false;
}

bool StoreLedger::update(const StoreTransaction& t) {
    // Only state and error change; the date, seq and finished flag stay as first recorded.
    Statement s = impl_->db.prepare("UPDATE transactions SET state = ?, error = ? WHERE id = ?");
    s.bindInt(1, static_cast<int>(t.state));
    s.bindInt(2, t.errorCode);
    s.bindText(3, t.transactionIdentifier);
    // An UPDATE that matches no row also ends in Done, so the count of changed rows is what proves
    // that the transaction was there.
    if (s.step() == Statement::Step::Done && impl_->db.changes() == 1) return true;
    logf("the store's ledger did not record the answer to a payment for %s: %s", t.productIdentifier.c_str(),
         impl_->db.lastErrorMessage().c_str());
    return false;
}

bool StoreLedger::finish(const std::string& id) {
    // State 0 is Purchasing: such a row is still waiting for its answer and stays unfinished. True
    // means that the statement ran, not that a row matched; finishing twice is harmless.
    Statement s = impl_->db.prepare("UPDATE transactions SET finished = 1 WHERE id = ? AND state <> 0");
    s.bindText(1, id);
    if (s.step() == Statement::Step::Done) return true;
    logf("the store's ledger did not record a finished transaction: %s", impl_->db.lastErrorMessage().c_str());
    return false;
}

// `where` is pasted into the SQL as it stands, so it must be fixed text, as in the callers below;
// values belong in bound parameters.
TransactionList StoreLedger::select(const char* where) {
    TransactionList list;
    Statement s = impl_->db.prepare(std::string("SELECT ") + kColumns + " FROM transactions " + where + " ORDER BY seq");
    std::vector<Row> rows;
    while (s.step() == Statement::Step::Row) rows.push_back(readRow(s));
    // All rows are read and the statement ended before byId() starts queries of its own on the
    // same connection.
    s.finalize();
    for (const Row& r : rows) {
        auto t = transactionOf(r);
        // One level only: byId() does not look up the original's own original. If the original's
        // row is gone, for example lost in salvage, the pointer is null.
        if (r.hasOriginal) t->originalTransaction = byId(r.original);
        list.push_back(std::move(t));
    }
    return list;
}

std::shared_ptr<StoreTransaction> StoreLedger::byId(const std::string& id) {
    Statement s = impl_->db.prepare(std::string("SELECT ") + kColumns + " FROM transactions WHERE id = ?");
    s.bindText(1, id);
    if (s.step() != Statement::Step::Row) return nullptr;
    return transactionOf(readRow(s));
}

TransactionList StoreLedger::all() { return select(""); }
TransactionList StoreLedger::unfinished() { return select("WHERE finished = 0"); }
// Leaves out purchasing rows, which have no answer to tell yet; addObserver() uses it to catch up
// a new observer.
TransactionList StoreLedger::unfinishedAnswered() { return select("WHERE finished = 0 AND state <> 0"); }
// Purchases, and recovered ones written without an original. Ordinary restored rows point to their
// purchase and are left out: if A was bought and restored as B, the next restore starts from A
// alone.
TransactionList StoreLedger::lasting() { return select("WHERE state = 1 OR (state = 3 AND original IS NULL)"); }
// States 1 and 3 are Purchased and Restored. A failed transaction can be finished too, so the flag
// alone would not prove a grant.
TransactionList StoreLedger::granted() { return select("WHERE finished = 1 AND state IN (1, 3)"); }

}  // namespace platform
