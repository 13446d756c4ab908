// A scoped transaction: begins on construction and rolls back on destruction unless
// commit() succeeded. A failed commit leaves it active, so it still rolls back.
#pragma once

namespace platform {

class Database;

class Transaction {
public:
    explicit Transaction(Database& database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Whether BEGIN succeeded and neither commit nor rollback has ended it yet.
    bool isActive() const { return active_; }
    bool commit();
    bool rollback();

private:
    Database& database_;
    bool active_ = false;
};

}  // namespace platform
