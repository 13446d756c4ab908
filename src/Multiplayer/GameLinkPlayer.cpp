// The player of a game link (see GameLinkPlayer.h).
#include "Multiplayer/GameLinkPlayer.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

#include "Multiplayer/DynamoUserDao.h"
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

}  // namespace

void checkPlayerOfGameLink(const GameLink& link, std::vector<std::string> ownIds,
                           std::function<void(const std::string& why)> done) {
    platform::RunLoop& main = platform::RunLoop::main();
    // Every player the profile plays as: the guest of this device, the guest kept, and the
    // social account signed in (kept while signed in, whether multiplayer has started or not).
    ownIds.push_back(GuestManager::guestIdOfThisDevice());
    if (const auto convidado = GuestManager::sharedGuestManager().getGuestId()) ownIds.push_back(*convidado);
    if (const platform::Value social = ZulFileSaver::userDefaults().object(QVOFacebookSessionWithCache::kLoggedUserIdKey);
        social.isString() && !social.asString().empty())
        ownIds.push_back(social.asString());
    if (std::find(ownIds.begin(), ownIds.end(), link.id) != ownIds.end()) {
        main.post([done] { done("it is your own game link (nobody races against himself)"); });
        return;
    }
    // Answered once, on the main run loop: by the cloud, or at the deadline.
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, done](const std::string& why) {
        if (std::exchange(*answered, true)) return;
        done(why);
    };
    main.after(kGameLinkPlayerSeconds, [answer] {
        char text[120];
        std::snprintf(text, sizeof text, "the cloud did not tell within %g s whether its player exists",
                      kGameLinkPlayerSeconds);
        answer(text);
    });
    askingTheCloud().async([id = link.id, back = main.handle(), answer] {
        std::string why;
        try {
            if (!DynamoUserDao::checkIfUserExists(id)) why = "no player has the id " + id;
        } catch (const std::exception& failure) {
            why = std::string("the cloud could not be asked whether its player exists (") + failure.what() + ")";
        }
        back.post([answer, why] { answer(why); });
    });
}
