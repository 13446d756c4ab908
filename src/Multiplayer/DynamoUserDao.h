// DynamoUserDao: the cloud table of players, "ravivev_uzuru_zuri": one item per player with hash
// key "id" (the user id) and range key its MD5: the push-device tokens (string set "dts", and
// "dts_<country>" for countries with their own pushes), the opponents (string set "ops"), the
// general ranking value ("grk") and the poor-player counters ("bad" and other indicators).
// Synchronous on background queues. The opponent-set writes answer the result numbers of
// DynamoResult.h; the other writes report their failures and answer nothing.
// Depends on: AmazonClientManager, DynamoBatch, MultiplayerUtils (MD5), the country code of the
// pushes (MultiplayerGameState).
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

class DynamoUserDao {
public:
    static constexpr const char* kTabela = "ravivev_uzuru_zuri";

    // The whole text is 64 lower-case hex digits.
    static bool validateDeviceToken(const std::string& token);
    // action "ADD" or "DELETE".
    static void updateDeviceToken(const std::string& userId, const std::string& token, const std::string& action);
    static void associateFacebookId(const std::string& userId, const std::string& token);
    static void disassociateFacebookId(const std::string& userId, const std::string& token);
    static int associateOpponent(const std::string& userId, const std::string& opponentId);
    static int diassociateBaseId(const std::string& userId, const std::string& opponentId);
    static void bidirecionalAssociateOpponent(const std::string& a, const std::string& b);
    // The first item's "ops" (empty without an item or "ops"); nothing after a failure.
    static std::optional<std::vector<std::string>> findOpponentIds(const std::string& userId);
    static void setGeneralRankingValue(int value, const std::string& userId);
    static std::optional<std::map<std::string, int>> getGeneralRankingValueForListOfUsers(
        const std::vector<std::string>& userIds);
    // -2 no item, -1 no "grk", -3 after a failure.
    static int getGeneralRankingValueForFacebookId(const std::string& userId);
    // Failures reach the caller.
    static bool checkIfUserExists(const std::string& userId);
    static void increasePoorPlayerCount(const std::string& userId);
    static void increaseValue(int value, const std::string& indicator, const std::string& userId);
    // -1 when there is no such item or attribute, or after a failure.
    static int getIndicator(const std::string& indicator, const std::string& userId);
    // 0 when there is none or after a failure.
    static int getPoorPlayerIndicator(const std::string& userId);

    static void resetTotalConsumedWriteCapacityUnitsOnSession();
    static void resetTotalConsumedReadCapacityUnitsOnSession();
    static float totalConsumedWriteCapacityUnitsOnSession();
    static float totalConsumedReadCapacityUnitsOnSession();
};
