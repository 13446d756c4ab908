// The events of a match player (see match_events.h).
#include "commands/match_events.h"

#include <stdexcept>

// Rows are found by scanning, so their order need not follow the enum; an enumerator without a row
// throws.
const MatchEventRow& matchEventRow(MatchEvent event) {
    for (const MatchEventRow& row : kMatchEvents)
        if (row.event == event) return row;
    throw std::logic_error("a match event missing from its table");
}

const MatchEventRow* findMatchEvent(const std::string& name) {
    for (const MatchEventRow& row : kMatchEvents)
        if (name == row.name) return &row;
    return nullptr;
}

// An "event" entry already in the fields is overwritten by the row's name.
platform::Json matchEvent(MatchEvent event, platform::Json fields) {
    fields["event"] = matchEventRow(event).name;
    return fields;
}

bool isOfKind(const platform::Json& value, MatchFieldKind kind) {
    switch (kind) {
        case MatchFieldKind::Text: return value.is_string();
        case MatchFieldKind::Integer: return value.is_number_integer();
        case MatchFieldKind::Number: return value.is_number();
        case MatchFieldKind::Boolean: return value.is_boolean();
        case MatchFieldKind::List: return value.is_array();
        case MatchFieldKind::Any: return true;
    }
    return false;
}

std::optional<std::string> malformedField(const MatchEventRow& row, const platform::Json& event) {
    for (const MatchEventField& field : row.fields) {
        if (!field.name) continue;
        const auto value = event.find(field.name);
        // A missing field is wrong unless optional, but a present one must have the right kind
        // even then: "raced" passes without "ghostTime", while a text there returns "ghostTime".
        if (value == event.end() ? !field.optional : !isOfKind(*value, field.kind)) return field.name;
    }
    return std::nullopt;
}
