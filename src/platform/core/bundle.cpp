/*
 * Finds resource files by trying each search folder, and its subfolders, in order; the first
 * regular file wins.
 */
#include "platform/core/bundle.h"

#include <cstdlib>

namespace platform {

Bundle::Bundle() : folders_(builtInFolders()) {}

Bundle& Bundle::main() {
    // Made on first use and never destroyed, so it can still be used by code that runs at program
    // exit.
    static Bundle* bundle = new Bundle();
    return *bundle;
}

std::vector<std::filesystem::path> Bundle::builtInFolders() {
    std::vector<std::filesystem::path> folders;
    // For tests: a copy of the drawn art, damaged or not, in place of the build's own.
    if (const char* art = std::getenv("VANTORO_BUNDLE_DIR"); art && *art) folders.emplace_back(art);
    else folders.emplace_back(VANTORO_BUNDLE_DIR);
    folders.emplace_back(VANTORO_ASSETS_DIR);
    return folders;
}

std::optional<std::filesystem::path> Bundle::pathForResource(const std::string& name, const std::string& type) const {
    // An absolute name would replace the folder when joined with '/', and ".." could lead out of
    // it.
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return std::nullopt;
    const std::string file = type.empty() ? name : name + "." + type;
    for (const auto& folder : folders_) {
        for (const char* sub : {"", "ui", "sounds"}) {
            std::filesystem::path candidate = folder / sub / file;
            // With an error code, a folder that cannot be read counts as "not found" and does not
            // throw.
            std::error_code ec;
            if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace platform
