// Least form of the game synchroniser (see game_syncronizer.h).
#include "Multiplayer/stubs/game_syncronizer.h"

#include "Multiplayer/DynamoDao.h"
#include "Multiplayer/DynamoGameSessionDao.h"
#include "Multiplayer/DynamoResultado.h"
#include "Multiplayer/DynamoUserDao.h"
#include "Multiplayer/GameThreadManager.h"
#include "Multiplayer/MultiplayerDBManager.h"
#include "Multiplayer/MultiplayerLocalDB.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"

namespace multiplayer_stubs {

namespace {

// The function object is allocated once and never destroyed, so a queue thread that is still
// sending while the process exits does not touch a dead object. It is handed out by reference
// because setWriteProbe assigns through it.
std::function<void(int)>& probe() {
    static auto* p = new std::function<void(int)>();
    return *p;
}

// One queued write of the move, by its action; the result number of the cloud write.
int write(const GenericDynamoRequest& request) {
    // For the game actions the two keys are a game id and its MD5; for the link actions they are
    // two user ids, and the order says whose list of opponents is changed.
    switch (request.action) {
    case GenericDynamoRequest::kPutSemCondicao:
        return DynamoGameSessionDao::put(request.hashKey, request.rangeKey, request.getDynamoPropertiesDictionary(), "",
                                         false, false);
    case GenericDynamoRequest::kApaga:
        return DynamoGameSessionDao::deleteItem(request.hashKey, request.rangeKey);
    case GenericDynamoRequest::kAssocia:
        return DynamoUserDao::associateOpponent(request.hashKey, request.rangeKey);
    case GenericDynamoRequest::kDesassocia:
        return DynamoUserDao::diassociateBaseId(request.hashKey, request.rangeKey);
    // An action that is not listed counts as a failed write, so sendQueuedWrites stops at it and
    // leaves it queued.
    default:
        return dynamo_resultado::kErro;
    }
}

// Only a put carries an item; links, unlinks and deletes are fully described by their two keys and
// leave it empty.
std::shared_ptr<GenericDynamoRequest> pedido(const std::string& hashKey, const std::string& rangeKey, int action,
                                             std::optional<AtributosDoItem> item = std::nullopt) {
    return std::make_shared<GenericDynamoRequest>(hashKey, rangeKey, action, std::move(item), 0);
}

}  // namespace

GameSyncronizer& GameSyncronizer::sharedGameSyncronizer() {
    static auto* sync = new GameSyncronizer();
    return *sync;
}

void GameSyncronizer::setWriteProbe(std::function<void(int)> p) { probe() = std::move(p); }

void GameSyncronizer::requestIfUserHasGames(const std::string& userId, GameSyncronizerDelegate* delegate) {
    // The user id is captured by value because the block may run after the caller has returned.
    // The delegate is a bare pointer, so it must stay alive until the answer has been delivered on
    // the main run loop.
    GameThreadManager::sharedGameThreadManager().addBlock(
        [userId, delegate] {
            // Sent before the read so that the opponent links of an earlier move are already in
            // the cloud when they are looked up. The result is not needed: the question is
            // answered even if some writes remain queued.
            sendQueuedWrites(userId);
            const auto opponents = DynamoUserDao::findOpponentIds(userId);
            // A failed read and an empty list both answer false; the delegate cannot tell them
            // apart.
            const bool hasGames = opponents && !opponents->empty();
            platform::RunLoop::main().post([delegate, hasGames] {
                if (delegate) delegate->handleUserHasGames(hasGames);
            });
        },
        kSendPointsQueue);
}

void GameSyncronizer::requestMigrateGuest(const User& guest, const User& facebook, GameSyncronizerDelegate* delegate) {
    GameThreadManager::sharedGameThreadManager().addBlock(
        [guest, facebook, delegate] {
            const bool moved = moveGuestGames(guest, facebook);
            platform::RunLoop::main().post([delegate, moved] {
                if (delegate) delegate->handleFinishedMigratingSucess(moved);
            });
        },
        kGeneralQueue);
}

bool GameSyncronizer::moveGuestGames(const User& guest, const User& facebook) {
    const std::string& newId = facebook.getUserId();
    // Writes of a move stopped half-way go first.
    sendQueuedWrites(newId);
    // 1. The guest's games, from the cloud.
    const auto opponents = DynamoUserDao::findOpponentIds(guest.getUserId());
    // A failed read ends the move before anything is changed, whereas an empty list goes on with
    // no games and still ends in true.
    if (!opponents) return false;
    ListaDeJogos games;
    if (!opponents->empty()) {
        const auto items = DynamoGameSessionDao::selectGamesFromGameList(*opponents, guest.getUserId());
        if (!items) return false;
        for (const auto& item : *items)
            if (auto game = SerializedClassesHelper::deserializeGame(item, guest.getUserId())) games.push_back(game);
    }
    // 2. Queued for the new user in one transaction: the new games first, then the old ones go.
    MultiplayerLocalDB& db = MultiplayerLocalDB::sharedMultiplayerLocalDB();
    MultiplayerDBManager& store = MultiplayerDBManager::sharedMultiplayerDBManager();
    // Held until the function returns, so it also covers the last sendQueuedWrites and not just
    // the transaction.
    std::lock_guard lock(db.dbLock());
    if (!db.startTransaction()) return false;
    // One flag for the whole transaction: after the first failure the loops below do no more work,
    // and finishedTransaction receives it, so a partly built queue is not kept.
    bool queued = true;
    std::vector<std::shared_ptr<GenericDynamoRequest>> writes;
    ListaDeJogos converted;
    for (const auto& game : games) {
        // The conversion works on a copy because the original, still with the guest's ids, is
        // needed further down to undo the old links and delete the old game.
        auto copy = game->copy();
        copy->convertFromUser(guest, facebook);
        const auto md5 = MultiplayerUtils::md5FromString(copy->getGameId());
        if (!md5) {
            queued = false;
            break;
        }
        const std::string creator = copy->creatorUser.getUserId(), opponent = copy->oponnentUser.getUserId();
        writes.push_back(pedido(copy->getGameId(), *md5, GenericDynamoRequest::kPutSemCondicao,
                                SerializedClassesHelper::createDictionaryFromGame(*copy)));
        // A link is written once from each side, so that either player's list of opponents leads
        // to the other.
        writes.push_back(pedido(creator, opponent, GenericDynamoRequest::kAssocia));
        writes.push_back(pedido(opponent, creator, GenericDynamoRequest::kAssocia));
        converted.push_back(copy);
    }
    // A second loop, not part of the first, so that every new game precedes every removal. With
    // two games the list is put, link, link, put, link, link, and only then unlink, unlink,
    // delete, twice: twelve writes, the first removal being the seventh.
    for (const auto& game : games) {
        const auto md5 = MultiplayerUtils::md5FromString(game->getGameId());
        if (!md5) {
            queued = false;
            break;
        }
        const std::string creator = game->creatorUser.getUserId(), opponent = game->oponnentUser.getUserId();
        writes.push_back(pedido(creator, opponent, GenericDynamoRequest::kDesassocia));
        writes.push_back(pedido(opponent, creator, GenericDynamoRequest::kDesassocia));
        writes.push_back(pedido(game->getGameId(), *md5, GenericDynamoRequest::kApaga));
    }
    // Stored under the new user's id, the one that both requests pass to sendQueuedWrites, so
    // either of them can finish the move.
    for (const auto& request : writes)
        if (queued && !store.insertPendingUpload(*request, newId)) queued = false;
    // The local games change in the same transaction as the queue, so the local list and the
    // pending writes agree after a crash.
    for (const auto& game : converted)
        if (queued && !store.updateInsertMultiplayerGame(*game)) queued = false;
    for (const auto& game : games)
        if (queued) store.deleteMultiplayerGame(game.get());
    if (!db.finishedTransaction(queued)) return false;
    if (!queued) {
        platform::logLine("guest move: the writes could not be queued; nothing was changed");
        return false;
    }
    // 3. Sent now; what fails stays queued for the next request.
    sendQueuedWrites(newId);
    // True even if the sending stopped early: by now the move is committed locally and the rest is
    // only waiting to be sent.
    return true;
}

bool GameSyncronizer::sendQueuedWrites(const std::string& userId) {
    MultiplayerDBManager& store = MultiplayerDBManager::sharedMultiplayerDBManager();
    for (const auto& request : store.selectAllPendingUploadsByUserId(userId)) {
        // An unset probe tests false and is skipped. It runs before the write, so a process ended
        // there leaves this request and the later ones queued.
        if (probe()) probe()(request->action);
        bool done = false;
        // The user's queue can also hold ordinary uploads; these go through DynamoDao and the rest
        // through write().
        if (request->action == GenericDynamoRequest::kPut || request->action == GenericDynamoRequest::kComentarios)
            done = DynamoDao::execute(*request, userId, nullptr, nullptr);  // the ordinary rules
        else
            done = write(*request) == dynamo_resultado::kEscrito;  // a move's write is never given up
        // Going on past a failure could reach the delete of a game whose copy was never written.
        if (!done) return false;
        // Removed only once the write has succeeded. If the process dies between the two, the same
        // request is sent again next time, so a move's writes must bear repeating.
        store.deletePendingUpload(*request);
    }
    return true;
}

}  // namespace multiplayer_stubs
