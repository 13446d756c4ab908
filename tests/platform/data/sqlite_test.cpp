// The SQLite layer on real files: what it writes is read by Python's sqlite3; rows come
// back by index and by name; failures answer cleanly with SQLite's result codes.
#include <gtest/gtest.h>

#include <thread>

#include "support/log_capture.h"

using testsupport::LogCapture;
#include "platform/data/bound_statement.h"
#include "platform/data/database.h"
#include "platform/data/transaction.h"
#include "support/python.h"
#include "support/temp_dir.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Gives each test a database file with both tables in place. An ASSERT that fails in SetUp keeps
// the test body from running, so the tests may take the open database for granted.
class SqliteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.open(path));
        // One exec call runs all three statements. The timestamp column comes from the ALTER
        // without NOT NULL, which is why a game may be stored without a time, while facebookId and
        // blob_string must have a value.
        ASSERT_TRUE(db.exec(
            "CREATE TABLE game_history (game_id TEXT PRIMARY KEY, facebookId TEXT NOT NULL, blob_string TEXT NOT NULL);"
            "CREATE TABLE pending_uploads (id INTEGER PRIMARY KEY, facebookId TEXT NOT NULL, blob_string BLOB NOT NULL);"
            "ALTER TABLE game_history ADD timestamp REAL;"));
    }

    bool insertGame(const std::string& id, const std::string& owner, const std::string& text,
                    std::optional<double> time) {
        // Parameter numbers follow the column list written here, not the order of the table or of
        // the arguments: 2 is blob_string and 3 is facebookId.
        Statement insert = db.prepare(
            "INSERT INTO game_history (game_id, blob_string, facebookId, timestamp) VALUES (?, ?, ?, ?)");
        // The chain stops at the first bind that fails, and the statement is then not stepped, so
        // no half-bound row is written.
        bool bound = insert.bindText(1, id) && insert.bindText(2, text) && insert.bindText(3, owner) &&
                     (time ? insert.bindDouble(4, *time) : insert.bindNull(4));
        // An INSERT yields no rows, so Done is its only success; a broken constraint makes step
        // answer Error and the helper return false.
        return bound && insert.step() == Statement::Step::Done;
    }

    bool insertUpload(std::int64_t id, const std::string& owner, const Bytes& bytes) {
        Statement insert = db.prepare("INSERT INTO pending_uploads (id, blob_string, facebookId) VALUES (?, ?, ?)");
        return insert.bindInt64(1, id) && insert.bindBlob(2, bytes) && insert.bindText(3, owner) &&
               insert.step() == Statement::Step::Done;
    }

    // Members are destroyed in reverse order, so db goes before dir, the folder its file lives in.
    // path is built from dir and must stay below it.
    testsupport::TempDir dir;
    std::filesystem::path path = dir / "multiplayerDB.sqlite";
    Database db;
};

TEST_F(SqliteTest, PythonReadsWhatWasCommittedAndNothingRolledBack) {
    // The quotes and the DROP TABLE must arrive as plain text, because a bound value is never
    // parsed as SQL.
    const std::string quoted = "it's \"quoted\"; DROP TABLE game_history; --";
    // The length is given because the first byte is zero; read as a C string, the literal would
    // come out empty. The five bytes are 00 01 27 ff 00.
    const Bytes binary("\x00\x01'\xff\x00", 5);
    ASSERT_TRUE(insertGame("a_b", "fb1", quoted, 700000000.25));
    ASSERT_TRUE(insertGame("c_d", "guest", "", std::nullopt));
    ASSERT_TRUE(insertUpload(1, "fb1", binary));
    ASSERT_TRUE(insertUpload(2, "fb1", Bytes()));  // an empty blob is not NULL

    {
        // No commit is called on this transaction, so its destructor has to undo the insert of
        // lost_1.
        Transaction abandoned(db);  // goes out of scope without commit
        ASSERT_TRUE(abandoned.isActive());
        ASSERT_TRUE(insertGame("lost_1", "fb1", "x", 1.0));
    }
    ASSERT_TRUE(db.begin());
    ASSERT_TRUE(insertUpload(3, "fb1", "lost"));
    ASSERT_TRUE(db.rollback());
    {
        // After commit the transaction is no longer active, and its destructor must leave the row
        // alone: upload 4 shows up in Python's output.
        Transaction kept(db);
        ASSERT_TRUE(insertUpload(4, "guest", "kept"));
        ASSERT_TRUE(kept.commit());
        EXPECT_FALSE(kept.isActive());
    }
    EXPECT_FALSE(db.inTransaction());
    // The connection is closed first, so the other process reads the finished file with no
    // connection left open here.
    db.close();

    auto result = testsupport::runPython(
        "import sqlite3,sys\n"
        "c = sqlite3.connect(sys.argv[1])\n"
        "for row in c.execute('SELECT game_id, facebookId, blob_string, timestamp FROM game_history ORDER BY game_id'):\n"
        "    print(repr(row))\n"
        "for row in c.execute('SELECT id, facebookId, blob_string, typeof(blob_string) FROM pending_uploads ORDER BY id'):\n"
        "    print(repr(row))\n",
        {path.string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // lost_1 and upload 3 are missing because both were rolled back. typeof tells the empty blob
    // of upload 2 from NULL, and None is the time that c_d was stored without.
    EXPECT_EQ(result.output,
              "('a_b', 'fb1', 'it\\'s \"quoted\"; DROP TABLE game_history; --', 700000000.25)\n"
              "('c_d', 'guest', '', None)\n"
              "(1, 'fb1', b\"\\x00\\x01'\\xff\\x00\", 'blob')\n"
              "(2, 'fb1', b'', 'blob')\n"
              "(4, 'guest', b'kept', 'blob')\n");
}

TEST_F(SqliteTest, RowsComeBackByIndexAndByName) {
    ASSERT_TRUE(insertGame("g1", "fb1", "first", 10.5));
    ASSERT_TRUE(insertGame("g2", "fb1", "second", std::nullopt));
    ASSERT_TRUE(insertUpload(7, "fb1", Bytes("\x00z", 2)));

    // Columns are found by their AS names, so "blob" is known while the table's own name
    // blob_string gives -1.
    Statement select =
        db.prepare("SELECT blob_string AS 'blob', timestamp as 'timestamp' FROM game_history WHERE game_id = ? ");
    ASSERT_TRUE(select.isValid());
    EXPECT_EQ(select.columnCount(), 2);
    EXPECT_EQ(select.columnName(0), "blob");
    EXPECT_EQ(select.columnIndex("timestamp"), 1);
    EXPECT_EQ(select.columnIndex("blob_string"), -1);

    struct Expected {
        const char* id;
        bool found;
        const char* text;
        bool timeIsNull;
        double time;
    };
    // A NULL time reads as 0.0, so only isNull tells it from a stored zero. The "missing" row
    // shows that reading columns when there is no row gives the same empty values: "", NULL and
    // 0.0.
    const Expected cases[] = {{"g1", true, "first", false, 10.5}, {"g2", true, "second", true, 0.0},
                              {"missing", false, "", true, 0.0}};
    for (const auto& c : cases) {
        // SQLite refuses to bind to a statement that was stepped and not reset, so the reset has
        // to come first. On the first pass it runs on a statement that was never stepped and must
        // succeed too.
        ASSERT_TRUE(select.reset());
        ASSERT_TRUE(select.bindText(1, c.id));
        const Statement::Step step = select.step();
        EXPECT_EQ(step, c.found ? Statement::Step::Row : Statement::Step::Done) << c.id;
        EXPECT_EQ(select.columnText("blob"), c.text) << c.id;
        EXPECT_EQ(select.isNull("timestamp"), c.timeIsNull) << c.id;
        EXPECT_EQ(select.columnDouble("timestamp"), c.time) << c.id;
        // game_id is the primary key, so at most one row matches and the second step ends the
        // query.
        if (c.found) {
            EXPECT_EQ(select.step(), Statement::Step::Done) << c.id;
        }
    }

    Statement uploads = db.prepare("SELECT id as '_id', blob_string AS 'blob' FROM pending_uploads ORDER BY id ASC");
    ASSERT_EQ(uploads.step(), Statement::Step::Row);
    EXPECT_EQ(uploads.columnInt64("_id"), 7);
    EXPECT_EQ(uploads.columnInt(0), 7);
    EXPECT_EQ(uploads.columnBlob("blob"), Bytes("\x00z", 2));

    LogCapture log;
    // An unknown name and an index past the two columns both read as empty values. Between them
    // they log one line.
    EXPECT_EQ(uploads.columnText("no_such_column"), "");
    EXPECT_TRUE(uploads.isNull(5));
    EXPECT_EQ(log.count(), 1u);

    Statement max = db.prepare("SELECT MAX(id) AS 'maxId' FROM pending_uploads WHERE facebookId = ?");
    ASSERT_TRUE(max.bindText(1, "nobody"));
    // MAX without GROUP BY gives a row even when the WHERE matches nothing, so Step::Row alone
    // does not mean that an id was found; isNull has to be asked.
    ASSERT_EQ(max.step(), Statement::Step::Row);
    EXPECT_TRUE(max.isNull("maxId"));  // an empty table gives one row holding NULL
}

TEST_F(SqliteTest, FailuresAnswerWithResultCodes) {
    LogCapture log;
    Statement bad = db.prepare("SELEC nonsense");
    EXPECT_FALSE(bad.isValid());
    EXPECT_EQ(db.lastResultCode(), kSqlError);
    EXPECT_FALSE(db.lastErrorMessage().empty());
    // A statement that did not prepare can still be called: step answers Error and binding answers
    // false.
    EXPECT_EQ(bad.step(), Statement::Step::Error);
    EXPECT_FALSE(bad.bindInt(1, 1));
    EXPECT_FALSE(log.empty());

    ASSERT_TRUE(insertGame("dup", "fb1", "x", 1.0));
    EXPECT_FALSE(insertGame("dup", "fb1", "y", 2.0));  // primary key taken
    EXPECT_EQ(db.lastResultCode(), kSqlConstraint);

    Statement missingOwner = db.prepare("INSERT INTO game_history (game_id, blob_string, facebookId) VALUES (?, ?, ?)");
    // Leaving a parameter unbound is no error in itself. The NULL breaks facebookId's NOT NULL
    // rule only when the statement runs, so the failure comes from step.
    ASSERT_TRUE(missingOwner.bindText(1, "n") && missingOwner.bindText(2, "t"));  // parameter 3 stays NULL
    EXPECT_EQ(missingOwner.step(), Statement::Step::Error);
    EXPECT_EQ(missingOwner.lastResultCode(), kSqlConstraint);
    // sqlite3_reset returns the error of the step before it once more; this reset must answer true
    // all the same, since the statement is ready for use again.
    EXPECT_TRUE(missingOwner.reset());
    EXPECT_FALSE(missingOwner.bindInt(9, 1));  // no such parameter
    EXPECT_EQ(missingOwner.lastResultCode(), kSqlRange);
    // SQLite keeps bindings across a reset, so parameters 1 and 2 still hold their values and only
    // the third is needed.
    ASSERT_TRUE(missingOwner.bindText(3, "owner"));  // the same statement runs once fixed
    EXPECT_EQ(missingOwner.step(), Statement::Step::Done);

    EXPECT_FALSE(db.exec("COMMIT"));  // no transaction open
    EXPECT_FALSE(db.rollback());
}

TEST_F(SqliteTest, BoundStatementsTakeEachKindOfValue) {
    const std::string text = "it's";
    // Numbered parameters let each value be used twice. Columns 0 to 8 give the types of ?1 to ?9,
    // and columns 9 to 15 give the values of ?1, ?2, ?3, ?4, ?6, ?7 and ?9, so column 13 is ?6,
    // the two-byte blob.
    Statement row = bound(db,
                          "SELECT typeof(?1), typeof(?2), typeof(?3), typeof(?4), typeof(?5), typeof(?6), "
                          "typeof(?7), typeof(?8), typeof(?9), ?1, ?2, ?3, ?4, ?6, ?7, ?9",
                          7, std::int64_t{1} << 40, 0.25, text, "c", Blob{Bytes("\x00z", 2)}, Blob{Bytes()},
                          std::optional<int>(), std::optional<std::string>("some"));
    ASSERT_EQ(row.step(), Statement::Step::Row);
    // An empty Blob still binds as a blob, an empty optional as NULL, and a filled optional as the
    // type it holds.
    const char* types[] = {"integer", "integer", "real", "text", "text", "blob", "blob", "null", "text"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(row.columnText(i), types[i]) << i;
    EXPECT_EQ(row.columnInt(9), 7);
    // 2 to the power of 40 does not fit in 32 bits, so a value cut down to int on the way in or
    // out would show here.
    EXPECT_EQ(row.columnInt64(10), std::int64_t{1} << 40);
    EXPECT_EQ(row.columnDouble(11), 0.25);
    EXPECT_EQ(row.columnText(12), text);
    EXPECT_EQ(row.columnBlob(13), Bytes("\x00z", 2));
    EXPECT_EQ(row.columnBlob(14), Bytes());
    EXPECT_EQ(row.columnText(15), "some");

    ASSERT_TRUE(execute(db, "INSERT INTO pending_uploads (id, blob_string, facebookId) VALUES (?, ?, ?)", 3,
                        Blob{Bytes("\xff", 1)}, "fb1"));
    Statement stored = bound(db, "SELECT blob_string FROM pending_uploads WHERE id = ?", 3);
    ASSERT_EQ(stored.step(), Statement::Step::Row);
    EXPECT_EQ(stored.columnBlob(0), Bytes("\xff", 1));

    // A value without a parameter, a statement that does not prepare, one that fails as it runs.
    LogCapture log;
    // Two values for one parameter: the bind out of range makes the whole statement invalid
    // instead of dropping the extra value.
    EXPECT_FALSE(bound(db, "SELECT ?1", 1, 2).isValid());
    EXPECT_EQ(db.lastResultCode(), kSqlRange);
    EXPECT_FALSE(execute(db, "SELEC nonsense"));
    // Upload 3 was stored above, so this statement prepares and binds but breaks the primary key
    // as it runs.
    EXPECT_FALSE(execute(db, "INSERT INTO pending_uploads (id, blob_string, facebookId) VALUES (?, ?, ?)", 3,
                         Blob{Bytes("\x00", 1)}, "fb1"));
    EXPECT_EQ(db.lastResultCode(), kSqlConstraint);
}

TEST_F(SqliteTest, ClosedOrUnopenableDatabaseFailsCleanly) {
    LogCapture log;
    Database nowhere;
    // SQLite creates a missing file but not a missing folder, so this open has to fail.
    EXPECT_FALSE(nowhere.open(dir / "missing_folder" / "x.sqlite"));
    EXPECT_FALSE(nowhere.isOpen());
    EXPECT_NE(nowhere.lastResultCode(), kSqlOk);
    EXPECT_FALSE(nowhere.lastErrorMessage().empty());
    EXPECT_FALSE(nowhere.exec("CREATE TABLE t (a)"));
    EXPECT_FALSE(nowhere.prepare("SELECT 1").isValid());
    EXPECT_FALSE(nowhere.begin());
    EXPECT_FALSE(nowhere.inTransaction());
    // A Transaction on a database that is not open never becomes active, and its commit answers
    // false.
    Transaction none(nowhere);
    EXPECT_FALSE(none.isActive());
    EXPECT_FALSE(none.commit());
}

TEST_F(SqliteTest, MovedDatabaseKeepsWorkingAndStatementsMayOutliveIt) {
    Statement survivor;
    {
        // The fixture's db is left closed by the move, and stays so until the test ends.
        Database moved = std::move(db);
        EXPECT_FALSE(db.isOpen());
        ASSERT_TRUE(moved.isOpen());
        Database assigned;
        assigned = std::move(moved);
        // The statement is prepared after two moves, one by construction and one by assignment, so
        // the connection must have come through both.
        survivor = assigned.prepare("SELECT count(*) FROM game_history");
        ASSERT_TRUE(survivor.isValid());
    }  // every Database object is gone; the statement holds the connection
    ASSERT_EQ(survivor.step(), Statement::Step::Row);
    EXPECT_EQ(survivor.columnInt(0), 0);
    survivor.finalize();
    EXPECT_FALSE(survivor.isValid());
}

TEST_F(SqliteTest, WriterLockedOutAnswersBusyAfterItsTimeout) {
    Database other;
    ASSERT_TRUE(other.open(path));
    ASSERT_TRUE(other.setBusyTimeout(30ms));
    // BEGIN IMMEDIATE takes the write lock at once, and the insert below runs inside that
    // transaction. The lock is held until db.commit().
    ASSERT_TRUE(db.exec("BEGIN IMMEDIATE"));
    ASSERT_TRUE(insertGame("held", "fb1", "x", 1.0));

    // The other connection is used from a background thread, as the game's queues do.
    int code = -1;
    std::thread writer([&] {
        Statement insert = other.prepare("INSERT INTO pending_uploads (id, blob_string, facebookId) VALUES (1, x'00', 'b')");
        // The code is read from the statement while it still exists; it ends with the thread's
        // function.
        code = insert.step() == Statement::Step::Error ? insert.lastResultCode() : kSqlOk;
    });
    // join makes the thread's write to code visible here, so a plain int is enough.
    writer.join();
    EXPECT_EQ(code, kSqlBusy);
    EXPECT_EQ(other.lastResultCode(), kSqlBusy);

    ASSERT_TRUE(db.commit());
    // With the lock gone the same insert succeeds. Id 1 is still free, because the attempt that
    // met the busy database stored nothing.
    EXPECT_TRUE(other.exec("INSERT INTO pending_uploads (id, blob_string, facebookId) VALUES (1, x'00', 'b')"));
}

}  // namespace
