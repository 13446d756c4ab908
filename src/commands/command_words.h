// Shared by the commands' parsers: "--name=value" is read as "--name value", numbers are whole
// words, and the penguin flag takes only the outfits that exist.
#pragma once
#include <charconv>
#include <string>
#include <vector>

#include "progression/PenguinType.h"

// The command's words with every "--name=value" split into "--name" "value".
inline std::vector<std::string> splitFlagValues(const std::vector<std::string>& words) {
    std::vector<std::string> out;
    for (const std::string& word : words) {
        const size_t equals = word.find('=');
        if (word.rfind("--", 0) == 0 && equals != std::string::npos && equals > 2) {
            out.push_back(word.substr(0, equals));
            out.push_back(word.substr(equals + 1));
        } else {
            out.push_back(word);
        }
    }
    return out;
}

// Whether `word`, the whole of it, is a number from `lowest` to `highest`; if so it is kept in
// `number`.
inline bool readNumber(const std::string& word, int lowest, int highest, int& number) {
    int read = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), read);
    if (error != std::errc() || end != word.data() + word.size() || read < lowest || read > highest) return false;
    number = read;
    return true;
}

// Whether `word` names a flag ("--name"): any other word where a flag belongs is a stray one.
inline bool isFlagWord(const std::string& word) { return word.size() > 2 && word.rfind("--", 0) == 0; }
inline std::string unexpectedArgumentMessage(const std::string& word) { return "unexpected argument " + word; }

// An outfit the game has: 0 (the classic penguin) to 13 (the spaceman).
inline bool isKnownPenguin(long long value) { return value >= kPenguinClassic && value <= kPenguinSpaceman; }
inline const char* penguinRangeMessage() { return "--penguin: the outfits are 0 (classic) to 13 (spaceman)"; }
