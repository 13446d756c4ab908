// SerializedClassesHelper: every encoding of the multiplayer records. Class operations only,
// no state.
//
//   Track encoding     a recorded run as text: six integers a sample (x, y, the two velocities
//                      and the angle times 100 toward zero, then the state) as a JSON array,
//                      gzipped, read as ISO Latin-1; "null" for an empty run. Reading accepts at
//                      most 1 MiB of inflated JSON and 1,200 samples; anything else is no run.
//   Cloud game item    one string-valued item per match: the match, its previous turn under
//                      "lt…" keys and its current turn under "ct…" keys, and the writer's id,
//                      time, device and version; and the comment-only update of that item.
//   Local JSON         the match as the local database keeps it, runs at full precision.
//   Pending write      the record of a queued cloud write, with its action number.
// Depends on: the records, DataHelper, MultiplayerUtils (MD5, time stamp, device, version),
// platform data (JSON) and storage (values of the pending-write record).
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Multiplayer/AttributeValue.h"
#include "Multiplayer/DataPoints.h"
#include "Multiplayer/GenericDynamoRequest.h"
#include "Multiplayer/MultiplayerGame.h"
#include "platform/data/json.h"
#include "platform/storage/plist_value.h"

class SerializedClassesHelper {
public:
    static constexpr size_t kMaiorTrilhaInflada = 1u << 20;  // bytes of JSON text
    static constexpr size_t kMaiorCorrida = 1200;            // samples of one run

    // --- Track encoding -----------------------------------------------------------------------
    // "null" for no run or an empty one; nothing when compression fails.
    static std::optional<std::string> convertDataPointsArrayToData(const RacePoints* points);
    // The run of a track string; nothing for "null" and for broken or oversized tracks.
    static std::optional<RacePoints> convertStringToDataPoint(std::string_view track);

    // --- Cloud game item ----------------------------------------------------------------------
    static ItemAttributes createDictionaryFromGame(const MultiplayerGame& game);
    static ItemAttributes createDictionaryFromGameOnlyComments(const MultiplayerGame& game);
    // The turn of the "lt" / "ct" keys; nothing when "ltn" / "ctn" is missing.
    static std::shared_ptr<GameTurn> deserializeLastTurn(const platform::CloudItem& item);
    static std::shared_ptr<GameTurn> deserializeCurrentTurn(const platform::CloudItem& item);
    static std::shared_ptr<MultiplayerGame> deserializeGame(const platform::CloudItem& item, const std::string& currentUser);

    // --- Local JSON ---------------------------------------------------------------------------
    static platform::Json serializeDataPoints(const DataPoints& point);
    static std::optional<DataPoints> deserializeDataPoints(const platform::Json& object);
    static platform::Json serializeUser(const User& user);
    static User deserializeUser(const platform::Json& object);
    static platform::Json serializeGameTurn(const GameTurn& turn);
    static std::shared_ptr<GameTurn> deserializeGameTurn(const platform::Json& object);
    // Nothing in, nothing out.
    static std::optional<platform::Json> serializeMultiplayerGame(const MultiplayerGame* game);
    static std::shared_ptr<MultiplayerGame> deserializeMultiplayerGame(const platform::Json& object);
    // A game from its stored text: the same game as parsing the text and reading the object
    // with deserializeMultiplayerGame (nothing when the text is not JSON), with the runs'
    // samples read without a JSON tree.
    static std::shared_ptr<MultiplayerGame> deserializeStoredMultiplayerGame(std::string_view text);

    // --- Pending write ------------------------------------------------------------------------
    static platform::Value serializeDynamoRequest(const GenericDynamoRequest& request);
    // Missing keys read as empty texts and 0; nothing when the record is not a dictionary.
    static std::shared_ptr<GenericDynamoRequest> deserializeDynamoRequest(const platform::Value& record);
};
