// GameSessionLogic: between the synchroniser and the two stores of the player's matches, the
// cloud tables and the device's multiplayer database. Each change of a match (creation, a
// finished turn, a comment, deletion, a move to another account) becomes pending cloud writes,
// stored in the local queue together with the local copy of the match; the queue is sent oldest
// first. Matches read back from the cloud never replace a local copy whose writes are still
// waiting (gameNotSyncronizedList).
//
//   auto& logic = GameSessionLogic::sharedGameSessionLogic();
//   logic.createGame(*game, &synchroniser);            // stored, queued and sent
//   logic.uploadAllGamesInDBByUserId(userId, &synchroniser);
//
// Pending writes (GenericDynamoRequest actions): 0 the match item with its turn condition, 1 and
// 2 link and unlink two players as opponents, 3 the match item without condition, 4 delete the
// item, 5 the comments.
// One instance for the run. Background queues only (the synchroniser's two, which may call it at
// the same time); every call blocks on the network. The list of matches with unsent writes is
// guarded by its own lock.
// Depends on: DynamoDao (executing writes), DynamoGameSessionDao, DynamoUserDao,
// MultiplayerDBManager, SerializedClassesHelper, MultiplayerUtils, MultiplayerConfiguration.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Multiplayer/GenericDynamoRequest.h"
#include "Multiplayer/MultiplayerGame.h"
#include "Multiplayer/PushService.h"

class GameSessionLogic {
public:
    static GameSessionLogic& sharedGameSessionLogic();
    // Tests: the list of matches with unsent writes and the refresh counter back to empty.
    static void resetForTests();

    // Sends the player's queue in order; a write kept for later marks its match as unsent. True
    // when nothing was kept.
    bool uploadAllGamesInDBByUserId(const std::string& userId, PushService* pushService);
    // Stores a new match, queues its item and the two opponent links, and sends the queue. False,
    // with nothing stored, when both players are the same user.
    bool createGame(const MultiplayerGame& game, PushService* pushService);
    // A match the player marked inactive: its item and both unlinks are written now, or queued
    // from the first that fails; the local copy is rewritten; the queue is sent.
    void deleteGame(const MultiplayerGame& game, PushService* pushService);
    // A finished turn: its item is queued (taking the place of the same turn's write with
    // `replaceLast`) and the local copy rewritten; nothing is sent. True when the write is
    // stored; false when the store could not keep it (it waits in memory for this run).
    bool updateGame(const MultiplayerGame& game, bool replaceLast);
    // A new comment (the local copy is already rewritten): its update is queued.
    void updateGameComments(const MultiplayerGame& game, PushService* pushService);

    static std::shared_ptr<MultiplayerGame> getGameFromList(const std::string& gameId, const ListaDeJogos& list);
    // The cloud's match for `userId`; with `forceCondition` only when its current turn is newer
    // than the local `turnNumber` (one less when `notPlayed`) or is 1. Nothing otherwise or when
    // the read fails.
    std::shared_ptr<MultiplayerGame> getGameFromDatabase(const std::string& gameId, const std::string& userId,
                                                         bool forceCondition, int turnNumber, bool notPlayed);
    // The matches against `friends` read from the cloud in one batch and stored locally; friends
    // whose match has unsent writes are removed from `friends` first.
    ListaDeJogos getGamesOfUser(const std::string& userId, std::vector<std::string>& friends);
    // Refreshes `list` with the player's active matches, sending his queue first; with
    // `forceToBeFromServer` every one is read from the cloud whole. Sets `internetProblem` when
    // some match could not be read. Records that the device has synchronised at least once. The
    // guest's move to Facebook reads the guest's matches with it.
    void selectWithFacebookId(const std::string& userId, ListaDeJogos& list, const MultiplayerGame* currentGame,
                              bool forceToBeFromServer, bool& internetProblem, PushService* pushService);
    // Throws when the user table cannot be read.
    bool checkIfUserExists(const std::string& userId);
    // False also when the opponents cannot be read.
    bool checkIfHasGameWithUser(const std::string& otherUserId, const std::string& currentUserId);
    // The move of a guest's matches: the converted matches' unconditional puts and links queued
    // and the matches stored; the guest's unlinks and item deletes queued for `newUserId` and
    // the local copies deleted. True when every write and copy was stored.
    bool savesGameListAssociatingWithUsers(const ListaDeJogos& games);
    bool deletesGameListDiassociatingUsers(const ListaDeJogos& games, const std::string& newUserId);
    // Nothing in the game calls it: the stored games of the player's current opponents.
    void setGameListFromDBWithFacebookId(const std::string& userId, ListaDeJogos& list);

    // The matches whose writes stayed queued in the last upload (a copy).
    std::vector<std::string> gameNotSyncronizedList() const;
    bool isNotSyncronized(const std::string& gameId) const;

private:
    GameSessionLogic() = default;
    bool queue(const std::string& userId, const std::string& hashKey, const std::string& rangeKey, int action,
               std::optional<AtributosDoItem> attributes);

    mutable std::mutex listLock_;
    std::vector<std::string> gameNotSyncronizedList_;
    int selectCounter_ = 0;  // every fifth refresh rereads every match
};
