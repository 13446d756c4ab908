// The store's ledger: every transaction of a profile in one SQLite file,
// Library/Store/ledger.sqlite. It is the record of money, so:
// - every change is committed to the file itself before the store answers (a rollback journal
//   with full syncs; no write-ahead log, so nothing lives only in a side file);
// - a write-ahead file left beside it (by an older build, or one that is not the ledger's) is
//   looked at before SQLite replays it: one SQLite would not take whole is kept aside, logged;
// - the file is checked when it is opened; a damaged one is moved aside ("ledger.sqlite.damaged"),
//   logged with a message on standard error, and a new ledger is started with every row that
//   could still be read from it;
// - a ledger that cannot be kept on disk says so (isKept), and the store then takes no payment
//   rather than grant what it could not record.
// Main thread only.
// Depends on: platform data (SQLite, the write-ahead check), storage (damaged files), core (log).
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "platform/services/store.h"

namespace platform {

class StoreLedger {
public:
    explicit StoreLedger(std::filesystem::path file);
    ~StoreLedger();
    StoreLedger(const StoreLedger&) = delete;
    StoreLedger& operator=(const StoreLedger&) = delete;

    // Whether transactions reach the file (false: the ledger lives in memory only).
    bool isKept() const { return kept_; }
    const std::filesystem::path& file() const { return file_; }

    // Each is committed before it returns; false (and a log line) when it was not.
    bool insert(const StoreTransaction& transaction);
    bool update(const StoreTransaction& transaction);
    bool finish(const std::string& transactionIdentifier);

    TransactionList all();
    TransactionList unfinished();                // not finished yet, oldest first
    TransactionList unfinishedAnswered();        // of those, the ones the store has answered
    // Purchases, and lasting purchases written back from the game's own record (restored
    // without an original), oldest first: what a restore brings back.
    TransactionList lasting();
    // Purchased or restored, and finished: what the game has granted.
    TransactionList granted();

private:
    struct Impl;
    enum class Opening { Opened, Damaged, Unavailable };
    Opening openChecked();
    bool createTable();
    // Moves the damaged file aside and starts a new one with the rows that can be read from it.
    void startAfresh();
    TransactionList select(const char* where);
    std::shared_ptr<StoreTransaction> byId(const std::string& id);

    std::filesystem::path file_;
    std::unique_ptr<Impl> impl_;
    bool kept_ = false;
};

}  // namespace platform
