// The progress file "nometres.plist" in the profile's documents folder: a property-list array
// [progress array, music flag, sound flag], written whole and atomically. These are the file's
// part of the application delegate's initializeRecords and saveRecords, which call them (the
// delegate does the rest: the analytics sessions, the menus, the achievements, the reminders).
//
// Every save also writes the same bytes to "nometres.plist.bak0", the copy of the last good
// save. A file that is there but cannot be read (not a property list, not an array, no progress
// array in it, entries of the wrong kind) or was cut short (a progress array of fewer than 134
// entries, fewer than the 271 of the version it names, 46 or later, without the shop's 14 or the
// two sound flags; a shop array of 10 or fewer) is moved aside as "nometres.plist.unreadable-N"
// before anything else happens, so the next save never overwrites what may still be recovered;
// the copy then takes its place, and the player is told. So does the copy of a file that has
// gone: only neither is a first start. An older version's list (134 entries, which name no
// version, or a version before 46) is an older game's only with no copy beside it, and loads with
// its upgrade; beside a copy, which only this game writes and only with a whole list of version
// 46, it is damage like any other. Without a good copy the game starts as after a lost progress
// (Records::inicia with an empty array, or with the list as it was), and the player is told so.
// The saves of a run whose load upgraded, cut or reset what it read leave the copy as it was.
// Main thread only.
// Depends on: Records, GameSettings (a new game's switches), platform storage (profile, property lists).
#pragma once
#include <filesystem>
#include <optional>

#include "platform/storage/plist_value.h"
#include "progression/GameSettings.h"

class Records;

class ProgressFile {
public:
    static constexpr const char* kNomeDoArquivo = "nometres.plist";

    // Documents/nometres.plist of the shared profile.
    static std::filesystem::path filePath();

    struct ReadResult {
        // Restored: the file could not be read or had gone, its copy of the last good save was read.
        enum class State { Missing, Read, Restored, Unreadable } state = State::Missing;
        platform::Value progress;  // element 0 (an array) when read
        // Elements 1 and 2; a new game's values when the file has none.
        bool playMusic = GameSettings{}.playMusic;
        bool playSoundFX = GameSettings{}.playSoundFX;
        std::optional<std::filesystem::path> movedTo;  // where a file that was not whole went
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
    // platform::reportDamageToPlayer), reset when there is none.
    static Initialization initializeRecords(Records& records, const std::filesystem::path& file = filePath());

    // Writes [toObject, playMusic, playSoundFX] atomically, then its copy. False when it could
    // not be written (the old file then stays as it was).
    static bool saveRecords(Records& records, bool playMusic, bool playSoundFX,
                            const std::filesystem::path& file = filePath());
};
