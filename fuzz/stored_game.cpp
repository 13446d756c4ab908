// A match as the local multiplayer database keeps it (JSON text in its table), read back.
#include "Multiplayer/SerializedClassesHelper.h"
#include "fuzz_support.h"
#include "platform/data/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto json = platform::parseJson(fuzz::text(data, size), "stored game");
    if (!json) return 0;
    auto game = SerializedClassesHelper::deserializeMultiplayerGame(*json);
    if (game) (void)SerializedClassesHelper::serializeMultiplayerGame(game.get());
    return 0;
}
