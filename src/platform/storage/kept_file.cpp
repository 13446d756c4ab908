#include "platform/storage/kept_file.h"

#include <system_error>

#include "platform/core/log.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/damaged_file.h"

namespace platform {

std::filesystem::path keptCopyOf(const std::filesystem::path& file) { return file.string() + ".bak0"; }

bool writeKeptFile(const std::filesystem::path& file, std::string_view bytes) {
    if (!writeFileAtomically(file, bytes)) return false;
    // The file is saved: a copy that could not follow is logged, and the next save tries again.
    if (!writeFileAtomically(keptCopyOf(file), bytes)) logf("the copy of %s could not be written", file.c_str());
    return true;
}

KeptFileRead readKeptFile(const std::filesystem::path& file, const std::function<bool(const std::filesystem::path&)>& read,
                          const std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>& moveAside) {
    KeptFileRead result;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return result;
    if (read(file)) {
        result.source = KeptFileSource::file;
        return result;
    }
    result.movedTo = moveAside(file);
    result.source = KeptFileSource::lost;
    const std::filesystem::path copy = keptCopyOf(file);
    if (!std::filesystem::exists(std::filesystem::symlink_status(copy, ec))) return result;
    if (!read(copy)) {
        moveAside(copy);
        return result;
    }
    result.source = KeptFileSource::copy;
    // The copy takes the file's place at once: a game that ends before its next save finds it
    // there, not a missing file that would read as a first start. (A file that could not be
    // moved aside is never written over.)
    if (!result.movedTo) return result;
    if (const std::optional<std::string> bytes = readWholeFile(copy); !bytes || !writeFileAtomically(file, *bytes))
        logf("%s could not be put back from its copy", file.c_str());
    return result;
}

void reportKeptFileDamage(const KeptFileRead& read, const std::filesystem::path& file, const std::string& whose,
                          const std::string& broughtBack, const std::string& lost) {
    if (read.source != KeptFileSource::copy && read.source != KeptFileSource::lost) return;
    std::string text = whose + " " + file.filename().string() + " was damaged";
    if (read.movedTo) text += " (kept as " + read.movedTo->filename().string() + ")";
    if (read.source == KeptFileSource::copy) text += "; " + broughtBack + " has been brought back.";
    else text += " and no good copy of it was left: " + lost + ".";
    reportDamageToPlayer(text);
}

}  // namespace platform
