/*
 * Builds each upload record as an ordered JSON object and turns it into one line of text. Keys
 * appear in the order they are assigned, so moving an assignment changes the output. Optional
 * fields are left out when they have no value, not written as null. Times, ids and counters all
 * come in as arguments, and event attributes pass through attributeText so that they reach the
 * server as texts.
 */
#include "services/analytics/zul_analytics_records.h"

#include <cmath>
#include <cstdio>

namespace zul_analytics {

namespace {

using platform::OrderedJson;

// The line end is the only separator between records: the store joins headers and bodies without
// adding anything.
std::string line(const OrderedJson& record) { return platform::writeJson(record) + "\n"; }

// Each entry becomes an object with its kind as the single key: kind 'e' with the name "Jump"
// gives {"e":"Jump"}. Starting from array() makes an empty list come out as [] rather than null.
OrderedJson flowArray(const std::vector<FlowEntry>& entries) {
    OrderedJson list = OrderedJson::array();
    for (const FlowEntry& entry : entries) list.push_back(OrderedJson{{std::string(1, entry.kind), entry.name}});
    return list;
}

}  // namespace

std::string attributeText(const platform::Json& value) {
    // Taken first and without the JSON writer, which would put quotes around the text.
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    if (value.is_number_integer()) return value.dump();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Whole values below 1e15 print in full: 3.0 gives "3". The limit stays within what a
        // double holds exactly and keeps the text well inside the buffer.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15) {
            char text[32];
            std::snprintf(text, sizeof text, "%.0f", number);
            return text;
        }
        char text[40];
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives "0.3". Large
        // values take an exponent, so 1e20 gives "1e+20", and infinities and NaN also end up here.
        std::snprintf(text, sizeof text, "%.15g", number);
        return text;
    }
    if (value.is_null()) return "";
    // Arrays and nested objects become their JSON text inside a string, so the attributes stay one
    // level deep.
    return platform::writeJson(value);
}

std::string moneyText(double value) {
    char text[64];
    // Always two decimals: 5 gives "5.00", and 0.99 stays "0.99".
    std::snprintf(text, sizeof text, "%.02f", value);
    return text;
}

std::string headerRecord(std::int64_t seq, std::int64_t storeCreated, const std::string& uuid,
                         const DeviceAttributes& a, const Identifiers& identifiers) {
    OrderedJson attrs;
    attrs["dt"] = "a";
    attrs["iu"] = a.installId;
    attrs["au"] = a.appKey;
    attrs["av"] = a.appVersion;
    attrs["lv"] = kClientVersion;
    if (a.adid) attrs["adid"] = *a.adid;
    attrs["dp"] = a.model;
    attrs["dov"] = a.osVersion;
    attrs["dmo"] = a.machine;
    attrs["dmem"] = a.freeMemory;
    attrs["dll"] = a.language;
    attrs["dlc"] = a.country;
    attrs["dc"] = a.countryCode;
    attrs["tz"] = a.timeZoneOffset;
    attrs["wmac"] = a.wmac;

    OrderedJson record;
    record["seq"] = seq;
    record["pa"] = storeCreated;
    record["dt"] = "h";
    record["u"] = uuid;
    record["attrs"] = std::move(attrs);
    OrderedJson ids = OrderedJson::object();
    for (const auto& [name, value] : identifiers) {
        // Pairs with an empty name or value are skipped, and a repeated name keeps its last value.
        // If nothing remains, "ids" is left out altogether.
        if (!name.empty() && !value.empty()) ids[name] = value;
    }
    if (!ids.empty()) record["ids"] = std::move(ids);
    return line(record);
}

std::string sessionOpenRecord(const std::string& uuid, std::int64_t start, std::int64_t number,
                              const std::string& dailyAccess, const std::string& sinceLast) {
    OrderedJson record;
    record["dt"] = "s";
    record["u"] = uuid;
    record["ct"] = start;
    record["nth"] = number;
    // An empty "dd" is dropped, whereas "sl" below is written even when empty.
    if (!dailyAccess.empty()) record["dd"] = dailyAccess;
    record["sl"] = sinceLast;
    return line(record);
}

std::string sessionCloseRecord(const std::string& session, const std::string& uuid, std::int64_t start,
                               std::int64_t activeSeconds, std::int64_t now, const std::vector<std::string>& screens) {
    OrderedJson record;
    record["dt"] = "c";
    record["su"] = session;
    record["u"] = uuid;
    record["ss"] = start;
    record["cta"] = activeSeconds;
    record["ct"] = now;
    const std::int64_t length = now - start;
    // A start of 1000 and an end of 1090 give a "ctl" of 90. A zero or negative length, as after a
    // clock change, or one of 400000 seconds or more leaves the field out; "cta" is written
    // regardless.
    if (length >= 1 && length <= 399999) record["ctl"] = length;
    record["fl"] = screens;
    return line(record);
}

std::string eventRecord(const std::string& uuid, const std::string& appKey, const std::string& session,
                        const std::string& name, const std::optional<std::string>& sumBefore, const std::string& value,
                        std::int64_t now, const platform::Json& attributes) {
    OrderedJson record;
    record["dt"] = "e";
    record["u"] = uuid;
    record["au"] = appKey;
    record["su"] = session;
    record["n"] = name;
    if (sumBefore) record["sv"] = *sumBefore;
    record["v"] = value;
    record["ct"] = now;
    // Null leaves "attrs" out, while an empty object is written as {}.
    if (attributes.is_object()) {
        OrderedJson attrs = OrderedJson::object();
        for (const auto& [key, item] : attributes.items()) attrs[key] = attributeText(item);
        record["attrs"] = std::move(attrs);
    }
    return line(record);
}

std::string flowRecord(const std::string& uuid, std::int64_t start, const std::vector<FlowEntry>& fresh,
                       const std::vector<FlowEntry>& older) {
    OrderedJson record;
    record["dt"] = "f";
    record["u"] = uuid;
    record["ss"] = start;
    record["nw"] = flowArray(fresh);
    record["od"] = flowArray(older);
    return line(record);
}

std::string optInRecord(const std::string& uuid, bool optedOut, std::int64_t now) {
    OrderedJson record;
    record["dt"] = "o";
    record["u"] = uuid;
    record["out"] = optedOut;
    record["ct"] = now;
    return line(record);
}

}  // namespace zul_analytics
