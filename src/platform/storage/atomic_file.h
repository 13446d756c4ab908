// Whole-file writes that never leave a half-written file in place of the old one:
// the bytes go to a temporary file beside the target, are flushed to disk, and the
// temporary file is renamed over the target. Temporary files name the process that made them;
// the next write of the same file removes those of processes that are gone (a writer killed
// half-way).
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Writes `bytes` to `path` atomically, creating missing parent folders. `mode` is the new
// file's permission bits. Returns false (and logs) on failure; the old file is then untouched.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0644);

// Why reading a whole file gave nothing.
enum class ReadFailure {
    none,
    missing,     // no file at that path
    unreadable,  // something is there but could not be read: a folder, no access, an I/O error
    tooLarge,    // a file of more than the bytes asked for, refused without reading it
};

// The whole file, or nothing when it cannot be read; `failure`, when given, tells why. A file of
// more than `limit` bytes is refused at once (by its size, before a byte is read; one that grows
// past it while it is read, as soon as it does).
std::optional<std::string> readWholeFile(const std::filesystem::path& path, ReadFailure* failure = nullptr,
                                         std::size_t limit = static_cast<std::size_t>(-1));

// For tests that stop a writer at each step of a write: `probe` is called at every step of
// every write in this process (nullptr removes it).
enum class AtomicWriteStep { temporaryMade, halfWritten, flushed, renamed };
void setAtomicWriteProbe(void (*probe)(AtomicWriteStep step));

}  // namespace platform
