// The game's built-in settings: addresses of the maker's servers and the keys and ids of the
// services it uses. They come from settings.json in the bundle; `--settings FILE` lays a
// second file over them, key by key. Values may be secret: they are never logged.
// Thread-safe.
#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class Settings {
public:
    Settings();
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The program's settings, holding the bundle's settings.json from first use on.
    static Settings& shared();

    // Reads a JSON object from `file` and takes each of its members over the held ones; keys
    // the file does not name keep their values. False (with a log line naming the file, and
    // the reason in `error`) when the file cannot be read or is not a JSON object (the reason
    // names the setting where it stops being JSON, and a number out of range with its digits),
    // gives a held key a value of another kind (text for a number, say), or leaves a number
    // setting meaning nothing (a pause or a time-out of 0 seconds or less, a longest resend
    // pause shorter than the first); nothing changes then.
    bool loadFile(const std::filesystem::path& file, std::string* error = nullptr);
    // Loads settings.json from the main bundle.
    bool loadBuiltIn();
    // Sets one text setting (hosts and tests that point the game at another server).
    void setString(const std::string& key, const std::string& value);

    bool contains(const std::string& key) const;
    // The text under `key`, or `fallback` when there is none or it is not text.
    std::string string(const std::string& key, const std::string& fallback = "") const;
    // The number under `key`, or `fallback` when there is none or it is not a number.
    double number(const std::string& key, double fallback = 0) const;
    // The truth value under `key` (true/false, or a number: non-zero is true), else `fallback`.
    bool flag(const std::string& key, bool fallback = false) const;
    // The keys held, sorted.
    std::vector<std::string> keys() const;

private:
    struct Values;
    mutable std::mutex mutex_;
    std::unique_ptr<Values> values_;
};

}  // namespace platform
