// The store's ledger as the record of money: every transaction is in the ledger file itself when
// the store answers; a damaged ledger is moved aside with a message and its readable rows kept
// (past a damaged page too);
// a write-ahead file that is not the ledger's, or that cannot be read whole, never costs a row
// silently; and a store whose ledger cannot be kept takes no payment. Checked with Python's
// sqlite3 as the independent reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/services/store.h"
#include "support/log_capture.h"
#include "support/python.h"
#include "support/temp_dir.h"

namespace {

using platform::StoreAnswer;
using platform::TransactionState;

std::filesystem::path catalogue() {
    const char* src = std::getenv("VANTORO_SOURCE_DIR");
    return std::filesystem::path(src ? src : ".") / "assets/store/catalog.json";
}

class StoreLedgerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Clock::setShared(&clock);
        platform::RunLoop::setMain(&loop);
        loop.adoptCurrentThread();
    }
    void TearDown() override {
        platform::RunLoop::setMain(nullptr);
        platform::Clock::setShared(nullptr);
    }
    // A store over the test's ledger that buys what it is asked for.
    std::unique_ptr<platform::Store> openStore() {
        auto store = std::make_unique<platform::Store>(catalogue(), ledger);
        store->setAnswer(StoreAnswer::Buy);
        return store;
    }
    // Buys each product and finishes it, as the game does once it has granted it.
    struct Finisher : platform::StoreObserver {
        platform::Store* store = nullptr;
        std::vector<TransactionState> states;
        void updatedTransactions(const platform::TransactionList& list) override {
            for (const auto& t : list) {
                states.push_back(t->state);
                if (t->state != TransactionState::Purchasing) store->finishTransaction(*t);
            }
        }
    };
    void buy(platform::Store& store, const std::vector<std::string>& products) {
        Finisher finisher;
        finisher.store = &store;
        store.addObserver(&finisher);
        for (const auto& id : products) store.addPayment(id);
        loop.advance(1);
        store.removeObserver(&finisher);
    }
    // "<product> <state> <finished>" a row, in order, read by Python from `file` alone.
    static std::string rowsIn(const std::filesystem::path& file) {
        return testsupport::runPython(
                   "import sqlite3,sys\n"
                   "c=sqlite3.connect(sys.argv[1])\n"
                   "for r in c.execute('select product,state,finished from transactions order by seq'): print(*r)\n",
                   {file.string()})
            .output;
    }

    testsupport::TempDir dir;
    std::filesystem::path ledger = dir / "Store/ledger.sqlite";
    platform::ManualClock clock{400000000.0};
    platform::RunLoop loop{clock};
};

TEST_F(StoreLedgerTest, EveryTransactionIsInTheLedgerFileItselfWhenTheStoreAnswers) {
    auto store = openStore();
    buy(*store, {"dedozedezoz.kidsMode", "dedozedezoz.fishes15"});
    // Only the file itself, copied alone while the store is still open: no side file holds a row.
    EXPECT_FALSE(std::filesystem::exists(ledger.string() + "-wal"));
    std::filesystem::copy_file(ledger, dir / "alone.sqlite");
    EXPECT_EQ(rowsIn(dir / "alone.sqlite"), "dedozedezoz.kidsMode 1 1\ndedozedezoz.fishes15 1 1\n");
    EXPECT_TRUE(store->isLedgerKept());
}

TEST_F(StoreLedgerTest, ADamagedLedgerIsMovedAsideWithAMessageAndItsReadableRowsKept) {
    struct Case {
        const char* what;
        std::string expectedRows;  // what the new ledger holds
        void (*damage)(const std::filesystem::path&);
    };
    const Case cases[] = {
        {"a header that is not SQLite's", "",
         [](const std::filesystem::path& f) {
             std::string bytes = testsupport::readFile(f);
             bytes.replace(0, 16, "not a database!!");
             testsupport::writeFile(f, bytes);
         }},
        {"its index page scrambled (the rows' page intact)", "dedozedezoz.superPenguin 1 1\ndedozedezoz.sahara 1 1\n",
         [](const std::filesystem::path& f) {
             std::string bytes = testsupport::readFile(f);
             for (size_t at = 2 * 4096 + 8; at < 2 * 4096 + 200 && at < bytes.size(); ++at) bytes[at] = '\xab';
             testsupport::writeFile(f, bytes);
         }},
        // SQLite finds nothing wrong with these, yet the ledger could record nothing in them.
        {"a column renamed in its schema", "",
         [](const std::filesystem::path& f) {
             std::string bytes = testsupport::readFile(f);
             const size_t at = bytes.find("original TEXT");
             ASSERT_NE(at, std::string::npos);
             bytes.replace(at, 8, "orignial");
             testsupport::writeFile(f, bytes);
         }},
        {"a trigger that refuses new rows", "dedozedezoz.superPenguin 1 1\ndedozedezoz.sahara 1 1\n",
         [](const std::filesystem::path& f) {
             testsupport::runPython("import sqlite3,sys\n"
                                    "c=sqlite3.connect(sys.argv[1])\n"
                                    "c.execute(\"create trigger no before insert on transactions "
                                    "begin select raise(abort, 'no'); end\")\n"
                                    "c.commit()\n",
                                    {f.string()});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir / "Store");
        {
            auto store = openStore();
            buy(*store, {"dedozedezoz.superPenguin", "dedozedezoz.sahara"});
        }
        c.damage(ledger);
        const std::string damaged = testsupport::readFile(ledger);
        testsupport::LogCapture log;
        auto store = openStore();
        EXPECT_TRUE(log.contains("the store's ledger was damaged: it is kept as ledger.sqlite.damaged")) << log.all();
        EXPECT_EQ(testsupport::readFile(ledger.string() + ".damaged"), damaged);
        EXPECT_EQ(rowsIn(ledger), c.expectedRows);
        // Later purchases are recorded in the new ledger.
        buy(*store, {"dedozedezoz.hawaii"});
        EXPECT_EQ(rowsIn(ledger), c.expectedRows + "dedozedezoz.hawaii 1 1\n");
    }
}

// A ledger of many transactions cut in half, or with one page of its rows scrambled in the middle:
// the rows on every page that is still whole come back, those past a damaged page too.
TEST_F(StoreLedgerTest, ALedgerCutShortOrWithADamagedPageKeepsTheRowsOfItsWholePages) {
    std::vector<std::string> products{"dedozedezoz.kidsMode"};
    products.insert(products.end(), 300, "dedozedezoz.fishes3");
    products.push_back("dedozedezoz.sahara");
    struct Case {
        const char* what;
        bool lastKept;  // the last row's page is whole
        void (*damage)(const std::filesystem::path&);
    };
    const Case cases[] = {
        {"cut in half", false,
         [](const std::filesystem::path& f) { std::filesystem::resize_file(f, std::filesystem::file_size(f) / 2); }},
        {"a page of its rows in the middle scrambled", true,
         [](const std::filesystem::path& f) {
             const std::string page = testsupport::runPython(
                                          "import sqlite3,sys\n"
                                          "c=sqlite3.connect(sys.argv[1])\n"
                                          "p=[r[0] for r in c.execute(\"select pageno from dbstat where name="
                                          "'transactions' and pagetype='leaf' order by path\")]\n"
                                          "print(p[len(p)//2])\n",
                                          {f.string()})
                                          .output;
             std::string bytes = testsupport::readFile(f);
             const size_t at = (std::stoul(page) - 1) * 4096;
             ASSERT_LE(at + 4096, bytes.size());
             bytes.replace(at, 4096, std::string(4096, '\xab'));
             testsupport::writeFile(f, bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir / "Store");
        {
            auto store = openStore();
            buy(*store, products);
        }
        c.damage(ledger);
        auto store = openStore();
        std::vector<std::string> rows;
        std::istringstream lines(rowsIn(ledger));
        for (std::string line; std::getline(lines, line);) rows.push_back(line);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), "dedozedezoz.kidsMode 1 1");
        EXPECT_GT(rows.size(), 2u);
        EXPECT_LT(rows.size(), products.size());
        EXPECT_EQ(rows.back() == "dedozedezoz.sahara 1 1", c.lastKept) << rows.back();
    }
}

TEST_F(StoreLedgerTest, AWriteAheadFileThatIsNotTheLedgersIsKeptAsideUnread) {
    {
        auto store = openStore();
        buy(*store, {"dedozedezoz.magicPenguin"});
    }
    // Another database's write-ahead file beside the ledger: SQLite would replay it over it.
    const auto made = testsupport::runPython(
        "import sqlite3,shutil,sys\n"
        "c=sqlite3.connect(sys.argv[1]); c.execute('pragma journal_mode=wal')\n"
        "c.execute('create table transactions(id,product,state,error,date,original,finished,seq)')\n"
        "c.execute(\"insert into transactions values('x','stranger',1,0,0,null,1,1)\"); c.commit()\n"
        "shutil.copy(sys.argv[1]+'-wal', sys.argv[2])\n",
        {(dir / "other.sqlite").string(), ledger.string() + "-wal"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    testsupport::LogCapture log;
    auto store = openStore();
    EXPECT_TRUE(log.contains("a write-ahead file that does not belong to it")) << log.all();
    EXPECT_TRUE(std::filesystem::exists(ledger.string() + "-wal.damaged"));
    ASSERT_EQ(store->ledger().size(), 1u);
    EXPECT_EQ(store->ledger()[0]->productIdentifier, "dedozedezoz.magicPenguin");
}

TEST_F(StoreLedgerTest, AnOlderLedgerInWriteAheadModeIsFoldedInAndUnreadableFramesAreToldOf) {
    // A ledger an older build kept in write-ahead mode, its rows still in the side file (copied
    // while its writer had it open), the last frame damaged.
    const auto made = testsupport::runPython(
        "import sqlite3,shutil,sys,os\n"
        "src=sys.argv[1]; dst=sys.argv[2]\n"
        "c=sqlite3.connect(src); c.execute('pragma journal_mode=wal'); c.execute('pragma wal_autocheckpoint=0')\n"
        "c.execute('create table transactions(id TEXT PRIMARY KEY, product TEXT NOT NULL, state INTEGER NOT NULL,"
        " error INTEGER NOT NULL, date REAL NOT NULL, original TEXT, finished INTEGER NOT NULL DEFAULT 0,"
        " seq INTEGER NOT NULL)'); c.commit()\n"
        "for i,p in enumerate(['dedozedezoz.superPenguin','dedozedezoz.brazil','dedozedezoz.rainbow']):\n"
        "  c.execute('insert into transactions values(?,?,1,0,0,null,1,?)',(str(i),p,i+1)); c.commit()\n"
        "os.makedirs(os.path.dirname(dst), exist_ok=True)\n"
        "shutil.copy(src, dst); shutil.copy(src+'-wal', dst+'-wal')\n"
        "w=bytearray(open(dst+'-wal','rb').read()); w[-100]^=0xff; open(dst+'-wal','wb').write(w)\n",
        {(dir / "older.sqlite").string(), ledger.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    testsupport::LogCapture log;
    auto store = openStore();
    EXPECT_TRUE(log.contains("its write-ahead file holds data that cannot be read")) << log.all();
    EXPECT_TRUE(std::filesystem::exists(ledger.string() + "-wal.damaged"));
    // What SQLite could read is folded into the file itself, which keeps no side file from now on.
    const auto rows = store->ledger();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]->productIdentifier, "dedozedezoz.brazil");
    EXPECT_FALSE(std::filesystem::exists(ledger.string() + "-wal"));
    EXPECT_EQ(rowsIn(ledger), "dedozedezoz.superPenguin 1 1\ndedozedezoz.brazil 1 1\n");
}

TEST_F(StoreLedgerTest, AStoreWhoseLedgerCannotBeKeptTakesNoPayment) {
    std::filesystem::create_directories(ledger);  // a folder where the file should be
    testsupport::LogCapture log;
    auto store = openStore();
    EXPECT_FALSE(store->isLedgerKept());
    EXPECT_TRUE(log.contains("purchases cannot be recorded, so the store takes none")) << log.all();
    Finisher finisher;
    finisher.store = store.get();
    store->addObserver(&finisher);
    store->addPayment("dedozedezoz.kidsMode");
    loop.advance(1);
    store->removeObserver(&finisher);
    EXPECT_EQ(finisher.states, (std::vector<TransactionState>{TransactionState::Purchasing, TransactionState::Failed}));
}

}  // namespace
