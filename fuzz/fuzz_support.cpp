/*
 * Readies the process before the first input and gives the targets their file helpers. libFuzzer
 * calls LLVMFuzzerInitialize once, and the first scratchFolder call in it creates the folder. The
 * environment, the shared profile and freshFolder all build on that one path.
 */
#include "fuzz_support.h"

#include <cstdlib>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/storage/profile.h"

namespace fuzz {
namespace {

// Cleanup hangs on a static's destructor, so a run ended by a trap or an abort leaves its folder
// behind.
struct Scratch {
    std::filesystem::path folder;
    Scratch() {
        // Memory-backed when the machine has /dev/shm: the readers' stores (SQLite, the
        // keychain, the user defaults) sync their files, which a disk makes slow.
        std::error_code ignored;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ignored) ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "vantoro-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

}  // namespace

const std::filesystem::path& scratchFolder() {
    static Scratch scratch;
    return scratch.folder;
}

std::filesystem::path freshFolder(const std::string& name) {
    // `name` must be relative: joining an absolute path drops the scratch folder, and remove_all
    // would then act on that path.
    const std::filesystem::path folder = scratchFolder() / name;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

bool writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushed before the check, since a buffered write may fail only then; a file that did not
    // open gives false too.
    return static_cast<bool>(out.flush());
}

}  // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // VANTORO_FUZZ_LOG=1 keeps the log, to see why an input was refused.
    const char* keep = std::getenv("VANTORO_FUZZ_LOG");
    if (keep == nullptr || std::string_view(keep) != "1") platform::setLogSink([](std::string_view) {});
    const std::filesystem::path profile = fuzz::scratchFolder() / "profile";
    // The final 1 replaces values already set, and this comes before the profile's folders are
    // made.
    setenv("XDG_DATA_HOME", (fuzz::scratchFolder() / "data").c_str(), 1);
    setenv("HOME", fuzz::scratchFolder().c_str(), 1);
    platform::Profile::setShared(profile);
    platform::Profile::shared().ensureFolders();
    return 0;
}
