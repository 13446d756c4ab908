// The cloud's state: one SQLite file, cloud.sqlite, in the data folder (0600 in a 0700 folder:
// it keeps the credentials the token-vending server issued). Every service keeps its tables
// there. One connection writes, shared by the request threads under the store's lock; reads
// that need not see a write in progress take a read-only connection of their own (the
// write-ahead log lets them read the last committed state while a write goes on), so that no
// read waits for another. Other processes (the put-file command) may write the same file at
// the same time.
#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/data/database.h"

namespace cloud {

class CloudStore {
public:
    // A read-only connection lent to its holder, given back when the holder goes.
    class Reader {
    public:
        Reader(CloudStore& store, std::unique_ptr<platform::Database> connection)
            : store_(&store), connection_(std::move(connection)) {}
        ~Reader();
        Reader(Reader&& other) noexcept = default;
        Reader& operator=(Reader&&) = delete;
        platform::Database& operator*() const { return *connection_; }
        platform::Database* operator->() const { return connection_.get(); }

    private:
        CloudStore* store_;
        std::unique_ptr<platform::Database> connection_;
    };

    // Opens (creating) data-dir/cloud.sqlite. False, with the reason in `error`, on failure.
    bool open(const std::filesystem::path& dataDir, std::string* error);

    platform::Database& database() { return database_; }
    std::mutex& lock() { return lock_; }
    const std::filesystem::path& file() const { return file_; }
    // A read-only connection (closed, so that every statement fails, when none can be opened).
    Reader reader();

private:
    platform::Database database_;
    std::mutex lock_;
    std::filesystem::path file_;
    std::mutex readersLock_;
    std::vector<std::unique_ptr<platform::Database>> readers_;  // idle read-only connections
};

// The data folder used when none is given: $XDG_DATA_HOME/vantoro-cloud, else
// ~/.local/share/vantoro-cloud.
std::filesystem::path defaultDataDir();

}  // namespace cloud
