#include "platform/storage/kept_file.h"

#include <mutex>
#include <set>
#include <system_error>

#include "platform/core/log.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/damaged_file.h"

namespace platform {

namespace {
bool isThere(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// Tells the player, once a run for each file, that its copy cannot be written: should the file
// be damaged later, nothing could bring it back.
void tellCopyNotWritten(const std::filesystem::path& file, const std::string& whose) {
    static std::mutex mutex;
    static auto* told = new std::set<std::filesystem::path>();
    {
        std::lock_guard lock(mutex);
        if (!told->insert(file).second) return;
    }
    const std::filesystem::path copy = keptCopyOf(file);
    std::error_code ec;
    const bool inTheWay = isThere(copy) && !std::filesystem::is_regular_file(std::filesystem::symlink_status(copy, ec));
    reportDamageToPlayer(whose + " " + file.filename().string() + " is saved, but its copy " + copy.filename().string() +
                         " cannot be written (" + (inTheWay ? "something else is in its place" : "the disk refused it") +
                         "): should the file be damaged, there is no copy to bring it back from.");
}

// The files whose last read changed what it read: their saves leave the copy as it is.
std::mutex heldMutex;
std::set<std::filesystem::path>& held() {
    static auto* files = new std::set<std::filesystem::path>();
    return *files;
}
void holdCopy(const std::filesystem::path& file, bool hold) {
    std::lock_guard lock(heldMutex);
    if (!hold) {
        held().erase(file);
        return;
    }
    if (held().insert(file).second)
        logf("the copy of %s is left as it is: what is saved now was not read whole", file.c_str());
}
bool copyHeld(const std::filesystem::path& file) {
    std::lock_guard lock(heldMutex);
    return held().count(file) != 0;
}

using Reader = std::function<KeptFileShape(const std::filesystem::path&, const KeptFileReading&)>;
using Mover = std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>;

// The file, else its copy, else what could be read of either, as readKeptFile tells.
KeptFileRead readBoth(const std::filesystem::path& file, const Reader& read, const Mover& moveAside) {
    KeptFileRead result;
    const std::filesystem::path copy = keptCopyOf(file);
    const bool copyThere = isThere(copy);
    // Beside a copy (which only this game writes, whole) only the current version is whole.
    const KeptFileReading asThisVersion{copyThere, std::nullopt};
    // Where the file that can be loaded as it was lies now (it is the later save).
    std::optional<std::filesystem::path> fileAsItWas;
    if (isThere(file)) {
        const KeptFileShape shape = read(file, asThisVersion);
        if (shape == KeptFileShape::whole) {
            result.source = KeptFileSource::file;
            return result;
        }
        if (shape == KeptFileShape::older && !copyThere) {
            result.source = KeptFileSource::older;
            return result;
        }
        result.movedTo = moveAside(file);
        if (shape != KeptFileShape::unreadable) fileAsItWas = result.movedTo.value_or(file);
    } else {
        // Neither: a first start. A copy without its file: the file has gone (deleted, or lost
        // with whatever held it), and the copy keeps the player's last good save.
        if (!copyThere) return result;
        result.fileWasMissing = true;
    }
    result.source = KeptFileSource::lost;
    std::optional<std::filesystem::path> copyAsItWas;
    if (copyThere) {
        const KeptFileShape shape = read(copy, {true, std::nullopt});
        if (shape == KeptFileShape::whole) {
            result.source = KeptFileSource::copy;
            // The copy takes the file's place at once: a game that ends before its next save finds
            // it there, not a missing file. (A file that could not be moved aside is never written over.)
            if (!result.movedTo && !result.fileWasMissing) return result;
            if (const std::optional<std::string> bytes = readWholeFile(copy, nullptr, kKeptFileLimit);
                !bytes || !writeFileAtomically(file, *bytes))
                logf("%s could not be put back from its copy", file.c_str());
            return result;
        }
        const std::optional<std::filesystem::path> copyWent = moveAside(copy);
        if (shape != KeptFileShape::unreadable) copyAsItWas = copyWent.value_or(copy);
    }
    // Nothing whole: what could be read of the file, each of its damaged entries from the copy
    // where the copy holds it whole; else what could be read of the copy.
    if (fileAsItWas && (!copyThere || read(*fileAsItWas, {true, copyAsItWas}) != KeptFileShape::unreadable)) {
        result.source = KeptFileSource::asItWas;
        return result;
    }
    // (The copy was read last, unless the file was read again above.)
    if (copyAsItWas && (!fileAsItWas || read(*copyAsItWas, {true, std::nullopt}) != KeptFileShape::unreadable))
        result.source = KeptFileSource::asItWas;
    return result;
}
}  // namespace

std::filesystem::path keptCopyOf(const std::filesystem::path& file) { return file.string() + ".bak0"; }

bool writeKeptFile(const std::filesystem::path& file, std::string_view bytes, const std::string& whose) {
    if (!writeFileAtomically(file, bytes)) return false;
    if (copyHeld(file)) return true;
    // The file is saved: a copy that could not follow is told, and the next save tries again.
    if (!writeFileAtomically(keptCopyOf(file), bytes)) {
        logf("the copy of %s could not be written", file.c_str());
        tellCopyNotWritten(file, whose);
    }
    return true;
}

KeptFileRead readKeptFile(const std::filesystem::path& file, const Reader& read, const Mover& moveAside) {
    KeptFileRead result = readBoth(file, read, moveAside);
    holdCopy(file, result.source != KeptFileSource::missing && result.source != KeptFileSource::file &&
                       result.source != KeptFileSource::copy);
    return result;
}

void reportKeptFileDamage(const KeptFileRead& read, const KeptFileWords& words) {
    if (read.source != KeptFileSource::copy && read.source != KeptFileSource::asItWas && read.source != KeptFileSource::lost)
        return;
    // Where a damaged file went is in the log (its owner's line as it moved it).
    std::string text = read.fileWasMissing ? words.missing : words.damaged;
    if (read.source == KeptFileSource::copy) text += "; " + words.broughtBack + " has been brought back.";
    else text += " and no good copy was left: " + words.lost + ".";
    reportDamageToPlayer(text);
}

}  // namespace platform
