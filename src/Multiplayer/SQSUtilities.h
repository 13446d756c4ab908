// SQSUtilities: push requests on the message queue "vodirov_ovav_azedodazuzuzu_dede", where a
// server of the maker turns each into a push notification to the recipient's devices. A request
// is one JSON object with exactly four texts: "fu" the recipient's user id, "sn" the sender's
// name ("Zuziza Varoz" without one), "fn" the recipient's name ("You" without one), "mt" the
// message type ("nudge" 0, "challenge" 1 and any other number, "newuser" 2).
// Synchronous on the calling background queue. A request that cannot be sent is lost.
// Depends on: AmazonClientManager (the queue client and its URL), User, platform JSON.
#pragma once
#include <optional>
#include <string>

#include "Multiplayer/User.h"

class SQSUtilities {
public:
    static constexpr const char* kFilaDePush = "vodirov_ovav_azedodazuzuzu_dede";

    // One SendMessage of `message`; any failure is dropped.
    static void sendPushNotification(const std::string& message);
    // The request's JSON text; nothing when a player is missing or the recipient has no id.
    static std::optional<std::string> mensagemDePush(const User* sender, const User* recipient, int type);
};
