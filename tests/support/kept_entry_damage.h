// The space of damage to a kept file's entries, made from the row of its reader's own table: an
// entry missing, of another kind (a boolean where a number belongs, a number where a flag does,
// a text), a number not written as the format writes numbers ("0x3", "+3", " 3 ", "3,5"), text
// that is not UTF-8, or out of its range (not a number, below it, beyond it, just past each of
// its bounds, where such a value lies outside what the row takes), and the values at its bounds,
// which are whole. Lists and dictionaries the same for one element, and for a key that is not
// UTF-8.
//
// A number's text and bytes that are not UTF-8 cannot be held by a Value: they stand in it as
// marked strings, which `asStored` turns into what the file holds (in XML, the number elements;
// in either format, the bytes) once the file is written.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/kept_entries.h"

namespace testsupport {

struct EntryDamage {
    std::string what;                       // "missing", "another kind", "not a number", ...
    std::optional<platform::Value> stored;  // what the file holds there; none: the entry is missing
    // What the read must give for it: none, the row's default; else this (a list or dictionary
    // keeps its elements but the damaged one; a whole value, itself).
    std::optional<platform::Value> read;
    bool damaged = true;  // false: a value the row takes (at one of its bounds), read whole
};

// What a file's format can hold: XML holds numbers as text, binary does not.
enum class StoredForm { xml, binary };

// The mark of a number written as text `text` in an <integer> (or <real>) element.
inline platform::Value numberText(bool real, const std::string& text) {
    return platform::Value(std::string(real ? "@real@" : "@integer@") + text + "@");
}
// Text with a byte that is not UTF-8 (0xE9 alone) in place of its '-': the same length in bytes.
inline const std::string kNotUtf8 = "@not-utf8@";
inline std::string notUtf8Bytes() {
    std::string bytes = kNotUtf8;
    bytes[4] = static_cast<char>(0xE9);
    return bytes;
}

// The bytes of a written file with its marks turned into what they stand for.
inline std::string asStored(std::string bytes) {
    for (size_t at; (at = bytes.find(kNotUtf8)) != std::string::npos;) bytes.replace(at, kNotUtf8.size(), notUtf8Bytes());
    for (const std::string kind : {"integer", "real"}) {
        const std::string open = "<string>@" + kind + "@";
        for (size_t at; (at = bytes.find(open)) != std::string::npos;) {
            const size_t end = bytes.find("@</string>", at);
            const std::string text = bytes.substr(at + open.size(), end - at - open.size());
            bytes.replace(at, end + 10 - at, "<" + kind + ">" + text + "</" + kind + ">");
        }
    }
    return bytes;
}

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

// Values of another kind than the row takes: a text for a number or a flag, a number for a text
// or a list; and a boolean where a number belongs, a number where a flag does.
inline std::vector<std::pair<std::string, platform::Value>> otherKinds(const platform::EntryRule& rule) {
    using platform::EntryKind;
    using platform::Value;
    switch (rule.kind) {
        case EntryKind::flag: return {{"another kind", Value("24.5")}, {"a number for a flag", Value(1)}};
        case EntryKind::integer:
        case EntryKind::real: return {{"another kind", Value("24.5")}, {"a boolean for a number", Value(true)}};
        case EntryKind::exactly: return {{"another kind", rule.only.isString() ? Value(7) : Value("x")}};
        default: return {{"another kind", Value(7)}};
    }
}

// Values not of the row's kind as the file holds them: numbers written otherwise than the
// format writes them (XML only), text that is not UTF-8.
inline std::vector<std::pair<std::string, platform::Value>> malformed(const platform::EntryRule& rule, StoredForm form) {
    using platform::EntryKind;
    if (rule.kind == EntryKind::text) return {{"text not UTF-8", platform::Value(kNotUtf8)}};
    if (form != StoredForm::xml || (rule.kind != EntryKind::integer && rule.kind != EntryKind::real)) return {};
    // Texts a lenient reader takes for a number the row takes.
    const bool real = rule.kind == EntryKind::real;
    const platform::Value v = keptValue(rule, platform::Value(), 1);
    const std::string text = real ? std::to_string(v.asReal()).substr(0, std::to_string(v.asReal()).find('.') + 3)
                                  : std::to_string(v.asInteger());
    std::string comma = real ? text : text + ",0";
    if (real) comma[comma.find('.')] = ',';
    std::vector<std::pair<std::string, platform::Value>> texts{{"a number written \"+" + text + "\"", numberText(real, "+" + text)},
                                                              {"a number written \" " + text + " \"", numberText(real, " " + text + " ")},
                                                              {"a number written \"" + comma + "\"", numberText(real, comma)}};
    if (!real && v.asInteger() >= 0) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(v.asInteger()));
        texts.push_back({std::string("a number written \"") + hex + "\"", numberText(false, hex)});
    }
    return texts;
}

// Values of the row's kind outside its range: not a number, below it, beyond it (those that
// are outside it), just past each of its bounds, or another of its one value.
inline std::vector<std::pair<std::string, platform::Value>> outOfRange(const platform::EntryRule& rule) {
    using platform::EntryKind;
    using platform::Value;
    std::vector<std::pair<std::string, Value>> values;
    if (rule.kind == EntryKind::integer || rule.kind == EntryKind::real) {
        const bool integer = rule.kind == EntryKind::integer;
        auto number = [&](double x) { return integer ? Value(static_cast<std::int64_t>(x)) : Value(x); };
        values.emplace_back("not a number", Value(NAN));
        if (rule.least > -1) values.emplace_back("negative", Value(-1));
        const double huge = integer ? 1099511627776.0 : 1e300;  // 2^40: beyond any int
        if (rule.most < huge) values.emplace_back("huge", number(huge));
        if (rule.least > -huge) values.emplace_back("just below its least", number(integer ? rule.least - 1 : std::nextafter(rule.least, -INFINITY)));
        if (rule.most < huge) values.emplace_back("just beyond its most", number(integer ? rule.most + 1 : std::nextafter(rule.most, INFINITY)));
    }
    if (rule.kind == EntryKind::exactly) {
        if (rule.only.isString()) values.emplace_back("another text", Value(rule.only.asString() + "X"));
        if (rule.only.isArray()) {
            Value::Array other = rule.only.asArray();
            if (other.empty()) other.emplace_back(-1);
            else other.pop_back();
            values.emplace_back("another list", Value(std::move(other)));
        }
        if (rule.only.isInteger()) values.emplace_back("another number", Value(rule.only.asInteger() + 1));
        if (rule.only.isBool()) values.emplace_back("the other flag", Value(!rule.only.asBool()));
    }
    return values;
}

// The values at the row's bounds, which it takes (for a number that has them).
inline std::vector<std::pair<std::string, platform::Value>> atBounds(const platform::EntryRule& rule) {
    using platform::EntryKind;
    using platform::Value;
    if (rule.kind != EntryKind::integer && rule.kind != EntryKind::real) return {};
    const bool integer = rule.kind == EntryKind::integer;
    const double huge = integer ? 1099511627776.0 : 1e300;
    std::vector<std::pair<std::string, Value>> values;
    auto number = [&](double x) { return integer ? Value(static_cast<std::int64_t>(x)) : Value(x); };
    if (rule.least > -huge) values.emplace_back("at its least", number(rule.least));
    if (rule.most < huge && rule.most != rule.least) values.emplace_back("at its most", number(rule.most));
    return values;
}

// Every way the entry can be damaged, the entry holding `kept` when it is not, in a file of
// `form`; and the values at its bounds, which are not damage.
inline std::vector<EntryDamage> damagesOf(const platform::EntryRule& rule, const platform::Value& kept,
                                          StoredForm form = StoredForm::xml) {
    using platform::EntryKind;
    using platform::Value;
    std::vector<EntryDamage> damages{{"missing", std::nullopt, std::nullopt}};
    for (auto& [what, value] : otherKinds(rule)) damages.push_back({what, std::move(value), std::nullopt});
    for (auto& [what, value] : malformed(rule, form)) damages.push_back({what, std::move(value), std::nullopt});
    for (auto& [what, value] : outOfRange(rule)) damages.push_back({what, std::move(value), std::nullopt});
    for (auto& [what, value] : atBounds(rule)) damages.push_back({what, value, value, false});
    // A list or dictionary with one element that its element rule does not take keeps the others;
    // so does a dictionary with an element under a key that is not UTF-8.
    if (rule.element && (rule.kind == EntryKind::list || rule.kind == EntryKind::dictionary)) {
        std::vector<std::pair<std::string, Value>> bad = otherKinds(*rule.element);
        for (auto& wrong : malformed(*rule.element, form)) bad.push_back(wrong);
        for (auto& wrong : outOfRange(*rule.element)) bad.push_back(wrong);
        for (auto& [what, value] : bad) {
            Value stored = kept;
            if (rule.kind == EntryKind::list) stored.append(value);
            else stored.set("damaged", value);
            damages.push_back({"an element " + what, stored, kept});
        }
        if (rule.kind == EntryKind::dictionary) {
            Value stored = kept;
            stored.set(kNotUtf8, keptValue(*rule.element, Value(), 1));
            damages.push_back({"a key not UTF-8", stored, kept});
        }
    }
    return damages;
}

}  // namespace testsupport
