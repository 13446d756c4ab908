// The byte-string type the platform passes around: a std::string holding raw bytes.
// It reads and writes files, HTTP bodies and SQLite blobs without copies or casts.
#pragma once
#include <string>

namespace platform {

using Bytes = std::string;

}  // namespace platform
