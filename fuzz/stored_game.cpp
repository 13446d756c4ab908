// A match as the local multiplayer database keeps it (JSON text in its table), read back both
// ways the game reads it: through the JSON tree, and by the list loader's direct reading of the
// runs, which must give the same game for every text.
#include <cstdlib>

#include "Multiplayer/SerializedClassesHelper.h"
#include "fuzz_support.h"
#include "platform/data/json.h"

namespace {

std::string asText(const std::shared_ptr<MultiplayerGame>& game) {
    if (!game) return "(none)";
    auto json = SerializedClassesHelper::serializeMultiplayerGame(game.get());
    return json ? platform::writeJson(*json) : "(not writable)";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);
    auto json = platform::parseJson(text, "stored game");
    auto byTree = json ? SerializedClassesHelper::deserializeMultiplayerGame(*json) : nullptr;
    auto direct = SerializedClassesHelper::deserializeStoredMultiplayerGame(text);
    if (asText(byTree) != asText(direct)) std::abort();
    return 0;
}
