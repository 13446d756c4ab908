// vantoro-cloud's store makes writes durable before they are acknowledged: makeDurable() syncs
// the write-ahead log once for all the commits made before it, by this process's writer or by
// another process, and not at all when nothing was committed since the last sync; writers that
// come together share syncs.
#include "cloud_store.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/python.h"
#include "support/temp_dir.h"

namespace {

TEST(CloudStore, WritesAreSyncedOnceForAllCommittedBeforeAndNotWithoutOne) {
    testsupport::TempDir folder;
    cloud::CloudStore store;
    std::string error;
    ASSERT_TRUE(store.open(folder.path(), &error)) << error;
    ASSERT_TRUE(store.database().exec("CREATE TABLE kept (n INTEGER)"));
    store.makeDurable();
    const long first = store.syncs();
    EXPECT_GE(first, 1);
    store.makeDurable();
    EXPECT_EQ(store.syncs(), first) << "nothing committed since";

    ASSERT_TRUE(store.database().exec("INSERT INTO kept VALUES (1)"));
    store.makeDurable();
    EXPECT_EQ(store.syncs(), first + 1);

    // Another process's commit is synced too.
    const auto other = testsupport::runSqlite((folder.path() / "cloud.sqlite").string(), "INSERT INTO kept VALUES (2)");
    ASSERT_EQ(other.exitCode, 0) << other.output;
    store.makeDurable();
    EXPECT_EQ(store.syncs(), first + 2);

    // Eight writers, each committing and waiting for its write to be durable, 50 times: at most
    // one sync a write, and every write made.
    std::vector<std::thread> writers;
    for (int w = 0; w < 8; ++w)
        writers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                {
                    std::lock_guard lock(store.lock());
                    store.database().exec("INSERT INTO kept VALUES (3)");
                }
                store.makeDurable();
            }
        });
    for (auto& writer : writers) writer.join();
    EXPECT_LE(store.syncs(), first + 2 + 400);
    const auto count = testsupport::runPython(
        "import sqlite3, sys\nprint(sqlite3.connect(sys.argv[1]).execute('SELECT COUNT(*) FROM kept').fetchone()[0])\n",
        {(folder.path() / "cloud.sqlite").string()});
    EXPECT_EQ(count.output, "402\n");
}

}  // namespace
