// A SQLite database file: a thin owner of one connection (RAII over the SQLite C API).
// Values go into SQL only through a Statement's bound parameters (bound_statement.h prepares
// and binds in one call); exec() is for fixed statement text (schema, BEGIN/COMMIT). Nothing here throws: calls answer false or an
// invalid Statement, and lastResultCode()/lastErrorMessage() say why.
//
// A Database may be moved, and used from one thread at a time (any thread, not two at
// once); callers that share one across queues hold their own lock around each use.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/data/sql_codes.h"
#include "platform/data/statement.h"

namespace platform {

namespace detail {
struct SqlConnection;
}

class Database {
public:
    enum class OpenMode { ReadWriteCreate, ReadWrite, ReadOnly };

    Database() = default;  // closed
    ~Database();
    Database(Database&&) noexcept = default;
    Database& operator=(Database&&) noexcept = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (and with ReadWriteCreate creates) the file, closing any earlier one first.
    bool open(const std::filesystem::path& path, OpenMode mode = OpenMode::ReadWriteCreate);
    // Releases the connection; statements still alive keep it open until they go.
    void close();
    bool isOpen() const { return connection_ != nullptr; }

    // Runs fixed SQL text (may hold several statements). No row results.
    bool exec(std::string_view sql);
    Statement prepare(std::string_view sql);

    // How long a statement waits for another connection's lock before answering busy.
    bool setBusyTimeout(std::chrono::milliseconds timeout);

    bool begin();
    bool commit();
    bool rollback();
    bool inTransaction() const;

    std::int64_t lastInsertRowId() const;
    int changes() const;  // rows changed by the last INSERT, UPDATE or DELETE

    // Outcome of the last call on this connection (its statements included).
    int lastResultCode() const;
    std::string lastErrorMessage() const;

private:
    bool fail(int code, std::string message);

    std::shared_ptr<detail::SqlConnection> connection_;
    // Reported while no connection is open: why the last open failed, or misuse.
    int closedCode_ = kSqlMisuse;
    std::string closedMessage_;
};

}  // namespace platform
