// The events of a match player (see match_events.h).
#include "commands/match_events.h"

#include <stdexcept>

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

platform::Json matchEvent(MatchEvent event, platform::Json fields) {
    fields["event"] = matchEventRow(event).name;
    return fields;
}
