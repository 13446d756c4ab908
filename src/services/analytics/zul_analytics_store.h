// The analytics client's local store: one SQLite file in the profile
// (Library/Application Support/ZulAnalytics/ZulAnalytics.sqlite). It keeps
//   info         the client's own values by name (install id, counters, the pending close...)
//   identifiers  the named identifiers sent in every batch header
//   blobs        the records not yet accepted by the server, in the order they were stored;
//                a record belongs to no batch until an upload numbers it
//   batches      the numbered batch headers waiting for an accepted upload
// Used from the client's work queue only (one thread at a time).
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/database.h"
#include "services/analytics/zul_analytics_records.h"

namespace zul_analytics {

class Store {
public:
    // Opens (creating) the file. False when it cannot be opened or prepared.
    bool open(const std::filesystem::path& file);
    bool isOpen() const { return database_.isOpen(); }
    // Whether this open made a new store.
    bool wasCreated() const { return created_; }
    platform::Database& database() { return database_; }

    std::optional<std::string> info(const std::string& name);
    std::int64_t infoInteger(const std::string& name, std::int64_t fallback = 0);
    bool setInfo(const std::string& name, const std::string& value);
    bool removeInfo(const std::string& name);

    Identifiers identifiers();
    std::optional<std::string> identifier(const std::string& name);
    // Stores the value under the name; an empty value deletes the name.
    bool setIdentifier(const std::string& name, const std::string& value);

    bool addBlob(char kind, const std::string& session, const std::string& body);
    bool hasUnassignedBlobs();
    // Stores the header of batch `seq` and puts every record of no batch into it.
    bool assignBatch(std::int64_t seq, const std::string& header);
    // Removes the most recent record of `kind` of `session`, when there is one.
    bool removeLatestBlob(char kind, const std::string& session);

    // Every batch waiting for an upload, by number: each header followed by its records.
    struct Upload {
        std::vector<std::int64_t> batches;
        std::string body;
    };
    Upload pendingUpload();
    bool deleteBatches(const std::vector<std::int64_t>& batches);

    // Bytes of the records and headers kept.
    std::int64_t keptBytes();
    // Gives freed pages back to the file system when many are free.
    void compactIfNeeded();

private:
    platform::Database database_;
    platform::Statement addBlob_;  // prepared once: every record goes through it
    bool created_ = false;
};

}  // namespace zul_analytics
