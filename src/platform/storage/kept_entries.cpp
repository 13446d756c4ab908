#include "platform/storage/kept_entries.h"

#include <cmath>

#include "platform/core/utf8.h"

namespace platform {

namespace {
bool within(double x, const EntryRule& rule) { return std::isfinite(x) && x >= rule.least && x <= rule.most; }

// An element of a list or dictionary that its rule takes as it is.
bool elementFits(Value& element, const EntryRule& rule) { return checkEntry(&element, rule) == EntryFault::none; }

EntryFault checkElements(Value* stored, const EntryRule& rule) {
    bool leftOut = false;
    if (stored->isArray()) {
        if (!rule.element) return EntryFault::none;  // a list of records, each checked by its owner
        Value::Array kept;
        for (Value element : stored->asArray()) {
            if (elementFits(element, *rule.element)) kept.push_back(std::move(element));
            else leftOut = true;
        }
        if (leftOut) *stored = Value(std::move(kept));
    } else {
        // Every key is text the file can hold again, whatever the elements are.
        Value::Dict kept;
        for (auto [key, element] : stored->asDict()) {
            if (isKeptText(key) && (!rule.element || elementFits(element, *rule.element))) kept.emplace(key, std::move(element));
            else leftOut = true;
        }
        if (leftOut) *stored = Value(std::move(kept));
    }
    return leftOut ? EntryFault::outOfRange : EntryFault::none;
}

// Puts back the damaged entry `*stored` (null: missing) of `entry`: from `copied` (the copy's own
// value there, null for none) when that is whole, else (a container that lost some elements keeps
// the others) to its default. False when it is to be left out (an optional entry of a dictionary).
bool putBack(Value* stored, const KeptEntry& entry, const Value* copied, PutBack& names) {
    if (copied != nullptr) {
        Value fromCopy = *copied;
        if (checkEntry(&fromCopy, entry.rule) == EntryFault::none) {
            *stored = std::move(fromCopy);
            names.fromCopy.push_back(entry.name);
            return true;
        }
    }
    if (stored->isNull() || checkEntry(stored, entry.rule) != EntryFault::none) {
        names.toDefault.push_back(entry.name);
        if (entry.optional) return false;
        *stored = entry.byDefault;
    } else {
        names.elementsLeftOut.push_back(entry.name);  // its good elements kept
    }
    return true;
}
}  // namespace

bool isKeptText(std::string_view text) {
    return text.find('\0') == std::string_view::npos && utf8CodePoints(text).has_value();
}

EntryFault checkEntry(Value* stored, const EntryRule& rule) {
    if (stored == nullptr) return EntryFault::missing;
    switch (rule.kind) {
        case EntryKind::flag: return stored->isBool() ? EntryFault::none : EntryFault::otherKind;
        case EntryKind::integer: {
            if (!stored->isInteger() && !stored->isReal()) return EntryFault::otherKind;
            const double x = stored->isInteger() ? static_cast<double>(stored->asInteger()) : stored->asReal();
            return within(x, rule) && std::trunc(x) == x ? EntryFault::none : EntryFault::outOfRange;
        }
        case EntryKind::real:
            if (!stored->isInteger() && !stored->isReal()) return EntryFault::otherKind;
            return within(stored->asReal(), rule) ? EntryFault::none : EntryFault::outOfRange;
        case EntryKind::text:
            return stored->isString() && isKeptText(stored->asString()) ? EntryFault::none : EntryFault::otherKind;
        case EntryKind::list:
            return stored->isArray() ? checkElements(stored, rule) : EntryFault::otherKind;
        case EntryKind::dictionary:
            return stored->isDict() ? checkElements(stored, rule) : EntryFault::otherKind;
        case EntryKind::exactly:
            if (stored->kind() != rule.only.kind()) return EntryFault::otherKind;
            return *stored == rule.only ? EntryFault::none : EntryFault::outOfRange;
    }
    return EntryFault::otherKind;
}

void repairList(Value::Array& list, const std::vector<KeptEntry>& table, bool whole, PutBack& names, const Value* copy) {
    const Value::Array* copied = copy != nullptr && copy->isArray() ? &copy->asArray() : nullptr;
    for (size_t i = 0; i < table.size(); ++i) {
        const Value* copiedEntry = copied != nullptr && i < copied->size() ? &(*copied)[i] : nullptr;
        if (i >= list.size()) {
            if (!whole) return;
            list.emplace_back();
            putBack(&list.back(), table[i], copiedEntry, names);
            continue;
        }
        if (checkEntry(&list[i], table[i].rule) == EntryFault::none) continue;
        putBack(&list[i], table[i], copiedEntry, names);
    }
}

void repairDictionary(Value::Dict& dict, const std::vector<KeptEntry>& table, bool whole, PutBack& names,
                      const Value* copy, bool* lacking) {
    const Value::Dict* copied = copy != nullptr && copy->isDict() ? &copy->asDict() : nullptr;
    for (const KeptEntry& entry : table) {
        const Value* copiedEntry = nullptr;
        if (copied != nullptr)
            if (auto at = copied->find(entry.key); at != copied->end()) copiedEntry = &at->second;
        auto found = dict.find(entry.key);
        if (found == dict.end()) {
            if (entry.optional) continue;
            if (!whole) {
                dict.emplace(entry.key, entry.byDefault);
                if (lacking) *lacking = true;
                continue;
            }
            Value value;
            putBack(&value, entry, copiedEntry, names);
            dict.emplace(entry.key, std::move(value));
            continue;
        }
        if (checkEntry(&found->second, entry.rule) == EntryFault::none) continue;
        if (!putBack(&found->second, entry, copiedEntry, names)) dict.erase(found);
    }
}

namespace {
// "a, b and c", at most `most` names (all of them when one more would be left), then how many more.
std::string nameList(const std::vector<std::string>& names, size_t most) {
    std::string text;
    const size_t named = names.size() > most + 1 ? most : names.size();
    for (size_t i = 0; i < named; ++i) {
        if (i > 0) text += i + 1 == named && named == names.size() ? " and " : ", ";
        text += names[i];
    }
    if (named < names.size()) text += " and " + std::to_string(names.size() - named) + " more";
    return text;
}
}  // namespace

std::string describePutBack(const PutBack& putBack) {
    // Three names at most in all: the player reads it in an alert on the smallest screen too.
    // Each kind of putting back that happened has at least one of them, the last the rest.
    const size_t kinds = !putBack.fromCopy.empty() + !putBack.toDefault.empty() + !putBack.elementsLeftOut.empty();
    size_t told = 0, left = 3;
    const auto share = [&](const std::vector<std::string>& names) {
        if (names.empty()) return size_t{0};
        const size_t most = ++told == kinds ? left : 1;
        left -= most;
        return most;
    };
    std::string text;
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    if (const size_t most = share(putBack.fromCopy)) add(nameList(putBack.fromCopy, most) + " came back from the copy");
    if (const size_t most = share(putBack.toDefault))
        add(nameList(putBack.toDefault, most) +
            (putBack.toDefault.size() == 1 ? " went back to its default" : " went back to their defaults"));
    if (const size_t most = share(putBack.elementsLeftOut))
        add("the damaged elements of " + nameList(putBack.elementsLeftOut, most) + " were left out");
    if (text.empty()) return "everything that could be read was kept";
    return text + "; everything else was kept";
}

}  // namespace platform
