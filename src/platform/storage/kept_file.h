// Files of the player's whose loss costs him something (his progress, his achievements) are
// kept twice: each save writes the file whole, then the same bytes to a copy beside it,
// "<name>.bak0". A file that is there but cannot be read, or holds less than its owner writes,
// is moved aside (never written over), and the copy of the last good save takes its place; so
// does the copy of a file that has gone. Only a profile with neither is a first start.
//
// Only this game writes the copy, and only with a whole file of its current version: a copy
// beside a file shows that the game saved that file, so anything else in its place (an older
// version's file included) is damage. An older version's file with no copy beside it is a
// profile the game has not saved yet, and its owner loads it with its upgrade.
//
// A file whose entries are not all whole (kept_entries: one missing, of another kind or out of its
// range), with no whole copy beside it, is loaded as it was read, its damaged entries back at
// their defaults, or at the copy's own values where the copy, damaged too, holds them whole; and
// saved back at once in the file's place (what was there stays aside): it is never left aside to
// be forgotten by the next run.
//
// A file far larger than any the game writes (kKeptFileLimit) is not read at all: it cannot be
// read, like a garbled one.
//
// The copy is replaced only by the save of what was read whole (from the file or its copy) or
// made new (a first start). A load that changed what it read (upgraded an older file, loaded a
// damaged one as it was, or reset what could not be read) holds the copy back: the saves of that
// run write the file alone, and the copy stays as it was until a later run reads the file whole.
// Depends on: platform storage (atomic writes, damaged files).
#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// "<file>.bak0": the copy of the last good save.
std::filesystem::path keptCopyOf(const std::filesystem::path& file);

// The most a kept file is read to: far more than any the game writes (its progress and its
// achievements take a few kilobytes, its multiplayer settings grow by some hundred bytes a match).
inline constexpr std::size_t kKeptFileLimit = 16u << 20;

// Writes `bytes` to `file` atomically and, once that is done, to its copy, unless the last read
// of `file` changed what it read (see above). False when the file itself could not be written
// (the copy then stays as it was: the last good save). A copy that cannot be written (something
// else in its place) is told to the player (reportDamageToPlayer), once a run for each file, as
// `whose` names it ("Your progress file").
bool writeKeptFile(const std::filesystem::path& file, std::string_view bytes, const std::string& whose);

// What an owner's read found at a path.
enum class KeptFileShape {
    whole,       // every entry its version writes, each of its kind: loaded as it is
    older,       // what an older version of the game wrote: loaded with its upgrade
    damaged,     // what no version writes (cut short, an entry of another kind), though what is there can be loaded
    unreadable,  // nothing that can be loaded
};

enum class KeptFileSource {
    missing,  // neither the file nor its copy: a first start
    file,     // the file was read whole
    older,    // the file is an older version's, with no copy beside it: loaded with its upgrade
    copy,     // the file had gone, or was not whole beside its copy; the copy was read whole and put in its place
    asItWas,  // nothing whole: what could be read of the file (its damaged entries from a damaged copy where it holds them whole), else of the copy, is loaded
    lost,     // nothing could be read
};

struct KeptFileRead {
    KeptFileSource source = KeptFileSource::missing;
    bool fileWasMissing = false;                   // the copy was there, the file not
    std::optional<std::filesystem::path> movedTo;  // where the file that was not whole went

    // Whether the owner saves what it loaded at once: nothing whole took the place of a file that
    // went aside (or had gone), so what was read, or made new, is written there (the copy stays
    // as it was). Never over a file that could not be moved aside.
    bool saveBack() const {
        return (source == KeptFileSource::asItWas || source == KeptFileSource::lost) && (movedTo || fileWasMissing);
    }
};

// How the owner is to read what lies at a path.
struct KeptFileReading {
    // A copy lies beside the file (or this is the copy): only a whole file of the current version
    // is whole there, and what an older version wrote is damage (cut short).
    bool currentVersionOnly = false;
    // A copy that is not whole either (moved aside to this path): each damaged entry of what is
    // read takes the copy's own value where that is whole.
    std::optional<std::filesystem::path> damagedCopy;
};

// Reads a kept file. `read` is given a path and how to read it, and tells what lies there
// (keeping what it read, when something can be loaded); `moveAside` moves a file that is not
// whole out of the way and answers where it went. For the sources file, older, copy and asItWas,
// the last call of `read` was on what is to be loaded. Only a read of the file or the copy whole,
// or a first start, lets the saves that follow write the copy.
KeptFileRead readKeptFile(const std::filesystem::path& file,
                          const std::function<KeptFileShape(const std::filesystem::path&, const KeptFileReading&)>& read,
                          const std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>& moveAside);

// What the player is told of a kept file that had gone or was damaged, in words of what it
// keeps for him, never the file's name: `damaged` and `missing` open the sentence ("Your
// progress was damaged", "Your progress was missing"), `broughtBack` is what its copy gave back
// ("the progress of your last good save"), `lost` what follows without one ("the game starts
// anew").
struct KeptFileWords {
    std::string damaged;
    std::string missing;
    std::string broughtBack;
    std::string lost;
};

// Tells the player (reportDamageToPlayer) of a kept file that had gone or was damaged; nothing
// when it was read whole, when it is an older version's, or on a first start.
void reportKeptFileDamage(const KeptFileRead& read, const KeptFileWords& words);

}  // namespace platform
