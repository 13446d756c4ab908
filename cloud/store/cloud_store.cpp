#include "cloud_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/data/statement.h"

namespace cloud {

namespace {

// Idle read-only connections kept for the next reads; more are closed when given back.
constexpr std::size_t kIdleReaders = 16;
// A checkpoint is made once this many syncs have passed since the last (each sync makes one
// commit durable or more: under many writers, a few megabytes of log), and a quarter of a
// minute after the last of fewer.
constexpr int kSyncsBetweenCheckpoints = 64;
constexpr auto kCheckpointAfterQuiet = std::chrono::seconds(15);
// A log that writes never leave alone long enough to be copied whole grows; past this many
// pages (64 MiB of 4 KiB pages) a checkpoint waits for the writers and starts the log anew.
constexpr std::int64_t kMostLogPages = 16384;
// A checkpoint is due as well once the log has grown this much since the last one (a few large
// writes fill it long before their syncs are many), and a log started anew is cut back to it.
constexpr std::int64_t kLogGrowthBetweenCheckpoints = 2 << 20;

}  // namespace

CloudStore::Reader::~Reader() {
    if (!store_ || !connection_ || !connection_->isOpen()) return;
    std::lock_guard guard(store_->readersLock_);
    if (store_->readers_.size() < kIdleReaders) store_->readers_.push_back(std::move(connection_));
}

bool CloudStore::open(const std::filesystem::path& dataDir, std::string* error, bool existingOnly) {
    std::error_code made;
    if (existingOnly && !std::filesystem::is_regular_file(dataDir / "cloud.sqlite", made)) {
        *error = "no cloud store in " + dataDir.string() + " (it holds no cloud.sqlite)";
        return false;
    }
    std::filesystem::create_directories(dataDir, made);
    // The store keeps the secret keys of the credentials it issued: the folder and the files are
    // the user's alone (SQLite gives its log files the database file's permissions).
    ::chmod(dataDir.c_str(), 0700);
    file_ = dataDir / "cloud.sqlite";
    if (const int created = ::open(file_.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600); created >= 0) ::close(created);
    for (const char* suffix : {"", "-wal", "-shm"}) ::chmod((file_.string() + suffix).c_str(), 0600);
    if (!database_.open(file_)) {
        *error = "cannot open " + file_.string() + ": " + database_.lastErrorMessage();
        return false;
    }
    database_.setBusyTimeout(std::chrono::seconds(5));
    // Each write of the database and queues commits on its own: a write-ahead log keeps that
    // cheap, lets the readers read meanwhile, and other processes (the command-line tools,
    // readers in tests) still see every committed write. A commit does not wait for the disk
    // (NORMAL: the log is synced at checkpoints); makeDurable() syncs it before an answer.
    database_.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0; PRAGMA journal_size_limit=" +
                   std::to_string(kLogGrowthBetweenCheckpoints));
    if (observer_.open(file_, platform::Database::OpenMode::ReadOnly)) observer_.setBusyTimeout(std::chrono::seconds(5));
    return true;
}

CloudStore::~CloudStore() {
    if (database_.isOpen()) makeDurable();
    {
        std::lock_guard guard(syncLock_);
        closing_ = true;
    }
    checkpointWanted_.notify_all();
    if (checkpointer_.joinable()) checkpointer_.join();
    // The writer's connection copies what the log still holds as it closes, once it is the last.
}

void CloudStore::checkpoints() {
    platform::Database connection;
    if (!connection.open(file_, platform::Database::OpenMode::ReadWrite)) return;
    connection.setBusyTimeout(std::chrono::seconds(5));
    std::unique_lock guard(syncLock_);
    while (!closing_) {
        const bool due = checkpointWanted_.wait_for(guard, kCheckpointAfterQuiet, [this] { return checkpointDue_ || closing_; });
        if (closing_) break;
        if (!due && syncsSinceCheckpoint_ == 0) continue;
        checkpointDue_ = false;
        syncsSinceCheckpoint_ = 0;
        guard.unlock();
        // Passive: it copies what no reader still needs, and waits for nobody. Its row: whether it
        // was kept from its work, the log's pages and those copied.
        auto passive = connection.prepare("PRAGMA wal_checkpoint(PASSIVE)");
        const bool copied = passive.isValid() && passive.step() == platform::Statement::Step::Row;
        const bool logIsLong = copied && passive.columnInt64(1) >= kMostLogPages;
        passive.finalize();
        if (logIsLong) connection.exec("PRAGMA wal_checkpoint(RESTART)");
        guard.lock();
    }
}

std::int64_t CloudStore::committedVersion() {
    if (auto s = observer_.prepare("PRAGMA data_version"); s.isValid() && s.step() == platform::Statement::Step::Row)
        return s.columnInt64(0);
    return -1;
}

void CloudStore::makeDurable() {
    std::unique_lock guard(syncLock_);
    // The version moves on whenever a connection (this process's writer, or another process)
    // has committed since the observer last looked: every commit made before this call is at or
    // under it, and a sync that begins at a version makes everything under it durable. One sync
    // runs at a time (the disk does not take two faster); whoever comes meanwhile waits for it,
    // or for the next when it came too late for this one.
    const std::int64_t version = committedVersion();
    for (;;) {
        if (version >= 0 && version <= durableVersion_) return;
        if (!syncing_) break;
        synced_.wait(guard);
    }
    syncing_ = true;
    const std::int64_t begun = committedVersion();
    guard.unlock();
    // Syncing the log's file makes every commit written to it durable, whichever descriptor
    // wrote it; without a log (no write yet), the database file is synced.
    std::int64_t logBytes = -1;
    int file = ::open((file_.string() + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
    if (file >= 0) {
        struct stat status {};
        if (::fstat(file, &status) == 0) logBytes = status.st_size;
    } else {
        file = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (file >= 0) {
        ::fdatasync(file);
        ::close(file);
    }
    guard.lock();
    syncing_ = false;
    ++syncsDone_;
    durableVersion_ = std::max(durableVersion_, begun);
    synced_.notify_all();
    // The log's file keeps its length when it is started anew (until cut back), so its growth is
    // measured from the least length seen since the last checkpoint was asked for.
    if (logBytes >= 0) logBytesAtCheckpoint_ = std::min(logBytesAtCheckpoint_, logBytes);
    const bool logGrew = logBytes >= 0 && logBytes - logBytesAtCheckpoint_ >= kLogGrowthBetweenCheckpoints;
    if ((++syncsSinceCheckpoint_ < kSyncsBetweenCheckpoints && !logGrew) || closing_) return;
    if (logBytes >= 0) logBytesAtCheckpoint_ = logBytes;
    checkpointDue_ = true;
    if (!checkpointer_.joinable()) checkpointer_ = std::thread([this] { checkpoints(); });
    checkpointWanted_.notify_all();
}

CloudStore::Reader CloudStore::reader() {
    {
        std::lock_guard guard(readersLock_);
        if (!readers_.empty()) {
            auto connection = std::move(readers_.back());
            readers_.pop_back();
            return Reader(*this, std::move(connection));
        }
    }
    auto connection = std::make_unique<platform::Database>();
    if (connection->open(file_, platform::Database::OpenMode::ReadOnly))
        connection->setBusyTimeout(std::chrono::seconds(5));
    return Reader(*this, std::move(connection));
}

std::filesystem::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "vantoro-cloud";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "vantoro-cloud";
}

}  // namespace cloud
