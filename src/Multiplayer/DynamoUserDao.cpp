/*
 * Reads and changes the players' items in the cloud table. A method turns the user id into a key
 * and its change into an attribute update, then calls the cloud through
 * AmazonClientManager::withDdb. The helpers let failures out as exceptions; the public methods
 * turn them into a result number, a fallback value or a report, except checkIfUserExists, which
 * passes them on. The capacity units answered by the calls add up in two counters shared by the
 * whole process until they are reset.
 */
#include "Multiplayer/DynamoUserDao.h"

#include <atomic>
#include <regex>
#include <stdexcept>

#include "Multiplayer/AmazonClientManager.h"
#include "Multiplayer/DataHelper.h"
#include "Multiplayer/DynamoBatch.h"
#include "Multiplayer/DynamoResult.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "Multiplayer/MultiplayerGameState.h"

namespace {

// Atomic because calls may end on several background queues at once; with plain floats, two
// additions made together could lose one.
std::atomic<float> totalEscrito{0}, totalLido{0};

using platform::CloudAttributeValue;

// The range key is computed from the user id, so an item can be addressed without reading it
// first. Nothing comes back when the id gives no MD5, and the caller must test for that before
// using the key.
std::optional<platform::CloudKey> chaveDo(const std::string& userId) {
    const auto md5 = MultiplayerUtils::md5FromString(userId);
    if (!md5) return std::nullopt;
    return platform::CloudKey{CloudAttributeValue::string(userId), CloudAttributeValue::string(*md5)};
}

// UpdateItem of one player's item; failures are thrown.
void atualiza(const std::string& userId, const platform::CloudAttributeUpdates& mudancas) {
    // A missing key is thrown too, so that callers handle it in the same catch as a failed cloud
    // call.
    const auto chave = chaveDo(userId);
    if (!chave) throw std::invalid_argument("Invalid user id");
    AmazonClientManager::withDdb([&](platform::CloudDatabaseClient& db) {
        // The units are added only after updateItem has returned; a call that throws leaves the
        // total as it was.
        totalEscrito += static_cast<float>(db.updateItem(DynamoUserDao::kTabela, *chave, mudancas));
    });
}

// Query of one player's item (range key EQ its MD5); failures are thrown.
std::optional<platform::CloudItem> consulta(const std::string& userId, const std::vector<std::string>& atributos) {
    // On a read, an id without an MD5 counts as "no item" and not as a failure:
    // getGeneralRankingValueForFacebookId then answers -2, not -3.
    const auto md5 = MultiplayerUtils::md5FromString(userId);
    if (!md5) return std::nullopt;
    platform::CloudDatabaseClient::QueryResult resposta;
    AmazonClientManager::withDdb([&](platform::CloudDatabaseClient& db) {
        resposta = db.query(DynamoUserDao::kTabela, CloudAttributeValue::string(userId), CloudAttributeValue::string(*md5),
                            atributos);
    });
    totalLido += static_cast<float>(resposta.consumedCapacityUnits);
    // Hash key and range key together name at most one item, so the first one is the whole answer.
    if (resposta.items.empty()) return std::nullopt;
    return std::move(resposta.items.front());
}

// An absent attribute gives nothing instead of 0, so each caller picks its own default: -1 for a
// single ranking or an indicator, 0 for "bad" and for the rankings of a list.
std::optional<int> numero(const platform::CloudItem& item, const std::string& nome) {
    auto it = item.find(nome);
    if (it == item.end()) return std::nullopt;
    return DataHelper::getInt(&it->second);
}

// The write of the opponent set: "ops" ADD or DELETE {opponent}.
int mudaOponentes(const std::string& userId, const std::string& opponentId, const char* acao) {
    try {
        // Thrown inside the try, so pairing a player with himself also comes back as a result
        // number and never reaches the cloud.
        if (userId == opponentId)
            throw std::invalid_argument("Invalid Facebook Ids. Can't assicioate facebook user with himself.");
        // The service itself adds to or takes from the stored set, without a read here first.
        // Repeating the same write therefore changes nothing more, and two writers cannot undo
        // each other's opponents.
        atualiza(userId, {{"ops", {CloudAttributeValue::stringSet({opponentId}), acao}}});
        return dynamo_result::kWritten;
    } catch (const std::exception& falha) {
        const int resultado = dynamo_result::fromFailure(falha);
        // The set takes no condition: a failed one is an error like any other.
        return resultado == dynamo_result::kConditionFailed ? dynamo_result::kError : resultado;
    }
}

}  // namespace

bool DynamoUserDao::validateDeviceToken(const std::string& token) {
    // Built once, on the first call. regex_match must cover the whole text, so 63 or 65 digits
    // fail, as does a single upper-case letter.
    static const std::regex forma("[a-f0-9]{64}");
    return std::regex_match(token, forma);
}

void DynamoUserDao::updateDeviceToken(const std::string& userId, const std::string& token, const std::string& action) {
    if (userId.empty() || token.empty()) return;
    try {
        // Blanks and tabs around the token are cut: in "  ab " the first kept position is 2 and
        // the last 3, giving length 2. A token of blanks alone becomes empty and then fails the
        // validation.
        const size_t inicio = token.find_first_not_of(" \t");
        const size_t fim = token.find_last_not_of(" \t");
        const std::string limpo = inicio == std::string::npos ? "" : token.substr(inicio, fim - inicio + 1);
        if (!validateDeviceToken(limpo)) throw std::invalid_argument("Invalid device token");
        const platform::CloudAttributeUpdate mudanca{CloudAttributeValue::stringSet({limpo}), action};
        // The general set and the country's own set travel in one UpdateItem, so both change or
        // neither does.
        platform::CloudAttributeUpdates mudancas{{"dts", mudanca}};
        if (const auto pais = MultiplayerGameState::countryCodeForPush())
            mudancas["dts_" + *pais] = mudanca;
        atualiza(userId, mudancas);
    } catch (const std::exception& falha) {
        AmazonClientManager::exceptionHappened(falha);
    }
}

void DynamoUserDao::associateFacebookId(const std::string& userId, const std::string& token) {
    updateDeviceToken(userId, token, "ADD");
}

void DynamoUserDao::disassociateFacebookId(const std::string& userId, const std::string& token) {
    updateDeviceToken(userId, token, "DELETE");
}

int DynamoUserDao::associateOpponent(const std::string& userId, const std::string& opponentId) {
    return mudaOponentes(userId, opponentId, "ADD");
}

int DynamoUserDao::diassociateBaseId(const std::string& userId, const std::string& opponentId) {
    return mudaOponentes(userId, opponentId, "DELETE");
}

// Each player's item is written separately. The second write is tried even when the first fails,
// and neither result number is passed on.
void DynamoUserDao::bidirecionalAssociateOpponent(const std::string& a, const std::string& b) {
    associateOpponent(a, b);
    associateOpponent(b, a);
}

std::optional<std::vector<std::string>> DynamoUserDao::findOpponentIds(const std::string& userId) {
    try {
        platform::CloudDatabaseClient::QueryResult resposta;
        AmazonClientManager::withDdb(
            [&](platform::CloudDatabaseClient& db) { resposta = db.query(kTabela, CloudAttributeValue::string(userId)); });
        totalLido += static_cast<float>(resposta.consumedCapacityUnits);
        // An empty list means that the read was answered and there are no opponents; callers can
        // tell it from the nothing returned after a failure.
        if (resposta.items.empty()) return std::vector<std::string>();
        auto ops = resposta.items.front().find("ops");
        if (ops == resposta.items.front().end() || !ops->second.ss) return std::vector<std::string>();
        return *ops->second.ss;
    } catch (const std::exception& falha) {
        AmazonClientManager::exceptionHappened(falha);
        return std::nullopt;
    }
}

void DynamoUserDao::setGeneralRankingValue(int value, const std::string& userId) {
    try {
        // "PUT" replaces the stored ranking, unlike the "ADD" of increaseValue, which sums.
        atualiza(userId, {{"grk", {CloudAttributeValue::number(std::to_string(value)), "PUT"}}});
    } catch (const std::exception& falha) {
        AmazonClientManager::exceptionHappened(falha);
    }
}

std::optional<std::map<std::string, int>> DynamoUserDao::getGeneralRankingValueForListOfUsers(
    const std::vector<std::string>& userIds) {
    try {
        std::vector<platform::CloudKey> chaves;
        // Ids that give no key are skipped, so one bad id does not spoil the batch.
        for (const auto& id : userIds)
            if (auto chave = chaveDo(id)) chaves.push_back(std::move(*chave));
        if (chaves.empty()) return std::nullopt;
        std::vector<platform::CloudItem> itens = dynamo_batch::readItems(kTabela, chaves, totalLido);
        if (itens.empty()) return std::nullopt;
        std::map<std::string, int> valores;
        for (const auto& item : itens) {
            auto id = item.find("id");
            if (id == item.end()) continue;
            // A player with an item but no "grk" is listed with 0, while a player without an item
            // is missing from the map. Look ids up with find, not by assuming that each one asked
            // for is there.
            valores[DataHelper::getString(&id->second).value_or("")] = numero(item, "grk").value_or(0);
        }
        return valores;
    } catch (const std::exception& falha) {
        AmazonClientManager::exceptionHappened(falha);
        return std::nullopt;
    }
}

int DynamoUserDao::getGeneralRankingValueForFacebookId(const std::string& userId) {
    try {
        const auto item = consulta(userId, {"grk"});
        if (!item) return -2;
        return numero(*item, "grk").value_or(-1);
    } catch (const std::exception& falha) {
        AmazonClientManager::exceptionHappened(falha);
        return -3;
    }
}

bool DynamoUserDao::checkIfUserExists(const std::string& userId) { return consulta(userId, {}).has_value(); }

void DynamoUserDao::increasePoorPlayerCount(const std::string& userId) { increaseValue(1, "bad", userId); }

void DynamoUserDao::increaseValue(int value, const std::string& indicator, const std::string& userId) {
    try {
        // "ADD" on a number is summed by the service and starts from 0 when the attribute is
        // absent: two calls with 1 on a new indicator leave 2, even from two devices at once. A
        // negative value lowers it.
        atualiza(userId, {{indicator, {CloudAttributeValue::number(std::to_string(value)), "ADD"}}});
    } catch (const std::exception& falha) {
        AmazonClientManager::exceptionHappened(falha);
    }
}

int DynamoUserDao::getIndicator(const std::string& indicator, const std::string& userId) {
    try {
        const auto item = consulta(userId, {indicator});
        if (!item) return -1;
        return numero(*item, indicator).value_or(-1);
    } catch (const std::exception& falha) {
        AmazonClientManager::exceptionHappened(falha);
        return -1;
    }
}

int DynamoUserDao::getPoorPlayerIndicator(const std::string& userId) {
    try {
        const auto item = consulta(userId, {"bad"});
        // A missing item and a missing counter both read as 0, where getIndicator would answer -1
        // for the same attribute.
        return item ? numero(*item, "bad").value_or(0) : 0;
    } catch (const std::exception& falha) {
        AmazonClientManager::exceptionHappened(falha);
        return 0;
    }
}

void DynamoUserDao::resetTotalConsumedWriteCapacityUnitsOnSession() { totalEscrito = 0; }
void DynamoUserDao::resetTotalConsumedReadCapacityUnitsOnSession() { totalLido = 0; }
float DynamoUserDao::totalConsumedWriteCapacityUnitsOnSession() { return totalEscrito; }
float DynamoUserDao::totalConsumedReadCapacityUnitsOnSession() { return totalLido; }
