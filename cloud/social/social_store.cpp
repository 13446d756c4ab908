/*
 * Keeps the social network's users, friendships, app requests and wall posts in tables of the
 * cloud's database. prepare() must run first: it makes the tables and seeds them once. The other
 * methods take the store's lock and use its shared connection, while those named Locked and seed()
 * rely on a caller that holds it. query() stands apart, running translated queries through a
 * BoundedQueries of its own on the same file. Many failures come back as an empty result, false or
 * 0, without a reason.
 */
#include "social_store.h"

#include <algorithm>

#include "common/cloud_text.h"
#include "platform/core/utc_text.h"
#include "platform/data/transaction.h"
#include "social_picture.h"
#include "social_seed.h"
#include "common/sql_bind.h"
#include "token_vending/token_vending_service.h"

namespace cloud {

namespace {

using Step = platform::Statement::Step;

// A friendship is two rows, one in each direction. A request sent to several users is one row per
// recipient under a shared request_id. social_request_recipients remembers who was ever asked, and
// outlives the deletion of the requests. No foreign keys tie the tables together, so the methods
// must check that users exist where it matters.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS social_users (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
    "is_app_user INTEGER NOT NULL DEFAULT 0, picture BLOB NOT NULL, created REAL NOT NULL);"
    "CREATE TABLE IF NOT EXISTS social_friends (uid1 INTEGER NOT NULL, uid2 INTEGER NOT NULL, since REAL NOT NULL, "
    "PRIMARY KEY (uid1, uid2)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS social_requests (request_id INTEGER NOT NULL, recipient INTEGER NOT NULL, "
    "sender INTEGER NOT NULL, app_id TEXT NOT NULL, message TEXT NOT NULL, data TEXT, created REAL NOT NULL, "
    "PRIMARY KEY (request_id, recipient));"
    "CREATE INDEX IF NOT EXISTS social_requests_by_recipient ON social_requests (recipient, created);"
    "CREATE TABLE IF NOT EXISTS social_request_recipients (sender INTEGER NOT NULL, recipient INTEGER NOT NULL, "
    "PRIMARY KEY (sender, recipient)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS social_posts (id INTEGER PRIMARY KEY, author INTEGER NOT NULL, wall INTEGER NOT NULL, "
    "app_id TEXT NOT NULL, name TEXT NOT NULL, caption TEXT NOT NULL, description TEXT NOT NULL, "
    "link TEXT NOT NULL, picture TEXT NOT NULL, created REAL NOT NULL);"
    "CREATE TABLE IF NOT EXISTS social_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)";

// Expects id, name and is_app_user side by side from column `first`, in that order; requestsTo()
// reads two users out of one row this way.
SocialUser userFrom(platform::Statement& s, int first = 0) {
    return {s.columnInt64(first), s.columnText(first + 1), s.columnInt(first + 2) != 0};
}

// A display name as kept: blanks trimmed at both ends.
std::string_view trimmed(std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // Still a view into the caller's text, so it must not outlive it. Only spaces are cut, not
    // tabs.
    return name;
}

}  // namespace

std::string socialTimeText(double seconds) { return platform::utcText(seconds, platform::UtcFormat::isoWithOffset); }

// The lock is held through seed(), which takes none itself. Running this on a prepared store is
// harmless: existing tables are left alone and the seeded mark ends the seeding early.
bool SocialStore::prepare(std::string* error) {
    std::lock_guard lock(store_.lock());
    auto& db = store_.database();
    // Sorted answers (the friend lists) sort in a temporary table: kept in memory, it costs
    // microseconds instead of a temporary file a query.
    if (!db.exec(kSchema) || !db.exec("PRAGMA temp_store = MEMORY")) {
        *error = "cannot prepare the social tables: " + db.lastErrorMessage();
        return false;
    }
    return seed(error);
}

bool SocialStore::seed(std::string* error) {
    auto& db = store_.database();
    // Taken for writing at once, so that a command started beside a first server start waits
    // for the other's seeding instead of seeding too.
    if (!db.exec("BEGIN IMMEDIATE")) {
        *error = "cannot seed the social users: " + db.lastErrorMessage();
        return false;
    }
    // The reason is passed in before ROLLBACK runs, since a later statement can replace the
    // connection's last message. `why` may be *error itself, because the new text is complete
    // before it is assigned.
    const auto fail = [&](const std::string& why) {
        *error = "cannot seed the social users: " + why;
        db.exec("ROLLBACK");
        return false;
    };
    auto seeded = bound(db, "SELECT value FROM social_meta WHERE key = 'seeded'");
    // The outcome is kept in a variable so that the statement can be finalized before the
    // transaction ends.
    const auto step = seeded.isValid() ? seeded.step() : Step::Error;
    seeded.finalize();
    if (step == Step::Error) return fail(db.lastErrorMessage());
    // Seeded before: nothing was written, and the commit only gives the write lock back.
    if (step == Step::Row) return db.exec("COMMIT") || fail(db.lastErrorMessage());
    const auto& users = seedUsers();
    // Ids follow the list's positions, so users[25] gets kFirstUserId + 25. A taken id is an error
    // here, and undoes the whole seeding.
    for (size_t i = 0; i < users.size(); ++i)
        if (!addUserLocked(users[i].name, kFirstUserId + static_cast<std::int64_t>(i), users[i].isAppUser, error))
            return fail(*error);
    for (const auto& [a, b] : seedFriendships())
        if (!befriendLocked(kFirstUserId + a, kFirstUserId + b)) return fail(db.lastErrorMessage());
    // The mark is written in the same transaction as the users, so a seeding that fails leaves no
    // mark and the next start tries again from nothing.
    if (!execute(db, "INSERT INTO social_meta (key, value) VALUES ('seeded', ?1)", socialTimeText(cloudNow())) ||
        !db.exec("COMMIT"))
        return fail(db.lastErrorMessage());
    return true;
}

// A failed lookup and an unknown id both give nullopt.
std::optional<SocialUser> SocialStore::user(std::int64_t id) {
    std::lock_guard lock(store_.lock());
    auto find = bound(store_.database(), "SELECT id, name, is_app_user FROM social_users WHERE id = ?1", id);
    if (!find.isValid() || find.step() != Step::Row) return std::nullopt;
    return userFrom(find);
}

std::vector<SocialUser> SocialStore::users() {
    std::lock_guard lock(store_.lock());
    std::vector<SocialUser> out;
    auto all = bound(store_.database(), "SELECT id, name, is_app_user FROM social_users ORDER BY id");
    while (all.isValid() && all.step() == Step::Row) out.push_back(userFrom(all));
    return out;
}

// Reading one direction is enough, as each friendship is stored in both. Names sort by SQLite's
// default byte order, capitals before small letters: "Zoe" comes before "alice". Equal names go by
// id.
std::vector<SocialUser> SocialStore::friendsOf(std::int64_t id) {
    std::lock_guard lock(store_.lock());
    std::vector<SocialUser> out;
    auto friends = bound(store_.database(),
                         "SELECT u.id, u.name, u.is_app_user FROM social_friends f JOIN social_users u ON u.id = f.uid2 "
                         "WHERE f.uid1 = ?1 ORDER BY u.name, u.id",
                         id);
    while (friends.isValid() && friends.step() == Step::Row) out.push_back(userFrom(friends));
    return out;
}

bool SocialStore::areFriends(std::int64_t a, std::int64_t b) {
    std::lock_guard lock(store_.lock());
    auto find = bound(store_.database(), "SELECT 1 FROM social_friends WHERE uid1 = ?1 AND uid2 = ?2", a, b);
    return find.isValid() && find.step() == Step::Row;
}

// The picture was drawn when the user was added, so a change to the drawing code does not reach
// users already stored.
std::optional<std::string> SocialStore::picture(std::int64_t id) {
    std::lock_guard lock(store_.lock());
    auto find = bound(store_.database(), "SELECT picture FROM social_users WHERE id = ?1", id);
    if (!find.isValid() || find.step() != Step::Row) return std::nullopt;
    return find.columnBlob(0);
}

// An empty answer means the name is acceptable. The limit counts bytes after trimming, not
// characters: "Tomás" is 6.
std::string SocialStore::nameRefusal(std::string_view name) {
    name = trimmed(name);
    std::string problem;
    if (name.empty()) problem = "is empty";
    else if (name.size() > kMaxNameBytes) problem = "is longer";
    else if (const std::string unseen = nameProblem(name); !unseen.empty()) problem = "holds " + unseen;
    else return "";
    return "a name is 1 to " + std::to_string(kMaxNameBytes) +
           " bytes of UTF-8 text with a visible character, without control characters, line breaks, direction marks "
           "or characters hidden between letters (this one " + problem + ")";
}

// Takes the lock and leaves the work to addUserLocked(), which seed() calls directly because it
// already holds the lock and an open transaction.
std::optional<SocialUser> SocialStore::addUser(std::string_view name, std::int64_t id, bool isAppUser,
                                               std::string* error) {
    std::lock_guard lock(store_.lock());
    return addUserLocked(name, id, isAppUser, error);
}

// An id of 0 asks for the next free one. On refusal nothing is stored and *error says why; on
// success the returned user carries the trimmed name and the id it received.
std::optional<SocialUser> SocialStore::addUserLocked(std::string_view name, std::int64_t id, bool isAppUser,
                                                     std::string* error) {
    auto& db = store_.database();
    if (const std::string refused = nameRefusal(name); !refused.empty()) {
        *error = refused;
        return std::nullopt;
    }
    // Trimmed again because nameRefusal() judges the trimmed name but does not hand it back.
    const std::string clean(trimmed(name));
    // The upper bound is the largest number of 18 digits. 0 passes, since it stands for a free id.
    if (id < 0 || id > 999999999999999999) {
        *error = "an id is 1 to 18 digits";
        return std::nullopt;
    }
    // A free id is the one after the highest; another process may take it first (the commands
    // and the server share the file), so a few are tried.
    const bool anyId = id == 0;
    // A chosen id gets a single try, as trying it again would meet the same user.
    for (int attempt = 0; attempt < (anyId ? 5 : 1); ++attempt) {
        if (anyId) {
            auto last = bound(db, "SELECT MAX(id) FROM social_users");
            if (!last.isValid() || last.step() != Step::Row) {
                *error = db.lastErrorMessage();
                return std::nullopt;
            }
            // An empty table starts at kFirstUserId. The maximum keeps automatic ids from falling
            // below it when the only users so far were given lower ids by hand.
            id = last.isNull(0) ? kFirstUserId : std::max(kFirstUserId, last.columnInt64(0) + 1);
        }
        // A taken id is not an error to this statement: it succeeds and adds no row, which leaves
        // false for real failures. The picture is drawn anew on each attempt because its colour
        // depends on the id.
        if (!execute(db,
                     "INSERT INTO social_users (id, name, is_app_user, picture, created) VALUES (?1, ?2, ?3, ?4, ?5) "
                     "ON CONFLICT (id) DO NOTHING",
                     id, clean, isAppUser, drawSocialPicture(id, clean), cloudNow())) {
            *error = db.lastErrorMessage();
            return std::nullopt;
        }
        // No changed row means the id was taken; the loop then reads the highest id again, if it
        // may choose.
        if (db.changes() > 0) return SocialUser{id, clean, isAppUser};
    }
    *error = "the id " + std::to_string(id) + " is taken";
    return std::nullopt;
}

// Befriending two users who are friends already succeeds and changes nothing.
bool SocialStore::befriend(std::int64_t a, std::int64_t b, std::string* error) {
    if (a == b) {
        *error = "nobody befriends themselves";
        return false;
    }
    std::lock_guard lock(store_.lock());
    auto& db = store_.database();
    // Counts 2 only if both users exist. The same id twice would count 1 at most, so that case is
    // refused above with a reason of its own.
    auto both = bound(db, "SELECT COUNT(*) FROM social_users WHERE id IN (?1, ?2)", a, b);
    if (!both.isValid() || both.step() != Step::Row || both.columnInt(0) != 2) {
        *error = "no user with the id " + std::to_string(a) + " or " + std::to_string(b);
        return false;
    }
    both.finalize();
    // Both directions go in under one commit, because areFriends() and friendsOf() look at one of
    // them only.
    platform::Transaction transaction(db);
    if (!befriendLocked(a, b) || !transaction.commit()) {
        *error = db.lastErrorMessage();
        return false;
    }
    return true;
}

// The caller holds the lock, has a transaction open and knows that both users exist. A link
// already there is ignored and keeps its first `since`.
bool SocialStore::befriendLocked(std::int64_t a, std::int64_t b) {
    auto& db = store_.database();
    const double now = cloudNow();
    constexpr const char* kLink = "INSERT OR IGNORE INTO social_friends (uid1, uid2, since) VALUES (?1, ?2, ?3)";
    return execute(db, kLink, a, b, now) && execute(db, kLink, b, a, now);
}

// An unknown id matches no row and changes nothing.
void SocialStore::markAppUser(std::int64_t id) {
    std::lock_guard lock(store_.lock());
    execute(store_.database(), "UPDATE social_users SET is_app_user = 1 WHERE id = ?1", id);
}

// Sends one request to all the recipients and returns its id, or 0 if any step fails. Each
// recipient may appear only once in the list: a repeat breaks the primary key of (request_id,
// recipient) and fails the call. The recipients' existence is not checked here.
std::int64_t SocialStore::sendRequests(std::int64_t sender, const std::string& appId,
                                       const std::vector<std::int64_t>& recipients, const std::string& message,
                                       const std::optional<std::string>& data) {
    std::lock_guard lock(store_.lock());
    auto& db = store_.database();
    platform::Transaction transaction(db);
    auto last = bound(db, "SELECT MAX(request_id) FROM social_requests");
    if (!last.isValid() || last.step() != Step::Row) return 0;
    // Request ids count up from a start of their own, so that they never look like a user's id.
    const std::int64_t requestId = last.isNull(0) ? 400000000000001 : last.columnInt64(0) + 1;
    last.finalize();
    const double now = cloudNow();
    for (std::int64_t recipient : recipients) {
        // The second statement ignores pairs already known, so asking the same friend again adds a
        // request but no second former recipient.
        if (!execute(db,
                     "INSERT INTO social_requests (request_id, recipient, sender, app_id, message, data, created) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                     requestId, recipient, sender, appId, message, data, now) ||
            !execute(db, "INSERT OR IGNORE INTO social_request_recipients (sender, recipient) VALUES (?1, ?2)", sender,
                     recipient))
            return 0;
    }
    return transaction.commit() ? requestId : 0;
}

// The users table is joined twice, for sender and recipient, and a request whose sender or
// recipient has no row there is left out. Requests of the same moment are ordered by the higher id
// first. SQLite takes a negative limit as no limit, so bounding it is up to the caller.
std::vector<AppRequest> SocialStore::requestsTo(std::int64_t recipient, std::int64_t limit) {
    std::lock_guard lock(store_.lock());
    std::vector<AppRequest> out;
    auto find = bound(store_.database(),
                      "SELECT r.request_id, r.app_id, r.message, r.data, r.created, s.id, s.name, s.is_app_user, "
                      "t.id, t.name, t.is_app_user FROM social_requests r "
                      "JOIN social_users s ON s.id = r.sender JOIN social_users t ON t.id = r.recipient "
                      "WHERE r.recipient = ?1 ORDER BY r.created DESC, r.request_id DESC LIMIT ?2",
                      recipient, limit);
    while (find.isValid() && find.step() == Step::Row) {
        AppRequest request;
        request.requestId = find.columnInt64(0);
        request.appId = find.columnText(1);
        request.message = find.columnText(2);
        // A request sent without data stays apart from one sent with empty data.
        if (!find.isNull(3)) request.data = find.columnText(3);
        request.created = find.columnDouble(4);
        // Columns 5 to 7 are the sender, 8 to 10 the recipient.
        request.from = userFrom(find, 5);
        request.to = userFrom(find, 8);
        out.push_back(std::move(request));
    }
    return out;
}

// Matching the recipient as well removes only that user's copy; the others keep theirs under the
// same id. False means either a failure or that no such request was there. The sender's list of
// former recipients is not touched.
bool SocialStore::deleteRequest(std::int64_t recipient, std::int64_t requestId) {
    std::lock_guard lock(store_.lock());
    auto& db = store_.database();
    return execute(db, "DELETE FROM social_requests WHERE request_id = ?1 AND recipient = ?2", requestId, recipient) &&
           db.changes() > 0;
}

// Includes users whose requests are deleted, since it reads the separate table of pairs.
std::vector<std::int64_t> SocialStore::formerRecipients(std::int64_t sender) {
    std::lock_guard lock(store_.lock());
    std::vector<std::int64_t> out;
    auto find = bound(store_.database(),
                      "SELECT recipient FROM social_request_recipients WHERE sender = ?1 ORDER BY recipient", sender);
    while (find.isValid() && find.step() == Step::Row) out.push_back(find.columnInt64(0));
    return out;
}

// Returns the new post's id, or 0 on failure.
std::int64_t SocialStore::addPost(const WallPost& post) {
    std::lock_guard lock(store_.lock());
    auto& db = store_.database();
    if (!execute(db,
                 "INSERT INTO social_posts (author, wall, app_id, name, caption, description, link, picture, created) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                 post.author, post.wall, post.appId, post.name, post.caption, post.description, post.link,
                 post.picture, cloudNow()))
        return 0;
    // Read while the lock is still held, so that no other insert on this connection can come
    // between.
    return db.lastInsertRowId();
}

// Runs on the store's file without taking the store's lock, so a long query does not hold up the
// other methods. kQuerySteps limits the work of a query; one that passes it answers tooMuchWork,
// and the rows gathered until then are dropped.
std::variant<platform::OrderedJson, SocialStore::QueryProblem> SocialStore::query(const fql::Translation& translation,
                                                                                 const std::string& pictureBase) {
    // Made on the first query, and once only even if several threads arrive together.
    std::call_once(queriesMade_, [this] { queries_ = std::make_unique<BoundedQueries>(store_.file(), kQuerySteps); });
    platform::OrderedJson rows = platform::OrderedJson::array();
    const auto outcome = queries_->run(translation.sql, translation.parameters, [&](const BoundedQueries::Row& found) {
        platform::OrderedJson row = platform::OrderedJson::object();
        // The translation lists its columns in the order the SQL selects them, so position c
        // serves both. Names become the row's keys in that order.
        for (size_t c = 0; c < translation.columns.size(); ++c) {
            const int column = static_cast<int>(c);
            const fql::Column& wanted = translation.columns[c];
            switch (wanted.kind) {
            case fql::ColumnKind::Id:
                row[wanted.name] = found.integer(column);
                break;
            case fql::ColumnKind::Text:
                row[wanted.name] = found.text(column);
                break;
            case fql::ColumnKind::Truth:
                row[wanted.name] = found.integer(column) != 0;
                break;
            // The column holds a user's id, from which the link is made: for 7 it is pictureBase
            // followed by "/7/picture?type=square".
            case fql::ColumnKind::PictureUrl:
                row[wanted.name] = pictureBase + "/" + std::to_string(found.integer(column)) + "/picture?type=square";
                break;
            }
        }
        rows.push_back(std::move(row));
    });
    if (outcome == BoundedQueries::Outcome::tooMuchWork) return QueryProblem::tooMuchWork;
    if (outcome == BoundedQueries::Outcome::failed) return QueryProblem::failed;
    return rows;
}

// Gathers the users with their friends, the requests and the posts. Ids are written as text,
// because those of up to 18 digits can exceed what a JSON reader holding numbers as doubles keeps
// exactly.
platform::Json SocialStore::dump() {
    platform::Json users = platform::Json::array();
    for (const SocialUser& u : this->users()) {
        platform::Json friends = platform::Json::array();
        for (const SocialUser& f : friendsOf(u.id)) friends.push_back(std::to_string(f.id));
        users.push_back({{"id", std::to_string(u.id)}, {"name", u.name}, {"isAppUser", u.isAppUser}, {"friends", friends}});
    }
    // Taken only now, because users() and friendsOf() above each take the lock themselves.
    std::lock_guard lock(store_.lock());
    auto& db = store_.database();
    platform::Json requests = platform::Json::array();
    auto r = bound(db,
                   "SELECT request_id, sender, recipient, app_id, message, data, created FROM social_requests "
                   "ORDER BY request_id, recipient");
    while (r.isValid() && r.step() == Step::Row) {
        // The id joins request and recipient, as one request_id can cover several rows: request
        // 400000000000001 to user 7 is "400000000000001_7".
        platform::Json request = {{"id", std::to_string(r.columnInt64(0)) + "_" + std::to_string(r.columnInt64(2))},
                                  {"from", std::to_string(r.columnInt64(1))},
                                  {"to", std::to_string(r.columnInt64(2))},
                                  {"appId", r.columnText(3)},
                                  {"message", r.columnText(4)},
                                  {"createdTime", socialTimeText(r.columnDouble(6))}};
        // The key is absent, not null, for a request without data.
        if (!r.isNull(5)) request["data"] = r.columnText(5);
        requests.push_back(std::move(request));
    }
    platform::Json posts = platform::Json::array();
    auto p = bound(db,
                   "SELECT id, author, wall, app_id, name, caption, description, link, picture, created FROM social_posts "
                   "ORDER BY id");
    while (p.isValid() && p.step() == Step::Row) {
        // A post's id is its author's id, an underscore and the row's own id: post 3 by user 7 is
        // "7_3".
        posts.push_back({{"id", std::to_string(p.columnInt64(1)) + "_" + std::to_string(p.columnInt64(0))},
                         {"from", std::to_string(p.columnInt64(1))},
                         {"to", std::to_string(p.columnInt64(2))},
                         {"appId", p.columnText(3)},
                         {"name", p.columnText(4)},
                         {"caption", p.columnText(5)},
                         {"description", p.columnText(6)},
                         {"link", p.columnText(7)},
                         {"picture", p.columnText(8)},
                         {"createdTime", socialTimeText(p.columnDouble(9))}});
    }
    return {{"users", users}, {"requests", requests}, {"posts", posts}};
}

}  // namespace cloud
