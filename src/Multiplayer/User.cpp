/*
 * Holds a player's id and display name; the constructor puts the default name in first, so setName
 * can leave it when none is given.
 */
#include "Multiplayer/User.h"

#include "Multiplayer/MultiplayerUtils.h"

User::User(std::string userId, const std::optional<std::string>& name)
    : userId_(std::move(userId)), name_(kNomePadrao) {
    setName(name);
}

void User::setName(const std::optional<std::string>& name) {
    if (name) name_ = MultiplayerUtils::adjustName(*name);
}

platform::Value User::toObject() const {
    return platform::Value(platform::Value::Dict{{"facebookId", userId_}, {"user_name", name_}});
}
