// A prepared SQLite statement: bind parameters by index (1-based, as in SQL), step
// through rows, read columns by index (0-based) or by result column name. Finalised
// when destroyed. Reading a column while not on a row, or by a name the result does not
// have, gives 0 / empty / null.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/crypto/bytes.h"

namespace platform {

namespace detail {
struct PreparedStatement;
}

class Statement {
public:
    enum class Step { Row, Done, Error };

    Statement();  // not prepared
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const;

    // Text and blob values are copied at once.
    bool bindInt(int index, int value);
    bool bindInt64(int index, std::int64_t value);
    bool bindDouble(int index, double value);
    bool bindText(int index, std::string_view utf8);
    bool bindBlob(int index, std::string_view bytes);  // an empty blob stays an empty blob, not NULL
    bool bindNull(int index);

    Step step();
    // Rewinds so the statement can run again (also after a failed step); the bindings stay.
    bool reset();
    void finalize();

    int columnCount() const;
    std::string columnName(int column) const;
    int columnIndex(std::string_view name) const;  // -1 when the result has no such column

    bool isNull(int column) const;
    int columnInt(int column) const;
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    std::string columnText(int column) const;
    // The text without a copy: valid until the next step, reset or the statement's end.
    std::string_view columnTextView(int column) const;
    Bytes columnBlob(int column) const;

    bool isNull(std::string_view name) const;
    int columnInt(std::string_view name) const;
    std::int64_t columnInt64(std::string_view name) const;
    double columnDouble(std::string_view name) const;
    std::string columnText(std::string_view name) const;
    Bytes columnBlob(std::string_view name) const;

    // Outcome of the last call on this statement.
    int lastResultCode() const;

private:
    friend class Database;
    explicit Statement(std::unique_ptr<detail::PreparedStatement> prepared);

    bool readable(int column) const;
    int columnByName(std::string_view name) const;
    bool record(int code);

    std::unique_ptr<detail::PreparedStatement> prepared_;
};

}  // namespace platform
