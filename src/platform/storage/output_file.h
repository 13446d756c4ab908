// Files a command writes where the user names them (a picture, a recorded run), handled as
// standard tools handle an output path: a symbolic link is written through to the file it
// points at, a path that holds anything but a regular file (a folder, a FIFO, a device) is
// refused, and so is a path whose folder does not exist (no folders are made). The bytes still
// arrive whole or not at all (written beside the file, then renamed over it), and a file that
// was there keeps its permission bits.
// Depends on: platform storage (atomic writes).
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/storage/result.h"

namespace platform {

// The file `path` leads to once its symbolic links are followed (it may not exist yet), or why
// nothing may be written there.
Result<std::filesystem::path> outputFileTarget(const std::filesystem::path& path);

// Writes `bytes` to outputFileTarget(path). False with the reason in `error`.
bool writeOutputFile(const std::filesystem::path& path, std::string_view bytes, std::string* error);

}  // namespace platform
