#include "cloud_store.h"

#include <chrono>
#include <cstdlib>

namespace cloud {

bool CloudStore::open(const std::filesystem::path& dataDir, std::string* error) {
    std::error_code made;
    std::filesystem::create_directories(dataDir, made);
    file_ = dataDir / "cloud.sqlite";
    if (!database_.open(file_)) {
        *error = "cannot open " + file_.string() + ": " + database_.lastErrorMessage();
        return false;
    }
    database_.setBusyTimeout(std::chrono::seconds(5));
    // Each write of the database and queues commits on its own: a write-ahead log keeps that
    // cheap, and other processes (the command-line tools, readers in tests) still see every
    // committed write.
    database_.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
    return true;
}

std::filesystem::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "vantoro-cloud";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "vantoro-cloud";
}

}  // namespace cloud
