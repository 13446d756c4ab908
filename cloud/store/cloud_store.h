// The cloud's state: one SQLite file, cloud.sqlite, in the data folder (0600 in a 0700 folder:
// it keeps the credentials the token-vending server issued). Every service keeps its tables
// there. One connection writes, shared by the request threads under the store's lock; reads
// that need not see a write in progress take a read-only connection of their own (the
// write-ahead log lets them read the last committed state while a write goes on), so that no
// read waits for another. Other processes (the put-file command) may write the same file at
// the same time.
//
// A write is acknowledged only once it is durable: commits go to the write-ahead log without
// waiting for the disk, and makeDurable(), which the server calls before each answer, syncs the
// log once for every commit made before it (a group commit: writers that come while a sync runs
// share the next one, and none holds the store's lock meanwhile). The log is copied into the
// database file (a checkpoint) on a thread of the store's own, once some syncs have passed,
// rather than by the writer in the middle of a commit, where it would hold up every writer
// waiting for the store's lock.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

    CloudStore() = default;
    // Makes what this process wrote durable before it goes (the commands' writes).
    ~CloudStore();
    CloudStore(const CloudStore&) = delete;
    CloudStore& operator=(const CloudStore&) = delete;

    // Opens (creating) data-dir/cloud.sqlite. False, with the reason in `error`, on failure.
    // `existingOnly`: a folder without the store fails instead (a command that only reads it
    // makes no folder and no store).
    bool open(const std::filesystem::path& dataDir, std::string* error, bool existingOnly = false);
    // Returns once every write committed before the call (by any connection) is on the disk:
    // the write-ahead log is synced, unless nothing was committed since the last sync. Any thread.
    void makeDurable();
    // How many times makeDurable() synced the log.
    long syncs() {
        std::lock_guard guard(syncLock_);
        return syncsDone_;
    }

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
    // The observer's data_version (under syncLock_): it moves whenever a commit was made since
    // the observer last looked; -1 when it cannot be read.
    std::int64_t committedVersion();

    // makeDurable()'s, under syncLock_: a read-only connection that watches the commits, whether
    // a sync runs, the latest version a finished one began at (all under it is durable), and how
    // many finished.
    std::mutex syncLock_;
    std::condition_variable synced_;
    platform::Database observer_;
    bool syncing_ = false;
    std::int64_t durableVersion_ = -1;
    long syncsDone_ = 0;

    // The checkpoints, under syncLock_ too: how many syncs since the last one, the log's length
    // when the last was asked for (its growth since makes one due too), whether one is due
    // and whether the store is closing; the thread that makes them (started when the first is
    // due), on a connection of its own.
    void checkpoints();
    int syncsSinceCheckpoint_ = 0;
    std::int64_t logBytesAtCheckpoint_ = 0;
    bool checkpointDue_ = false, closing_ = false;
    std::condition_variable checkpointWanted_;
    std::thread checkpointer_;
};

// The data folder used when none is given: $XDG_DATA_HOME/vantoro-cloud, else
// ~/.local/share/vantoro-cloud.
std::filesystem::path defaultDataDir();

}  // namespace cloud
