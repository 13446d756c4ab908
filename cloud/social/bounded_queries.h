// Queries whose work is bounded: read-only connections to the cloud's store on which a statement
// stops once it has run `steps` instructions of SQLite's virtual machine (its progress handler
// counts them), so that no query an outsider writes can hold a thread, or the store, for long.
// The social service's query language runs here. Each query takes a connection of its own, so
// that queries never wait for each other, nor for the store's writer.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cloud {

class BoundedQueries {
public:
    using Parameter = std::variant<std::int64_t, std::string>;

    // The current row of a query.
    class Row {
    public:
        explicit Row(sqlite3_stmt* statement) : statement_(statement) {}
        std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
        std::string text(int column) const;

    private:
        sqlite3_stmt* statement_;
    };

    enum class Outcome { done, tooMuchWork, failed };

    BoundedQueries(std::filesystem::path file, std::int64_t steps) : file_(std::move(file)), steps_(steps) {}
    ~BoundedQueries();
    BoundedQueries(const BoundedQueries&) = delete;
    BoundedQueries& operator=(const BoundedQueries&) = delete;

    // Runs `sql` with `parameters` bound to its parameters in order; each row goes to `take`.
    Outcome run(std::string_view sql, const std::vector<Parameter>& parameters, const std::function<void(const Row&)>& take);

private:
    sqlite3* lend();
    void giveBack(sqlite3* connection);

    std::filesystem::path file_;
    std::int64_t steps_;
    std::mutex lock_;
    std::vector<sqlite3*> idle_;
};

}  // namespace cloud
