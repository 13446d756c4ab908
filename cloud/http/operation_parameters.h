// What an operation of a service takes of a request: the names of its parameters, as the row of
// the operation in its service's table of operations lists them, the headers it reads and what
// its body holds. Nothing a service does not apply is let through as if it had been: a parameter
// its operation does not list is refused, naming it, in the service's own error shape.
//
// A list names the parameters of the query, of a form body or the members of a JSON object, as
// they are sent; "Name.N" stands for the members of a list in the query protocol (Name.1,
// Name.2, ...: an index without a leading zero and nothing after it).
//
// What an operation reads it reads one way, whole and once: a parameter given twice (twice in
// the query, twice in the form, or once in each), a header it reads given twice, a JSON object
// that gives a member twice, at any depth, a body where it takes none (a GET's) or of another
// kind than it takes, and a number that is not digits alone are each refused, naming them,
// before anything is read, so no service ever picks one of two values, or a part of one,
// without a word. Media types are read as the standard has them: in any case, with or without
// their parameters. An operation may let one parameter come once for each value of a list (a
// form's checkboxes of one name).
#pragma once
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/http_types.h"
#include "operation.h"
#include "platform/data/json.h"

namespace cloud {

// Whether `taken` lists `parameter`.
bool takes(const ParameterNames& taken, std::string_view parameter);

// A whole number written in decimal digits alone (no sign, space, exponent or other base), of
// at most 18 digits; nothing for any other text.
std::optional<std::int64_t> wholeNumber(std::string_view text);

// The first name of `given` (a map or multimap of names to values) that `taken` does not list;
// nothing when it lists them all.
template <typename Parameters>
std::optional<std::string> untaken(const Parameters& given, const ParameterNames& taken) {
    for (const auto& [name, value] : given)
        if (!takes(taken, name)) return std::string(name);
    return std::nullopt;
}

// The first name `given` (a map or multimap of names to values, in its order) holds more than
// once, but `repeats`; nothing when each comes once.
template <typename Parameters>
std::optional<std::string> repeated(const Parameters& given, std::string_view repeats = {}) {
    for (auto it = given.begin(); it != given.end(); ++it)
        if (const auto next = std::next(it); next != given.end() && next->first == it->first && it->first != repeats)
            return std::string(it->first);
    return std::nullopt;
}

// The same for the members of a JSON object (nothing for another value).
std::optional<std::string> untakenMember(const platform::Json& object, const ParameterNames& taken);

// Names in a sentence's words: "a, b and c" ("" for none).
std::string joined(const std::vector<std::string_view>& names);
// The parameters in a refusal's words: "a, b and c", "none" for no parameter.
std::string listed(const ParameterNames& taken);

// The refusal's sentence: "OPERATION takes no parameter NAME (it takes a, b and c)".
std::string untakenSentence(std::string_view operation, std::string_view name, const ParameterNames& taken);

// The refusal's sentence of a parameter given more than once: "OPERATION takes the parameter
// NAME once; it was given more than once" (of a JSON body, "the member"; "the header").
std::string repeatedSentence(std::string_view operation, std::string_view name, std::string_view kind = "parameter");

// The refusal's sentence of a number that is not one: "OPERATION takes NAME as a whole number in
// digits alone".
std::string notANumberSentence(std::string_view operation, std::string_view name);

// The refusal's sentence of a parameter of `given` (a request's query and form, names to values)
// that `row` does not take, or takes once and was given more than once, or takes as a whole
// number and was given another text; nothing when it takes them all, each once.
template <typename Parameters, typename Handler>
std::optional<std::string> refusedParameter(const Parameters& given, const Operation<Handler>& row) {
    const bool inJson = row.body == Body::json;
    if (const auto twice = repeated(given, row.repeats); twice && !inJson) return repeatedSentence(row.name, *twice);
    if (const auto name = untaken(given, row.body == Body::form ? row.parameters : ParameterNames{})) {
        if (inJson)
            return "the address of " + std::string(row.name) + " takes no parameter " + *name +
                   " (its parameters are the members of its JSON body: " + listed(row.parameters) + ")";
        return untakenSentence(row.name, *name, row.body == Body::form ? row.parameters : ParameterNames{});
    }
    for (const auto& [name, value] : given)
        if (takes(row.numbers, name) && !wholeNumber(value)) return notANumberSentence(row.name, name);
    return std::nullopt;
}

// The refusal's sentence of a header or body of `request` that an operation does not read as it
// came: a header it reads given more than once, a body where it takes none (a GET's) or a body
// of another kind than its own (a form's parameters in a body of another type); nothing when
// there is none. Of the operation named `operation`, which reads `headers`, takes a body of
// kind `body` and a text body for the parameter `textBody`, or of its row:
std::optional<std::string> refusedHeaderOrBody(const Request& request, std::string_view operation,
                                               const HeaderNames& headers, Body body, std::string_view textBody);
template <typename Handler>
std::optional<std::string> refusedHeaderOrBody(const Request& request, const Operation<Handler>& row) {
    return refusedHeaderOrBody(request, row.name, row.headers, row.body, row.textBody);
}

// The refusal's sentence of anything `request` carries that `row`'s operation does not read as
// it came (refusedHeaderOrBody, then refusedParameter of its query and form, and of the text
// body that stands for a parameter); nothing when it reads all of it, whole and once.
template <typename Handler>
std::optional<std::string> refusedRequest(const Request& request, const Operation<Handler>& row) {
    if (auto why = refusedHeaderOrBody(request, row)) return why;
    if (row.textBody.empty() || request.mediaType() != "text/plain") return refusedParameter(request.params, row);
    // The body stands for the parameter it holds: given in the query too, it is given twice.
    Params given = request.params;
    given.emplace(std::string(row.textBody), request.body);
    return refusedParameter(given, row);
}
// The same of a member of `body`, a JSON object.
template <typename Handler>
std::optional<std::string> refusedMember(const platform::Json& body, const Operation<Handler>& row) {
    const auto name = untakenMember(body, row.parameters);
    if (!name) return std::nullopt;
    return untakenSentence(row.name, *name, row.parameters);
}

// A request's JSON body as read: its value (nothing when the text is no JSON), and the first
// member that an object in it gives more than once, named by the members that lead to it
// ("Item.cna"; empty when none is). JSON readers keep one of the two values without a word: the
// services refuse such a body instead.
struct JsonBody {
    std::optional<platform::Json> value;
    std::string repeatedMember;
};
JsonBody readJsonBody(std::string_view text, std::string_view context);
// The refusal's sentence of such a body (nothing when it gives each member once); `operation`
// names what takes it.
std::optional<std::string> refusedRepeat(const JsonBody& body, std::string_view operation);

}  // namespace cloud
