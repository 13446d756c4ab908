// Whether the player a sound game link names can be raced: another player than the player
// himself, and one the cloud's player table holds. A link from outside the game (`vantoro open`,
// given to the running game or before the game starts) is taken only then, so that whoever gave
// it hears what became of it instead of the game's later "No user found." alert.
//
// The cloud is asked on a queue of its own, with the shared profile's credentials (a device
// that has none registers first, as multiplayer does).
// Depends on: the cloud's player table (DynamoUserDao), the profile's guest and social sign-in, platform core.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "base/GameLink.h"

// How long the cloud may take to answer before the check gives up.
inline constexpr double kGameLinkPlayerSeconds = 10;

// What the check found: why the link leads to no race (empty when its player can be raced), or
// why the cloud could not tell (`unchecked`), and then whether asking again later may tell
// (`tryLater`: the cloud busy or failing, 5xx and 429 and the like, or no answer at all).
struct GameLinkPlayerCheck {
    std::string why;
    bool unchecked = false;
    bool tryLater = false;
};

// `ownIds`: the ids the player plays as here (the profile's guest and the social account signed
// in are added). `done` runs once on the main run loop with what the check found.
void checkPlayerOfGameLink(const GameLink& link, std::vector<std::string> ownIds,
                           std::function<void(const GameLinkPlayerCheck& found)> done);
