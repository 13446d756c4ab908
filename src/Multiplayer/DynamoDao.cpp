#include "Multiplayer/DynamoDao.h"

#include "Multiplayer/AmazonClientManager.h"
#include "Multiplayer/WriteConflict.h"
#include "Multiplayer/DynamoGameSessionDao.h"
#include "Multiplayer/DynamoResult.h"
#include "Multiplayer/DynamoUserDao.h"
#include "Multiplayer/MultiplayerDBManager.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/core/run_loop.h"

namespace {

// Tells the game, on the main run loop, that a write will not be tried again.
void avisaDesistencia(const GenericDynamoRequest& request) {
    platform::logf("cloud write given up after %d failures: action %d of %s", request.errorCount, request.action,
                   request.hashKey.c_str());
    platform::Notification aviso{DynamoDao::kDesistiuDoPedido, nullptr, {}};
    aviso.userInfo["hashKey"] = request.hashKey;
    aviso.userInfo["action"] = request.action;
    platform::RunLoop::main().post([aviso] { platform::NotificationCenter::shared().post(aviso); });
}

// A match write given up: the player's turn never reached the cloud. The match is brought back
// to what the cloud holds (the turn is his to race again), or, when the cloud cannot be read
// now, left for the next synchronisation to read again; the push service tells the player.
void giveTheMatchBack(const GenericDynamoRequest& request, const std::string& userId, PushService* pushService) {
    const auto escrito = request.attributtes
                             ? SerializedClassesHelper::deserializeGame(itemDeTextos(*request.attributtes), userId)
                             : nullptr;
    const auto leitura = DynamoGameSessionDao::readGame(request.hashKey);
    const auto naNuvem = leitura.item ? SerializedClassesHelper::deserializeGame(*leitura.item, userId) : nullptr;
    MultiplayerDBManager& banco = MultiplayerDBManager::sharedMultiplayerDBManager();
    if (naNuvem)
        banco.updateInsertMultiplayerGame(*naNuvem);
    else
        banco.expireAllGames(userId);
    if (pushService)
        pushService->turnNotSent(request.hashKey, naNuvem, escrito ? escrito->getOtherUser().getName() : std::string());
}

}  // namespace

bool DynamoDao::execute(GenericDynamoRequest& request, const std::string& userId, const GameList* gameList,
                        PushService* pushService) {
    int resultado = dynamo_result::kError;
    switch (request.action) {
    case GenericDynamoRequest::kPut:
        // Every match write carries its turn condition: without it a write could overwrite a turn
        // the opponent wrote meanwhile.
        resultado = DynamoGameSessionDao::put(request.hashKey, request.rangeKey, request.getDynamoPropertiesDictionary(),
                                              userId, true, false);
        break;
    case GenericDynamoRequest::kPutUnconditional:
        resultado = DynamoGameSessionDao::put(request.hashKey, request.rangeKey, request.getDynamoPropertiesDictionary(),
                                              userId, false, false);
        break;
    case GenericDynamoRequest::kDelete:
        resultado = DynamoGameSessionDao::deleteItem(request.hashKey, request.rangeKey);
        break;
    case GenericDynamoRequest::kAssociate:
        resultado = DynamoUserDao::associateOpponent(request.hashKey, request.rangeKey);
        break;
    case GenericDynamoRequest::kDissociate:
        resultado = DynamoUserDao::diassociateBaseId(request.hashKey, request.rangeKey);
        break;
    case GenericDynamoRequest::kComments:
        resultado = DynamoGameSessionDao::update(request.hashKey, request.rangeKey,
                                                 request.getDynamoPropertiesDictionaryToUpdate());
        break;
    default:
        break;
    }

    if (resultado == dynamo_result::kWritten) {
        if (request.action == GenericDynamoRequest::kPut)
            sendPushNotificationByRequest(request, gameList, userId, pushService);
        return true;
    }
    if (resultado == dynamo_result::kNoNetwork) return false;
    if (resultado == dynamo_result::kConditionFailed) {
        // The next synchronisation reads every match again; this one is read now, and the
        // player's change laid over it.
        MultiplayerDBManager::sharedMultiplayerDBManager().expireAllGames(userId);
        if (request.action != GenericDynamoRequest::kPut && request.action != GenericDynamoRequest::kComments)
            return true;
        const WriteConflict::Result conflito = WriteConflict::resolve(request, userId);
        using Outcome = WriteConflict::Outcome;
        if (conflito.desfecho == Outcome::NoNetwork) return false;
        if (conflito.desfecho != Outcome::Error) {
            if (conflito.jogo) MultiplayerDBManager::sharedMultiplayerDBManager().updateInsertMultiplayerGame(*conflito.jogo);
            if (pushService)
                pushService->gameChangedInCloud(request.hashKey, conflito.jogo, conflito.desfecho == Outcome::Told);
            if (conflito.desfecho == Outcome::Written && request.action == GenericDynamoRequest::kPut && conflito.jogo) {
                const GameList refeito{conflito.jogo};
                const GenericDynamoRequest escrito(request.hashKey, request.rangeKey, request.action,
                                                   SerializedClassesHelper::createDictionaryFromGame(*conflito.jogo), 0);
                sendPushNotificationByRequest(escrito, &refeito, userId, pushService);
            }
            return true;
        }
    }
    request.errorCount += 1;
    if (request.errorCount > kMaisErros) {
        avisaDesistencia(request);
        if (request.action == GenericDynamoRequest::kPut) giveTheMatchBack(request, userId, pushService);
        return true;
    }
    MultiplayerDBManager::sharedMultiplayerDBManager().updatePendingUpload(request);
    return false;
}

// The opponent is challenged when the match as written waits for him: the written item decides,
// not the local copy, which may already hold later turns (a match created while the cloud was
// away and raced at once is written twice, and challenges once, for the turn).
void DynamoDao::sendPushNotificationByRequest(const GenericDynamoRequest& request, const GameList* gameList,
                                              const std::string& userId, PushService* pushService) {
    if (!gameList || !pushService) return;
    const auto escrito = request.attributtes
                             ? SerializedClassesHelper::deserializeGame(itemDeTextos(*request.attributtes), userId)
                             : nullptr;
    for (const auto& jogo : *gameList) {
        if (!jogo || jogo->getGameId() != request.hashKey) continue;
        const MultiplayerGame& decide = escrito ? *escrito : *jogo;
        if (decide.isActive && decide.getCurrentState() == 1)
            pushService->sendPush(jogo->getCurrentUser(), jogo->getOtherUser(), 1);
        return;
    }
}

std::optional<std::string> DynamoDao::md5FromString(const std::string& text) {
    return MultiplayerUtils::md5FromString(text);
}

bool DynamoDao::put(const std::string& key, const std::string& tableName, const ItemAttributes& attributes) {
    try {
        const auto md5 = md5FromString(key);
        if (!md5) return false;
        platform::CloudItem item = GenericDynamoRequest(key, *md5, GenericDynamoRequest::kPutUnconditional, attributes, 0)
                                       .getDynamoPropertiesDictionary();
        item["id"] = platform::CloudAttributeValue::string(key);
        item["md5"] = platform::CloudAttributeValue::string(*md5);
        AmazonClientManager::withDdb([&](platform::CloudDatabaseClient& db) { db.putItem(tableName, item); });
        return true;
    } catch (const std::exception& falha) {
        AmazonClientManager::exceptionHappened(falha);
        return false;
    }
}

bool DynamoDao::deleteItem(const std::string& key, const std::string& tableName) {
    try {
        const auto md5 = md5FromString(key);
        if (!md5) return false;
        AmazonClientManager::withDdb([&](platform::CloudDatabaseClient& db) {
            db.deleteItem(tableName, {platform::CloudAttributeValue::string(key), platform::CloudAttributeValue::string(*md5)});
        });
        return true;
    } catch (const std::exception& falha) {
        AmazonClientManager::exceptionHappened(falha);
        return false;
    }
}

bool DynamoDao::execute(const std::string& key, const std::string& tableName, const ItemAttributes& attributes,
                        const std::string& action) {
    return action == "PUT" && put(key, tableName, attributes);
}
