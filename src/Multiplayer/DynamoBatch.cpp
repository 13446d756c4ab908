/*
 * Fetches many items of a table in rounds: a round walks the outstanding keys chunk by chunk, and
 * what the service hands back unprocessed becomes the next round's list. readItems wraps leTodos
 * in the client manager's call and publishes the read units once that call has succeeded. Items
 * come in the order of the answers, not of the keys, so callers must match them by content.
 */
#include "Multiplayer/DynamoBatch.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "Multiplayer/AmazonClientManager.h"
#include "platform/core/log.h"

namespace dynamo_batch {

std::vector<platform::CloudItem> leTodos(platform::CloudDatabaseClient& db, const std::string& tabela,
                                         const std::vector<platform::CloudKey>& chaves,
                                         const std::vector<std::string>& atributos, float* capacidade) {
    std::vector<platform::CloudItem> itens;
    // The service refuses a batch that names a key twice: each key is asked for once.
    std::vector<platform::CloudKey> faltam;
    for (const auto& chave : chaves)
        if (std::find(faltam.begin(), faltam.end(), chave) == faltam.end()) faltam.push_back(chave);
    // Seconds. The pause doubles after each barren round and is not reset by a good one: 0.05,
    // 0.1, 0.2 and so on, up to 6.35 s in all if seven rounds bring nothing, during which the
    // calling thread is blocked.
    double pausa = 0.05;
    for (int rodada = 0; !faltam.empty() && rodada <= kRodadasExtras; ++rodada) {
        std::vector<platform::CloudKey> deNovo;
        size_t trazidos = 0;
        for (size_t inicio = 0; inicio < faltam.size(); inicio += platform::CloudDatabaseClient::kBatchGetLimit) {
            const size_t fim = std::min(faltam.size(), inicio + platform::CloudDatabaseClient::kBatchGetLimit);
            auto lote = db.batchGetItem(tabela, std::vector<platform::CloudKey>(faltam.begin() + inicio, faltam.begin() + fim),
                                        atributos);
            if (capacidade) *capacidade += static_cast<float>(lote.consumedCapacityUnits);
            // Counts keys answered, with or without an item: 100 asked and 30 unprocessed add 70.
            // The min keeps the unsigned subtraction from wrapping.
            trazidos += (fim - inicio) - std::min(fim - inicio, lote.unprocessedKeys.size());
            for (auto& item : lote.items) itens.push_back(std::move(item));
            for (auto& chave : lote.unprocessedKeys) deNovo.push_back(std::move(chave));
        }
        // A round that answered nothing waits before asking again, longer each time.
        if (!deNovo.empty() && trazidos == 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(pausa));
            pausa *= 2;
        }
        // Replaced only after the whole round, because the chunks above index into faltam.
        faltam = std::move(deNovo);
    }
    if (!faltam.empty())
        platform::logf("cloud: %zu keys of %s were still unprocessed after %d rounds; left out", faltam.size(),
                       tabela.c_str(), kRodadasExtras + 1);
    return itens;
}

std::vector<platform::CloudItem> readItems(const std::string& table, const std::vector<platform::CloudKey>& keys,
                                           std::atomic<float>& consumed) {
    float read = 0;
    std::vector<platform::CloudItem> items;
    AmazonClientManager::withDdb([&](platform::CloudDatabaseClient& db) {
        // The manager may run this lambda again, so the count restarts and items is assigned
        // whole; otherwise a repeated call would add up twice.
        read = 0;
        items = leTodos(db, table, keys, {}, &read);
    });
    consumed += read;
    return items;
}

}  // namespace dynamo_batch
