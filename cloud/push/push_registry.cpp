/*
 * Binds each push token to the first device that claims it, keeps which players it is registered
 * for, and notes which devices wrote to the same match item. written() receives the writes of two
 * tables: match items update the list of devices, while player items are compared before and after
 * to find the tokens to register or take off. A player's token goes past its owner first, so a
 * write by another device leaves its registration alone. A new registration also hands over the
 * pushes waiting without a token and reports that through adopted_.
 */
#include "push_registry.h"

#include <algorithm>

#include "common/sql_bind.h"
#include "token_vending/token_vending_service.h"

namespace cloud {

namespace {

using platform::Json;
using Step = platform::Statement::Step;

std::vector<std::string> texts(const Json& set) {
    std::vector<std::string> out;
    if (set.is_object() && set.contains("SS") && set["SS"].is_array())
        for (const Json& entry : set["SS"])
            if (entry.is_string()) out.push_back(entry.get<std::string>());
    return out;
}

// The tokens an item holds in "dts".
std::vector<std::string> tokensIn(const Json* item) {
    if (!item || !item->is_object() || !item->contains("dts")) return {};
    return texts((*item)["dts"]);
}

// The tokens an UpdateItem names for "dts", whatever it does with them.
std::vector<std::string> tokensUpdated(const Json& updates) {
    // An update that carries no "Value" for "dts" names no tokens here; if it removed the whole
    // set, written() still finds them by comparing the item before and after.
    if (!updates.is_object() || !updates.contains("dts")) return {};
    const Json& update = updates["dts"];
    if (!update.is_object() || !update.contains("Value")) return {};
    return texts(update["Value"]);
}

bool holds(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// A row for each match the devices `a` and `b` (SQL expressions) share.
std::string matchesShared(const std::string& a, const std::string& b) {
    // `a` and `b` are pasted into the SQL as they stand, so they must be placeholders or column
    // names, not values.
    return "SELECT 1 FROM push_match_devices mine JOIN push_match_devices theirs ON theirs.match = mine.match AND "
           "theirs.device = " + b + " WHERE mine.device = " + a;
}

}  // namespace

bool isDeviceToken(const std::string& token) {
    // Upper-case digits are refused rather than folded, so one token has one spelling as a key.
    return token.size() == 64 &&
           std::all_of(token.begin(), token.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool PushRegistry::prepare(std::string* error) {
    std::lock_guard lock(store_.lock());
    if (!store_.database().exec(
            "CREATE TABLE IF NOT EXISTS push_tokens (token TEXT PRIMARY KEY, device TEXT NOT NULL, bound REAL NOT NULL);"
            "CREATE TABLE IF NOT EXISTS push_registrations (user_id TEXT NOT NULL, token TEXT NOT NULL, "
            "registered REAL NOT NULL, PRIMARY KEY (user_id, token));"
            "CREATE TABLE IF NOT EXISTS push_match_devices (match TEXT NOT NULL, device TEXT NOT NULL, "
            "PRIMARY KEY (match, device)) WITHOUT ROWID;"
            "CREATE INDEX IF NOT EXISTS push_match_devices_by_device ON push_match_devices (device, match)")) {
        *error = "cannot prepare the device tokens' tables: " + store_.database().lastErrorMessage();
        return false;
    }
    return true;
}

std::optional<std::string> PushRegistry::ownerOf(platform::Database& db, const std::string& token) {
    auto owner = bound(db, "SELECT device FROM push_tokens WHERE token = ?1", token);
    const Step found = owner.isValid() ? owner.step() : Step::Error;
    // A failed step must not look like "no owner", or claim() would go on to bind a token whose
    // owner it could not read.
    if (found == Step::Error) return std::nullopt;
    return found == Step::Row ? owner.columnText(0) : std::string();
}

bool PushRegistry::claim(platform::Database& db, const std::string& token, const std::string& device) {
    const auto owner = ownerOf(db, token);
    // An empty device can own nothing, since "" is how ownerOf() reports a token without an owner.
    if (device.empty() || !owner) return false;
    if (!owner->empty()) return *owner == device;
    return execute(db, "INSERT INTO push_tokens (token, device, bound) VALUES (?1, ?2, ?3)", token, device, cloudNow());
}

std::vector<std::string> PushRegistry::tokensOf(platform::Database& db, const std::string& user) {
    std::vector<std::string> tokens;
    auto s = bound(db, "SELECT token FROM push_registrations WHERE user_id = ?1 ORDER BY registered, token", user);
    while (s.isValid() && s.step() == Step::Row) tokens.push_back(s.columnText(0));
    return tokens;
}

bool PushRegistry::shareAMatch(platform::Database& db, const std::string& a, const std::string& b) {
    auto shared = bound(db, matchesShared("?1", "?2") + " LIMIT 1", a, b);
    return shared.isValid() && shared.step() == Step::Row;
}

bool PushRegistry::watches(const std::string& table) const { return table == kPlayerTable || table == kMatchTable; }

// The player branch of written() needs the old item to see which tokens went; the match branch
// looks at `after` alone.
bool PushRegistry::needsBefore(const std::string& table) const { return table == kPlayerTable; }

void PushRegistry::written(platform::Database& db, const std::string& table, const std::string& device,
                           const std::string& hash, const Json* before, const Json* after, const Json* updates) {
    if (table == kMatchTable) {
        // Kept while the item is there: a write that stored it, by a device; forgotten with it.
        if (!after)
            execute(db, "DELETE FROM push_match_devices WHERE match = ?1", hash);
        else if (!device.empty())
            execute(db, "INSERT OR IGNORE INTO push_match_devices (match, device) VALUES (?1, ?2)", hash, device);
        return;
    }
    const std::vector<std::string> now = tokensIn(after);
    // A put names every token it stores, an update just those in its "Value". With {A, B} before
    // and {B, C} after, a put gives B and C here and the loop adds the lost A; B and C are then
    // registered and A is taken off.
    std::vector<std::string> named = updates ? tokensUpdated(*updates) : now;
    for (const std::string& token : tokensIn(before))
        if (!holds(now, token)) named.push_back(token);
    // std::unique drops only equal neighbours, hence the sort. A token that an update deletes is
    // listed twice, from its "Value" and from the comparison.
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    for (const std::string& token : named) {
        if (!isDeviceToken(token)) continue;
        // For a token taken out, the test for an empty device below matters: ownerOf() gives ""
        // for an unowned token, which would otherwise equal an empty device.
        const bool present = holds(now, token);
        // A token put in is claimed by its writer; one taken out was no registration of anyone
        // else's device.
        const bool mine = present ? claim(db, token, device) : !device.empty() && ownerOf(db, token) == device;
        if (mine) setRegistered(db, hash, token, device, present);
    }
}

void PushRegistry::setRegistered(platform::Database& db, const std::string& user, const std::string& token,
                                 const std::string& device, bool registered) {
    if (!registered) {
        execute(db, "DELETE FROM push_registrations WHERE user_id = ?1 AND token = ?2", user, token);
        return;
    }
    // A token already registered for him changes no row and ends here, so pushes are handed over
    // just when the registration is new.
    if (!execute(db, "INSERT OR IGNORE INTO push_registrations (user_id, token, registered) VALUES (?1, ?2, ?3)", user,
                 token, cloudNow()) ||
        db.changes() == 0)
        return;
    // His first token since pushes were kept for him takes them, those of devices that share no
    // match with the token's device as a stranger's.
    if (execute(db,
                "UPDATE push_outbox SET token = ?1, stranger = CASE WHEN sender IS NULL OR EXISTS (" +
                    matchesShared("push_outbox.sender", "?3") + ") THEN NULL ELSE 1 END WHERE token IS NULL AND user_id = ?2",
                token, user, device) &&
        db.changes() > 0 && adopted_)
        adopted_(token);
}

}  // namespace cloud
