// The entries of a kept file, read one by one. Its owner describes what the file holds in one
// table: each entry by its place in a list or its key in a dictionary, the kind of value it
// holds, the values the game itself writes there (its range) and what it goes back to. Reading
// checks every entry against its row: one that is missing, of another kind or outside its range
// goes back to its default and is named for the player, while every other keeps its value, so
// that one damaged entry costs that entry, never the whole record. An entry is whole only when it
// is of its kind exactly: a boolean is no number and a number no flag (the game has always
// written its flags as booleans), text is well-formed UTF-8 without a NUL (what the game can
// write back), a number lies within what the game itself writes there. Beside a copy that is
// damaged too, each damaged entry of the file comes back from the copy where the copy's own value
// there is whole.
//
// The owner tells kept_file what it found (a record with entries put back is damaged: loaded as
// it was read, and saved back with the copy held) and tells the player which entries went back
// (describePutBack).
// Depends on: platform core (UTF-8), platform storage (Value).
#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/plist_value.h"

namespace platform {

// What an entry holds.
enum class EntryKind {
    flag,        // a boolean
    integer,     // a whole number (of any stored kind of number)
    real,        // a number
    text,        // a string of well-formed UTF-8 without a NUL
    list,        // an array of like elements
    dictionary,  // a dictionary of like elements under any keys (each a text as `text` takes it)
    exactly,     // one value and no other (an id the table gives, or null)
};

struct EntryRule {
    EntryKind kind = EntryKind::integer;
    // Integers and reals: the least and the most the game writes there. A number outside them,
    // and any number that is not finite, is out of range. An integer entry takes a stored real
    // only when it is a whole number; neither takes a boolean.
    double least = -std::numeric_limits<double>::max();
    double most = std::numeric_limits<double>::max();
    // Lists and dictionaries: what each element holds. An element that breaks it is left out
    // (its container keeps the others), as the game's download leaves such elements out.
    std::shared_ptr<const EntryRule> element = nullptr;
    // `exactly`: the one value.
    Value only = Value();

    static EntryRule flag() { return {EntryKind::flag}; }
    static EntryRule integer(double least, double most) { return {EntryKind::integer, least, most}; }
    // Any int: what the game keeps in an int field.
    static EntryRule anyInt() {
        return integer(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    }
    // From `least` to the largest int: counts and the like.
    static EntryRule count(double least = 0) { return integer(least, std::numeric_limits<std::int32_t>::max()); }
    static EntryRule real(double least, double most) { return {EntryKind::real, least, most}; }
    static EntryRule text() { return {EntryKind::text}; }
    static EntryRule listOf(EntryRule element) {
        return {EntryKind::list, 0, 0, std::make_shared<const EntryRule>(std::move(element))};
    }
    static EntryRule dictionaryOf(EntryRule element) {
        return {EntryKind::dictionary, 0, 0, std::make_shared<const EntryRule>(std::move(element))};
    }
    static EntryRule exactly(Value value) { return {EntryKind::exactly, 0, 0, nullptr, std::move(value)}; }
};

// One row of a record's table.
struct KeptEntry {
    std::string key = {};   // in a dictionary; empty in a list, where its row's place is its place
    std::string name = {};  // as the player is told of it: "world 1 level 3's best time"
    EntryRule rule = {};
    Value byDefault = Value();  // what it goes back to; for an optional entry, null: left out
    bool optional = false;  // a dictionary's entry the game leaves out while it is unset
};

enum class EntryFault { none, missing, otherKind, outOfRange };

// Whether `text` is text a kept file holds: well-formed UTF-8 without a NUL.
bool isKeptText(std::string_view text);

// Checks one stored value (null for missing) against `rule`. For a list or a dictionary, the
// elements that break the element rule (and a dictionary's elements under a key that is not
// kept text) are taken out of `stored`, and the fault is outOfRange: the rest is kept.
EntryFault checkEntry(Value* stored, const EntryRule& rule);

// The entries a read found damaged, by name: those that went back to their defaults, those
// that came back from a copy that was damaged too (where the copy's own value was whole), and the
// lists and dictionaries that kept their good elements with the damaged ones left out.
struct PutBack {
    std::vector<std::string> toDefault;
    std::vector<std::string> fromCopy;
    std::vector<std::string> elementsLeftOut;
    bool empty() const { return toDefault.empty() && fromCopy.empty() && elementsLeftOut.empty(); }
    size_t size() const { return toDefault.size() + fromCopy.size() + elementsLeftOut.size(); }
};

// A record kept as a list. Each entry of `table` that lies in `list` is checked; one of another
// kind or out of range is put back: to the value `copy` (the same record in a copy that is not
// whole either; null for none) holds at its place when that is whole, else to its default (a
// list or dictionary that lost some elements keeps the others), and its name is added to
// `putBack`. When `whole`, the list must hold every entry of the table: the missing ones are put
// back so and named; otherwise (an older version's shorter list, which its owner upgrades) they
// stay missing. Entries past the table are left as they are.
void repairList(Value::Array& list, const std::vector<KeptEntry>& table, bool whole, PutBack& putBack,
                const Value* copy = nullptr);

// A record kept as a dictionary, the same by key. A missing entry that is not optional is put
// back; it is named when `whole`, and otherwise (an older version's file, which lacked later
// keys) `lacking` is set instead and it takes its default. Keys that are not in the table are
// left as they are.
void repairDictionary(Value::Dict& dict, const std::vector<KeptEntry>& table, bool whole, PutBack& putBack,
                      const Value* copy = nullptr, bool* lacking = nullptr);

// What the player is told of the entries put back, never nothing: "world 1 level 3's best time
// went back to its default; everything else was kept", with "... came back from the copy" for
// those the copy gave back and "the damaged elements of the retention days were left out" for a
// list or dictionary that kept the others; three names at most in all, then how many more.
std::string describePutBack(const PutBack& putBack);

}  // namespace platform
