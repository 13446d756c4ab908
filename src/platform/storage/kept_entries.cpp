#include "platform/storage/kept_entries.h"

#include <cmath>

namespace platform {

namespace {
bool within(double x, const EntryRule& rule) { return std::isfinite(x) && x >= rule.least && x <= rule.most; }

// An element of a list or dictionary that its rule takes as it is.
bool elementFits(Value& element, const EntryRule& rule) { return checkEntry(&element, rule) == EntryFault::none; }

EntryFault checkElements(Value* stored, const EntryRule& rule) {
    if (!rule.element) return EntryFault::none;  // a list of records, each checked by its owner
    bool leftOut = false;
    if (stored->isArray()) {
        Value::Array kept;
        for (Value element : stored->asArray()) {
            if (elementFits(element, *rule.element)) kept.push_back(std::move(element));
            else leftOut = true;
        }
        if (leftOut) *stored = Value(std::move(kept));
    } else {
        Value::Dict kept;
        for (auto [key, element] : stored->asDict()) {
            if (elementFits(element, *rule.element)) kept.emplace(key, std::move(element));
            else leftOut = true;
        }
        if (leftOut) *stored = Value(std::move(kept));
    }
    return leftOut ? EntryFault::outOfRange : EntryFault::none;
}
}  // namespace

EntryFault checkEntry(Value* stored, const EntryRule& rule) {
    if (stored == nullptr) return EntryFault::missing;
    switch (rule.kind) {
        case EntryKind::flag:
            if (stored->isBool()) return EntryFault::none;
            if (!stored->isNumber()) return EntryFault::otherKind;
            return stored->asReal() == 0.0 || stored->asReal() == 1.0 ? EntryFault::none : EntryFault::outOfRange;
        case EntryKind::integer: {
            if (!stored->isNumber()) return EntryFault::otherKind;
            const double x = stored->isInteger() ? static_cast<double>(stored->asInteger()) : stored->asReal();
            return within(x, rule) && std::trunc(x) == x ? EntryFault::none : EntryFault::outOfRange;
        }
        case EntryKind::real:
            if (!stored->isNumber()) return EntryFault::otherKind;
            return within(stored->asReal(), rule) ? EntryFault::none : EntryFault::outOfRange;
        case EntryKind::text: return stored->isString() ? EntryFault::none : EntryFault::otherKind;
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

void repairList(Value::Array& list, const std::vector<KeptEntry>& table, bool whole, std::vector<std::string>& putBack) {
    for (size_t i = 0; i < table.size(); ++i) {
        if (i >= list.size()) {
            if (!whole) return;
            list.push_back(table[i].byDefault);
            putBack.push_back(table[i].name);
            continue;
        }
        if (checkEntry(&list[i], table[i].rule) == EntryFault::none) continue;
        // A container that lost some of its elements keeps the others.
        if (checkEntry(&list[i], table[i].rule) != EntryFault::none) list[i] = table[i].byDefault;
        putBack.push_back(table[i].name);
    }
}

void repairDictionary(Value::Dict& dict, const std::vector<KeptEntry>& table, bool whole,
                      std::vector<std::string>& putBack, bool* lacking) {
    for (const KeptEntry& entry : table) {
        auto found = dict.find(entry.key);
        if (found == dict.end()) {
            if (entry.optional) continue;
            dict.emplace(entry.key, entry.byDefault);
            if (whole) putBack.push_back(entry.name);
            else if (lacking) *lacking = true;
            continue;
        }
        if (checkEntry(&found->second, entry.rule) == EntryFault::none) continue;
        if (checkEntry(&found->second, entry.rule) != EntryFault::none) {
            if (entry.optional) dict.erase(found);
            else found->second = entry.byDefault;
        }
        putBack.push_back(entry.name);
    }
}

std::string describePutBack(const std::vector<std::string>& names) {
    constexpr size_t kNamed = 3;
    std::string text;
    const size_t named = names.size() > kNamed + 1 ? kNamed : names.size();
    for (size_t i = 0; i < named; ++i) {
        if (i > 0) text += i + 1 == named && named == names.size() ? " and " : ", ";
        text += names[i];
    }
    if (named < names.size()) text += " and " + std::to_string(names.size() - named) + " more";
    text += names.size() == 1 ? " went back to its default" : " went back to their defaults";
    return text + "; everything else was kept";
}

}  // namespace platform
