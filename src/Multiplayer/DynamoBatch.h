// Reading many items of one cloud table by key: BatchGetItem takes at most 100 keys, none twice,
// so each key goes once, in chunks of 100, and keys the service leaves unprocessed (too much at
// once, too busy) are asked again, at once while answers keep coming and after a growing pause
// when a round brought nothing, at most kRodadasExtras more rounds; what is still left then is
// left out with a log line. Failures of the client are thrown to the caller. Background queues
// only.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "platform/cloud/database_client.h"

namespace dynamo_batch {

inline constexpr int kRodadasExtras = 6;

// The items found (keys without an item give nothing); `capacidade` gets the read units added.
std::vector<platform::CloudItem> leTodos(platform::CloudDatabaseClient& db, const std::string& tabela,
                                         const std::vector<platform::CloudKey>& chaves,
                                         const std::vector<std::string>& atributos, float* capacidade);
// The same, whole items, through the cloud client manager's client (asked again whole when the
// manager retries the call); `consumed` gets the read units of the call that answered added.
std::vector<platform::CloudItem> readItems(const std::string& table, const std::vector<platform::CloudKey>& keys,
                                           std::atomic<float>& consumed);

}  // namespace dynamo_batch
