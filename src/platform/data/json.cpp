// Non-throwing wrappers around nlohmann::json's reader and writer.
#include "platform/data/json.h"

#include "platform/core/log.h"

namespace platform {
namespace {

std::size_t errorByte(const Json::exception& e) {
    if (const auto* parseError = dynamic_cast<const Json::parse_error*>(&e)) return parseError->byte;
    return 0;
}

}  // namespace

std::optional<Json> parseJson(std::string_view text, std::string_view context, std::string* error) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // The parser's message quotes the text near the fault, so only the position is logged.
        std::string where = context.empty() ? std::string() : " " + std::string(context);
        logf("json: cannot parse%s: error at byte %zu of %zu", where.c_str(), errorByte(e), text.size());
        if (error != nullptr) *error = e.what();
        return std::nullopt;
    }
}

std::string writeJson(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::string writeJson(const OrderedJson& value, int indent) {
    return value.dump(indent, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace platform
