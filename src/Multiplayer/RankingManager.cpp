// The ranking lists (see RankingManager.h).
#include "Multiplayer/RankingManager.h"

#include <algorithm>

#include "social/ZulFacebookManager.h"
#include "Multiplayer/DynamoUserDao.h"
#include "Multiplayer/GameSyncronizer.h"
#include "Multiplayer/GameThreadManager.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "platform/core/clock.h"
#include "services/analytics/PerformanceManager.h"

namespace {

}  // namespace

RankingUnit::RankingUnit(std::string id, const std::string& nome, int valor)
    : identifier(std::move(id)), name(MultiplayerUtils::adjustName(nome)), value(valor < 0 ? 0 : valor),
      isInRightVersion(valor >= 0) {}

// Returns a copy made under the lock, so the caller can walk it while a fetch on the general queue
// replaces the original.
std::vector<RankingUnit> RankingManagerUnit::rankingSortedList() const {
    std::lock_guard trava(listLock);
    return rankingSortedList_;
}

RankingManager& RankingManager::sharedRankingManager() {
    static auto* manager = new RankingManager();
    return *manager;
}

RankingManager::RankingManager() : operationQueueId_(GameSyncronizer::kOperationQueueId) {
    GameThreadManager::sharedGameThreadManager().setThreadPriority(operationQueueId_, 0.1f);
}

void RankingManager::resetForTests() {
    // Called with the queues idle: no fetch still holds a unit.
    RankingManager& m = sharedRankingManager();
    std::lock_guard trava(m.dataLock_);
    // Destroys the units, so references from getRankingUnitForType end here. With the counter back
    // at 0, the next getCachedPlayerWins asks for a fetch again.
    m.dataOfRanking_.clear();
    m.cachedWinsCalls_ = 0;
}

std::string RankingManager::getRankingKeyByType(int type) {
    switch (type) {
        case kFriends: return "RANKING_FRIENDS";
        case kAllGamesUsers: return "RANKING_ALLGAMESUSERS";
        default: return "null";
    }
}

// Creates the unit on first use. The lock covers only the lookup; the unit itself stays at the
// same address, which lets queued fetches keep a reference to it after the lock is gone. Types
// other than the two known ones share the unit under "null".
RankingManagerUnit& RankingManager::getRankingUnitForType(int type) {
    std::lock_guard trava(dataLock_);
    auto& unidade = dataOfRanking_[getRankingKeyByType(type)];
    if (!unidade) unidade = std::make_unique<RankingManagerUnit>();
    return *unidade;
}

void RankingManager::setAllUserPlayingGames(const std::optional<std::vector<User>>& users) {
    // No value keeps the users of the previous call, while an empty list replaces them.
    if (users) getRankingUnitForType(kAllGamesUsers).usersToRetrieveInformation = *users;
}

// Answers first with the cached list, which may be empty, then takes one of three ways: start a
// fetch, join the running one as the waiting requester, or stop there when the last fetch is too
// recent or the friends list lacks a Facebook login.
void RankingManager::requestGeneralRankingList(RankingManagerDelegate* delegate, const std::string& currentUserId, int type) {
    PerformanceMeasure m("requestGeneralRankingList");
    RankingManagerUnit& u = getRankingUnitForType(type);
    if (delegate) delegate->handleReceiveGeneralRankingList(u.rankingSortedList());
    const bool permitido = ZulFacebookManager::getInstance().checkIfUserIsCurrentlyLoggedIn() || type == kAllGamesUsers;
    if (permitido && !u.isGettingRankingList) {
        // With a last fetch that ended at 1000, a request at 1060 still returns here and one at
        // 1060.5 fetches. The delegate is not stored in the first case, so the cached list is its
        // only answer.
        if (platform::Clock::shared().now() - u.lastTimeGotRankingList <= kSecondsBetweenFetches) return;
        // Raised before anything is queued, so a request arriving in the meantime joins this fetch
        // instead of starting another. The last step of requestInformationOfUsersByRankingType
        // lowers it.
        u.isGettingRankingList = true;
        {
            std::lock_guard trava(u.unitLock);
            u.delegate = delegate;
            // The fetch ends on the general queue; this handle is how its answer gets back to the
            // main loop.
            u.delegateLoop = platform::RunLoop::main().handle();
        }
        if (type == kFriends) {
            // The friends list is built by appending, first the player and then his friends in
            // handleReceivedCurrentUserFriends. Without the clear, each fetch would add everybody
            // once more.
            u.usersToRetrieveInformation.clear();
            GameThreadManager::sharedGameThreadManager().addBlock(
                [this, &u, currentUserId] {
                    {
                        PerformanceMeasure c("Ranking: getting getCachedUserInformationForUserId");
                        // Without a cached profile the player has no row in his own friends list.
                        if (auto eu = ZulFacebookManager::getInstance().getCachedUserInformationForUserId(currentUserId))
                            u.usersToRetrieveInformation.emplace_back(eu->facebookId, eu->name);
                    }
                    PerformanceMeasure f("Ranking: requestCurrentUserFriendsWithPictures");
                    // The fetch goes on in handleReceivedCurrentUserFriends, which the facade
                    // calls on this listener.
                    ZulFacebookManager::getInstance().requestCurrentUserFriendsWithPictures(false, 1, this, 30);
                },
                operationQueueId_);
            return;
        }
        requestInformationOfUsersByRankingType(type);
        return;
    }
    if (u.isGettingRankingList) {
        std::lock_guard trava(u.unitLock);
        // A unit has one waiting place, so the latest requester takes it over and gets the fresh
        // list.
        u.delegate = delegate;
        u.delegateLoop = platform::RunLoop::main().handle();
    }
}

void RankingManager::handleReceivedCurrentUserFriends(const ZulFacebookUsers& friends) {
    PerformanceMeasure m("handleReceivedCurrentUserFriends");
    RankingManagerUnit& u = getRankingUnitForType(kFriends);
    for (const auto& [id, amigo] : friends) u.usersToRetrieveInformation.emplace_back(amigo.facebookId, amigo.name);
    requestInformationOfUsersByRankingType(kFriends);
}

// Second half of both kinds of fetch: reads the values of the collected users, builds and sorts
// the rows, stores them, answers the waiting requester and ends the fetch. The unit's user list
// must be filled before this is called.
void RankingManager::requestInformationOfUsersByRankingType(int type) {
    PerformanceMeasure fora("requestInformationOfUsersByRankingType (Outside Thread)");
    RankingManagerUnit& u = getRankingUnitForType(type);
    GameThreadManager::sharedGameThreadManager().addBlock(
        [&u] {
            PerformanceMeasure m("requestInformationOfUsersByRankingType");
            std::vector<std::string> ids;
            for (const User& usuario : u.usersToRetrieveInformation)
                if (!usuario.getUserId().empty()) ids.push_back(usuario.getUserId());
            std::map<std::string, int> valores;
            {
                PerformanceMeasure g("Ranking: getting user information");
                if (!ids.empty())
                    if (auto lidos = DynamoUserDao::getGeneralRankingValueForListOfUsers(ids)) valores = std::move(*lidos);
            }
            std::vector<RankingUnit> lista;
            {
                PerformanceMeasure s("Ranking: sorting list");
                for (const User& usuario : u.usersToRetrieveInformation) {
                    auto it = valores.find(usuario.getUserId());
                    // Users without an id, without a value in the cloud or with a negative one get
                    // no row, so the rows built here all count as in the right version.
                    if (usuario.getUserId().empty() || it == valores.end() || it->second < 0) continue;
                    lista.emplace_back(usuario.getUserId(), usuario.getName(), it->second);
                }
                std::stable_sort(lista.begin(), lista.end(), [](const RankingUnit& a, const RankingUnit& b) {
                    // Highest value first, equal values by name: Ana 7, Bia 9 and Caio 7 become
                    // Bia, Ana, Caio. Rows equal in both keep the order in which the users were
                    // collected.
                    return a.value != b.value ? a.value > b.value : a.name < b.name;
                });
            }
            {
                std::lock_guard trava(u.listLock);
                // Copied rather than moved, because the same rows are still needed for the
                // delegate's answer.
                u.rankingSortedList_ = lista;
            }
            {
                PerformanceMeasure r("Ranking: sending response to delegate");
                std::lock_guard trava(u.unitLock);
                if (u.delegate) {
                    RankingManagerDelegate* delegate = u.delegate;
                    // The block carries its own copy of the rows but only a bare pointer to the
                    // delegate, which must therefore still exist when the main loop runs the
                    // block.
                    u.delegateLoop.post([delegate, lista] { delegate->handleReceiveGeneralRankingList(lista); });
                    // Emptied so that one request gets one fresh list; a later fetch answers only
                    // whoever asks for it.
                    u.delegate = nullptr;
                }
            }
            // The time is stored before the flag drops. In the other order, a request between the
            // two lines would see no running fetch and an old time, and start again at once.
            u.lastTimeGotRankingList = platform::Clock::shared().now();
            u.isGettingRankingList = false;
        },
        GameSyncronizer::kOperationQueueId);
}

int RankingManager::getCachedPlayerWins(const std::string& userId, const std::string& currentUserId) {
    PerformanceMeasure m("getCachedPlayerWins");
    RankingManagerUnit& amigos = getRankingUnitForType(kFriends);
    int valor = -1;
    bool vazia = true;
    {
        std::lock_guard trava(amigos.listLock);
        vazia = amigos.rankingSortedList_.empty();
        for (const RankingUnit& linha : amigos.rankingSortedList_)
            if (linha.identifier == userId) valor = linha.value;
    }
    // Counts calls for all players together: calls 0, 5, 10 and so on ask for a fresh list, and so
    // does every call while the list is empty. The 60-second limit still applies, and the value
    // returned is the one read before the request.
    const int chamada = cachedWinsCalls_++;
    if (chamada % 5 == 0 || vazia) requestGeneralRankingList(nullptr, currentUserId, kFriends);
    return valor;
}

void RankingManager::updateRankingForId(const std::string& userId, int value) {
    PerformanceMeasure m("updateRankingForId");
    // An empty id names no player, so nothing is queued for it.
    if (userId.empty()) return;
    GameThreadManager::sharedGameThreadManager().addBlock(
        [userId, value] { DynamoUserDao::setGeneralRankingValue(value, userId); }, operationQueueId_);
}
