// The application bundle: where resources (images, sounds, layout files, settings) are found
// by name and type. Searched in order: the generated art of the build, then assets/.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Bundle {
public:
    static Bundle& main();

    // Full path of resource `name`.`type` ("Normal_Penguin", "png"); a `type` that is empty
    // means `name` already holds the extension. Looks in each folder, then in its "ui" and
    // "sounds" subfolders. Nothing when it is not found.
    std::optional<std::filesystem::path> pathForResource(const std::string& name, const std::string& type = "") const;

    const std::vector<std::filesystem::path>& searchFolders() const { return folders_; }
    void setSearchFolders(std::vector<std::filesystem::path> folders) { folders_ = std::move(folders); }
    // The folders the build put into the program (generated art, then the source assets). The
    // environment variable VANTORO_BUNDLE_DIR, a setting for tests only, names another folder
    // of generated art to use instead of the build's (a copy with a picture damaged or missing).
    static std::vector<std::filesystem::path> builtInFolders();

    std::string bundleIdentifier = "com.kivora.vantoro";

private:
    Bundle();
    std::vector<std::filesystem::path> folders_;
};

}  // namespace platform
