/*
 * Turns the service's JSON answers into user records. deserializeFacebookFriendsData walks the
 * rows in order and puts each id and name through convertToString, so both end up as text whatever
 * JSON type they arrived in.
 */
#include "social/QVOFacebookUtils.h"

#include <cmath>

std::string QVOFacebookUtils::convertToString(const platform::Json& value) {
    if (value.is_string()) return value.get<std::string>();
    // Unsigned is tried before signed, so an id above the signed 64-bit maximum keeps its value.
    if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
    if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
    if (value.is_number_float()) {
        // Below 9.0e18 the cast to long long cannot overflow. 12345.0 gives "12345", while 2.5
        // falls through to its JSON text.
        const double d = value.get<double>();
        // Whole numbers read as such (ids sent as floating point).
        if (std::fabs(d) < 9.0e18 && d == std::trunc(d)) return std::to_string(static_cast<long long>(d));
    }
    return platform::writeJson(value);
}

std::optional<QVOFacebookUserList> QVOFacebookUtils::deserializeFacebookFriendsData(const platform::Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    QVOFacebookUserList users;
    const auto data = answer.find("data");
    if (data == answer.end()) return users;
    if (!data->is_array()) return std::nullopt;
    for (const auto& row : *data) {
        if (!row.is_object()) return std::nullopt;
        // A missing key becomes a JSON null; it does not fail the row.
        const platform::Json uid = row.contains("uid") ? row["uid"] : platform::Json();
        const platform::Json name = row.contains("name") ? row["name"] : platform::Json();
        users.push_back(std::make_shared<QVOFacebookUser>(convertToString(uid), convertToString(name)));
    }
    return users;
}
