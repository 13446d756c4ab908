/*
 * Runs SQL on read-only SQLite connections and interrupts a statement that uses up its allowance
 * of work. run borrows a connection from lend, counts the work through a progress handler, hands
 * each row to the caller and returns the connection with giveBack. The pool of idle connections is
 * the state that threads share, and its mutex is held only while one is taken or returned, not
 * while a query runs.
 */
#include "bounded_queries.h"

#include <memory>

namespace cloud {

namespace {

// The progress handler is asked every this many instructions.
constexpr int kStepsPerCall = 1000;
// Limits the connections kept for reuse, not those open at once: lend opens another whenever none
// is idle, and giveBack closes what exceeds this number.
constexpr std::size_t kIdleConnections = 8;

struct Budget {
    std::int64_t left = 0;  // calls of the progress handler still allowed
    bool spent = false;
};

// With steps_ at 2500, run sets left to 2500 / 1000 + 1 = 3; two calls return 0 and the third
// stops the statement, after about 3000 instructions. The added one lets even an allowance under
// 1000 start.
int spend(void* context) {
    auto* budget = static_cast<Budget*>(context);
    if (--budget->left > 0) return 0;
    budget->spent = true;
    return 1;  // interrupts the statement
}

}  // namespace

// The text is fetched before its length, because sqlite3_column_text may convert the value and
// sqlite3_column_bytes then counts the converted bytes. An SQL NULL becomes an empty string.
std::string BoundedQueries::Row::text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
}

// Closes idle connections only; one that is lent out is not in the list, so each run must have
// ended before the object goes.
BoundedQueries::~BoundedQueries() {
    for (sqlite3* connection : idle_) sqlite3_close_v2(connection);
}

sqlite3* BoundedQueries::lend() {
    {
        std::lock_guard guard(lock_);
        if (!idle_.empty()) {
            sqlite3* connection = idle_.back();
            idle_.pop_back();
            return connection;
        }
    }
    sqlite3* connection = nullptr;
    // SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking of the connection, which is why a
    // connection must belong to one run at a time.
    if (sqlite3_open_v2(file_.c_str(), &connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed too.
        sqlite3_close_v2(connection);
        return nullptr;
    }
    sqlite3_busy_timeout(connection, 5000);
    return connection;
}

void BoundedQueries::giveBack(sqlite3* connection) {
    std::lock_guard guard(lock_);
    if (idle_.size() < kIdleConnections) {
        idle_.push_back(connection);
        return;
    }
    sqlite3_close_v2(connection);
}

BoundedQueries::Outcome BoundedQueries::run(std::string_view sql, const std::vector<Parameter>& parameters,
                                            const std::function<void(const Row&)>& take) {
    sqlite3* connection = lend();
    if (!connection) return Outcome::failed;
    Budget budget{steps_ / kStepsPerCall + 1};
    sqlite3_progress_handler(connection, kStepsPerCall, spend, &budget);
    sqlite3_stmt* raw = nullptr;
    int code = sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    for (std::size_t i = 0; code == SQLITE_OK && i < parameters.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        if (const auto* number = std::get_if<std::int64_t>(&parameters[i]))
            code = sqlite3_bind_int64(raw, index, *number);
        else {
            const std::string& text = std::get<std::string>(parameters[i]);
            code = sqlite3_bind_text(raw, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
    }
    const Row row(raw);
    // A failed prepare or bind skips the loop, and its code ends as Outcome::failed. So does SQL
    // with no statement in it, since stepping a null statement is an error.
    while (code == SQLITE_OK || code == SQLITE_ROW) {
        code = sqlite3_step(raw);
        if (code == SQLITE_ROW) take(row);
    }
    // The budget is asked first, because an interrupted statement also ends with an error code and
    // would otherwise count as failed.
    const Outcome outcome = budget.spent ? Outcome::tooMuchWork : code == SQLITE_DONE ? Outcome::done : Outcome::failed;
    // The handler points at budget on this stack frame, so it is removed before another run can
    // borrow the connection. The statement is finalized before that as well, as it belongs to the
    // connection.
    sqlite3_progress_handler(connection, 0, nullptr, nullptr);
    sqlite3_finalize(statement.release());
    giveBack(connection);
    return outcome;
}

}  // namespace cloud
