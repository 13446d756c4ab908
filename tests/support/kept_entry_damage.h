// The space of damage to a kept file's entries, made from the row of its reader's own table: an
// entry missing, of another kind, or out of its range (not a number, below it, beyond it, where
// such a value lies outside what the row takes), and the values an undamaged entry holds.
#pragma once
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/kept_entries.h"

namespace testsupport {

struct EntryDamage {
    std::string what;                       // "missing", "another kind", "not a number", ...
    std::optional<platform::Value> stored;  // what the file holds there; none: the entry is missing
    // What the read must give for it: none, the row's default; else this (a list or dictionary
    // keeps its elements but the damaged one).
    std::optional<platform::Value> read;
};

// A value the row takes, other than its default: the `variant`-th (1, 2, ...) of its candidates,
// so that the file and its copy can hold different values.
inline platform::Value keptValue(const platform::EntryRule& rule, const platform::Value& byDefault, int variant) {
    using platform::EntryKind;
    using platform::Value;
    switch (rule.kind) {
        case EntryKind::flag: return Value(!byDefault.asBool());
        case EntryKind::integer:
        case EntryKind::real: {
            const std::vector<double> candidates =
                rule.kind == EntryKind::integer ? std::vector<double>{1, 2, 3, 4, rule.least, rule.most}
                                                : std::vector<double>{12.25, 24.5, 3.5, 1.5, rule.most};
            int found = 0;
            for (double c : candidates) {
                const Value v = rule.kind == EntryKind::integer ? Value(static_cast<std::int64_t>(c)) : Value(c);
                if (c < rule.least || c > rule.most || v == byDefault) continue;
                if (++found == variant) return v;
            }
            return byDefault;
        }
        case EntryKind::text: return Value("kept " + std::to_string(variant));
        case EntryKind::list:
            if (!rule.element) return byDefault;
            return Value(Value::Array{keptValue(*rule.element, Value(), variant)});
        case EntryKind::dictionary:
            if (!rule.element) return byDefault;
            return Value(Value::Dict{{"kept", keptValue(*rule.element, Value(), variant)}});
        case EntryKind::exactly: return rule.only;
    }
    return byDefault;
}

// A value of another kind than the row takes.
inline platform::Value otherKind(const platform::EntryRule& rule) {
    using platform::EntryKind;
    switch (rule.kind) {
        case EntryKind::flag:
        case EntryKind::integer:
        case EntryKind::real: return platform::Value("24.5");
        case EntryKind::exactly: return rule.only.isString() ? platform::Value(7) : platform::Value("x");
        default: return platform::Value(7);
    }
}

// Values of the row's kind outside its range: not a number, below it, beyond it (those that
// are outside it), or another of its one value.
inline std::vector<std::pair<std::string, platform::Value>> outOfRange(const platform::EntryRule& rule) {
    using platform::EntryKind;
    using platform::Value;
    std::vector<std::pair<std::string, Value>> values;
    if (rule.kind == EntryKind::flag) return {{"not a number", Value(NAN)}, {"negative", Value(-1)}, {"huge", Value(2)}};
    if (rule.kind == EntryKind::integer || rule.kind == EntryKind::real) {
        values.emplace_back("not a number", Value(NAN));
        if (rule.least > -1) values.emplace_back("negative", Value(-1));
        const double huge = rule.kind == EntryKind::integer ? 1099511627776.0 : 1e300;  // 2^40: beyond any int
        if (rule.most < huge) {
            if (rule.kind == EntryKind::integer) values.emplace_back("huge", Value(static_cast<std::int64_t>(huge)));
            else values.emplace_back("huge", Value(huge));
        }
    }
    if (rule.kind == EntryKind::exactly) {
        if (rule.only.isString()) values.emplace_back("another text", Value(rule.only.asString() + "X"));
        if (rule.only.isArray()) {
            Value::Array other = rule.only.asArray();
            if (other.empty()) other.emplace_back(-1);
            else other.pop_back();
            values.emplace_back("another list", Value(std::move(other)));
        }
    }
    return values;
}

// Every way the entry can be damaged, the entry holding `kept` when it is not.
inline std::vector<EntryDamage> damagesOf(const platform::EntryRule& rule, const platform::Value& kept) {
    using platform::EntryKind;
    using platform::Value;
    std::vector<EntryDamage> damages{{"missing", std::nullopt, std::nullopt}, {"another kind", otherKind(rule), std::nullopt}};
    for (auto& [what, value] : outOfRange(rule)) damages.push_back({what, std::move(value), std::nullopt});
    // A list or dictionary with one element that its element rule does not take keeps the others.
    if (rule.element && (rule.kind == EntryKind::list || rule.kind == EntryKind::dictionary)) {
        std::vector<std::pair<std::string, Value>> bad{{"another kind", otherKind(*rule.element)}};
        for (auto& wrong : outOfRange(*rule.element)) bad.push_back(wrong);
        for (auto& [what, value] : bad) {
            Value stored = kept;
            if (rule.kind == EntryKind::list) stored.append(value);
            else stored.set("damaged", value);
            damages.push_back({"an element " + what, stored, kept});
        }
    }
    return damages;
}

}  // namespace testsupport
