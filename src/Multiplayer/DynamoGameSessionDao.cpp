/*
 * Reads and writes match items in one cloud table, where an item's key is its id plus the MD5 of
 * that id. Writes run through AmazonClientManager::withDdb, and dynamo_result::fromFailure turns
 * an exception into a result code that tells the caller whether to retry, resolve a conflict or
 * count an error. A conditional put first gets its turn check from condicaoDoPut. The select
 * methods answer a failure and a missing match alike, with nothing; readGame keeps the two apart.
 * Capacity totals are shared by all threads, the last failure seen is kept per thread.
 */
#include "Multiplayer/DynamoGameSessionDao.h"

#include <atomic>
#include <cstdlib>
#include <string_view>

#include "Multiplayer/AmazonClientManager.h"
#include "Multiplayer/DataHelper.h"
#include "Multiplayer/DynamoBatch.h"
#include "Multiplayer/DynamoResult.h"
#include "Multiplayer/DynamoUserDao.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "platform/cloud/cloud_errors.h"
#include "platform/cloud/cloud_transport.h"

namespace {

// Running sums of capacity units, atomic because calls on several threads may add to them; they
// grow until the reset methods at the end set them to zero.
std::atomic<float> totalEscrito{0}, totalLido{0};

using platform::CloudAttributeValue;

const CloudAttributeValue* atributo(const platform::CloudItem& item, const std::string& nome) {
    auto it = item.find(nome);
    return it == item.end() ? nullptr : &it->second;
}

// Compares the string form only: an attribute that holds just a number never matches, whatever its
// digits.
bool vale(const platform::CloudItem& item, const std::string& nome, const char* texto) {
    const auto* v = atributo(item, nome);
    return v && v->s && *v->s == texto;
}

// No run on that side: the key is missing or holds "null".
bool semCorrida(const platform::CloudItem& item, const std::string& nome) {
    return !atributo(item, nome) || vale(item, nome, "null");
}

platform::CloudKey chave(const std::string& gameId, const std::string& rangeKey) {
    return {CloudAttributeValue::string(gameId), CloudAttributeValue::string(rangeKey)};
}

std::optional<platform::CloudItem> primeiro(std::vector<platform::CloudItem> itens) {
    if (itens.empty()) return std::nullopt;
    return std::move(itens.front());
}

// The query of one match by id (range key EQ its MD5); nothing when none or after a failure.
std::optional<platform::CloudItem> consulta(const std::string& gameId, const std::vector<std::string>& atributos) {
    try {
        const auto md5 = MultiplayerUtils::md5FromString(gameId);
        if (!md5) return std::nullopt;
        platform::CloudDatabaseClient::QueryResult resposta;
        AmazonClientManager::withDdb([&](platform::CloudDatabaseClient& db) {
            resposta = db.query(DynamoGameSessionDao::kTabela, CloudAttributeValue::string(gameId),
                                CloudAttributeValue::string(*md5), atributos);
        });
        // Added after withDdb has returned, so a query the manager repeated counts only its final
        // answer.
        totalLido += static_cast<float>(resposta.consumedCapacityUnits);
        return primeiro(std::move(resposta.items));
    } catch (const std::exception& falha) {
        AmazonClientManager::exceptionHappened(falha);
        return std::nullopt;
    }
}

}  // namespace

namespace dynamo_result {

// Decides whether sending the same write again is pointless. Credential names are tested before
// the status, since such a refusal may also be a 4xx and would otherwise risk counting as
// definite. For other service errors all the conditions must hold: a 503 is never definite, while
// a named 400 is, unless it is retryable or about the signing time.
bool refusedForGood(const std::exception& falha) {
    if (const auto* servico = dynamic_cast<const platform::CloudServiceError*>(&falha)) {
        const std::string& nome = servico->errorName();
        // Credentials the service does not take (unknown, expired, signed with what is not
        // theirs) are mended by renewing them; a signing time off the service's clock by
        // correcting it; a busy or failing service (408, 429, 5xx, throttling) by waiting; so is
        // a 4xx that names no error of the service: a proxy's or gateway's own page.
        static constexpr std::string_view kCredenciais[] = {
            "UnrecognizedClientException", "ExpiredTokenException", "InvalidClientTokenId", "ExpiredToken",
            "MissingAuthenticationTokenException", "IncompleteSignatureException", "InvalidSignatureException",
            "SignatureDoesNotMatch"};
        for (std::string_view credencial : kCredenciais)
            if (nome == credencial) return false;
        return servico->status() >= 400 && servico->status() < 500 && servico->namedByService() &&
               !platform::isRetryableCloudFailure(servico->status(), nome) &&
               !platform::isSigningTimeRefusal(nome, servico->what());
    }
    // A client that could not read an answer may read the next one; anything else failed while
    // the request was being made of the write itself (a text that cannot be sent), which no
    // waiting mends.
    return dynamic_cast<const platform::CloudClientError*>(&falha) == nullptr;
}

namespace {
// Set by fromFailure alone and not cleared by a later success. A caller who wants the failure of
// one particular call has to forget the old one first and read the new one on the same thread.
thread_local std::optional<FailureSeen> falhaVista;
}  // namespace

FailureSeen describe(const std::exception& falha) { return platform::describeCloudFailure(falha); }

std::optional<FailureSeen> lastFailureSeen() { return falhaVista; }
void forgetFailureSeen() { falhaVista.reset(); }

// The order of the tests matters. A failed condition is also a 4xx of the service, so it must be
// picked out before refusedForGood could count it as an error. Failed conditions and network
// failures return before exceptionHappened, so the manager hears only of the remaining ones.
int fromFailure(const std::exception& falha) {
    // Recorded before any return below, so every kind of failure can be read through
    // lastFailureSeen. The operation is copied only when the answers agree, which keeps an
    // earlier, unrelated call from lending its name.
    falhaVista = describe(falha);
    // The operation that met it: the call that failed last on this thread, when it failed so.
    if (const auto chamada = platform::CloudCall::lastFailureOnThisThread(); chamada && chamada->answer == falhaVista->answer)
        falhaVista->operation = chamada->operation;
    if (const auto* servico = dynamic_cast<const platform::CloudServiceError*>(&falha);
        servico && servico->errorName() == "ConditionalCheckFailedException")
        return kConditionFailed;
    if (const auto* cliente = dynamic_cast<const platform::CloudClientError*>(&falha);
        cliente && cliente->isNetworkFailure())
        return kNoNetwork;
    AmazonClientManager::exceptionHappened(falha);
    // kNoNetwork here also covers a busy service or credentials to renew. DynamoDao::execute then
    // keeps the request queued without raising its errorCount.
    return refusedForGood(falha) ? kError : kNoNetwork;
}

}  // namespace dynamo_result

// Builds what the cloud's item must look like for the put to go through, judged from the item
// about to be written. The three cases are an item with ctn, one with neither ctn nor a run in
// ltcd or ltod, and one with such a run but no ctn yet. If the cloud differs, the write fails with
// kConditionFailed and changes nothing.
platform::CloudExpected DynamoGameSessionDao::condicaoDoPut(const platform::CloudItem& item, bool ReplaceLast) {
    platform::CloudExpected condicao;
    if (atributo(item, "ctn")) {
        // A missing ltn reads as 0, and the condition then expects "0".
        const int n = DataHelper::getInt(atributo(item, "ltn"));
        // When both ctcd and ctod hold the text "null", the cloud is expected to be one behind:
        // ltn 5 expects "4". With ReplaceLast, or with a run in either, it expects "5". The n >= 2
        // test keeps the expected value from dropping below 1. A missing key does not count as
        // "null" here, unlike in semCorrida.
        const bool rolou = vale(item, "ctcd", "null") && vale(item, "ctod", "null") && n >= 2 && !ReplaceLast;
        const int esperado = rolou ? n - 1 : n;
        // Sent as a string because the service compares type as well as value: a number 4 would
        // not equal the string "4".
        condicao["ltn"] = platform::CloudExpectedValue::equals(CloudAttributeValue::string(std::to_string(esperado)));
    } else if (semCorrida(item, "ltcd") && semCorrida(item, "ltod")) {
        // Each put stores an id, so an absent id means that no item exists under this key.
        condicao["id"] = platform::CloudExpectedValue::absent();  // a new match
    } else {
        // An item not yet in the cloud would pass this check alone, but the cru equality needs a
        // stored item, so together they demand that the match was created before.
        condicao["ctn"] = platform::CloudExpectedValue::absent();  // still in its first turn,
        if (const auto* criador = atributo(item, "cru"))           // of the same creator
            condicao["cru"] = platform::CloudExpectedValue::equals(*criador);
    }
    return condicao;
}

int DynamoGameSessionDao::put(const std::string& gameId, const std::string& rangeKey,
                              const platform::CloudItem& attributes, const std::string& currentUser,
                              bool CanUseCondition, bool ReplaceLast) {
    platform::CloudItem item = attributes;
    item["id"] = CloudAttributeValue::string(gameId);
    item["md5"] = CloudAttributeValue::string(rangeKey);
    // Without CanUseCondition the expectation is empty and the put overwrites whatever the cloud
    // holds.
    return putWithExpected(gameId, rangeKey, item, CanUseCondition ? condicaoDoPut(item, ReplaceLast) : platform::CloudExpected{});
}

// The put replaces the stored item whole: an attribute left out of attributes is gone afterwards.
// The key pair is set here again, so callers that come directly with their own condition cannot
// store an item whose id or md5 differs from the arguments.
int DynamoGameSessionDao::putWithExpected(const std::string& gameId, const std::string& rangeKey,
                                          const platform::CloudItem& attributes, const platform::CloudExpected& expected) {
    try {
        platform::CloudItem item = attributes;
        item["id"] = CloudAttributeValue::string(gameId);
        item["md5"] = CloudAttributeValue::string(rangeKey);
        AmazonClientManager::withDdb(
            [&](platform::CloudDatabaseClient& db) { totalEscrito += static_cast<float>(db.putItem(kTabela, item, expected)); });
        return dynamo_result::kWritten;
    } catch (const std::exception& falha) {
        return dynamo_result::fromFailure(falha);
    }
}

DynamoGameSessionDao::ReadResult DynamoGameSessionDao::readGame(const std::string& gameId) {
    ReadResult leitura;
    try {
        const auto md5 = MultiplayerUtils::md5FromString(gameId);
        if (!md5) return leitura;
        platform::CloudDatabaseClient::QueryResult resposta;
        AmazonClientManager::withDdb([&](platform::CloudDatabaseClient& db) {
            resposta = db.query(kTabela, CloudAttributeValue::string(gameId), CloudAttributeValue::string(*md5));
        });
        totalLido += static_cast<float>(resposta.consumedCapacityUnits);
        leitura.item = primeiro(std::move(resposta.items));
    } catch (const std::exception& falha) {
        const int resultado = dynamo_result::fromFailure(falha);
        // A read carries no condition, so callers need to tell just two failures apart:
        // kNoNetwork, worth asking again later, and kError for the rest.
        leitura.resultado = resultado == dynamo_result::kNoNetwork ? resultado : dynamo_result::kError;
    }
    return leitura;
}

// Changes only the attributes given. When they include an ltn value, that same value must already
// be in the cloud, so the update lands only while the match is still at that count: ltn "7"
// requires a stored "7". Without an ltn value the update has no condition.
int DynamoGameSessionDao::update(const std::string& gameId, const std::string& rangeKey,
                                 const platform::CloudAttributeUpdates& attributes) {
    try {
        platform::CloudExpected condicao;
        if (auto ltn = attributes.find("ltn"); ltn != attributes.end() && ltn->second.value) {
            const int n = DataHelper::getInt(&*ltn->second.value);
            condicao["ltn"] = platform::CloudExpectedValue::equals(CloudAttributeValue::string(std::to_string(n)));
        }
        AmazonClientManager::withDdb([&](platform::CloudDatabaseClient& db) {
            totalEscrito += static_cast<float>(db.updateItem(kTabela, chave(gameId, rangeKey), attributes, condicao));
        });
        return dynamo_result::kWritten;
    } catch (const std::exception& falha) {
        return dynamo_result::fromFailure(falha);
    }
}

// Unconditional, and the service also accepts deleting a key that has no item, so kWritten does
// not prove that a match was there.
int DynamoGameSessionDao::deleteItem(const std::string& gameId, const std::string& rangeKey) {
    try {
        AmazonClientManager::withDdb([&](platform::CloudDatabaseClient& db) {
            totalEscrito += static_cast<float>(db.deleteItem(kTabela, chave(gameId, rangeKey)));
        });
        return dynamo_result::kWritten;
    } catch (const std::exception& falha) {
        return dynamo_result::fromFailure(falha);
    }
}

// The item returned carries ctn alone; use selectWithGameId where other attributes are needed.
std::optional<platform::CloudItem> DynamoGameSessionDao::selectTurnWithGameId(const std::string& gameId) {
    return consulta(gameId, {"ctn"});
}

std::optional<platform::CloudItem> DynamoGameSessionDao::selectWithGameId(const std::string& gameId) {
    return consulta(gameId, {});
}

std::optional<platform::CloudItem> DynamoGameSessionDao::selectCurrentTurnWithGameId(const std::string& gameId) {
    return selectTurnWithGameId(gameId);
}

// Nothing comes back when no key could be built, when no item was found and when the read failed;
// the caller cannot tell these apart. A returned list is never empty, but may hold fewer matches
// than there are opponents.
std::optional<std::vector<platform::CloudItem>> DynamoGameSessionDao::selectGamesFromGameList(
    const std::vector<std::string>& opponentIds, const std::string& userId) {
    try {
        std::vector<platform::CloudKey> chaves;
        for (const auto& oponente : opponentIds) {
            const std::string id = MultiplayerUtils::getTableItemKey(userId, oponente);
            if (auto md5 = MultiplayerUtils::md5FromString(id)) chaves.push_back(chave(id, *md5));
        }
        if (chaves.empty()) return std::nullopt;
        std::vector<platform::CloudItem> itens = dynamo_batch::readItems(kTabela, chaves, totalLido);
        if (itens.empty()) return std::nullopt;
        return itens;
    } catch (const std::exception& falha) {
        AmazonClientManager::exceptionHappened(falha);
        return std::nullopt;
    }
}

// Makes one query per opponent, one after the other. A query that fails is skipped like a missing
// match, so an absent match is no proof that the cloud lacks it.
std::vector<platform::CloudItem> DynamoGameSessionDao::selectWithFacebookId(const std::string& userId) {
    std::vector<platform::CloudItem> itens;
    const auto oponentes = DynamoUserDao::findOpponentIds(userId);
    if (!oponentes) return itens;
    for (const auto& oponente : *oponentes) {
        // The smaller integer value first.
        const long long a = std::strtoll(userId.c_str(), nullptr, 10), b = std::strtoll(oponente.c_str(), nullptr, 10);
        // Numeric order differs from text order: for 9 and 10 the id is "9_10", though "10" sorts
        // first as text. Both players thus arrive at the same id.
        const std::string id = a <= b ? userId + "_" + oponente : oponente + "_" + userId;
        if (auto item = selectWithGameId(id)) itens.push_back(std::move(*item));
    }
    return itens;
}

// True only when the item is there and its gia reads as true. A stored match without gia, or a
// failed query, gives false.
bool DynamoGameSessionDao::checkIfGameExists(const std::string& gameId) {
    const auto item = consulta(gameId, {"id", "gia"});
    if (!item) return false;
    auto gia = item->find("gia");
    return gia != item->end() && DataHelper::getBool(&gia->second);
}

void DynamoGameSessionDao::resetTotalConsumedWriteCapacityUnitsOnSession() { totalEscrito = 0; }
void DynamoGameSessionDao::resetTotalConsumedReadCapacityUnitsOnSession() { totalLido = 0; }
float DynamoGameSessionDao::totalConsumedWriteCapacityUnitsOnSession() { return totalEscrito; }
float DynamoGameSessionDao::totalConsumedReadCapacityUnitsOnSession() { return totalLido; }
