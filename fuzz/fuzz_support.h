// What every fuzz target shares: a quiet log, a private profile folder, and the input as text.
//
// Each target is one file defining LLVMFuzzerTestOneInput; fuzz_support.cpp defines
// LLVMFuzzerInitialize, which silences the log (thousands of "damaged file" lines a second
// would slow the run to a crawl) and points the shared profile at a temporary folder, so no
// run ever touches the player's own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

// A folder of this process's own (in /dev/shm when there is one), made at start and removed
// at exit.
const std::filesystem::path& scratchFolder();

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The folder `name` in the scratch folder, emptied (made when missing): a fresh place for one
// input's files.
std::filesystem::path freshFolder(const std::string& name);

// Writes `bytes` to `file` (replacing it); false when that failed.
bool writeFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace fuzz
