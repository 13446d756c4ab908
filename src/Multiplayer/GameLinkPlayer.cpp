// The player of a game link (see GameLinkPlayer.h).
#include "Multiplayer/GameLinkPlayer.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

#include "Multiplayer/DynamoResult.h"
#include "Multiplayer/DynamoUserDao.h"
#include "platform/cloud/cloud_calls.h"
#include "platform/core/run_loop.h"
#include "platform/core/serial_queue.h"
#include "social/GuestManager.h"
#include "social/QVOFacebookSessionWithCache.h"
#include "base/ZulFileSaver.h"
#include "platform/storage/user_defaults.h"

namespace {

platform::SerialQueue& askingTheCloud() {
    static auto* queue = new platform::SerialQueue("game link players");
    return *queue;
}

// Why the cloud could not be asked: the last answer to the operation that met it ("the last
// answer to database Query: HTTP 502"), or its last try when no answer came.
std::string whyNotAsked(const std::exception& failure) {
    platform::CloudFailureSeen seen = platform::describeCloudFailure(failure);
    if (const auto met = platform::CloudCall::lastFailureOnThisThread(); met && met->answer == seen.answer) seen.operation = met->operation;
    const std::string said = seen.operation.empty() ? (seen.answered ? "the last answer" : "the last try")
                                                   : (seen.answered ? "the last answer to " : "the last try of ") + seen.operation;
    return "the cloud could not be asked whether its player exists (" + said + ": " + seen.answer + ")";
}

}  // namespace

void checkPlayerOfGameLink(const GameLink& link, std::vector<std::string> ownIds,
                           std::function<void(const GameLinkPlayerCheck& found)> done) {
    platform::RunLoop& main = platform::RunLoop::main();
    // Every player the profile plays as: the guest of this device, the guest kept, and the
    // social account signed in (kept while signed in, whether multiplayer has started or not).
    ownIds.push_back(GuestManager::guestIdOfThisDevice());
    if (const auto convidado = GuestManager::sharedGuestManager().getGuestId()) ownIds.push_back(*convidado);
    if (const platform::Value social = ZulFileSaver::userDefaults().object(QVOFacebookSessionWithCache::kLoggedUserIdKey);
        social.isString() && !social.asString().empty())
        ownIds.push_back(social.asString());
    if (std::find(ownIds.begin(), ownIds.end(), link.id) != ownIds.end()) {
        main.post([done] { done({"it is your own game link (nobody races against himself)"}); });
        return;
    }
    // Answered once, on the main run loop: by the cloud, or at the deadline.
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, done](const GameLinkPlayerCheck& found) {
        if (std::exchange(*answered, true)) return;
        done(found);
    };
    main.after(kGameLinkPlayerSeconds, [answer] {
        char text[120];
        std::snprintf(text, sizeof text, "the cloud did not tell within %g s whether its player exists",
                      kGameLinkPlayerSeconds);
        answer({text, true, true});
    });
    askingTheCloud().async([id = link.id, back = main.handle(), answer] {
        GameLinkPlayerCheck found;
        try {
            if (!DynamoUserDao::checkIfUserExists(id)) found.why = "no player has the id " + id;
        } catch (const std::exception& failure) {
            // Not the link's fault: the cloud busy, failing or away tells nothing of its player.
            found = {whyNotAsked(failure), true, !dynamo_result::refusedForGood(failure)};
        }
        back.post([answer, found] { answer(found); });
    });
}
