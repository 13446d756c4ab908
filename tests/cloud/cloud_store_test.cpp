// vantoro-cloud's store makes writes durable before they are acknowledged: makeDurable() syncs
// the write-ahead log once for all the commits made before it, by this process's writer or by
// another process, and not at all when nothing was committed since the last sync; writers that
// come together share syncs. The running cloud answers a write only once its store was synced.
#include "store/cloud_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "raw_http.h"
#include "support/cloud_process.h"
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

// The cloud's syncs are held while a gate file exists (a library preloaded into it holds fsync
// and fdatasync): a write sent meanwhile (a short link kept) is not answered until the store is
// synced after it, and is answered once the syncs go on.
TEST(DurableWrites, AWriteIsAnsweredOnlyOnceTheStoreIsSyncedAfterIt) {
    testsupport::TempDir folder;
    const std::filesystem::path gate = folder.path() / "gate", held = folder.path() / "gate.held";
    testsupport::CloudProcess cloud({"--no-push-relay"},
                                    {std::string("LD_PRELOAD=") + VANTORO_SYNC_GATE_LIBRARY, "VANTORO_SYNC_GATE=" + gate.string()});
    ASSERT_TRUE(cloud.running());
    // The syncs go on before the cloud is stopped, pass or fail.
    const std::unique_ptr<void, std::function<void(void*)>> syncsGoOn(&cloud, [&](void*) { std::filesystem::remove(gate); });
    const std::string link = R"({"url":"vantoro://newgame?id=7&name=Ann"})";
    const std::string request = "POST / HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
                                std::to_string(link.size()) + "\r\n\r\n" + link;

    testsupport::writeFile(gate, "");
    cloudtest::RawConnection connection(cloud.port());
    ASSERT_TRUE(connection.send(request));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!std::filesystem::exists(held)) {
        ASSERT_FALSE(connection.answer(0.05)) << "answered before the store was synced";
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the store was never synced";
    }
    EXPECT_FALSE(connection.answer(1)) << "answered while the store's sync is held";
    std::filesystem::remove(gate);
    const auto answer = connection.answer(120);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 201) << answer->body;
}

}  // namespace
