// The push service of the cloud writes: whoever can put a push request for an opponent on the
// message queue (the game synchroniser). Types: 0 "nudge", 1 "challenge", 2 "newuser".
#pragma once
#include "Multiplayer/User.h"

class PushService {
public:
    virtual ~PushService() = default;
    virtual void sendPush(const User& sender, const User& opponent, int type) = 0;
};
