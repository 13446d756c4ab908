// Least forms of what the multiplayer records and configuration call in parts of the game that
// are not built yet, until those land (each is replaced by the real class of its part):
//   - the achievement table's pending test (AchievementsManager getPendingAchievement): every
//     achievement counts as pending unless a test says otherwise;
//   - the Facebook facade's app-request dialog (ZulFacebookManager sendRequest) and its dialog
//     listener: requests are only counted, no dialog is shown;
//   - the poor-player indicators (PoorPlayerIndicatorManager returnLevelOfPoorPlayerForUser):
//     every player's level is 0.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace multiplayer_stubs {

class AchievementsManager {
public:
    static AchievementsManager& sharedAchievementsManager();
    // The pending achievements with that id (here: the id itself while it is pending).
    std::vector<std::string> getPendingAchievement(const std::string& achievementId) const;
    void setPendingForTests(const std::string& achievementId, bool pending);
    void clearForTests() { completas_.clear(); }

private:
    std::map<std::string, bool> completas_;
};

class ZulFacebookManagerDialogRequestEventListener {
public:
    virtual ~ZulFacebookManagerDialogRequestEventListener() = default;
    virtual void handleDialogExhibitionFinishedWithSuccessAndCompletedAction(bool completed) = 0;
    virtual void handleDialogExhibitionFailed() = 0;
};

class ZulFacebookManager {
public:
    struct Pedido {
        std::string message;
        std::string userId;
    };
    static ZulFacebookManager& getInstance();
    void sendRequest(const std::string& message, const std::string& userId,
                     ZulFacebookManagerDialogRequestEventListener* listener);
    const std::vector<Pedido>& pedidosForTests() const { return pedidos_; }
    void clearForTests() { pedidos_.clear(); }

private:
    std::vector<Pedido> pedidos_;
};

class PoorPlayerIndicatorManager {
public:
    static PoorPlayerIndicatorManager& sharedInstance();
    int returnLevelOfPoorPlayerForUser(const std::string& userId) const { return 0; }
};

}  // namespace multiplayer_stubs

using multiplayer_stubs::AchievementsManager;
using multiplayer_stubs::PoorPlayerIndicatorManager;
using multiplayer_stubs::ZulFacebookManager;
using multiplayer_stubs::ZulFacebookManagerDialogRequestEventListener;
