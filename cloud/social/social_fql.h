// The social service's query language: the small SQL-like language the game's friend and user
// queries are written in, read here and turned into SQLite over the service's own tables.
//
//   SELECT col, ... FROM user|friend [WHERE cond] [ORDER BY col [ASC|DESC], ...]
//                                    [LIMIT n [, m] | LIMIT n OFFSET m]
//   cond: operand (= | != | <> | < | <= | > | >=) operand, col [NOT] IN (values | SELECT ...),
//         cond AND cond, cond OR cond, NOT cond, (cond)
//   operand: a column, digits, 'text' or "text", me()
//
// Tables: user (uid, name, is_app_user, pic_square) and friend (uid1, uid2). A query on user
// must name its users (a top-level condition uid = ... or uid IN (...)); one on friend must be
// about the asker (uid1 = me() or uid2 = me() at the top level): nobody lists another's
// friends. The translation writes only its own fixed SQL words and column names; every value of
// the query travels as a bound parameter. Depends on nothing but the standard library.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cloud::fql {

inline constexpr size_t kMaxQueryBytes = 65536;
inline constexpr size_t kMaxListValues = 10000;
inline constexpr int kMaxDepth = 8;
// Comparisons and IN tests in one query (SQLite takes no deeper expression than 1,000).
inline constexpr int kMaxConditions = 200;
inline constexpr std::int64_t kMaxRows = 5000;

// A refusal in the social network's terms: 601 does not parse, 602 no such column,
// 603 no such table, 604 not indexable (or not allowed).
struct Error {
    int code = 601;
    std::string message;  // "(#601) Parser error: ..."
};

// How an answer's column is written: an id (a JSON number), a text, a truth, or the URL of
// the user's picture (made from the id).
enum class ColumnKind { Id, Text, Truth, PictureUrl };

struct Column {
    std::string name;  // as the query selected it
    ColumnKind kind = ColumnKind::Text;
};

using Parameter = std::variant<std::int64_t, std::string>;

struct Translation {
    std::string sql;                     // one SELECT over social_users / social_friends
    // Bound to the SQL's ? in their order (plain ?: SQLite finds numbered ones by a walk of all,
    // which thousands of values make slow to compile).
    std::vector<Parameter> parameters;
    std::vector<Column> columns;         // the answer's columns, in the SELECT's order
};

// Reads `query` for the user `me` (the asker, whom me() names).
std::variant<Translation, Error> translate(std::string_view query, std::int64_t me);

}  // namespace cloud::fql
