// Files of the player's whose loss costs him something (his progress, his achievements) are
// kept twice: each save writes the file whole, then the same bytes to a copy beside it,
// "<name>.bak0". A file that is there but cannot be read (or holds less than its owner ever
// writes) is moved aside (never written over), and the copy of the last good save takes its
// place; so does the copy of a file that has gone. Only a profile with neither is a first start.
//
// The copy is replaced only by the save of what was read whole (from the file or its copy) or
// made new (a first start). When neither the file nor its copy could be read, what the owner
// holds was reset or cut short: the saves of that run write the file alone, and the copy stays
// as it was until a later run reads the file whole.
// Depends on: platform storage (atomic writes, damaged files).
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// "<file>.bak0": the copy of the last good save.
std::filesystem::path keptCopyOf(const std::filesystem::path& file);

// Writes `bytes` to `file` atomically and, once that is done, to its copy, unless the last read
// of `file` found nothing whole (see above). False when the file itself could not be written
// (the copy then stays as it was: the last good save). A copy that cannot be written (something
// else in its place) is told to the player (reportDamageToPlayer), once a run for each file, as
// `whose` names it ("Your progress file").
bool writeKeptFile(const std::filesystem::path& file, std::string_view bytes, const std::string& whose);

enum class KeptFileSource {
    missing,  // neither the file nor its copy: a first start
    file,     // the file was read
    copy,     // the file had gone, or could not be read and went aside; the copy was read and put in its place
    lost,     // the file had gone or could not be read, and no copy could be (an unreadable one went aside)
};

struct KeptFileRead {
    KeptFileSource source = KeptFileSource::missing;
    bool fileWasMissing = false;                   // the copy was there, the file not
    std::optional<std::filesystem::path> movedTo;  // where the unreadable file went
};

// Reads a kept file. `read` is given a path and answers whether what lies there is what its
// owner wants (keeping what it read); `moveAside` moves an unreadable file out of the way and
// answers where it went. A `lost` read holds the copy back from the saves that follow; any other
// lets them write it.
KeptFileRead readKeptFile(const std::filesystem::path& file, const std::function<bool(const std::filesystem::path&)>& read,
                          const std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>& moveAside);

// What the player is told of a kept file that had gone or could not be read, in words of what
// it keeps for him, never the file's name: `damaged` and `missing` open the sentence ("Your
// progress was damaged", "Your progress was missing"), `broughtBack` is what its copy gave back
// ("the progress of your last good save"), `lost` what follows without one ("the game starts
// anew").
struct KeptFileWords {
    std::string damaged;
    std::string missing;
    std::string broughtBack;
    std::string lost;
};

// Tells the player (reportDamageToPlayer) of a kept file that had gone or could not be read;
// nothing when it was read, or on a first start.
void reportKeptFileDamage(const KeptFileRead& read, const KeptFileWords& words);

}  // namespace platform
