// The cloud's state: one SQLite file, cloud.sqlite, in the data folder. Every service keeps its
// tables there. One connection, shared by the request threads under the store's lock; other
// processes (the put-file command) may write the same file at the same time.
#pragma once
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/data/database.h"

namespace cloud {

class CloudStore {
public:
    // Opens (creating) data-dir/cloud.sqlite. False, with the reason in `error`, on failure.
    bool open(const std::filesystem::path& dataDir, std::string* error);

    platform::Database& database() { return database_; }
    std::mutex& lock() { return lock_; }
    const std::filesystem::path& file() const { return file_; }

private:
    platform::Database database_;
    std::mutex lock_;
    std::filesystem::path file_;
};

// The data folder used when none is given: $XDG_DATA_HOME/vantoro-cloud, else
// ~/.local/share/vantoro-cloud.
std::filesystem::path defaultDataDir();

}  // namespace cloud
