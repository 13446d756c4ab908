// MultiplayerDBManager: the object level of the device's multiplayer store. It turns games
// (local JSON text) and pending cloud writes (a keyed archive of the pending-write record under
// "gameDictionary") into stored rows and back, stamps games with the time of their last local
// write, tells whether a stored game has expired (older than the configuration's local expiry
// time), and keeps the last pending-write list it read, for the player it was read for; every
// change of the pending table drops it. A pending write the store cannot keep (the database
// refuses the row, or a text of the write cannot be archived) is held in memory for the run,
// under a negative id, handed out after the stored ones and sent as they are: it stays pending
// until it is sent or the game ends.
// One instance, made on first use. The synchroniser's two queues, never the main thread; the
// database's lock also guards the cached list.
// Depends on: MultiplayerLocalDB, SerializedClassesHelper, MultiplayerConfiguration (the
// expiry time), platform core (clock), storage (keyed archives).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Multiplayer/GenericDynamoRequest.h"
#include "Multiplayer/MultiplayerGame.h"

using PendingRequests = std::vector<std::shared_ptr<GenericDynamoRequest>>;

class MultiplayerDBManager {
public:
    static MultiplayerDBManager& sharedMultiplayerDBManager();
    // Tests: forgets the cached pending list and the writes held in memory.
    static void resetForTests();

    // Stores the game under its id for its current user, stamped now.
    bool insertMultiplayerGame(const MultiplayerGame& game);
    bool updateMultiplayerGame(const MultiplayerGame& game);
    bool updateInsertMultiplayerGame(const MultiplayerGame& game);
    // The same for each game of a batch read from the cloud, in one transaction (one write of
    // the file for the whole batch).
    void updateInsertMultiplayerGames(const GameList& games);
    // Older than the expiry time, or not stored at all.
    bool hasGameExpired(const std::string& gameId);
    // Every game of that owner counts as expired (time 0).
    bool expireAllGames(const std::string& userId);
    // The stored game (nothing without a row or when its text does not decode) and whether it
    // has expired.
    std::shared_ptr<MultiplayerGame> selectMultiplayerGameById(const std::string& gameId, bool& isExpired);
    // The owner's active stored games (up to the game-list limit).
    GameList selectAllMultiplayerGamesUserId(const std::string& userId);
    // Deletes every stored game, whatever its owner, that is not a game of `userId` against one
    // of `opponentIds`; an empty list deletes every game.
    bool deleteMultiplayerGamesNotIn(const std::vector<std::string>& opponentIds, const std::string& userId);
    bool deleteMultiplayerGame(const MultiplayerGame* game);

    // True when the write is stored; false when it is only held in memory for the run.
    bool insertPendingUpload(const GenericDynamoRequest& request, const std::string& userId);
    // Rewrites the row of the request's genericId.
    bool updatePendingUpload(const GenericDynamoRequest& request);
    bool deletePendingUpload(const GenericDynamoRequest& request);
    // Takes the place (and row id) of a stored write of the same game and turns, else is added
    // at the end of the queue. True when it is stored.
    bool replacePendingUpload(GenericDynamoRequest& request, const std::string& userId);
    // The owner's pending writes, oldest first, each with its row id in genericId; then those
    // held in memory, with their negative ids.
    PendingRequests selectAllPendingUploadsByUserId(const std::string& userId);

private:
    MultiplayerDBManager() = default;
    void esqueceLista();
    void keepInMemory(const GenericDynamoRequest& request, const std::string& userId);
    bool apagaDaMemoria(int genericId);

    struct InMemory {
        std::string usuario;
        GenericDynamoRequest pedido;
    };
    std::vector<InMemory> heldInMemory_;
    int lastInMemoryId_ = 0;

    struct StoredList {
        bool cheia = false;
        std::string usuario;  // whose writes the list holds
        PendingRequests lista;
    } cachedPendingUploadList_;
};
