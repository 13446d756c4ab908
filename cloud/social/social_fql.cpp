/*
 * Turns one query text into a single SELECT and its bound values in three passes: tokenize() cuts
 * the text into tokens, Parser builds a tree of Query, Condition and Operand by recursive descent,
 * and Writer walks that tree, appending SQL and collecting parameters. Names are looked up while
 * parsing, so the tree points straight at the rows of tables() and Writer copies its SQL names
 * from there. checkIndexable() runs at the start of each SELECT that Writer writes, subqueries
 * included. The first error in any pass ends the work, and translate() returns it in place of a
 * result.
 */
#include "social_fql.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

namespace cloud::fql {

namespace {

// ---- 1. Tables the language knows, and the SQL they stand for ----------------------------

struct ColumnInfo {
    // find() compares this with words that tokenize() has lowered, so an entry with a capital
    // letter could never be found.
    const char* name;
    // Copied into the SQL as it stands, so it must be a plain column name and never text from a
    // query. Two entries may share one: uid and pic_square both read id and differ in kind.
    const char* sql;
    ColumnKind kind;
};

struct TableInfo {
    const char* name;
    const char* sql;
    std::vector<ColumnInfo> columns;
};

// Built on first use and never changed afterwards. The parsed query relies on that: it keeps plain
// pointers to these tables and columns.
const std::vector<TableInfo>& tables() {
    static const std::vector<TableInfo> known = {
        {"user",
         "social_users",
         {{"uid", "id", ColumnKind::Id},
          {"name", "name", ColumnKind::Text},
          {"is_app_user", "is_app_user", ColumnKind::Truth},
          {"pic_square", "id", ColumnKind::PictureUrl}}},
        {"friend", "social_friends", {{"uid1", "uid1", ColumnKind::Id}, {"uid2", "uid2", ColumnKind::Id}}},
    };
    return known;
}

// ---- 2. Words ----------------------------------------------------------------------------

struct Token {
    enum class Kind { Word, Number, Text, Symbol, End } kind = Kind::End;
    std::string text;  // a word in lower case; a symbol; a text literal without its quotes
    size_t at = 0;     // byte offset in the query
};

// The cast to unsigned char matters: std::tolower is undefined for the negative values that bytes
// above 127 take where char is signed.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

Error parseError(const std::string& what) { return {601, "(#601) Parser error: " + what}; }

// Splits the query into tokens, or says where it cannot.
std::variant<std::vector<Token>, Error> tokenize(std::string_view q) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < q.size()) {
        const unsigned char c = static_cast<unsigned char>(q[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        Token token;
        token.at = i;
        if (std::isalpha(c) || c == '_') {
            size_t end = i;
            while (end < q.size() && (std::isalnum(static_cast<unsigned char>(q[end])) || q[end] == '_')) ++end;
            token.kind = Token::Kind::Word;
            token.text = lower(q.substr(i, end - i));
            i = end;
        } else if (std::isdigit(c)) {
            size_t end = i;
            while (end < q.size() && std::isdigit(static_cast<unsigned char>(q[end]))) ++end;
            // Without this test 12ab would be read as the number 12 and the word ab. At the start
            // of a query it gives "unexpected 'a' at position 2". A dot is refused the same way,
            // so there are no fractions.
            if (end < q.size() && (std::isalpha(static_cast<unsigned char>(q[end])) || q[end] == '_' || q[end] == '.'))
                return parseError("unexpected '" + std::string(1, q[end]) + "' at position " + std::to_string(end));
            token.kind = Token::Kind::Number;
            token.text = std::string(q.substr(i, end - i));
            i = end;
        } else if (c == '\'' || c == '"') {
            size_t end = i + 1;
            std::string text;
            bool closed = false;
            while (end < q.size()) {
                // A backslash stands for whatever byte follows it: 'it\'s' gives it's, and \n
                // gives a plain n. As the last byte of the query it has nothing to take, so it is
                // kept as itself and the literal ends unterminated.
                if (q[end] == '\\' && end + 1 < q.size()) {
                    text.push_back(q[end + 1]);
                    end += 2;
                } else if (q[end] == static_cast<char>(c)) {
                    closed = true;
                    ++end;
                    break;
                } else {
                    text.push_back(q[end++]);
                }
            }
            if (!closed) return parseError("unterminated string at position " + std::to_string(i));
            token.kind = Token::Kind::Text;
            token.text = std::move(text);
            i = end;
        } else {
            static constexpr std::string_view kTwo[] = {"!=", "<>", "<=", ">="};
            // Pairs are tried first, or <= would come out as < and =. At the last byte substr()
            // gives one character, which matches no pair. A lone ! is in neither set and is
            // refused, as is a minus sign.
            const std::string_view two = q.substr(i, 2);
            if (std::find(std::begin(kTwo), std::end(kTwo), two) != std::end(kTwo)) {
                token.text = std::string(two);
                i += 2;
            } else if (std::string_view("(),=<>*").find(static_cast<char>(c)) != std::string_view::npos) {
                token.text = std::string(1, static_cast<char>(c));
                ++i;
            } else {
                return parseError("unexpected character at position " + std::to_string(i));
            }
            token.kind = Token::Kind::Symbol;
        }
        out.push_back(std::move(token));
    }
    // The End token closes the list even for an empty query. Parser counts on it: peek() needs a
    // token to look at, and take() computes size() - 1.
    Token end;
    end.at = q.size();
    out.push_back(end);
    return out;
}

// ---- 3. The parsed query -----------------------------------------------------------------

struct Query;

// One side of a comparison or one value of a list. kind says which other fields count: column and
// columnName for Column, number for Number, text for Text, and none for Me, whose id Writer
// supplies.
struct Operand {
    enum class Kind { Column, Number, Text, Me } kind = Kind::Number;
    const ColumnInfo* column = nullptr;
    std::string columnName;
    std::int64_t number = 0;
    std::string text;
};

// A node of the WHERE tree, which owns its children and any subquery. A failed parse can leave a
// null part, but parseWhole() then returns the error and drops the tree, so Writer dereferences
// the parts unchecked.
struct Condition {
    enum class Kind { And, Or, Not, Compare, In } kind = Kind::Compare;
    std::vector<std::unique_ptr<Condition>> parts;  // And, Or: two or more; Not: one
    Operand left, right;                            // Compare: left op right; In: left
    std::string op;
    bool negated = false;                           // In: NOT IN
    std::vector<Operand> values;                    // In over values
    std::unique_ptr<Query> subquery;                // In over a subquery
};

// columns and columnNames run in step: entry i of both is the i-th selected column. An empty limit
// means the query gave none, which differs from a given 0, and offset is never set without limit.
struct Query {
    const TableInfo* table = nullptr;
    std::vector<const ColumnInfo*> columns;
    std::vector<std::string> columnNames;
    std::unique_ptr<Condition> where;
    std::vector<std::pair<const ColumnInfo*, bool>> order;  // column, descending
    std::optional<std::int64_t> limit, offset;
};

class Parser {
public:
    // A Parser reads one query, once: the position, the count of conditions and the error are
    // never reset. A method that fails records the error through fail() and returns an empty
    // result, on which its callers stop.
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    std::variant<std::unique_ptr<Query>, Error> parseWhole() {
        auto query = parseQuery(0);
        if (failed()) return *error_;
        // Whatever follows a complete query is an error. Otherwise a misspelt clause such as "limt
        // 5" would be dropped in silence.
        if (peek().kind != Token::Kind::End) fail(parseError(unexpected()));
        if (failed()) return *error_;
        return query;
    }

private:
    const Token& peek() const { return tokens_[position_]; }
    // Moves on except at the End token, which stays current however often it is taken, so
    // position_ never leaves the list.
    const Token& take() { return tokens_[position_ < tokens_.size() - 1 ? position_++ : position_]; }
    bool failed() const { return error_.has_value(); }
    // Keeps the first error. Later ones can arise while the calls unwind and would hide the cause.
    void fail(Error error) {
        if (!error_) error_ = std::move(error);
    }
    bool isWord(const char* word) const { return peek().kind == Token::Kind::Word && peek().text == word; }
    bool isSymbol(const char* symbol) const {
        return peek().kind == Token::Kind::Symbol && peek().text == symbol;
    }
    std::string unexpected() const {
        const Token& t = peek();
        if (t.kind == Token::Kind::End) return "unexpected end of query";
        return "unexpected '" + (t.kind == Token::Kind::Text ? std::string("string") : t.text) + "' at position " +
               std::to_string(t.at);
    }
    bool expectWord(const char* word) {
        if (isWord(word)) {
            take();
            return true;
        }
        fail(parseError(unexpected() + ", expecting " + lower(word)));
        return false;
    }
    bool expectSymbol(const char* symbol) {
        if (isSymbol(symbol)) {
            take();
            return true;
        }
        fail(parseError(unexpected() + ", expecting '" + symbol + "'"));
        return false;
    }

    std::optional<std::int64_t> number(const Token& t) {
        // Eighteen digits make at most 999,999,999,999,999,999, which fits a signed 64-bit
        // integer, so stoll() cannot overflow. Leading zeros count towards the 18.
        if (t.text.size() > 18) {
            fail(parseError("number too long at position " + std::to_string(t.at)));
            return std::nullopt;
        }
        return std::stoll(t.text);
    }

    // Reads one SELECT: the whole query at depth 0, or one inside IN. Brackets and NOT raise the
    // same depth, which bounds the recursion. Depths 0 to 8 pass, so a subquery inside eight
    // brackets would stand at 9 and is refused.
    std::unique_ptr<Query> parseQuery(int depth) {
        if (depth > kMaxDepth) {
            fail(parseError("query nested too deeply"));
            return nullptr;
        }
        auto query = std::make_unique<Query>();
        if (!expectWord("select")) return nullptr;
        // The selected names come before the table they belong to, so they are only collected here
        // and looked up once FROM has been read.
        std::vector<std::pair<std::string, size_t>> names;
        do {
            if (peek().kind != Token::Kind::Word) {
                fail(parseError(unexpected()));
                return nullptr;
            }
            names.emplace_back(take().text, 0);
        } while (isSymbol(",") && (take(), true));
        if (!expectWord("from")) return nullptr;
        if (peek().kind != Token::Kind::Word) {
            fail(parseError(unexpected()));
            return nullptr;
        }
        const std::string tableName = take().text;
        for (const TableInfo& t : tables())
            if (tableName == t.name) query->table = &t;
        if (!query->table) {
            fail({603, "(#603) Unknown table: " + tableName});
            return nullptr;
        }
        for (const auto& [name, unused] : names) {
            const ColumnInfo* column = find(*query->table, name);
            if (!column) return nullptr;
            query->columns.push_back(column);
            query->columnNames.push_back(name);
        }
        // parseOperand() looks columns up in the last entry, so the table goes on before WHERE is
        // read and comes off at the end. A subquery thus sees its own table and cannot name a
        // column of the query around it. An early return leaves the entry behind, which no longer
        // matters because the recorded error ends the parse.
        table_.push_back(query->table);
        if (isWord("where")) {
            take();
            query->where = parseOr(depth);
        }
        if (!failed() && isWord("order")) {
            take();
            if (!expectWord("by")) return nullptr;
            do {
                if (peek().kind != Token::Kind::Word) {
                    fail(parseError(unexpected()));
                    return nullptr;
                }
                const ColumnInfo* column = find(*query->table, take().text);
                if (!column) return nullptr;
                bool descending = false;
                if (isWord("asc") || isWord("desc")) descending = take().text == "desc";
                query->order.emplace_back(column, descending);
            } while (isSymbol(",") && (take(), true));
        }
        if (!failed() && isWord("limit")) {
            take();
            const auto first = parseCount();
            if (!first) return nullptr;
            query->limit = first;
            if (isSymbol(",") || isWord("offset")) {
                const bool comma = take().text == ",";
                const auto second = parseCount();
                if (!second) return nullptr;
                // "LIMIT a, b" skips a and takes b; "LIMIT a OFFSET b" takes a and skips b.
                if (comma) {
                    query->offset = first;
                    query->limit = second;
                } else {
                    query->offset = second;
                }
            }
        }
        table_.pop_back();
        if (failed()) return nullptr;
        return query;
    }

    std::optional<std::int64_t> parseCount() {
        if (peek().kind != Token::Kind::Number) {
            fail(parseError(unexpected() + ", expecting a number"));
            return std::nullopt;
        }
        return number(take());
    }

    const ColumnInfo* find(const TableInfo& table, const std::string& name) {
        for (const ColumnInfo& c : table.columns)
            if (name == c.name) return &c;
        fail({602, "(#602) " + name + " is not a member of the " + table.name + " table."});
        return nullptr;
    }

    // Reads the rest of a chain of one operator. If the word does not follow, first comes back
    // unwrapped; otherwise the chain becomes one flat node, so a and b and c gives an And with
    // three parts. parseOr() reads its parts with parseAnd(), which makes AND bind tighter: a or b
    // and c gives Or(a, And(b, c)).
    std::unique_ptr<Condition> join(Condition::Kind kind, std::unique_ptr<Condition> first, const char* word,
                                    std::unique_ptr<Condition> (Parser::*next)(int), int depth) {
        if (!isWord(word) || failed()) return first;
        auto joined = std::make_unique<Condition>();
        joined->kind = kind;
        joined->parts.push_back(std::move(first));
        while (isWord(word) && !failed()) {
            take();
            joined->parts.push_back((this->*next)(depth));
        }
        return joined;
    }

    std::unique_ptr<Condition> parseOr(int depth) {
        return join(Condition::Kind::Or, parseAnd(depth), "or", &Parser::parseAnd, depth);
    }
    std::unique_ptr<Condition> parseAnd(int depth) {
        return join(Condition::Kind::And, parseNot(depth), "and", &Parser::parseNot, depth);
    }

    // NOT covers just the next condition: not a and b gives And(Not(a), b). A bracket here always
    // groups a condition, so (uid) = 1 does not parse.
    std::unique_ptr<Condition> parseNot(int depth) {
        if (depth > kMaxDepth) {
            fail(parseError("condition nested too deeply"));
            return nullptr;
        }
        if (isWord("not")) {
            take();
            auto negation = std::make_unique<Condition>();
            negation->kind = Condition::Kind::Not;
            negation->parts.push_back(parseNot(depth + 1));
            return negation;
        }
        if (isSymbol("(")) {
            take();
            auto inner = parseOr(depth + 1);
            // The result can be ignored: a missing bracket is recorded by fail(), and if inner has
            // failed already, that earlier error is kept.
            expectSymbol(")");
            return inner;
        }
        return parseComparison(depth);
    }

    // A word before a bracket is a function call, and me is the one function known. Without the
    // bracket it is looked up as a column, so a plain me gives error 602. Keywords fall through to
    // the parse error at the end.
    std::optional<Operand> parseOperand() {
        const Token& t = peek();
        Operand operand;
        if (t.kind == Token::Kind::Number) {
            const auto value = number(take());
            if (!value) return std::nullopt;
            operand.number = *value;
            return operand;
        }
        if (t.kind == Token::Kind::Text) {
            operand.kind = Operand::Kind::Text;
            operand.text = take().text;
            return operand;
        }
        if (t.kind == Token::Kind::Word && !isKeyword(t.text)) {
            const std::string name = take().text;
            if (isSymbol("(")) {
                take();
                if (name != "me") {
                    fail(parseError("unknown function " + name + "()"));
                    return std::nullopt;
                }
                if (!expectSymbol(")")) return std::nullopt;
                operand.kind = Operand::Kind::Me;
                return operand;
            }
            operand.kind = Operand::Kind::Column;
            operand.columnName = name;
            operand.column = find(*table_.back(), name);
            if (!operand.column) return std::nullopt;
            return operand;
        }
        fail(parseError(unexpected()));
        return std::nullopt;
    }

    static bool isKeyword(const std::string& word) {
        static constexpr const char* kWords[] = {"select", "from", "where", "and", "or",    "not",  "in",
                                                 "order",  "by",   "asc",   "desc", "limit", "offset"};
        return std::any_of(std::begin(kWords), std::end(kWords), [&](const char* k) { return word == k; });
    }

    std::unique_ptr<Condition> parseComparison(int depth) {
        // Counts over the whole query, subqueries included, since one Parser reads them all.
        if (++conditions_ > kMaxConditions) {
            fail(parseError("too many conditions"));
            return nullptr;
        }
        auto condition = std::make_unique<Condition>();
        auto left = parseOperand();
        if (!left) return nullptr;
        condition->left = *left;
        bool negated = false;
        // A NOT in front of the operand has been taken by parseNot(), so one found here can only
        // begin NOT IN.
        if (isWord("not")) {
            take();
            negated = true;
            if (!isWord("in")) {
                fail(parseError(unexpected() + ", expecting in"));
                return nullptr;
            }
        }
        if (isWord("in")) {
            take();
            condition->kind = Condition::Kind::In;
            condition->negated = negated;
            if (!expectSymbol("(")) return nullptr;
            if (isWord("select")) {
                condition->subquery = parseQuery(depth + 1);
                if (!condition->subquery) return nullptr;
                if (condition->subquery->columns.size() != 1) {
                    fail(parseError("a subquery in IN must select one column"));
                    return nullptr;
                }
            } else if (!isSymbol(")")) {
                // An empty list skips this loop and is written as IN (), which SQLite accepts: IN
                // is then false and NOT IN true.
                do {
                    auto value = parseOperand();
                    if (!value) return nullptr;
                    // checkIndexable() accepts uid IN (...) without looking at the values, so a
                    // column must not get in here: uid IN (uid) would hold for every user.
                    if (value->kind == Operand::Kind::Column) {
                        fail(parseError("a column in a list of values"));
                        return nullptr;
                    }
                    condition->values.push_back(std::move(*value));
                    if (condition->values.size() > kMaxListValues) {
                        fail(parseError("too many values in a list"));
                        return nullptr;
                    }
                } while (isSymbol(",") && (take(), true));
            }
            if (!expectSymbol(")")) return nullptr;
            return condition;
        }
        static constexpr const char* kOperators[] = {"=", "!=", "<>", "<", "<=", ">", ">="};
        const Token& op = peek();
        if (op.kind != Token::Kind::Symbol ||
            std::none_of(std::begin(kOperators), std::end(kOperators), [&](const char* o) { return op.text == o; })) {
            fail(parseError(unexpected()));
            return nullptr;
        }
        condition->op = take().text;
        auto right = parseOperand();
        if (!right) return nullptr;
        condition->right = *right;
        return condition;
    }

    std::vector<Token> tokens_;
    size_t position_ = 0;
    int conditions_ = 0;
    std::optional<Error> error_;
    std::vector<const TableInfo*> table_;  // the table of each query being read, innermost last
};

// ---- 4. Who may ask what -----------------------------------------------------------------

// The conditions every answered row meets: the top-level AND's parts (or the one condition).
std::vector<const Condition*> conjuncts(const Condition* where) {
    // Only AND is opened up, to any depth: (a and b) and c gives a, b and c. An OR or NOT comes
    // back whole, as its parts need not hold for an answered row. No WHERE gives an empty list,
    // which checkIndexable() refuses.
    if (!where) return {};
    if (where->kind != Condition::Kind::And) return {where};
    std::vector<const Condition*> out;
    for (const auto& part : where->parts) {
        auto inner = conjuncts(part.get());
        out.insert(out.end(), inner.begin(), inner.end());
    }
    return out;
}

// Compares the query's name for the column and not its SQL name: pic_square also reads id but does
// not pass for uid.
bool isColumn(const Operand& o, const char* name) {
    return o.kind == Operand::Kind::Column && std::string_view(o.column->name) == name;
}

bool isValue(const Operand& o) { return o.kind != Operand::Kind::Column; }

// Returns the refusal, or nothing if the query may run. One fitting condition is enough, because
// the others are joined to it by AND and can only narrow the rows. uid = 1 or uid = 2 is refused,
// its OR being a single condition, while uid in (1, 2) passes.
std::optional<Error> checkIndexable(const Query& query) {
    const std::vector<const Condition*> all = conjuncts(query.where.get());
    const std::string_view table = query.table->name;
    const bool ok = std::any_of(all.begin(), all.end(), [&](const Condition* c) {
        if (table == "user") {
            if (c->kind == Condition::Kind::In) return !c->negated && isColumn(c->left, "uid");
            // Either order is taken, 5 = uid as well as uid = 5. isValue() on the other side rules
            // out uid = uid, which would name nobody in particular.
            return c->kind == Condition::Kind::Compare && c->op == "=" &&
                   ((isColumn(c->left, "uid") && isValue(c->right)) || (isColumn(c->right, "uid") && isValue(c->left)));
        }
        // The value must be the me() call itself: the asker's own id in digits is refused, and so
        // is uid1 in (me()).
        const auto mine = [](const Operand& column, const Operand& value) {
            return (isColumn(column, "uid1") || isColumn(column, "uid2")) && value.kind == Operand::Kind::Me;
        };
        return c->kind == Condition::Kind::Compare && c->op == "=" && (mine(c->left, c->right) || mine(c->right, c->left));
    });
    if (ok) return std::nullopt;
    if (table == "user")
        return Error{604, "(#604) Your statement is not indexable. The WHERE clause must contain an indexable "
                          "column (uid)."};
    return Error{604, "(#604) Can only look up the friends of the asking user: uid1 = me() or uid2 = me()."};
}

// ---- 5. SQL ------------------------------------------------------------------------------

class Writer {
public:
    explicit Writer(std::int64_t me) : me_(me) {}

    // Appends to sql and parameters as it goes, so a refusal leaves a half-written statement that
    // the caller must throw away, as translate() does.
    std::optional<Error> query(const Query& q, std::string& sql, bool outermost) {
        if (auto refused = checkIndexable(q)) return refused;
        sql += "SELECT ";
        for (size_t i = 0; i < q.columns.size(); ++i) {
            if (i) sql += ", ";
            sql += q.columns[i]->sql;
        }
        sql += " FROM ";
        sql += q.table->sql;
        if (q.where) {
            sql += " WHERE ";
            if (auto refused = condition(*q.where, sql)) return refused;
        }
        if (!q.order.empty()) {
            sql += " ORDER BY ";
            for (size_t i = 0; i < q.order.size(); ++i) {
                if (i) sql += ", ";
                sql += q.order[i].first->sql;
                sql += q.order[i].second ? " DESC" : " ASC";
            }
        }
        const std::int64_t limit = q.limit.value_or(kMaxRows);
        if (outermost || q.limit || q.offset) {
            // The outermost SELECT always gets a limit: none or 9000 becomes 5000, and 20 stays
            // 20. A subquery gets one only if it asked, uncapped. Two statements make sure that
            // the limit is bound before the offset, as their marks stand.
            sql += " LIMIT " + bind(outermost ? std::min(limit, kMaxRows) : limit);
            sql += " OFFSET " + bind(q.offset.value_or(0));
        }
        return std::nullopt;
    }

    std::vector<Parameter> parameters;

private:
    // SQLite numbers plain ? marks from left to right, so marks must enter the SQL in the order in
    // which their values are bound.
    std::string bind(Parameter value) {
        parameters.push_back(std::move(value));
        return "?";
    }

    std::string operand(const Operand& o) {
        switch (o.kind) {
        case Operand::Kind::Column:
            return o.column->sql;
        case Operand::Kind::Number:
            return bind(o.number);
        case Operand::Kind::Text:
            return bind(o.text);
        case Operand::Kind::Me:
            return bind(me_);
        }
        return "NULL";
    }

    std::optional<Error> condition(const Condition& c, std::string& sql) {
        switch (c.kind) {
        // Each condition brings its own brackets, so the SQL keeps the tree's grouping whatever
        // SQLite's precedence: a or b and c becomes ((a) OR ((b) AND (c))).
        case Condition::Kind::And:
        case Condition::Kind::Or:
            sql += "(";
            for (size_t i = 0; i < c.parts.size(); ++i) {
                if (i) sql += c.kind == Condition::Kind::And ? " AND " : " OR ";
                if (auto refused = condition(*c.parts[i], sql)) return refused;
            }
            sql += ")";
            return std::nullopt;
        case Condition::Kind::Not:
            sql += "(NOT ";
            if (auto refused = condition(*c.parts[0], sql)) return refused;
            sql += ")";
            return std::nullopt;
        case Condition::Kind::Compare:
            sql += "(" + operand(c.left) + " " + (c.op == "<>" ? std::string("!=") : c.op) + " " + operand(c.right) + ")";
            return std::nullopt;
        case Condition::Kind::In:
            sql += "(" + operand(c.left) + (c.negated ? " NOT IN (" : " IN (");
            if (c.subquery) {
                if (auto refused = query(*c.subquery, sql, false)) return refused;
            } else {
                for (size_t i = 0; i < c.values.size(); ++i) {
                    if (i) sql += ", ";
                    sql += operand(c.values[i]);
                }
            }
            sql += "))";
            return std::nullopt;
        }
        return std::nullopt;
    }

    std::int64_t me_;
};

}  // namespace

std::variant<Translation, Error> translate(std::string_view text, std::int64_t me) {
    if (text.size() > kMaxQueryBytes) return parseError("query too long");
    auto tokens = tokenize(text);
    if (auto* error = std::get_if<Error>(&tokens)) return *error;
    Parser parser(std::move(std::get<std::vector<Token>>(tokens)));
    auto parsed = parser.parseWhole();
    if (auto* error = std::get_if<Error>(&parsed)) return *error;
    const Query& query = *std::get<std::unique_ptr<Query>>(parsed);

    Translation out;
    Writer writer(me);
    if (auto refused = writer.query(query, out.sql, true)) return *refused;
    // The list limit holds for one list, so the total needs its own check. Three lists of 10,000
    // one-digit values take about 60,000 bytes, within the size limit, and with the outermost
    // LIMIT and OFFSET make 30,002 values, which is refused.
    if (writer.parameters.size() > 30000) return parseError("too many values");
    out.parameters = std::move(writer.parameters);
    // The answer keeps the names the query used: select uid, pic_square runs as SELECT id, id, and
    // name and kind tell the two apart.
    for (size_t i = 0; i < query.columns.size(); ++i) out.columns.push_back({query.columnNames[i], query.columns[i]->kind});
    return out;
}

}  // namespace cloud::fql
