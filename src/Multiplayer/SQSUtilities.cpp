/*
 * Builds the text of a push request and puts it on the queue, in two separate steps. The caller
 * makes the text with mensagemDePush, checks that there is one, and passes it to
 * sendPushNotification, which logs a standard exception instead of letting it reach the caller.
 */
#include "Multiplayer/SQSUtilities.h"

#include "Multiplayer/AmazonClientManager.h"
#include "platform/core/log.h"
#include "platform/data/json.h"

void SQSUtilities::sendPushNotification(const std::string& message) {
    try {
        AmazonClientManager::withSqs(
            [&](platform::CloudQueueClient& sqs) { sqs.sendMessage(AmazonClientManager::queueUrl(kFilaDePush), message); });
    } catch (const std::exception& falha) {
        platform::logf("push request not sent: %s", falha.what());
    }
}

std::optional<std::string> SQSUtilities::mensagemDePush(const User* sender, const User* recipient, int type) {
    // Only the recipient's id is required; missing names get the substitute texts below.
    if (!sender || !recipient || recipient->getUserId().empty()) return std::nullopt;
    const std::string tipo = type == 0 ? "nudge" : type == 2 ? "newuser" : "challenge";
    const platform::Json mensagem{
        {"fu", recipient->getUserId()},
        {"sn", sender->getName().empty() ? "Zuziza Varoz" : sender->getName()},
        {"fn", recipient->getName().empty() ? "You" : recipient->getName()},
        {"mt", tipo},
    };
    return platform::writeJson(mensagem);
}
