// The progress file "nometres.plist" in the profile's documents folder: a property-list array
// [progress array, music flag, sound flag], written whole and atomically. These are the file's
// part of the application delegate's initializeRecords and saveRecords, which call them (the
// delegate does the rest: the analytics sessions, the menus, the achievements, the reminders).
//
// Every save also writes the same bytes to "nometres.plist.bak0", the copy of the last good
// save. The file is read entry by entry, against the tables of its entries (Records::
// storedEntries, ShopState::storedEntries for the shop's array at 135, and the two sound
// switches): an entry of another kind or out of the range the game writes there, or missing from
// a list that was cut short (fewer than the 271 entries of version 46, or of the version it
// names, 46 or later; a shop array of fewer than 14; the two switches), goes back to its default
// and every other keeps its value. A file that is not whole so, or cannot be read at all (not a
// property list, not an array, no progress array in it), is moved aside as
// "nometres.plist.unreadable-N" when what takes its place (the copy, or what was read) is written
// and flushed, never overwritten; the copy takes its place, and the player is told. So does
// the copy of a file that has gone: only neither is a first start. An older version's list (134
// entries, which name no version, or a version before 46, with a shop of 11 or more) is an older
// game's only with no copy beside it, and loads with its upgrade; beside a copy, which only this
// game writes and only with a whole list of version 46, it is damage like any other. Without a
// good copy the game loads what was read, its damaged entries at their defaults (a lost progress,
// Records::inicia with an empty array, when not one entry of the progress array could be kept, or
// nothing could be read), tells the player which entries went back, and saves it back at once in
// the file's place. The saves of a run whose load upgraded, repaired or reset what it read leave
// the copy as it was.
// Main thread only.
// Depends on: Records, GameSettings (a new game's switches), platform storage (profile, property lists).
#pragma once
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/storage/kept_entries.h"
#include "platform/storage/plist_value.h"
#include "progression/GameSettings.h"

class Records;

class ProgressFile {
public:
    static constexpr const char* kNomeDoArquivo = "nometres.plist";

    // Documents/nometres.plist of the shared profile.
    static std::filesystem::path filePath();
    // The table of the file's own entries: the progress array (whose entries are Records'), and
    // the music and sound switches.
    static const std::vector<platform::KeptEntry>& storedEntries();

    struct ReadResult {
        // Restored: the file could not be read or had gone, its copy of the last good save was read.
        enum class State { Missing, Read, Restored, Unreadable } state = State::Missing;
        platform::Value progress;  // element 0 (an array) when read
        // Elements 1 and 2; a new game's values when the file has none.
        bool playMusic = GameSettings{}.playMusic;
        bool playSoundFX = GameSettings{}.playSoundFX;
        bool saveBack = false;  // what is loaded takes the place of a file that went aside (initializeRecords saves it)
    };
    // Reads the file (or its copy); moves one that is not whole aside.
    static ReadResult read(const std::filesystem::path& file = filePath());

    struct Initialization {
        bool playMusic = GameSettings{}.playMusic;
        bool playSoundFX = GameSettings{}.playSoundFX;
        bool isNewUserOpeningApp = true;
    };
    // Loads the progress into `records`: inicia with element 0 when the file exists (from its
    // copy, or an empty array, when it could not be read: the player is told of that through
    // platform::reportDamageToPlayer), reset when there is none. What was read of a file that
    // went aside is saved back at once.
    static Initialization initializeRecords(Records& records, const std::filesystem::path& file = filePath());

    // Writes [toObject, playMusic, playSoundFX] atomically, then its copy. False when it could
    // not be written (the old file then stays as it was).
    static bool saveRecords(Records& records, bool playMusic, bool playSoundFX,
                            const std::filesystem::path& file = filePath());
};
