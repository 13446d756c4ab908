// The move of a guest's games to the signed-in player (GameSyncronizer::requestMigrateGuest).
// The guest's games are read from the cloud; when one cannot be read nothing moves. The writes
// of the move are queued for the new user in the local database in one transaction, the new
// games and their opponent links before the guest's unlinks and deletes, then sent in order: a
// write that fails stops the sending and stays queued (it is never given up), so no game is
// deleted before its copy is written, and a move stopped half-way (the process killed) finishes
// with the next request of either kind.
#include "Multiplayer/DynamoDao.h"
#include "Multiplayer/DynamoGameSessionDao.h"
#include "Multiplayer/DynamoResultado.h"
#include "Multiplayer/DynamoUserDao.h"
#include "Multiplayer/GameSyncronizer.h"
#include "Multiplayer/MultiplayerDBManager.h"
#include "Multiplayer/MultiplayerLocalDB.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "platform/core/log.h"

namespace {

std::function<void(int)>& sonda() {
    static auto* p = new std::function<void(int)>();
    return *p;
}

// One queued write of a move, by its action: the result number of the cloud write.
int escreve(const GenericDynamoRequest& pedido) {
    switch (pedido.action) {
    case GenericDynamoRequest::kPutSemCondicao:
        return DynamoGameSessionDao::put(pedido.hashKey, pedido.rangeKey, pedido.getDynamoPropertiesDictionary(), "",
                                         false, false);
    case GenericDynamoRequest::kApaga:
        return DynamoGameSessionDao::deleteItem(pedido.hashKey, pedido.rangeKey);
    case GenericDynamoRequest::kAssocia:
        return DynamoUserDao::associateOpponent(pedido.hashKey, pedido.rangeKey);
    case GenericDynamoRequest::kDesassocia:
        return DynamoUserDao::diassociateBaseId(pedido.hashKey, pedido.rangeKey);
    default:
        return dynamo_resultado::kErro;
    }
}

GenericDynamoRequest escritaDoConvidado(const std::string& hashKey, const std::string& rangeKey, int acao,
                             std::optional<AtributosDoItem> item = std::nullopt) {
    return GenericDynamoRequest(hashKey, rangeKey, acao, std::move(item), 0);
}

}  // namespace

void GameSyncronizer::setWriteProbe(std::function<void(int)> probe) { sonda() = std::move(probe); }

bool GameSyncronizer::moveGuestGames(const User& guest, const User& facebookUser) {
    const std::string& novoId = facebookUser.getUserId();
    sendQueuedMoveWrites(novoId);  // what an earlier move left queued goes first
    // 1. The guest's games, from the cloud: all of them or nothing moves.
    const auto oponentes = DynamoUserDao::findOpponentIds(guest.getUserId());
    if (!oponentes) return false;
    ListaDeJogos jogos;
    if (!oponentes->empty()) {
        const auto itens = DynamoGameSessionDao::selectGamesFromGameList(*oponentes, guest.getUserId());
        if (!itens || itens->size() != oponentes->size()) return false;
        for (const auto& item : *itens) {
            auto jogo = SerializedClassesHelper::deserializeGame(item, guest.getUserId());
            if (!jogo) return false;
            jogos.push_back(std::move(jogo));
        }
    }
    // 2. Queued for the new user in one transaction: the new games first, then the old ones go.
    std::vector<GenericDynamoRequest> escritas;
    ListaDeJogos convertidos;
    for (const auto& jogo : jogos) {
        auto copia = jogo->copy();
        copia->convertFromUser(guest, facebookUser);
        const auto md5 = MultiplayerUtils::md5FromString(copia->getGameId());
        if (!md5) return false;
        const std::string criador = copia->creatorUser.getUserId(), oponente = copia->oponnentUser.getUserId();
        escritas.push_back(escritaDoConvidado(copia->getGameId(), *md5, GenericDynamoRequest::kPutSemCondicao,
                                   SerializedClassesHelper::createDictionaryFromGame(*copia)));
        escritas.push_back(escritaDoConvidado(criador, oponente, GenericDynamoRequest::kAssocia));
        escritas.push_back(escritaDoConvidado(oponente, criador, GenericDynamoRequest::kAssocia));
        convertidos.push_back(copia);
    }
    for (const auto& jogo : jogos) {
        const auto md5 = MultiplayerUtils::md5FromString(jogo->getGameId());
        if (!md5) return false;
        const std::string criador = jogo->creatorUser.getUserId(), oponente = jogo->oponnentUser.getUserId();
        escritas.push_back(escritaDoConvidado(criador, oponente, GenericDynamoRequest::kDesassocia));
        escritas.push_back(escritaDoConvidado(oponente, criador, GenericDynamoRequest::kDesassocia));
        escritas.push_back(escritaDoConvidado(jogo->getGameId(), *md5, GenericDynamoRequest::kApaga));
    }
    MultiplayerLocalDB& db = MultiplayerLocalDB::sharedMultiplayerLocalDB();
    MultiplayerDBManager& banco = MultiplayerDBManager::sharedMultiplayerDBManager();
    {
        std::lock_guard trava(db.dbLock());
        if (!db.startTransaction()) return false;
        bool guardou = true;
        for (const auto& e : escritas)
            if (guardou && !banco.insertPendingUpload(e, novoId)) guardou = false;
        for (const auto& jogo : convertidos)
            if (guardou && !banco.updateInsertMultiplayerGame(*jogo)) guardou = false;
        for (const auto& jogo : jogos)
            if (guardou) banco.deleteMultiplayerGame(jogo.get());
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
        if (pedido->action == GenericDynamoRequest::kPut || pedido->action == GenericDynamoRequest::kComentarios)
            feito = DynamoDao::execute(*pedido, userId, nullptr, nullptr);  // the ordinary rules
        else
            feito = escreve(*pedido) == dynamo_resultado::kEscrito;
        if (!feito) return false;
        banco.deletePendingUpload(*pedido);
    }
    return true;
}
