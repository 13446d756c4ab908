// Whole-file writes that never leave a half-written file in place of the old one:
// the bytes go to a temporary file beside the target, are flushed to disk, and the
// temporary file is renamed over the target.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Writes `bytes` to `path` atomically, creating missing parent folders. `mode` is the new
// file's permission bits. Returns false (and logs) on failure; the old file is then untouched.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0644);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

}  // namespace platform
