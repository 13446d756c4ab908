// RankingManager: the two multiplayer ranking lists, players ordered by their ranking value (the
// multiplayer wins total kept in the cloud's player table): type 0 "RANKING_FRIENDS", the player
// and his Facebook friends who have the game; type 1 "RANKING_ALLGAMESUSERS", the player and the
// opponents of all his matches. Each list is fetched at most once every 60 seconds (counted from
// the end of the last fetch), never twice at once, on the synchroniser's general queue at low
// priority; the last list is kept for the run.
//
//   auto& ranking = RankingManager::sharedRankingManager();
//   ranking.setAllUserPlayingGames(games.getAllUserCurrentlyPlayingGames());
//   ranking.requestGeneralRankingList(&screen, playerId, 1);   // cached list now, fresh one later
//
// Requests and answers on the main thread; fetches and the player's own value on the general
// queue. Each sorted list is replaced under its own lock, the waiting requester under its
// unit's lock. Depends on: GameThreadManager, DynamoUserDao, the Facebook facade,
// MultiplayerUtils (names), PerformanceManager, platform core (clock).
#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Multiplayer/User.h"
#include "social/ZulFacebookManagerEventListener.h"
#include "platform/core/run_loop.h"

// One row of a ranking list.
class RankingUnit {
public:
    // A negative value is kept as 0 (and marks the row as not in the right version).
    RankingUnit(std::string identifier, const std::string& name, int valor);
    std::string identifier;
    std::string name;  // the short form of the player's name
    int value = 0;
    bool isInRightVersion = true;
};

class RankingManagerDelegate {
public:
    virtual ~RankingManagerDelegate() = default;
    virtual void handleReceiveGeneralRankingList(const std::vector<RankingUnit>& list) = 0;
};

// The state of one ranking type.
class RankingManagerUnit {
public:
    std::vector<RankingUnit> rankingSortedList() const;
    std::atomic<bool> isGettingRankingList{false};
    std::atomic<double> lastTimeGotRankingList{0.0};  // seconds since 2001; 0 before the first fetch
    std::vector<User> usersToRetrieveInformation;     // main thread, then the fetch
    RankingManagerDelegate* delegate = nullptr;       // the requester waiting for the fresh list; not owned
    platform::RunLoop::Handle delegateLoop;           // where it is answered

    mutable std::mutex listLock;   // rankingSortedList_
    mutable std::mutex unitLock;   // delegate
    std::vector<RankingUnit> rankingSortedList_;
};

class RankingManager : public ZulFacebookManagerEventListener {
public:
    static constexpr int kFriends = 0;
    static constexpr int kAllGamesUsers = 1;
    static constexpr double kSecondsBetweenFetches = 60.0;

    static RankingManager& sharedRankingManager();
    static void resetForTests();

    static std::string getRankingKeyByType(int type);
    RankingManagerUnit& getRankingUnitForType(int type);
    void setAllUserPlayingGames(const std::optional<std::vector<User>>& users);
    // The delegate gets the cached list at once, and the fresh list when a fetch starts for it.
    void requestGeneralRankingList(RankingManagerDelegate* delegate, const std::string& currentUserId, int type);
    void requestInformationOfUsersByRankingType(int type);
    void handleReceivedCurrentUserFriends(const ZulFacebookUsers& friends) override;
    // The opponent's value in the friends list (-1 when he is not in it); now and then a fresh
    // friends list is asked for.
    int getCachedPlayerWins(const std::string& userId, const std::string& currentUserId);
    // Writes the player's value into the cloud (the lists change with the next fetch).
    void updateRankingForId(const std::string& userId, int value);

private:
    RankingManager();

    std::mutex dataLock_;
    std::map<std::string, std::unique_ptr<RankingManagerUnit>> dataOfRanking_;
    std::string operationQueueId_;
    std::atomic<int> cachedWinsCalls_{0};
};
