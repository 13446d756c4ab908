// GameSyncronizer: the one entry through which the game asks for multiplayer work that touches
// the network or the device's multiplayer database. Each request is one operation on a named
// serial queue (GameThreadManager): the general queue "GameSyncronizerThreadId" or the
// send-points queue "GameSyncronizerSendPointsThreadId"; the request returns at once and the
// answer comes back through a delegate, the games manager or a completion block.
//
//   GameSyncronizer::sharedGameSyncronizer().syncAllGames(userId, &gamesManager);
//
// A finished race and the upload of the queue run on the send-points queue and make the work
// then waiting on the general queue wait for them, so a synchronisation already queued sees the
// new turn. Writes still waiting after an upload (the cloud away, busy or failing) are sent again
// by themselves, after a pause that doubles from kFirstResendPause up to kLongestResendPause
// (the settings "cloudResendFirstPauseSeconds" and "cloudResendLongestPauseSeconds"), until none
// waits, however long that takes. A finished race's turn is sent at once (syncSendTurn), and
// what became of it is told after that upload and every later one until it was sent or lost.
// It is also the push service of the cloud writes: it turns a request to notify an opponent
// into a push request on the message queue, and tells the player of a turn whose write was
// given up.
//
// Answers marked "main queue" run on the main run loop that was current when the request was
// made; the calls of a synchronisation (GameLevelManagerReceiveGameDelegate) run on the general
// queue. Delegates are not owned: each must live until it has answered (the game's are
// singletons). Requests are made on the main thread.
// Depends on: GameThreadManager, GameSessionLogic, DynamoUserDao, SQSUtilities,
// MultiplayerDBManager, AmazonClientManager, PoorPlayerIndicatorManager, the games manager,
// PerformanceManager; the multiplayer flow's alerts through MultiplayerFlowHook.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Multiplayer/MultiplayerGame.h"
#include "Multiplayer/PushService.h"
#include "platform/core/run_loop.h"

// The answers of a full synchronisation, on the general queue.
class GameLevelManagerReceiveGameDelegate {
public:
    virtual ~GameLevelManagerReceiveGameDelegate() = default;
    virtual void handleReceiveGame(std::shared_ptr<MultiplayerGame> game, const std::string& userId) = 0;
    virtual void handleRemoveGamesWithoutOponnent(const std::vector<std::string>& opponentIds) = 0;
    virtual void handleTotalWins(int wins) = 0;
    virtual void handleUpdateInterface(int done, int total, const std::string& userId) = 0;
    virtual void handleFinishedSyncingForUserId(const std::string& userId) = 0;
};

// The guest's move to Facebook.
class GameSyncronizerDelegate {
public:
    virtual ~GameSyncronizerDelegate() = default;
    virtual void handleUserHasGames(bool hasGames) = 0;
    virtual void handleFinishedMigratingSucess(bool success) = 0;
};

class GameSyncronizerBadIndicatorDelegate {
public:
    virtual ~GameSyncronizerBadIndicatorDelegate() = default;
    virtual void handleGotBadIndicator(int level, const std::string& userId) = 0;
};

class GameSyncronizerIndicatorDelegate {
public:
    virtual ~GameSyncronizerIndicatorDelegate() = default;
    virtual void handleIndicatorKey(const std::string& key, int value, const std::string& userId) = 0;
};

class GameSyncronizerPendingUploadDelegate {
public:
    virtual ~GameSyncronizerPendingUploadDelegate() = default;
    virtual void handleHasPendingUpload(bool hasPendingUpload) = 0;
};

// An error handed to a completion or an existence answer: its domain text and code.
struct SyncError {
    std::string domain;
    int code = 0;
};

class CheckIfUserExistDelegate {
public:
    virtual ~CheckIfUserExistDelegate() = default;
    virtual void handleCheckIfUserExists(bool exists, const std::optional<SyncError>& error) = 0;
};

class GameSyncronizer : public PushService {
public:
    static constexpr const char* kOperationQueueId = "GameSyncronizerThreadId";
    static constexpr const char* kOperationQueueToSendPointsId = "GameSyncronizerSendPointsThreadId";
    static constexpr double kFirstResendPause = 1;     // seconds
    static constexpr double kLongestResendPause = 60;  // seconds
    // The domain of the error a new game with an opponent the player already has gets.
    static constexpr const char* kAlreadyHasGameError = "Already has game with this user";

    static GameSyncronizer& sharedGameSyncronizer();
    // Whether the stored matches were handed out once in this run (or since the last logout).
    static bool checkIfSynchronizedGameDataAtLeastOneTime();
    static void clearSynchronizedGameDataAtLeastOneTime();

    // A full synchronisation (stored matches first, then the cloud in batches).
    void syncAllGames(const std::string& userId, GameLevelManagerReceiveGameDelegate* delegate);
    // A match the player marked inactive: erased wins counted, then written and unlinked.
    void syncDeleteGame(std::shared_ptr<MultiplayerGame> game);
    // A finished race: the win rule and the next turn applied here (main thread), then on the
    // send-points queue the games manager's copy replaced and the turn queued for the cloud.
    void syncSendPointsGame(std::shared_ptr<MultiplayerGame> game, float bestTime, RacePoints points, int moto,
                            int otherVictories, const std::optional<std::string>& userComments, bool replaceLast);
    void syncSendAllPendingUploadsByUserId(const std::string& userId);
    // What became of a watched turn's write after an upload of its player's queue.
    enum class TurnState { Waiting, Sent, Lost };
    // Sends `userId`'s queue at once (as syncSendAllPendingUploadsByUserId) and watches the write
    // of the match `gameId`, queued before: after this upload and each later one of the queue,
    // `told` hears on the main queue whether it still waits, was sent, or was lost (given up, or
    // a change the cloud's match had moved past), until it was sent or lost or another turn is
    // watched.
    void syncSendTurn(const std::string& userId, const std::string& gameId, std::function<void(TurnState)> told);
    void syncCreateGame(std::shared_ptr<MultiplayerGame> game);
    void sendPushNotificationToken(const std::string& userId, const std::string& name, const std::string& token);
    void removePushNotificationToken(const std::string& userId, const std::string& token);
    // PushService: a push request for `opponent` from `sender` (0 nudge, 2 newuser, else challenge).
    void sendPush(const User& sender, const User& opponent, int type) override;
    void gameChangedInCloud(const std::string& gameId, std::shared_ptr<MultiplayerGame> game, bool changeLost) override;
    // The games manager takes the cloud's match (when read) and the player hears that his turn
    // could not be sent (the pop-up multiplayerflow::kTurnNotSentTitle, GivenUpAlerts.h).
    void turnNotSent(const std::string& gameId, std::shared_ptr<MultiplayerGame> game,
                     const std::string& opponentName) override;
    void updateCommentsToGame(std::shared_ptr<MultiplayerGame> game);
    void logout(const std::string& userId);
    // Main queue: the existing match made current, or the new one created, then `block`; an
    // unknown user only tells the games manager.
    void tryToCreateGameWithUser(const std::string& otherUserId, const std::string& name, const std::string& currentUserId,
                                 std::function<void(const std::optional<SyncError>&)> block);
    void requestIfUserHasGames(const std::string& userId, GameSyncronizerDelegate* delegate);
    void requestMigrateGuest(const User& guest, const User& facebookUser, GameSyncronizerDelegate* delegate);
    void increaseBadPlayerIndicator(const std::string& userId);
    void requestUserBadPlayerIndicator(const std::string& userId, GameSyncronizerBadIndicatorDelegate* delegate);
    void requesIndicator(const std::string& key, const std::string& userId, GameSyncronizerIndicatorDelegate* delegate);
    void increaseIndicator(const std::string& key, int value, const std::string& userId);
    void hasPengindUploadForGame(const std::string& gameId, const std::string& userId,
                                 GameSyncronizerPendingUploadDelegate* delegate);
    void checkIfUserExists(const std::string& userId, CheckIfUserExistDelegate* delegate);

    // The move of a guest's games to the signed-in user, on the calling thread (see
    // GameSyncronizer_guestMove.cpp): YES when every game was read and its writes queued.
    static bool moveGuestGames(const User& guest, const User& facebookUser);
    // Sends the user's queued writes in order and stops at the first that fails (it stays
    // queued); a move's writes are never given up. YES when the queue is empty afterwards.
    static bool sendQueuedMoveWrites(const std::string& userId);
    // Tests: called before each cloud write of sendQueuedMoveWrites with the write's action.
    static void setWriteProbe(std::function<void(int action)> probe);

    // Batches of a synchronisation of `opponents` opponents: n / 10, at least 4, at most 25.
    static int batchSize(int opponents);
    // Tests: blocks until both queues have nothing waiting or running.
    static void waitUntilIdle();
    // Tests: the pause before the waiting writes are sent again (0 when no try is due).
    static double nextResendPause();
    // The signed-in player's writes waiting to be sent again, after the last upload of them
    // (main thread): how many, and what that upload's failures met: the cloud's last answer, or
    // what failed when none came (the cloud did not answer). Nothing while none waits.
    struct Answer {
        std::string text;
        bool answered = false;
        std::string operation;  // the call that met it ("database PutItem"); empty when not known
    };
    struct WaitingWrites {
        size_t count = 0;
        std::optional<Answer> lastAnswer;  // none when that upload met no failure
    };
    static std::optional<WaitingWrites> waitingWrites();
    // The first and the longest pause between tries, as the settings give them.
    static std::pair<double, double> resendPauses();

private:
    GameSyncronizer();
    // On a queue, after sending `userId`'s writes: while some still wait, another try is due
    // after the next pause (on the main run loop of `volta`); once none waits, the pauses start
    // again from the first.
    void resendLaterIfWaiting(const std::string& userId, const platform::RunLoop::Handle& volta);
    // On the send-points queue: `userId`'s queue sent, then what follows every upload.
    void sendQueue(const std::string& userId, const platform::RunLoop::Handle& volta);
};
