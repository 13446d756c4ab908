// The social service's query language read and written as SQLite: the game's texts translate
// with every value bound (none written into the SQL), the answer's columns keep the query's
// names and order, and what the language or the asker's reach does not allow is refused by code;
// a query is stopped once it has spent its work.
#include <gtest/gtest.h>

#include "social/bounded_queries.h"
#include "platform/data/database.h"
#include "social/social_fql.h"
#include "support/temp_dir.h"

namespace {

using cloud::fql::translate;
using cloud::fql::Translation;

// Checks translate() as a plain function, with query text and the asker's id going in and either a
// Translation or an Error coming out, without a database. translated() unwraps the good result and
// refusal() the error code, so each case fits on a line or two. The last test is apart from these:
// it runs SQL through BoundedQueries on a real SQLite file to see a query cut off and the next one
// still work.
constexpr std::int64_t kMe = 100000000000001;

// On a refusal this records a failure and returns an empty Translation, so the caller goes on;
// sizes should be asserted before parameters or columns are indexed.
Translation translated(const std::string& query) {
    auto result = translate(query, kMe);
    if (auto* error = std::get_if<cloud::fql::Error>(&result)) {
        ADD_FAILURE() << query << ": " << error->message;
        return {};
    }
    return std::get<Translation>(result);
}

// 0 means that the query was translated, so a case that should be refused but passes shows up as 0
// against its code.
int refusal(const std::string& query) {
    auto result = translate(query, kMe);
    auto* error = std::get_if<cloud::fql::Error>(&result);
    return error ? error->code : 0;
}

TEST(SocialQueryLanguage, TheGamesTextsTranslateWithEveryValueBound) {
    const Translation friends = translated(
        "SELECT uid, name FROM user WHERE uid in(SELECT uid2 FROM friend WHERE uid1 = me()) AND is_app_user = 1 "
        "AND NOT (uid in (100000000000002,100000000000003)) ORDER BY name");
    EXPECT_EQ(friends.sql,
              "SELECT id, name FROM social_users WHERE ((id IN (SELECT uid2 FROM social_friends WHERE (uid1 = ?))) AND "
              "(is_app_user = ?) AND (NOT (id IN (?, ?)))) ORDER BY name ASC LIMIT ? OFFSET ?");
    // In order: the asker for me(), the 1 of is_app_user, the two excluded ids, the limit and the
    // offset.
    ASSERT_EQ(friends.parameters.size(), 6u);
    EXPECT_EQ(std::get<std::int64_t>(friends.parameters[0]), kMe);
    EXPECT_EQ(std::get<std::int64_t>(friends.parameters[2]), 100000000000002);
    // The query has no LIMIT of its own, so the bound limit is kMaxRows.
    EXPECT_EQ(std::get<std::int64_t>(friends.parameters[4]), cloud::fql::kMaxRows);
    ASSERT_EQ(friends.columns.size(), 2u);
    EXPECT_EQ(friends.columns[0].name, "uid");
    EXPECT_EQ(friends.columns[0].kind, cloud::fql::ColumnKind::Id);

    const Translation users = translated("SELECT uid, name FROM user WHERE uid in (1,2)");
    EXPECT_EQ(users.sql, "SELECT id, name FROM social_users WHERE (id IN (?, ?)) LIMIT ? OFFSET ?");

    // Keywords, columns and tables are matched in any case. The quoted text closes a bracket and
    // tries to start a second statement, but it ends up as a bound string while the SQL holds only
    // a question mark. pic_square is read from the id column and marked as a PictureUrl.
    const Translation texts = translated("select NAME, pic_square from USER where uid = 'x); DROP TABLE y' limit 2, 3");
    EXPECT_EQ(texts.sql, "SELECT name, id FROM social_users WHERE (id = ?) LIMIT ? OFFSET ?");
    EXPECT_EQ(std::get<std::string>(texts.parameters[0]), "x); DROP TABLE y");
    EXPECT_EQ(std::get<std::int64_t>(texts.parameters[1]), 3);  // LIMIT skip, take
    EXPECT_EQ(std::get<std::int64_t>(texts.parameters[2]), 2);
    EXPECT_EQ(texts.columns[0].name, "name");
    EXPECT_EQ(texts.columns[1].kind, cloud::fql::ColumnKind::PictureUrl);

    // me() may stand on the left of a comparison and may pin uid2 as well as uid1. The last
    // parameter is the offset, 0 when the query names none.
    EXPECT_EQ(translated("SELECT uid2 FROM friend WHERE me() = uid2 AND uid1 <> 5 LIMIT 9999999").parameters.back(),
              cloud::fql::Parameter(std::int64_t{0}));
}

TEST(SocialQueryLanguage, RefusalsCarryTheirCodes) {
    // 603 is an unknown table and 602 an unknown column, wherever it stands in the query. 604 is a
    // readable query that is not tied to named users or, for friendships, to the asker: `uid != 1`
    // would reach everyone else. 601 is text the language cannot read or finds too large.
    const struct {
        std::string query;
        int code;
    } cases[] = {
        {"SELECT uid FROM page WHERE uid = 1", 603},
        {"SELECT email FROM user WHERE uid = 1", 602},
        {"SELECT uid FROM user WHERE email = 1 AND uid = 1", 602},
        {"SELECT uid FROM user WHERE uid = 1 ORDER BY email", 602},
        {"SELECT uid FROM user WHERE uid != 1", 604},
        {"SELECT uid FROM user WHERE NOT uid = 1", 604},
        {"SELECT uid FROM user WHERE uid NOT IN (1)", 604},
        {"SELECT uid1 FROM friend WHERE uid2 = 5", 604},
        {"SELECT uid1 FROM friend WHERE uid1 = me() OR uid2 = me()", 604},
        {"SELECT uid FROM user WHERE uid = 1 LIMIT x", 601},
        {"SELECT uid FROM user WHERE uid = 'open", 601},
        {"SELECT uid FROM user WHERE uid IN (uid)", 601},
        {"SELECT uid FROM user WHERE uid = 1 1", 601},
        {"SELECT uid FROM user WHERE uid = me(1)", 601},
        {"SELECT uid FROM user WHERE uid = 1.5", 601},
        {"SELECT uid FROM user WHERE", 601},
        {"SELECT FROM user", 601},
        {"DELETE FROM user WHERE uid = 1", 601},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.query), c.code) << c.query;
    EXPECT_EQ(refusal("SELECT uid FROM user WHERE uid = 1 AND " + std::string(200, '(') + "uid = 1" + std::string(200, ')')),
              601);
    std::string nested = "SELECT uid FROM user WHERE uid = 1";
    // Each pass wraps the query in one more SELECT, thirteen in all.
    for (int i = 0; i < 12; ++i) nested = "SELECT uid FROM user WHERE uid IN (" + nested + ")";
    EXPECT_EQ(refusal(nested), 601);
    std::string many = "SELECT uid FROM user WHERE uid IN (1";
    // The list already holds one value, so adding kMaxListValues more makes it exactly one too
    // long.
    for (size_t i = 0; i < cloud::fql::kMaxListValues; ++i) many += ",1";
    EXPECT_EQ(refusal(many + ")"), 601);
    EXPECT_EQ(refusal(std::string(cloud::fql::kMaxQueryBytes + 1, ' ')), 601);
    // 999 conditions would make SQLite refuse the expression's depth: refused as the language's.
    std::string ors = "SELECT uid FROM user WHERE uid IN (1) AND (uid = 0";
    for (int i = 1; i < 999; ++i) ors += " OR uid = " + std::to_string(i);
    EXPECT_EQ(refusal(ors + ")"), 601);
}

TEST(SocialQueries, AQueryStopsOnceItsWorkIsSpent) {
    testsupport::TempDir folder;
    // The store is created and closed first, so BoundedQueries opens a file that already exists.
    platform::Database made;
    ASSERT_TRUE(made.open(folder / "store.sqlite") && made.exec("CREATE TABLE t (x INTEGER)"));
    made.close();
    cloud::BoundedQueries queries(folder / "store.sqlite", 1'000'000);
    // The query counts up to its bound value one row at a time, so that value sets the work: 1000
    // fits the budget of 1'000'000, and 10'000'000 does not.
    const std::string counting =
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?) SELECT count(*) FROM c";
    std::int64_t counted = 0;
    const auto count = [&](const cloud::BoundedQueries::Row& row) { counted = row.integer(0); };
    EXPECT_EQ(queries.run(counting, {std::int64_t{1000}}, count), cloud::BoundedQueries::Outcome::done);
    EXPECT_EQ(counted, 1000);
    EXPECT_EQ(queries.run(counting, {std::int64_t{10'000'000}}, count), cloud::BoundedQueries::Outcome::tooMuchWork);
    // A query SQLite cannot prepare is told apart from one that ran out of budget.
    EXPECT_EQ(queries.run("SELECT nothing FROM nowhere", {}, count), cloud::BoundedQueries::Outcome::failed);
    EXPECT_EQ(queries.run(counting, {std::int64_t{5}}, count), cloud::BoundedQueries::Outcome::done)
        << "the connection is lent again, without the last one's budget";
    // The count was 1000 after the first run, so 5 shows that the row callback ran again after the
    // two failed queries.
    EXPECT_EQ(counted, 5);
}

}  // namespace
