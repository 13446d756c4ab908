// The keychain stand-in: small secret items ("generic passwords") kept by name, such as the
// device identifier and the cloud credentials. All items of a profile live in one file,
// keychain.json, readable by the owner only (0600) in a private folder (0700), rewritten
// atomically on every change. Item values are never logged; log lines name the item only.
// Thread-safe: every operation reads the file afresh under one lock shared by all instances
// (a text read before is not parsed again).
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Keychain {
public:
    // A keychain kept in `folder` (created on the first write).
    explicit Keychain(std::filesystem::path folder);

    // The keychain of the shared profile (Profile::shared().keychainFolder()). Follows the
    // shared profile when another one is installed; earlier instances stay valid.
    static Keychain& shared();

    // The value of item `name` (text or any bytes), or nothing when there is no such item or
    // the file cannot be read.
    std::optional<std::string> get(const std::string& name) const;
    // Adds the item or replaces its value. False (and a log line) when it could not be stored;
    // the file is then unchanged.
    bool set(const std::string& name, std::string_view value);
    // Deletes the item. True when it is gone afterwards (also when it never existed).
    bool remove(const std::string& name);
    // Deletes every item.
    bool removeAll();
    // Names of the items held, in sorted order.
    std::vector<std::string> names() const;

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path file() const { return folder_ / "keychain.json"; }

private:
    std::filesystem::path folder_;
};

}  // namespace platform
