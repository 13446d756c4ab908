// Which device owns each device token, and whose pushes each token receives (tables push_tokens
// and push_registrations of the store), for the push relay.
//
// A token belongs to the device (the token-vending server's uid) that registered it first:
// with its first signed wait for the token's pushes, or with the first write of the player
// table that named it in a player's "dts". A player's pushes go to the tokens registered for
// him, and only a token's own device registers it for a player or takes it off: a write of
// "dts" by another device (a token of someone else added, a token taken out, the item replaced
// or deleted) changes nothing for that token. When a token is registered for a player, the
// pushes kept for him while he had none go to it.
//
// It also knows which devices share a match (table push_match_devices), for the relay to keep a
// match partner's pushes before a stranger's: two devices share a match while the match table
// holds an item (by its hash key, the match's id) that both have written, by a PutItem or an
// UpdateItem that stored it (a refused write does not count; deleting the item ends it). The
// cloud does not know which player a device plays as, but a match item that the recipient's own
// device has written is one the recipient plays in, whereas a new device has written none of
// them; as any device may write any item, a device that writes into a match it does not play in
// shares it too.
//
// Every call but prepare() is made under the store's lock, on the writer's connection.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/cloud_store.h"
#include "database/database_operations.h"
#include "database/database_tables.h"

namespace cloud {

// 64 lower-case hex digits.
bool isDeviceToken(const std::string& token);

class PushRegistry : public db::ItemWatch {
public:
    explicit PushRegistry(CloudStore& store) : store_(store) {}

    bool prepare(std::string* error);

    // Whether `token` is `device`'s: it is when it was, or when it was nobody's (then it is now).
    bool claim(platform::Database& db, const std::string& token, const std::string& device);
    // The tokens registered for `user`.
    std::vector<std::string> tokensOf(platform::Database& db, const std::string& user);
    // The device of a token: its uid, "" when it is nobody's, nothing when the store fails.
    std::optional<std::string> ownerOf(platform::Database& db, const std::string& token);
    // Whether devices `a` and `b` share a match.
    bool shareAMatch(platform::Database& db, const std::string& a, const std::string& b);
    // Called (under the lock) with a token that was given pushes kept for its player.
    void setOnAdopted(std::function<void(const std::string& token)> adopted) { adopted_ = std::move(adopted); }

    // The player table's and the match table's writes (db::ItemWatch).
    bool watches(const std::string& table) const override;
    bool needsBefore(const std::string& table) const override;
    void written(platform::Database& db, const std::string& table, const std::string& device, const std::string& hash,
                 const platform::Json* before, const platform::Json* after, const platform::Json* updates) override;

private:
    // `token`, `device`'s, registered for `user` or taken off him.
    void setRegistered(platform::Database& db, const std::string& user, const std::string& token,
                       const std::string& device, bool registered);

    CloudStore& store_;
    std::function<void(const std::string&)> adopted_;
};

}  // namespace cloud
