/*
 * Compares what a request carries with what an operation takes and words the refusals. A single
 * matcher, takes(), decides whether a name is accepted, both for fixed names and for numbered list
 * members, and untakenMember() applies it to a JSON object. Header and body checks need only the
 * request, while repeated JSON members must be caught during parsing: readJsonBody() notes the
 * first one and refusedRepeat() later turns it into a sentence. The refusal checks return nothing
 * when they find no fault, and no state is kept between calls.
 */
#include "operation_parameters.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/core/log.h"

namespace cloud {

namespace {

// Compares plain ASCII, so it depends on no locale and takes a negative char, which std::isdigit
// does not.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `parameter` is a member of the list `pattern` names ("Name.N": "Name.1", "Name.2",
// ...; "Name.N.Part": "Name.1.Part"): one index, written without a leading zero, where the
// pattern has N, and the pattern's own text around it.
bool listMember(std::string_view pattern, std::string_view parameter) {
    const std::size_t index = pattern.find(".N");
    // The N must be a whole segment, ending the pattern or followed by a dot.
    if (index == std::string_view::npos || (index + 2 < pattern.size() && pattern[index + 2] != '.')) return false;
    const std::string_view stem = pattern.substr(0, index + 1), tail = pattern.substr(index + 2);  // "Name.", ".Part"
    // The size test leaves at least one character for the index, which front() below needs, and
    // keeps stem and tail from overlapping. For "A.N.B" the name "A.B" starts with "A." and ends
    // with ".B", but its 3 characters are fewer than 4, and the subtraction below would wrap
    // around.
    if (!parameter.starts_with(stem) || !parameter.ends_with(tail) || parameter.size() <= stem.size() + tail.size())
        return false;
    const std::string_view digits = parameter.substr(stem.size(), parameter.size() - stem.size() - tail.size());
    return digits.front() != '0' && std::all_of(digits.begin(), digits.end(), isDigit);
}

// The media types a request's body may have for an operation that takes a form, and a text body
// for `textBody`, in a refusal's words.
std::string bodyTypes(std::string_view textBody) {
    return textBody.empty() ? "application/x-www-form-urlencoded"
                            : "application/x-www-form-urlencoded, or text/plain for " + std::string(textBody);
}

constexpr std::string_view kFormType = "application/x-www-form-urlencoded";
constexpr std::string_view kTextType = "text/plain";

// Only a parse_error carries a position; for other JSON exceptions the result is 0.
std::size_t errorByte(const platform::Json::exception& e) {
    const auto* parseError = dynamic_cast<const platform::Json::parse_error*>(&e);
    return parseError ? parseError->byte : 0;
}

}  // namespace

// Unused places in the array are empty strings, so an empty parameter is turned away first and
// empty places are skipped.
bool takes(const ParameterNames& taken, std::string_view parameter) {
    return !parameter.empty() && std::any_of(taken.begin(), taken.end(), [&](std::string_view name) {
               return !name.empty() && (name == parameter || listMember(name, parameter));
           });
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
    // Eighteen digits are at most 999999999999999999, which fits in 64 signed bits, so the loop
    // below cannot overflow. Signs and spaces fail the digit test; leading zeros pass, so "007"
    // gives 7.
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), isDigit)) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

// Looks at the top level only. A value that is not an object also gives nothing, so the caller has
// to check for an object itself.
std::optional<std::string> untakenMember(const platform::Json& object, const ParameterNames& taken) {
    if (!object.is_object()) return std::nullopt;
    for (const auto& [name, value] : object.items())
        if (!takes(taken, name)) return name;
    return std::nullopt;
}

std::string joined(const std::vector<std::string_view>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The last name is preceded by "and", earlier ones by a comma: three names read "a, b and
        // c", two read "a and b".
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

std::string repeatedSentence(std::string_view operation, std::string_view name, std::string_view kind) {
    return std::string(operation) + " takes the " + std::string(kind) + " " + std::string(name) +
           " once; it was given more than once";
}

std::string notANumberSentence(std::string_view operation, std::string_view name) {
    return std::string(operation) + " takes " + std::string(name) + " as a whole number in digits alone";
}

std::optional<std::string> refusedHeaderOrBody(const Request& request, std::string_view operation,
                                               const HeaderNames& headers, Body body, std::string_view textBody) {
    const bool carries = request.carriesBody();
    // This comes before the test for a body, because a repeated header is refused on requests
    // without one too.
    for (std::string_view header : headers)
        if (!header.empty() && request.headers.count(std::string(header)) > 1)
            return repeatedSentence(operation, header, "header");
    if (!carries) return std::nullopt;
    // A repeated type or coding is refused before mediaType() is relied on below.
    for (std::string_view header : {"Content-Type", "Content-Encoding"})
        if (request.headers.count(std::string(header)) > 1) return repeatedSentence(operation, header, "header");
    if (request.method == "GET" || request.method == "HEAD")
        return std::string(operation) + " takes no body (a " + request.method + " carries none)";
    const std::string type = request.mediaType();
    // Only form operations have their media type checked here; json and whole bodies pass with
    // whatever type they name. Plain text passes only when the operation names a parameter for it.
    if (body == Body::form && type != kFormType && !(type == kTextType && !textBody.empty()))
        return std::string(operation) + " takes a body of type " + bodyTypes(textBody) + ", not " +
               (type.empty() ? "one of no type" : "of type " + type);
    return std::nullopt;
}

JsonBody readJsonBody(std::string_view text, std::string_view context) {
    // The objects being read, innermost last: the members each gave so far, the one being read
    // and the members that lead to it.
    struct Open {
        std::set<std::string> members;
        std::string member, place;
    };
    // A stack, so that the same member name in two sibling objects is not taken for a repeat: each
    // object starts with its own empty set.
    std::vector<Open> open;
    JsonBody body;
    const auto noteRepeats = [&](int, platform::Json::parse_event_t event, platform::Json& parsed) {
        using Event = platform::Json::parse_event_t;
        // The path is built from the enclosing object before the new one is pushed. In
        // {"a":{"b":1,"b":2}} the inner object gets the place "a.", and its second "b" is reported
        // as "a.b".
        if (event == Event::object_start)
            open.push_back({{}, {}, open.empty() ? std::string() : open.back().place + open.back().member + "."});
        else if (event == Event::object_end && !open.empty())
            open.pop_back();
        else if (event == Event::key && !open.empty()) {
            Open& object = open.back();
            object.member = parsed.get<std::string>();
            // insert() reports false for a name already seen in this object; only the first repeat
            // of the whole text is kept.
            if (!object.members.insert(object.member).second && body.repeatedMember.empty())
                body.repeatedMember = object.place + object.member;
        }
        // Returning true keeps the element in the parsed value; false would drop it.
        return true;
    };
    try {
        body.value = platform::Json::parse(text.begin(), text.end(), noteRepeats);
    } catch (const platform::Json::exception& e) {
        // The parser's message quotes the text near the fault, so only the position is logged.
        platform::logf("json: cannot parse %.*s: error at byte %zu of %zu", static_cast<int>(context.size()),
                       context.data(), errorByte(e), text.size());
        // Drops any repeat noted before the error, so refusedRepeat() finds nothing in a body that
        // failed to parse.
        body = {};
    }
    return body;
}

std::optional<std::string> refusedRepeat(const JsonBody& body, std::string_view operation) {
    if (body.repeatedMember.empty()) return std::nullopt;
    return repeatedSentence(operation, body.repeatedMember, "member");
}

}  // namespace cloud
