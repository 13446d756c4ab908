// DynamoDao: the executor of queued cloud writes (GenericDynamoRequest, kept in the local
// database's pending uploads until done). It runs a request by its action number and says from
// the outcome whether the request is done:
//   result 0  done; after a match write (action 0) the opponent gets a "challenge" push when he
//             races next in the match as written (one push a turn, however often it is written)
//   result 4  no network: kept as it is, however often it happens
//   result 3  the match moved on in the cloud: every local match of the player is marked expired
//             (the next synchronisation reads them again); a match or comment write is laid
//             over the cloud's match (ConflitoDeEscrita), the local copy refreshed and the push
//             service told; the request is done, or kept when the network went away meanwhile,
//             or counted as a failure when that failed
//   result 2  a definite refusal (or an unknown action): one more error; after the fourth the
//             request is given up, with a log line and the notification kDesistiuDoPedido on
//             the main run loop (user info: "hashKey", "action"); a match write given up brings
//             the local match back to the cloud's (or leaves it for the next synchronisation to
//             read) and the push service tells the player (turnNotSent); otherwise the count is
//             stored and it is kept. Only definite refusals count (DynamoResultado.h): a busy or
//             failing service, credentials to renew and the network keep a write waiting
// Match writes (action 0) always carry the turn condition (DynamoGameSessionDao). Background
// queues only.
// Depends on: ConflitoDeEscrita, DynamoGameSessionDao, DynamoUserDao, MultiplayerDBManager, PushService,
// MultiplayerUtils (MD5).
#pragma once
#include <optional>
#include <string>

#include "Multiplayer/GenericDynamoRequest.h"
#include "Multiplayer/MultiplayerGame.h"
#include "Multiplayer/PushService.h"

class DynamoDao {
public:
    static constexpr int kMaisErros = 3;  // errors a request may have before the one that drops it
    static constexpr const char* kDesistiuDoPedido = "DynamoDaoGaveUpRequestNotification";

    // YES: done, the caller removes the pending upload; NO: leave it queued.
    static bool execute(GenericDynamoRequest& request, const std::string& userId, const ListaDeJogos* gameList,
                        PushService* pushService);
    static void sendPushNotificationByRequest(const GenericDynamoRequest& request, const ListaDeJogos* gameList,
                                              const std::string& userId, PushService* pushService);
    static std::optional<std::string> md5FromString(const std::string& text);

    // Writes nothing calls in the game: a put of the dictionary as strings (with "id" = key and
    // "md5" its digest), a delete, and a put chosen by the action text "PUT".
    static bool put(const std::string& key, const std::string& tableName, const AtributosDoItem& attributes);
    static bool deleteItem(const std::string& key, const std::string& tableName);
    static bool execute(const std::string& key, const std::string& tableName, const AtributosDoItem& attributes,
                        const std::string& action);
};
