// DynamoGameSessionDao: the cloud table of matches, "revarid_uvar_ivazovod_arod": one item per
// match with hash key "id" (the game id) and range key "md5" (its MD5). Puts, comment updates,
// deletes, queries and batch reads of match items, synchronous on the synchroniser's queues.
//
// Writes answer result numbers: 0 written; 2 any other failure (handed to the cloud client
// manager); 3 the service's condition failed; 4 no network (kept for later, not reported).
//
// The condition of a match write (when asked for): an item with a current turn ("ctn") expects
// the stored previous-turn number "ltn" to be the one this write builds on (one less on the write
// that rolled the match into a new turn); an item of a match still in its first turn expects no
// current turn stored ("ctn" absent) and the same creator (two players who created the match at
// once each hold a first turn of their own); a new match (no run in it yet) expects no item at
// all. So a write never overwrites a turn the opponent wrote meanwhile.
// Depends on: AmazonClientManager (the client, failures), DynamoBatch, MultiplayerUtils (MD5, keys).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Multiplayer/AttributeValue.h"
#include "platform/cloud/cloud_value.h"

class DynamoGameSessionDao {
public:
    static constexpr const char* kTabela = "revarid_uvar_ivazovod_arod";

    static int put(const std::string& gameId, const std::string& rangeKey, const platform::CloudItem& attributes,
                   const std::string& currentUser, bool CanUseCondition, bool ReplaceLast);
    // A put under the given expectation (none: unconditional).
    static int putWithExpected(const std::string& gameId, const std::string& rangeKey,
                               const platform::CloudItem& attributes, const platform::CloudExpected& expected);
    static int update(const std::string& gameId, const std::string& rangeKey,
                      const platform::CloudAttributeUpdates& attributes);
    // delete:RangeKey:
    static int deleteItem(const std::string& gameId, const std::string& rangeKey);

    // One match item read whole, telling a missing item (found NO) from a read that failed
    // (result 4 no network, 2 any other failure, reported); result 0 when the read was answered.
    struct ReadResult {
        int resultado = 0;
        std::optional<platform::CloudItem> item;
    };
    static ReadResult readGame(const std::string& gameId);

    static std::optional<platform::CloudItem> selectTurnWithGameId(const std::string& gameId);
    static std::optional<platform::CloudItem> selectWithGameId(const std::string& gameId);
    static std::optional<std::vector<platform::CloudItem>> selectGamesFromGameList(const std::vector<std::string>& opponentIds,
                                                                          const std::string& userId);
    static std::optional<platform::CloudItem> selectCurrentTurnWithGameId(const std::string& gameId);
    static std::vector<platform::CloudItem> selectWithFacebookId(const std::string& userId);
    static bool checkIfGameExists(const std::string& gameId);

    // The "Expected" of a conditional put of `item` (see above).
    static platform::CloudExpected condicaoDoPut(const platform::CloudItem& item, bool ReplaceLast);

    static void resetTotalConsumedWriteCapacityUnitsOnSession();
    static void resetTotalConsumedReadCapacityUnitsOnSession();
    static float totalConsumedWriteCapacityUnitsOnSession();
    static float totalConsumedReadCapacityUnitsOnSession();
};
