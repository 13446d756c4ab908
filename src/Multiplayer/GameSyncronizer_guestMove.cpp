// The move of a guest's games to the signed-in player (GameSyncronizer::requestMigrateGuest).
// The guest's games are read from the cloud by the game-session logic's full refresh (which
// sends the guest's queue first); when one cannot be read nothing moves. The writes of the move
// are queued for the new user in the local database in one transaction, the new games and their
// opponent links before the guest's unlinks and deletes, then sent in order: a write that fails
// stops the sending and stays queued (it is never given up), so no game is deleted before its
// copy is written, and a move stopped half-way (the process killed) finishes with the next
// request of either kind.
#include "Multiplayer/DynamoDao.h"
#include "Multiplayer/DynamoGameSessionDao.h"
#include "Multiplayer/DynamoResult.h"
#include "Multiplayer/DynamoUserDao.h"
#include "Multiplayer/GameSessionLogic.h"
#include "Multiplayer/GameSyncronizer.h"
#include "Multiplayer/MultiplayerDBManager.h"
#include "Multiplayer/MultiplayerLocalDB.h"
#include "platform/core/log.h"

namespace {

std::function<void(int)>& sonda() {
    static auto* p = new std::function<void(int)>();
    return *p;
}

// One queued write of a move, by its action: the result number of the cloud write.
int escreve(const GenericDynamoRequest& pedido) {
    switch (pedido.action) {
    case GenericDynamoRequest::kPutUnconditional:
        return DynamoGameSessionDao::put(pedido.hashKey, pedido.rangeKey, pedido.getDynamoPropertiesDictionary(), "",
                                         false, false);
    case GenericDynamoRequest::kDelete:
        return DynamoGameSessionDao::deleteItem(pedido.hashKey, pedido.rangeKey);
    case GenericDynamoRequest::kAssociate:
        return DynamoUserDao::associateOpponent(pedido.hashKey, pedido.rangeKey);
    case GenericDynamoRequest::kDissociate:
        return DynamoUserDao::diassociateBaseId(pedido.hashKey, pedido.rangeKey);
    default:
        return dynamo_result::kError;
    }
}

}  // namespace

void GameSyncronizer::setWriteProbe(std::function<void(int)> probe) { sonda() = std::move(probe); }

bool GameSyncronizer::moveGuestGames(const User& guest, const User& facebookUser) {
    const std::string& novoId = facebookUser.getUserId();
    sendQueuedMoveWrites(novoId);  // what an earlier move left queued goes first
    // 1. The guest's games, every one read from the cloud: all of them or nothing moves.
    GameSessionLogic& logica = GameSessionLogic::sharedGameSessionLogic();
    GameList jogos;
    bool problema = false;
    logica.selectWithFacebookId(guest.getUserId(), jogos, nullptr, true, problema, &sharedGameSyncronizer());
    if (problema) return false;
    GameList convertidos;
    for (const auto& jogo : jogos) {
        auto copia = jogo->copy();
        copia->convertFromUser(guest, facebookUser);
        convertidos.push_back(std::move(copia));
    }
    // 2. Queued for the new user in one transaction: the new games first, then the old ones go.
    MultiplayerLocalDB& db = MultiplayerLocalDB::sharedMultiplayerLocalDB();
    {
        std::lock_guard trava(db.dbLock());
        if (!db.startTransaction()) return false;
        const bool guardou = logica.savesGameListAssociatingWithUsers(convertidos) &&
                             logica.deletesGameListDiassociatingUsers(jogos, novoId);
        if (!db.finishedTransaction(guardou) || !guardou) {
            platform::logLine("guest move: the writes could not be queued; nothing was changed");
            return false;
        }
    }
    // 3. Sent now; what fails stays queued for the next request.
    sendQueuedMoveWrites(novoId);
    return true;
}

bool GameSyncronizer::sendQueuedMoveWrites(const std::string& userId) {
    MultiplayerDBManager& banco = MultiplayerDBManager::sharedMultiplayerDBManager();
    for (const auto& pedido : banco.selectAllPendingUploadsByUserId(userId)) {
        if (sonda()) sonda()(pedido->action);
        bool feito = false;
        if (pedido->action == GenericDynamoRequest::kPut || pedido->action == GenericDynamoRequest::kComments)
            feito = DynamoDao::execute(*pedido, userId, nullptr, nullptr);  // the ordinary rules
        else
            feito = escreve(*pedido) == dynamo_result::kWritten;
        if (!feito) return false;
        banco.deletePendingUpload(*pedido);
    }
    return true;
}
