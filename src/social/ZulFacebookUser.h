// ZulFacebookUser: a player as the rest of the game sees him (multiplayer, shop, rankings): an
// id (social-network digits, or a guest id beginning with "b"), a display name and an optional
// square picture. A plain copyable value.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/image.h"

class ZulFacebookUser {
public:
    using Picture = std::shared_ptr<const platform::Image>;

    ZulFacebookUser() = default;
    // initWithFacebookId:Name:SquarePicture:
    ZulFacebookUser(std::string facebookId, std::optional<std::string> name, Picture squarePicture = nullptr)
        : facebookId(std::move(facebookId)), name(std::move(name)), squarePicture(std::move(squarePicture)) {}

    void setSquarePicture(Picture picture) { squarePicture = std::move(picture); }

    // Negative, zero or positive as this user sorts before, with or after `other` by name: the
    // localized comparison of both names; a user with a name before one without; two without
    // names (or no other user) equal or after as that rule says.
    int compareByName(const ZulFacebookUser* other) const;

    std::string facebookId;
    std::optional<std::string> name;
    Picture squarePicture;
};
