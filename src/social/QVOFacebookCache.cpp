/*
 * Opens the SQLite database on first use, builds its tables when the file is new, and reads and
 * writes users, friendships and pictures there. A user's name, friendships and picture are
 * separate rows that no statement here ties together, so removing one leaves the others. Row
 * operations hold lock_ for their one statement, while the methods ending in Locked leave locking
 * to their caller, since a thread can't take a std::mutex twice. Pictures are encoded before the
 * lock is taken and decoded after it is released.
 */
#include "social/QVOFacebookCache.h"

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/data/bound_statement.h"
#include "platform/data/transaction.h"
#include "platform/storage/profile.h"

using platform::bound;
using platform::execute;

namespace {

// Hands out the pointer by reference, so that instance() can fill it and resetForTests() can empty
// it, both under slotLock().
QVOFacebookCache*& slot() {
    static QVOFacebookCache* cache = nullptr;
    return cache;
}
std::mutex& slotLock() {
    static std::mutex m;
    return m;
}

std::string agoraISO() { return QVOFBCache::getISO8601StringFromDate(platform::Clock::shared().now()); }

std::optional<double> timeColumn(const platform::Statement& s, int column) {
    if (s.isNull(column)) return std::nullopt;
    return QVOFBCache::getTimeFromISO8601String(s.columnText(column));
}

}  // namespace

// The lock covers the test and the creation together, so two threads that arrive at once still get
// one object.
QVOFacebookCache& QVOFacebookCache::instance() {
    std::lock_guard guard(slotLock());
    if (!slot()) slot() = new QVOFacebookCache();
    return *slot();
}

// References taken from instance() earlier point at a deleted object after this, so none may be
// kept across the call.
void QVOFacebookCache::resetForTests() {
    std::lock_guard guard(slotLock());
    delete slot();
    slot() = nullptr;
}

std::filesystem::path QVOFacebookCache::directoryPath() { return platform::Profile::shared().caches() / ".qvofbdb"; }

std::filesystem::path QVOFacebookCache::databasePath() { return directoryPath() / "qvofbdb.sqlite"; }

// Uses the Locked forms without holding lock_, as no other thread can reach the object before the
// constructor returns.
QVOFacebookCache::QVOFacebookCache() {
    // SQLite creates a missing file but not a missing folder, so the folder has to come first.
    createDirectorySctructure();
    if (!db_.open(databasePath())) {
        platform::logLine("social cache: the cache database cannot be opened");
        return;
    }
    db_.setBusyTimeout(std::chrono::milliseconds(100));
    // A cache: a write may be lost with the machine, but none waits for the disk (a friend list
    // writes two rows a friend, its pictures one each).
    db_.exec("PRAGMA journal_mode=WAL");
    // In WAL mode NORMAL skips the disk sync at each commit: the file stays consistent, but the
    // latest commits may be lost in a power cut.
    db_.exec("PRAGMA synchronous=NORMAL");
    if (schemaVersionLocked() == 0) createSchemaLocked();
}

void QVOFacebookCache::createDirectorySctructure() {
    std::error_code error;
    std::filesystem::create_directories(directoryPath(), error);
}

int QVOFacebookCache::schemaVersion() {
    std::lock_guard guard(lock_);
    return schemaVersionLocked();
}

int QVOFacebookCache::schemaVersionLocked() {
    // A new file has no table yet: asked first, so that no failing statement is logged.
    platform::Statement table =
        bound(db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'database_info'");
    if (!table.isValid() || table.step() != platform::Statement::Step::Row || table.columnInt(0) == 0) return 0;
    platform::Statement s = bound(db_, "SELECT MAX(schema_version) FROM database_info");
    if (!s.isValid() || s.step() != platform::Statement::Step::Row) return 0;
    return s.columnInt(0);
}

void QVOFacebookCache::createSchema() {
    std::lock_guard guard(lock_);
    createSchemaLocked();
}

// One transaction holds all the statements, so the tables and the version row appear together or
// not at all. The CREATE statements have no IF NOT EXISTS: where the tables are already there, the
// first one fails and the method leaves with the old rows intact.
void QVOFacebookCache::createSchemaLocked() {
    static constexpr const char* kStatements[] = {
        "CREATE TABLE users (facebookId TEXT PRIMARY KEY,facebookName TEXT, created_at TEXT, updated_at TEXT)",
        "CREATE TABLE users_picture (facebookId TEXT PRIMARY KEY,facebookSquareImage BLOB, created_at TEXT, updated_at "
        "TEXT)",
        "CREATE TABLE users_friends (fId1 TEXT,fId2 TEXT,is_app_user INTEGER,created_at TEXT, updated_at TEXT, PRIMARY KEY "
        "(fId1, fId2))",
        "CREATE TABLE database_info (schema_version INTEGER PRIMARY KEY,last_reset_time INTEGER)",
        "INSERT INTO database_info (schema_version, last_reset_time) VALUES (1,0)",
    };
    platform::Transaction transaction(db_);
    if (!transaction.isActive()) return;
    for (const char* sql : kStatements)
        if (!db_.exec(sql)) return;  // rolled back: the next start tries again
    transaction.commit();
}

// Two arguments write a user's name; the overload with a third, bool argument writes a friendship.
// REPLACE drops an existing row with the same id before inserting.
void QVOFacebookCache::insertUserInDatabaseById(const std::string& userId, const std::string& name) {
    std::lock_guard guard(lock_);
    const std::string agora = agoraISO();
    execute(db_, "INSERT OR REPLACE INTO users (facebookId,facebookName,created_at,updated_at) VALUES (?,?,?,?)",
            userId, name, agora, agora);
}

std::shared_ptr<QVOFacebookUserCached> QVOFacebookCache::getUserInDatabaseById(const std::string& userId) {
    std::lock_guard guard(lock_);
    platform::Statement s =
        bound(db_, "SELECT facebookName,created_at, updated_at FROM users WHERE facebookId = ?", userId);
    std::shared_ptr<QVOFacebookUserCached> user;
    while (s.step() == platform::Statement::Step::Row)
        user = std::make_shared<QVOFacebookUserCached>(userId, s.columnText(0), timeColumn(s, 1), timeColumn(s, 2));
    return user;
}

// Friendship rows naming this user stay, so the id lists still return the id while
// getOrderedFriendsListByUserId() no longer does.
void QVOFacebookCache::deleteUserFromDatabaseById(const std::string& userId) {
    std::lock_guard guard(lock_);
    execute(db_, "DELETE FROM users WHERE facebookId=?", userId);
}

QVOFacebookUserCachedList QVOFacebookCache::getOrderedFriendsListByUserId(const std::string& userId, bool withApp) {
    std::lock_guard guard(lock_);
    // The inner query picks friend ids, the outer one reads their names. If friends 7 and 9 both
    // have is_app_user 1 but only 7 has a row in users, this gives 7 alone, while
    // getFriendsIdListFromUserById(userId, true) gives both.
    platform::Statement s = bound(
        db_,
        "SELECT facebookId, facebookName, created_at, updated_at FROM users WHERE facebookId in (SELECT fId2 FROM "
        "users_friends WHERE fId1 = ? AND is_app_user =?) ORDER BY facebookName ASC",
        userId, withApp ? 1 : 0);
    QVOFacebookUserCachedList friends;
    while (s.step() == platform::Statement::Step::Row)
        friends.push_back(std::make_shared<QVOFacebookUserCached>(s.columnText(0), s.columnText(1), timeColumn(s, 2),
                                                                  timeColumn(s, 3)));
    return friends;
}

// The pair has a direction, from fId1 to fId2. Writing it again replaces the row, so is_app_user
// takes the newest value.
void QVOFacebookCache::insertUserInDatabaseById(const std::string& userId, const std::string& friendId, bool isAppUser) {
    std::lock_guard guard(lock_);
    const std::string agora = agoraISO();
    execute(db_,
            "INSERT OR REPLACE INTO users_friends (fId1,fId2,is_app_user,created_at,updated_at) VALUES (?,?,?,?,?)",
            userId, friendId, isAppUser ? 1 : 0, agora, agora);
}

// appUser decides how many values are bound, so it must be given exactly when sql has a second
// placeholder.
std::vector<std::string> QVOFacebookCache::idList(const char* sql, const std::string& userId, std::optional<bool> appUser) {
    std::lock_guard guard(lock_);
    platform::Statement s = appUser ? bound(db_, sql, userId, *appUser ? 1 : 0) : bound(db_, sql, userId);
    std::vector<std::string> ids;
    // SQLite allows NULL in the columns of such a primary key, so a row without a friend id is
    // passed over.
    while (s.step() == platform::Statement::Step::Row)
        if (!s.isNull(0)) ids.push_back(s.columnText(0));
    return ids;
}

std::vector<std::string> QVOFacebookCache::getFriendsIdListFromUserById(const std::string& userId) {
    return idList("SELECT fId2 FROM users_friends WHERE fId1 = ?", userId, std::nullopt);
}

std::vector<std::string> QVOFacebookCache::getFriendsIdListFromUserById(const std::string& userId, bool isAppUser) {
    return idList("SELECT fId2 FROM users_friends WHERE fId1 = ? AND is_app_user =?", userId, isAppUser);
}

void QVOFacebookCache::deleteUserFromDatabaseByUserId(const std::string& userId, const std::string& friendId) {
    std::lock_guard guard(lock_);
    execute(db_, "DELETE FROM users_friends WHERE fId1=? AND fId2=?", userId, friendId);
}

void QVOFacebookCache::insertUserImageInDatabaseById(const std::string& userId, const platform::Image* image) {
    insertPicture(userId, QVOFBCache::getDataForImage(image));
}

void QVOFacebookCache::insertUserImageInDatabaseById(const std::string& userId, const QVOPictureWithData* image) {
    insertPicture(userId, QVOFBCache::getDataForImage(image));
}

void QVOFacebookCache::insertPicture(const std::string& userId, const std::string& png) {
    // An empty string means there is no picture data; leaving here keeps a picture stored earlier.
    if (png.empty()) return;
    std::lock_guard guard(lock_);
    const std::string agora = agoraISO();
    execute(
        db_,
        "INSERT OR REPLACE INTO users_picture (facebookId,facebookSquareImage,created_at,updated_at) VALUES (?,?,?,?)",
        userId, platform::Blob{png}, agora, agora);
}

std::shared_ptr<QVOFacebookImageCached> QVOFacebookCache::getUserImageInDatabaseById(const std::string& userId) {
    std::string png;
    std::optional<double> created, updated;
    bool found = false;
    {
        // Held just for the read: decoding comes after the block, so other threads don't wait for
        // it.
        std::lock_guard guard(lock_);
        platform::Statement s = bound(
            db_, "SELECT facebookSquareImage,created_at,updated_at FROM users_picture WHERE facebookId = ?", userId);
        while (s.step() == platform::Statement::Step::Row) {
            png = s.columnBlob(0);
            created = timeColumn(s, 1);
            updated = timeColumn(s, 2);
            found = true;
        }
    }
    if (!found) return nullptr;
    auto image = QVOFBCache::getImageForData(png);
    // Null stands for a missing row as well as for stored data that can't be decoded.
    return image ? QVOFacebookImageCached::make(*image, created, updated) : nullptr;
}

void QVOFacebookCache::deleteUserImageFromDatabaseById(const std::string& userId) {
    std::lock_guard guard(lock_);
    execute(db_, "DELETE FROM users_picture WHERE facebookId=?", userId);
}
