// The player's profile: one data folder holding Documents/, Library/Caches/ and
// Library/Preferences/, like the phone's application sandbox. Chosen with --data-dir;
// by default $XDG_DATA_HOME/vantoro (or ~/.local/share/vantoro).
#pragma once
#include <filesystem>

namespace platform {

class Profile {
public:
    explicit Profile(std::filesystem::path root);

    // The profile every part of the program uses; the default folder unless one was installed.
    // The reference stays valid after setShared installs another profile.
    static Profile& shared();
    static void setShared(const std::filesystem::path& root);
    static std::filesystem::path defaultRoot();

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path documents() const { return root_ / "Documents"; }
    std::filesystem::path caches() const { return root_ / "Library" / "Caches"; }
    std::filesystem::path preferences() const { return root_ / "Library" / "Preferences"; }
    // A private folder for the keychain stand-in (mode 0700).
    std::filesystem::path keychainFolder() const { return root_ / "Library" / "Keychains"; }

    // Creates the folders that do not exist yet.
    void ensureFolders() const;

private:
    std::filesystem::path root_;
};

}  // namespace platform
