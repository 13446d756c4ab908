// The push service of the cloud writes: whoever can put a push request for an opponent on the
// message queue (the game synchroniser). Types: 0 "nudge", 1 "challenge", 2 "newuser".
// It also hears when a queued write of the match `gameId` found it changed in the cloud: the
// match as the cloud now holds it (nothing when it is gone), and whether the player's change
// could not be kept; and when a match write was given up.
#pragma once
#include <memory>
#include <string>

#include "Multiplayer/User.h"

class MultiplayerGame;

class PushService {
public:
    virtual ~PushService() = default;
    virtual void sendPush(const User& sender, const User& opponent, int type) = 0;
    virtual void gameChangedInCloud(const std::string& gameId, std::shared_ptr<MultiplayerGame> game, bool changeLost) {}
    // The write of the match `gameId` was given up: the player's turn in the game with
    // `opponentName` did not reach the cloud. `game` is the match as the cloud holds it (nothing
    // when it could not be read).
    virtual void turnNotSent(const std::string& gameId, std::shared_ptr<MultiplayerGame> game,
                             const std::string& opponentName) {}
};
