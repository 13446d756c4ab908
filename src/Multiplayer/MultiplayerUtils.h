// MultiplayerUtils: the multiplayer code's small shared answers, class operations without
// state: the pair key that names a game, the level index of a turn and the random level of a
// new turn, game-link query parsing, the checks of links, names and guest ids, the device and
// system descriptions and the time stamp written into cloud items, MD5 texts, the multiplayer
// switch, and the two alerts the menus show when multiplayer cannot be entered.
// Any thread, except the alerts and the random level (main thread).
// Depends on: MultiplayerConfiguration (its switch and the random level), the remote
// configuration, the progress record (GameProgress), platform crypto,
// device, net (reachability) and ui (alerts).
#pragma once
#include <map>
#include <optional>
#include <string>

#include "Multiplayer/MultiplayerGame.h"

class MultiplayerUtils {
public:
    // "%@_%@" of the two ids in a fixed order, the same for both argument orders: two numeric
    // ids ascending by value, any other pair descending as text.
    static std::string getTableItemKey(const std::string& id, const std::string& otherId);
    // The whole text is one signed 64-bit decimal integer (blanks around it allowed).
    static bool isNumeric(const std::string& text);
    // "First L." from a full name; a single word as it stands (trimmed).
    static std::string adjustName(const std::string& name);
    // level + 8 * world - 9: world 1 level 1 is 0.
    static int getIndexByLevel(int level, int world);
    // Chooses the level and world of a new turn (main thread).
    static void randomLevel(int& level, int& world, const GameList& gameList, int otherPlayerVictories,
                            const std::string& mineId, const std::string& otherUserId,
                            const MultiplayerGame* currentGame);
    // Keys and values of a link's query, percent escapes undone.
    static std::map<std::string, std::string> parseQueryString(const std::string& query);
    static bool isValidUrl(const std::string& url);
    // Only letters a-z and A-Z, digits, underscore, blank and hyphen (the empty text passes).
    static bool isValidName(const std::string& name);
    // The device model; "ios" when there is none.
    static std::string deviceType();
    // The application's build version; "unknown" when there is none.
    static std::string appVersion();
    // The system's build text; "error" when it cannot be read.
    static std::string iosVersion();
    // "No internet", "Wi-Fi" or "WMAN (probably 3G)".
    static std::string internetConnectionType();
    // Guest ids begin with a lower-case "b" and have at least two characters.
    static bool isUserIdOfGuest(const std::optional<std::string>& userId);
    // MD5 of the lower-cased text as 32 upper-case hex digits; nothing for no or empty text.
    static std::optional<std::string> md5FromString(const std::optional<std::string>& text);
    // Now in UTC, "yyyy-MM-dd'T'HH:mm:ss'Z'".
    static std::string getCurrentTimeAsString();
    static void showMultiplayerLockedPopup();
    static void showMultiplayerProblemsPopUp();
    // The multiplayer switch: the remote switches, the progress record and the multiplayer
    // configuration's own switch together.
    static bool isMultiplayerModeAvailable();
    static bool isUsingSeparateLayoutForShopAndAchievements();
};
