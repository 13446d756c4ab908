// What an operation of a service takes of a request: the names of its parameters, as the row of
// the operation in its service's table of operations lists them. Nothing a service does not apply
// is let through as if it had been: a parameter its operation does not list is refused, naming
// it, in the service's own error shape.
//
// A list names the parameters of the query, of a form body or the members of a JSON object, as
// they are sent; "Name.N" stands for the members of a list in the query protocol (Name.1,
// Name.2, ..., and the parts of each, Name.1.Value).
//
// Each parameter is taken once: one given twice (twice in the query, twice in the form, or once
// in each) is refused, naming it, as is a JSON object that gives a member twice, at any depth,
// so no service ever picks one of two values without a word. An operation may let one parameter
// come once for each value of a list (a form's checkboxes of one name).
#pragma once
#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/json.h"

namespace cloud {

// The parameters of one operation (unused places empty).
using ParameterNames = std::array<std::string_view, 12>;

// A row of a service's table of its operations: the operation's name (an action, a route) and
// the parameters it takes: those of its query and form, or the members of its JSON body (its
// address then takes none); `repeats` names the one it takes once for each value of a list.
struct OperationRow {
    std::string_view name;
    ParameterNames parameters;
    bool inJsonBody = false;
    std::string_view repeats = {};
};

// The name of a row of a service's table: its own, or that of the OperationRow it holds (`row`).
template <typename Row>
std::string_view rowName(const Row& row) {
    if constexpr (requires { row.row.name; })
        return row.row.name;
    else
        return row.name;
}

// The row of `table` named `name`; nothing when none is.
template <typename Row, std::size_t N>
const Row* rowNamed(const Row (&table)[N], std::string_view name) {
    for (const Row& row : table)
        if (rowName(row) == name) return &row;
    return nullptr;
}

// Whether `taken` lists `parameter`.
bool takes(const ParameterNames& taken, std::string_view parameter);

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
// NAME once; it was given more than once" (of a JSON body, "the member").
std::string repeatedSentence(std::string_view operation, std::string_view name, bool member = false);

// The refusal's sentence of a parameter of `given` (a request's query and form, names to values)
// that `row` does not take, or takes once and was given more than once; nothing when it takes
// them all, each once.
template <typename Parameters>
std::optional<std::string> refusedParameter(const Parameters& given, const OperationRow& row) {
    if (const auto twice = repeated(given, row.repeats); twice && !row.inJsonBody)
        return repeatedSentence(row.name, *twice);
    const auto name = untaken(given, row.inJsonBody ? ParameterNames{} : row.parameters);
    if (!name) return std::nullopt;
    if (row.inJsonBody)
        return "the address of " + std::string(row.name) + " takes no parameter " + *name +
               " (its parameters are the members of its JSON body: " + listed(row.parameters) + ")";
    return untakenSentence(row.name, *name, row.parameters);
}
// The same of a member of `body`, a JSON object.
std::optional<std::string> refusedMember(const platform::Json& body, const OperationRow& row);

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
