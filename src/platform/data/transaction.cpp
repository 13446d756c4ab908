// Transaction guard over Database::begin/commit/rollback.
#include "platform/data/transaction.h"

#include "platform/data/database.h"

namespace platform {

Transaction::Transaction(Database& database) : database_(database), active_(database.begin()) {}

Transaction::~Transaction() {
    // Some failures end the transaction inside SQLite already; then there is nothing to undo.
    if (active_ && database_.inTransaction()) database_.rollback();
}

bool Transaction::commit() {
    if (!active_) return false;
    if (!database_.commit()) return false;
    active_ = false;
    return true;
}

bool Transaction::rollback() {
    if (!active_) return false;
    active_ = false;
    return database_.rollback();
}

}  // namespace platform
