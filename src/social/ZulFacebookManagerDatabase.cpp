/*
 * Keeps user names and pictures in a SQLite file that the constructor opens, after bringing over
 * an older folder and before creating the tables if no schema version is found. The shared
 * instance sits in a slot behind a mutex, which covers fetching and deleting the instance but not
 * the calls made on it. User rows are read and written through bound statements, while schema,
 * savepoint and vacuum commands pass through one helper as plain SQL. An absent name or picture is
 * an empty optional in memory and NULL in the tables.
 */
#include "social/ZulFacebookManagerDatabase.h"

#include <sys/stat.h>

#include "platform/core/log.h"
#include "platform/data/bound_statement.h"
#include "platform/storage/profile.h"

namespace {

std::mutex& classLock() {
    static std::mutex m;
    return m;
}
// Returns the pointer by reference so that callers can fill or clear it; hold classLock() while
// reading or changing it.
ZulFacebookManagerDatabase*& databaseSlot() {
    static ZulFacebookManagerDatabase* db = nullptr;
    return db;
}

// Picture bytes bound as a blob; none as NULL.
std::optional<platform::Blob> asBlob(const std::optional<std::string>& bytes) {
    if (!bytes) return std::nullopt;
    return platform::Blob{*bytes};
}

// NULL comes back as an empty optional, so a missing name stays distinct from an empty one.
std::optional<std::string> column(const platform::Statement& s, int index, bool blob) {
    if (s.isNull(index)) return std::nullopt;
    return blob ? s.columnBlob(index) : s.columnText(index);
}

}  // namespace

ZulFacebookManagerDatabase& ZulFacebookManagerDatabase::sharedZulFacebookManagerDatabase() {
    std::lock_guard guard(classLock());
    if (!databaseSlot()) databaseSlot() = new ZulFacebookManagerDatabase();
    return *databaseSlot();
}

void ZulFacebookManagerDatabase::resetForTests() {
    std::lock_guard guard(classLock());
    // References handed out earlier dangle after this, so nobody may still be using the store.
    delete databaseSlot();
    databaseSlot() = nullptr;
}

std::filesystem::path ZulFacebookManagerDatabase::zulFacebookManagerDirectoryPath() {
    return platform::Profile::shared().caches() / ".zulFacebookManager";
}

std::filesystem::path ZulFacebookManagerDatabase::zulFacebookManagerDatabasePath() {
    return zulFacebookManagerDirectoryPath() / "zulFacebookManager.sqlite";
}

ZulFacebookManagerDatabase::ZulFacebookManagerDatabase() {
    // The move must come before the open: once a new file exists in the caches folder, the rename
    // would fail and the old store would be deleted.
    moveDbToCaches();
    std::error_code error;
    std::filesystem::create_directories(zulFacebookManagerDirectoryPath(), error);
    // SQLite opens any file; one it cannot read as a database counts as one that does not open.
    auto opens = [this] { return db_.open(zulFacebookManagerDatabasePath()) && db_.exec("SELECT count(*) FROM sqlite_master"); };
    // The probe query matters because SQLite reads the file's contents lazily, so a damaged file
    // can pass open() and fail at the first statement.
    if (!opens()) {
        // A file that cannot be opened is made anew.
        db_.close();
        std::filesystem::remove(zulFacebookManagerDatabasePath(), error);
        if (!db_.open(zulFacebookManagerDatabasePath())) {
            platform::logLine("older social store: the database cannot be opened");
            return;
        }
    }
    // A statement that meets another connection's lock retries for up to 30 ms before it fails as
    // busy.
    db_.setBusyTimeout(std::chrono::milliseconds(30));
    // Version 0 covers both a new file and one whose info table was dropped by resetDataBase().
    if (schemaVersion() == 0) createSchema();
}

void ZulFacebookManagerDatabase::moveDbToCaches() {
    const std::filesystem::path old = platform::Profile::shared().documents() / ".zulFacebookManager";
    std::error_code error;
    if (!std::filesystem::exists(old, error)) return;
    // Makes the parent folder alone, so that the renamed folder itself can take the target name.
    std::filesystem::create_directories(zulFacebookManagerDirectoryPath().parent_path(), error);
    std::filesystem::rename(old, zulFacebookManagerDirectoryPath(), error);
    // The rename fails if the target folder already has files in it; the store in caches then wins
    // and the old folder goes, so later starts find nothing to move.
    if (error) std::filesystem::remove_all(old, error);
}

bool ZulFacebookManagerDatabase::run(const std::string& sql) { return db_.isOpen() && db_.exec(sql); }

int ZulFacebookManagerDatabase::schemaVersion() {
    if (!db_.isOpen()) return 0;
    platform::Statement table = platform::bound(
        db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'zulFacebookManagerDataBase_info'");
    // Looks for the table by name first, because selecting from a missing table is an error; a
    // missing table counts as version 0.
    if (!table.isValid() || table.step() != platform::Statement::Step::Row || table.columnInt(0) == 0) return 0;
    platform::Statement s = platform::bound(db_, "SELECT MAX(schema_version) FROM zulFacebookManagerDataBase_info");
    if (!s.isValid() || s.step() != platform::Statement::Step::Row) return 0;
    return s.columnInt(0);
}

bool ZulFacebookManagerDatabase::createSchema() {
    if (!run("BEGIN")) return false;
    // The && chain stops at the first failing statement, and the rollback then undoes the tables
    // made before it. The plain INSERT fails if version 1 is already recorded, so call this only
    // when schemaVersion() is 0.
    const bool made =
        run("CREATE TABLE IF NOT EXISTS facebookAppUsers (facebookId TEXT PRIMARY KEY, facebookName TEXT, facebookSquareImage "
            "BLOB)") &&
        run("CREATE TABLE IF NOT EXISTS zulFacebookManagerDataBase_info (schema_version INTEGER PRIMARY KEY, last_reset_time "
            "INTEGER)") &&
        run("INSERT INTO zulFacebookManagerDataBase_info (schema_version, last_reset_time) VALUES (1, 0)") &&
        run("CREATE TABLE IF NOT EXISTS specialFacebookAppUsers (specialFacebookId TEXT PRIMARY KEY, facebookId TEXT, "
            "facebookName TEXT, facebookSquareImage BLOB)");
    run(made ? "COMMIT" : "ROLLBACK");
    return made;
}

// Savepoints can nest, unlike BEGIN. The name is joined into the SQL as it stands, so it must be a
// valid SQLite name and the same one in the matching release or rollback.
bool ZulFacebookManagerDatabase::beginTransaction(const std::string& name) { return run("SAVEPOINT " + name); }
bool ZulFacebookManagerDatabase::releaseTransaction(const std::string& name) { return run("RELEASE SAVEPOINT " + name); }
bool ZulFacebookManagerDatabase::rollbackTransaction(const std::string& name) { return run("ROLLBACK TO SAVEPOINT " + name); }

bool ZulFacebookManagerDatabase::setFacebookUserInfoForId(const std::optional<std::string>& userId,
                                                          const std::optional<std::string>& name,
                                                          const std::optional<std::string>& image) {
    if (!userId || !db_.isOpen()) return false;
    // REPLACE swaps the whole row: saving a user without a picture erases the picture stored
    // before.
    return platform::execute(
        db_, "INSERT OR REPLACE INTO facebookAppUsers (facebookId,facebookName,facebookSquareImage) VALUES (?,?,?)",
        *userId, name, asBlob(image));
}

bool ZulFacebookManagerDatabase::setCurrentUserInfoWithId(const std::optional<std::string>& userId,
                                                          const std::optional<std::string>& name,
                                                          const std::optional<std::string>& image) {
    if (!db_.isOpen()) return false;
    // The fixed key "me" keeps this table at one row for the player, overwritten by each call. An
    // empty userId is accepted and stored as NULL.
    return platform::execute(db_,
                             "INSERT OR REPLACE INTO specialFacebookAppUsers "
                             "(specialFacebookId,facebookId,facebookName,facebookSquareImage) "
                             "VALUES (?,?,?,?)",
                             "me", userId, name, asBlob(image));
}

bool ZulFacebookManagerDatabase::getFacebookInfoForUserWithId(const std::optional<std::string>& userId,
                                                              std::optional<std::string>& name,
                                                              std::optional<std::string>& image) {
    if (!userId || !db_.isOpen()) return false;
    platform::Statement s = platform::bound(
        db_, "SELECT facebookName, facebookSquareImage FROM facebookAppUsers WHERE (facebookId = ?)", *userId);
    // On false the caller's name and image are left untouched. A row with a NULL name still
    // returns true.
    if (s.step() != platform::Statement::Step::Row) return false;
    name = column(s, 0, false);
    image = column(s, 1, true);
    return true;
}

void ZulFacebookManagerDatabase::getCurrentUserInformationWithRetrievedUserId(std::optional<std::string>& userId,
                                                                              std::optional<std::string>& name,
                                                                              std::optional<std::string>& image) {
    // Cleared first, so a closed database or a missing row leaves no old values behind; an empty
    // userId tells the caller that nobody is stored.
    userId.reset();
    name.reset();
    image.reset();
    if (!db_.isOpen()) return;
    platform::Statement s = platform::bound(
        db_,
        "SELECT facebookId,facebookName,facebookSquareImage FROM specialFacebookAppUsers WHERE (specialFacebookId = ?)",
        "me");
    if (s.step() != platform::Statement::Step::Row) return;
    userId = column(s, 0, false);
    name = column(s, 1, false);
    image = column(s, 2, true);
}

std::int64_t ZulFacebookManagerDatabase::databaseSize() const {
    std::error_code error;
    const auto size = std::filesystem::file_size(zulFacebookManagerDatabasePath(), error);
    // A missing file counts as 0 bytes, which also keeps vacuumIfRequired() from running on it.
    return error ? 0 : static_cast<std::int64_t>(size);
}

double ZulFacebookManagerDatabase::createdTimestamp() const {
    struct stat info {};
    if (stat(zulFacebookManagerDatabasePath().c_str(), &info) != 0) return 0;
    return static_cast<double>(info.st_ctim.tv_sec);
}

bool ZulFacebookManagerDatabase::resetDataBase() {
    const std::string savepoint = "reset_database";
    if (!beginTransaction(savepoint)) return false;
    // The player table is not touched. The dropped tables come back when a later construction
    // finds version 0, so until then user writes fail.
    const bool done = run("DELETE FROM facebookAppUsers") && run("DELETE FROM zulFacebookManagerDataBase_info") &&
                      run("DROP TABLE facebookAppUsers") && run("DROP TABLE zulFacebookManagerDataBase_info");
    if (done) return releaseTransaction(savepoint);
    rollbackTransaction(savepoint);
    // ROLLBACK TO undoes the changes but leaves the savepoint open; without this release the
    // transaction would stay open.
    releaseTransaction(savepoint);
    return false;
}

bool ZulFacebookManagerDatabase::vacuumIfRequired() {
    // At exactly 400000 bytes nothing runs and the result is true; at 400001 the file is vacuumed.
    // SQLite refuses VACUUM inside a transaction, so release open savepoints first.
    if (databaseSize() <= kVacuumAboveBytes) return true;
    return run("VACUUM");
}
