// The user-defaults store: small settings, counters and cached documents kept by key in one
// property list, "<bundle id>.plist" in the profile's Library/Preferences. Values live in memory
// and reach the disk when synchronize() is called; whoever owns the application's life cycle
// should also call it when the game goes to the background or quits. A damaged file is moved aside
// ("<file>.damaged", numbered when taken) and the store starts empty, with a log line.
// Thread-safe: every call takes the store's lock.
#pragma once
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/storage/plist_value.h"

namespace platform {

class UserDefaults {
public:
    // A store kept in `file`, read now when it exists.
    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults();  // waits for a write asked with synchronizeSoon
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The store of the shared profile, made on its first use and kept for the whole run. Follows
    // the shared profile when another one is installed; earlier instances stay valid.
    static UserDefaults& standard();

    // A null Value when the key is not set.
    Value object(std::string_view key) const;
    // Sets the value; a null Value removes the key. Values a property list cannot hold
    // (archivable objects, nulls inside collections) are refused with a log line.
    bool setObject(std::string_view key, Value value);
    void removeObject(std::string_view key);
    bool contains(std::string_view key) const;

    // Typed reads: 0, false, 0.0, empty when the key is missing or holds another kind
    // (numbers convert among themselves).
    std::int64_t integer(std::string_view key) const;
    bool boolean(std::string_view key) const;
    double real(std::string_view key) const;
    std::string string(std::string_view key) const;
    Bytes data(std::string_view key) const;

    void setInteger(std::string_view key, std::int64_t value);
    void setBool(std::string_view key, bool value);
    void setDouble(std::string_view key, double value);
    void setString(std::string_view key, std::string_view value);
    void setData(std::string_view key, Bytes value);

    // Writes the store to its file now, atomically. True when the file holds the current values.
    bool synchronize();
    // Writes the store to its file soon, on a background queue: for the game thread, which
    // keeps every change but must not wait for the disk while a level starts or a race runs.
    // The calls made before that write begins come to one write.
    void synchronizeSoon();

    // Every key and value, as one dictionary.
    Value::Dict dictionary() const;
    const std::filesystem::path& path() const { return file_; }

private:
    void load();
    void moveAside();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::mutex writeMutex_;  // one write at a time, each of the values when it begins
    Value::Dict values_;
    bool writeQueued_ = false;  // a synchronizeSoon write has not begun yet
    bool everQueued_ = false;
    bool keepFileUntouched_ = false;  // a damaged file that could not be moved aside
};

}  // namespace platform
