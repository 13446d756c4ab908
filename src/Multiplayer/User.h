// User: one player of a multiplayer match, seen by its id (a Facebook id, or a guest id that
// begins with "b") and its short display name. The name is never missing: a player without
// one is called "Zuziza Varoz".
// Depends on: MultiplayerUtils (the short name).
#pragma once
#include <optional>
#include <string>

#include "platform/storage/plist_value.h"

class User {
public:
    static constexpr const char* kNomePadrao = "Zuziza Varoz";

    // A given name is shortened (setName); no name gives "Zuziza Varoz" as it stands.
    User(std::string userId, const std::optional<std::string>& name);

    // No name keeps the old one; a name is stored in its short form (MultiplayerUtils::adjustName).
    void setName(const std::optional<std::string>& name);
    const std::string& getName() const { return name_; }
    const std::string& getUserId() const { return userId_; }

    // {"facebookId": id, "user_name": name}
    platform::Value toObject() const;

private:
    std::string userId_;
    std::string name_;
};
