// A match's item as the cloud table hands it back: string and number attributes, read into a
// match with its two turns. The input is a JSON object of attributes: a text value is a string
// attribute, anything else a number attribute carrying its JSON text (so a "number" can be
// any text, as a damaged item's can).
#include "Multiplayer/SerializedClassesHelper.h"
#include "fuzz_support.h"
#include "platform/data/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto json = platform::parseJson(fuzz::text(data, size), "cloud item");
    if (!json || !json->is_object()) return 0;
    platform::CloudItem item;
    for (const auto& [key, value] : json->items()) {
        item[key] = value.is_string() ? AttributeValue::string(value.get<std::string>())
                                      : AttributeValue::number(platform::writeJson(value));
    }
    (void)SerializedClassesHelper::deserializeGame(item, "1234");
    return 0;
}
