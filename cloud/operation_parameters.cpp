/*
 * Checks the parameters of a request against the names its operation lists, and words the refusal
 * when one is unknown or repeated. A JSON body passes through in two steps: readJsonBody parses it
 * and notes the first repeated member, which the parsed value can no longer show, then
 * refusedRepeat and refusedMember turn what was found into sentences. An empty optional means
 * there is nothing to refuse. The functions share no state.
 */
#include "operation_parameters.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/core/log.h"

namespace cloud {

namespace {

// Whether `parameter` is a member of the list `pattern` names ("Name.N": "Name.1", "Name.2.Value").
bool listMember(std::string_view pattern, std::string_view parameter) {
    if (!pattern.ends_with(".N")) return false;
    // Drops only the "N" and keeps the dot, so "Names.1" does not match "Name.N".
    const std::string_view stem = pattern.substr(0, pattern.size() - 1);  // "Name."
    if (!parameter.starts_with(stem)) return false;
    const std::string_view rest = parameter.substr(stem.size());
    // Without a dot find gives npos, and min turns that into the whole length. "12.Value" has 2
    // digits to check; "Name." leaves 0 and is refused.
    const std::size_t digits = std::min(rest.find('.'), rest.size());
    return digits > 0 && std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(digits),
                                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Only parse errors carry a position; other exceptions give 0.
std::size_t errorByte(const platform::Json::exception& e) {
    const auto* parseError = dynamic_cast<const platform::Json::parse_error*>(&e);
    return parseError ? parseError->byte : 0;
}

}  // namespace

bool takes(const ParameterNames& taken, std::string_view parameter) {
    // Unused places of the array are empty, so an empty name must not match them.
    return !parameter.empty() && std::any_of(taken.begin(), taken.end(), [&](std::string_view name) {
               return !name.empty() && (name == parameter || listMember(name, parameter));
           });
}

std::optional<std::string> untakenMember(const platform::Json& object, const ParameterNames& taken) {
    // Other values have no members to check, so they pass here.
    if (!object.is_object()) return std::nullopt;
    for (const auto& [name, value] : object.items())
        if (!takes(taken, name)) return name;
    return std::nullopt;
}

std::string joined(const std::vector<std::string_view>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // "and" goes before the last name only: three names give "a, b and c", two give "a and b".
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

std::string listed(const ParameterNames& taken) {
    std::vector<std::string_view> names;
    for (std::string_view name : taken)
        if (!name.empty()) names.push_back(name);
    return names.empty() ? "none" : joined(names);
}

std::string untakenSentence(std::string_view operation, std::string_view name, const ParameterNames& taken) {
    return std::string(operation) + " takes no parameter " + std::string(name) + " (it takes " + listed(taken) + ")";
}

std::string repeatedSentence(std::string_view operation, std::string_view name, bool member) {
    return std::string(operation) + " takes the " + (member ? "member " : "parameter ") + std::string(name) +
           " once; it was given more than once";
}

std::optional<std::string> refusedMember(const platform::Json& body, const OperationRow& row) {
    const auto name = untakenMember(body, row.parameters);
    if (!name) return std::nullopt;
    return untakenSentence(row.name, *name, row.parameters);
}

JsonBody readJsonBody(std::string_view text, std::string_view context) {
    // The objects being read, innermost last: the members each gave so far, the one being read
    // and the members that lead to it.
    struct Open {
        std::set<std::string> members;
        std::string member, place;
    };
    std::vector<Open> open;
    JsonBody body;
    const auto noteRepeats = [&](int, platform::Json::parse_event_t event, platform::Json& parsed) {
        using Event = platform::Json::parse_event_t;
        // In {"Item":{"cna":1,"cna":2}} the outer object has the place "", the inner one "Item.",
        // so the repeat is named "Item.cna". Array positions do not show in the place.
        if (event == Event::object_start)
            open.push_back({{}, {}, open.empty() ? std::string() : open.back().place + open.back().member + "."});
        else if (event == Event::object_end && !open.empty())
            open.pop_back();
        else if (event == Event::key && !open.empty()) {
            Open& object = open.back();
            object.member = parsed.get<std::string>();
            // insert reports false for a name already there; only the first repeat is kept.
            if (!object.members.insert(object.member).second && body.repeatedMember.empty())
                body.repeatedMember = object.place + object.member;
        }
        // Returning false would make the parser drop the value.
        return true;
    };
    try {
        body.value = platform::Json::parse(text.begin(), text.end(), noteRepeats);
    } catch (const platform::Json::exception& e) {
        // The parser's message quotes the text near the fault, so only the position is logged.
        platform::logf("json: cannot parse %.*s: error at byte %zu of %zu", static_cast<int>(context.size()),
                       context.data(), errorByte(e), text.size());
        // Also forgets a repeat noted before the fault, so refusedRepeat finds nothing in text
        // that is no JSON.
        body = {};
    }
    return body;
}

std::optional<std::string> refusedRepeat(const JsonBody& body, std::string_view operation) {
    if (body.repeatedMember.empty()) return std::nullopt;
    return repeatedSentence(operation, body.repeatedMember, true);
}

}  // namespace cloud
