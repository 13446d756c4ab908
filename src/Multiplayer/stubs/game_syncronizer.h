// Least form of the game synchroniser, until multiplayer's synchronisation lands: the two
// requests the move of a guest's games to a signed-in player needs, behind their real names.
//
//   requestIfUserHasGames     (send-points queue) first sends the writes an earlier move left
//                             queued for that user, then reads the user's opponents from the
//                             cloud; answers YES on the main run loop when there is at least one.
//   requestMigrateGuest       (general queue) moves the guest's games to the signed-in user: reads
//                             them from the cloud, turns each into the new user's game, queues
//                             the writes for the new user in the local database in one transaction
//                             (the new games and their opponent links before the guest's unlinks
//                             and deletes) and sends them in order. A write that fails stops the
//                             sending and stays queued (it is never given up), so no game is
//                             deleted before its copy is written; a move stopped half-way (the
//                             process killed) finishes with the next request of either kind.
//                             Answers YES on the main run loop when every game was read and its
//                             writes queued.
// Depends on: the cloud tables (DynamoGameSessionDao, DynamoUserDao), the local database
// (MultiplayerDBManager), the named queues (GameThreadManager), the encodings.
#pragma once
#include <functional>
#include <string>

#include "Multiplayer/User.h"

namespace multiplayer_stubs {

class GameSyncronizerDelegate {
public:
    virtual ~GameSyncronizerDelegate() = default;
    virtual void handleUserHasGames(bool hasGames) {}
    virtual void handleFinishedMigratingSucess(bool success) {}
};

class GameSyncronizer {
public:
    static constexpr const char* kGeneralQueue = "GameSyncronizerThreadId";
    static constexpr const char* kSendPointsQueue = "GameSyncronizerSendPointsThreadId";

    static GameSyncronizer& sharedGameSyncronizer();
    void requestIfUserHasGames(const std::string& userId, GameSyncronizerDelegate* Delegate);
    void requestMigrateGuest(const User& guest, const User& ToFacebook, GameSyncronizerDelegate* Delegate);

    // The move itself, on the calling thread: YES when every game was read and queued.
    static bool moveGuestGames(const User& guest, const User& facebook);
    // Sends the user's queued writes in order; stops at the first that fails (kept queued).
    // YES when the queue is empty afterwards.
    static bool sendQueuedWrites(const std::string& userId);
    // Tests: called before each cloud write of sendQueuedWrites (a test may end the process there).
    static void setWriteProbe(std::function<void(int action)> probe);
};

}  // namespace multiplayer_stubs

using multiplayer_stubs::GameSyncronizer;
using multiplayer_stubs::GameSyncronizerDelegate;
