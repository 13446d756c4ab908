// GameLevelManager: the client-side keeper of the player's multiplayer matches. It holds the
// signed-in player (Facebook or guest), the list of his matches and the match being played; it
// orders the list for the home screen and keeps it under the game-list limit (100 on an iPod,
// 400 on every other device); it starts full synchronisations (at start, on return to the
// foreground, on a push) and takes their results from the synchroniser; it records the end of a
// race and hands the turn over; it creates matches against a chosen user, builds game links and
// shortens them through the short-link service, nudges opponents, tells Facebook friends that
// the player started playing, registers the push token, keeps the multiplayer wins total and
// raises the multiplayer achievements.
//
//   GameLevelManager& games = GameLevelManager::sharedGameLevelManager();
//   games.setCurrentUser(User("b1234", "Guest_7"));
//   games.trySyncAllGames();               // results arrive on the synchroniser's queue
//   games.sortGameList();
//   for (auto& game : games.gameList()) ...
//
// One instance for the run. The shell, the flow and the screens call it on the main thread; the
// synchroniser calls its delegate methods on its general queue and replaceGame on the
// send-points queue. The list (and the current match) are guarded by a recursive lock, the
// cached friend ids by a lock of their own; no other lock is taken while one of them is held.
// Depends on: GameSyncronizer, RankingManager, PoorPlayerIndicatorManager, MultiplayerConfiguration,
// MultiplayerUtils, the Facebook facade and guest account, the multiplayer flow (through
// MultiplayerFlowHook), the achievement table, the shared HTTP helper (short links), the push
// token (MultiplayerGameState).
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Multiplayer/GameSyncronizer.h"
#include "Multiplayer/MultiplayerGame.h"
#include "social/ZulFacebookManagerEventListener.h"
#include "base/AsyncronousConnection.h"

class Achievement;

// The game-link screen, waiting for its link.
class GameLevelManagerGetLinkDelegate {
public:
    virtual ~GameLevelManagerGetLinkDelegate() = default;
    // The long link and the short one (none when it could not be had).
    virtual void setLink(const std::string& link, const std::optional<std::string>& ShortLink) = 0;
};

class GameLevelManager : public GameLevelManagerReceiveGameDelegate,
                         public CheckIfUserExistDelegate,
                         public ZulFacebookManagerEventListener,
                         public AsyncronousConnectionDelegate {
public:
    static constexpr int kLoginFacebook = 0;
    static constexpr int kLoginGuest = 1;

    static GameLevelManager& sharedGameLevelManager();
    // Tests: everything back to its first-use state.
    static void resetForTests();
    // The game-list limit L of this device.
    static int gameListLimit();

    // --- Access and settings ------------------------------------------------------------------
    GameList gameList() const;  // a copy, taken under the list lock
    std::optional<User> currentUser() const;
    bool isSyncing() const { return isSyncing_; }
    // Nothing for no user.
    void setCurrentUser(const std::optional<User>& user);
    void setCurrentGame(std::shared_ptr<MultiplayerGame> game);
    std::shared_ptr<MultiplayerGame> getCurrentGame() const;
    void setLoginType(int loginType) { loginOption_ = loginType; }
    int loginType() const { return loginOption_; }
    int totalWinsOffline() const { return totalWinsOffline_; }

    // --- The list -----------------------------------------------------------------------------
    // A delivered match takes the place of its copy, at the end of the list (the open match is
    // never replaced); above the limit, one that is not waiting for the opponent first pushes
    // out the first that is. A match a player deleted leaves the list instead.
    void replaceGame(std::shared_ptr<MultiplayerGame> game);
    void removeGame(const std::shared_ptr<MultiplayerGame>& game);
    void clearAllGames();
    void sortGameList();
    // The opponents' names from the social network, under the list lock: each game's opponent
    // takes the name of its entry in `users` (by user id); an opponent without one keeps his.
    void setOpponentNames(const ZulFacebookUsers& users);
    // -1 when the first has more wins in all (both players'), 1 when fewer, 0 when equal.
    static int compareGames(const MultiplayerGame& a, const MultiplayerGame& b);
    static bool isId(const std::string& userId, const std::vector<std::string>* ids);
    void checkIfMaxGamesAchieved();
    void handleRemoveGamesWithoutOponnent(const std::vector<std::string>& opponentIds) override;
    std::vector<std::string> getAllUserIdsCurrentlyPlayingGames() const;
    std::vector<User> getAllUserCurrentlyPlayingGames() const;
    bool setCurrentGameBasedOnOtherPlayer(const std::string& userId);
    bool hasPlayedMultiplayer() const;
    void addGame(std::shared_ptr<MultiplayerGame> game);
    void updateGameList(const GameList& games);

    // --- Synchronisation ----------------------------------------------------------------------
    void trySyncAllGames();
    void syncAllGames();
    void handleReceiveGame(std::shared_ptr<MultiplayerGame> game, const std::string& userId) override;
    void handleUpdateInterface(int done, int total, const std::string& userId) override;
    void handleTotalWins(int wins) override;
    void handleFinishedSyncingForUserId(const std::string& userId) override;
    void finishedSyncingGames();
    void updateMainScreen();

    // --- The player and push registration -----------------------------------------------------
    void requestCurrentUser();
    void requestCurrentUserAgain();
    void handleReceivedCurrentUserInformation(const std::optional<ZulFacebookUser>& user) override;
    void actionAfterGotUser();
    void sendPushNotificationToken(const std::optional<std::string>& token);
    void registerPushNotifications();
    void logout();

    // --- Turns --------------------------------------------------------------------------------
    void recoverAllInformationFromCurrentGame(bool afterResults);
    void finishedRace(float time, RacePoints points, int moto, const std::optional<std::string>& comments, bool replaceLast);
    // The current match's turn, just raced, sent at once; `told` hears what became of it
    // (GameSyncronizer::syncSendTurn). Nothing without a current match and player.
    void sendFinishedTurn(std::function<void(GameSyncronizer::TurnState)> told);
    void finishedViewingResults();
    void updateComment(const std::string& comment);
    void deleteGame(std::shared_ptr<MultiplayerGame> game);
    void hasPengindUploadForGame(const std::string& gameId, GameSyncronizerPendingUploadDelegate* delegate);

    // --- New games and links ------------------------------------------------------------------
    using GameCompletion = std::function<void(const std::optional<SyncError>& error)>;
    void tryToCreateGameWithUser(const User& user, GameCompletion block);
    bool createNewGameWith(const std::string& userId, const std::string& name);
    void finishedTryingToCreateGame();
    void finishedTryingToCreateGameWithError(const std::string& message);
    void tryToSetLinkToDelegate(GameLevelManagerGetLinkDelegate* delegate);
    // The long game link of a player: "vantoro://newgame?id=ID&name=NAME", both percent-encoded.
    static std::string gameLinkFor(const std::string& userId, const std::string& name);
    // The shared HTTP helper's answers to the short-link request.
    void responseLocationReceived(const std::string& location) override;
    void dataReceived(const std::optional<std::string>& data) override { errorOnGettingShortUrl(); }
    void eTagReceived(const std::string& eTag) override {}
    void noInformationReturned() override { errorOnGettingShortUrl(); }
    void errorOnGettingShortUrl();
    const std::optional<std::string>& uriLinkToCreateGame() const { return uriLinkToCreateGame_; }

    // --- Notices to friends, nudges, achievements -------------------------------------------
    void sendNudgeToOpponent(const User* opponent);
    void sendPushToFriendsTellingItIsTheFirstTimePlaying();
    void handleCheckIfUserExists(bool exists, const std::optional<SyncError>& error) override;
    void handleReceivedCurrentUserFriends(const ZulFacebookUsers& friends) override;
    void sendPushNotificationAlertingFriendsThatStartedPlaying(const ZulFacebookUsers& friends);
    void updateWinnings();
    void updateFacebookFriendsAchievement();
    void setAchievementByKey(const std::string& achievementId, int value);
    static void addOneToAllAchivements(const std::vector<std::shared_ptr<Achievement>>& achievements);
    bool checkIfHasWonMinorTurn(const MultiplayerGame& game) const;
    void updateAchievements(bool won, int otherPenguin);
    void updateAchievementsFinishedViewingResults();
    void updateAchievementsWhenFinishedRace();
    void updateAchievementSendSMSorEmailWithFriends(const std::optional<ZulFacebookUsers>& friends);

private:
    GameLevelManager() = default;
    bool isFriend(const std::string& userId) const;
    std::string currentUserId() const;

    mutable std::recursive_mutex listLock_;
    std::shared_ptr<MultiplayerGame> currentGame_;
    GameList gameList_;
    mutable std::mutex userLock_;
    std::optional<User> currentUser_;
    std::map<std::string, double> oponnentsNudgeList_;  // main thread
    mutable std::mutex friendsLock_;
    std::optional<std::vector<std::string>> friendsIdCached_;
    std::atomic<bool> isSyncing_{false};
    int loginOption_ = kLoginFacebook;
    GameLevelManagerGetLinkDelegate* linkDelegate_ = nullptr;  // waiting for the short link; not owned
    std::optional<std::string> uriLinkToCreateGame_;
    std::atomic<int> totalWinsOffline_{0};
    std::atomic<bool> isSorted_{false};
    std::atomic<bool> isNewUserOfApp_{false};
    int shortLinkFailures_ = 0;       // 0 to 5, for the run
    int waitsForPlayer_ = 0;          // 0 to 4, for the run
};
