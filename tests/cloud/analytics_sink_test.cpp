// The analytics sink of vantoro-cloud: batches sent by Python's gzip are kept record by record
// and printed back as JSON lines; a batch sent again after a lost answer is kept once; broken
// bodies are refused; scripted answers answer uploads without keeping them; the analytics
// service's batches are kept with their parameters; a flood of uploads and events keeps the
// store within its bounds, the oldest dropped first and counted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>

#include "platform/data/gzip.h"
#include "platform/data/json.h"
#include "support/cloud_process.h"
#include "support/python.h"

namespace {

// Each test gets its own cloud process, because gtest builds a new fixture object per test and the
// process is a member of it. Uploads go in over HTTP and are read back by running the same program
// as a separate command on the server's data directory, so what the tests see has passed through
// the store on disk.
class CloudAnalytics : public ::testing::Test {
protected:
    // Returns -1 when no HTTP answer came at all, so a lost connection shows up as a wrong status
    // in the caller's comparison. The fixed install id sent here is the one the raw rows are
    // checked for.
    int post(const std::string& path, const std::string& body, const std::string& type) {
        httplib::Client client("127.0.0.1", cloud.port());
        httplib::Result answer = client.Post(path.c_str(), {{"x-install-id", "install-1"}}, body, type.c_str());
        return answer ? answer->status : -1;
    }
    // A failing command is recorded without stopping the test, and its output is still returned
    // for the caller to compare.
    std::string printed(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> command = {testsupport::CloudProcess::program().string(), "analytics", "--data-dir",
                                            cloud.dataDir().string()};
        command.insert(command.end(), extra.begin(), extra.end());
        const testsupport::ProcessResult result = testsupport::runCommand(command);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }
    // The bytes pass through files rather than through the captured output, which keeps the binary
    // gzip data intact.
    static std::string gzipped(const std::string& text) {
        testsupport::TempDir dir;
        testsupport::writeFile(dir / "in", text);
        const testsupport::ProcessResult zipped = testsupport::runPython(
            "import gzip, sys\nopen(sys.argv[2], 'wb').write(gzip.compress(open(sys.argv[1], 'rb').read()))\n",
            {(dir / "in").string(), (dir / "out").string()});
        EXPECT_EQ(zipped.exitCode, 0) << zipped.output;
        return testsupport::readFile(dir / "out");
    }

    testsupport::CloudProcess cloud;
};

// The header line comes first, since a record before its header is refused. The escaped quotes in
// the last line check that text needing JSON escapes comes back unchanged.
const std::string kBatch =
    "{\"seq\":1,\"pa\":1368612000,\"dt\":\"h\",\"u\":\"batch-1\",\"attrs\":{\"dt\":\"a\"}}\n"
    "{\"dt\":\"s\",\"u\":\"s-1\",\"ct\":1368612000,\"nth\":1,\"dd\":\"1\",\"sl\":\"0\"}\n"
    "{\"dt\":\"e\",\"u\":\"e-1\",\"au\":\"k\",\"su\":\"s-1\",\"n\":\"Start \\\"quoted\\\"\",\"v\":\"0.00\",\"ct\":1368612001}\n";
constexpr const char* kUploads = "/api/v2/applications/com-kivora-vantoro/uploads";

TEST_F(CloudAnalytics, KeepsEveryRecordOnceAndPrintsThemAsJsonLines) {
    const std::string body = gzipped(kBatch);
    EXPECT_EQ(post(kUploads, body, "application/x-gzip"), 200);
    EXPECT_EQ(post(kUploads, body, "application/x-gzip"), 200);  // sent again: kept once
    // Compared byte for byte: key order, escapes, record order and the final newline must all
    // match what was sent.
    EXPECT_EQ(printed(), kBatch);
    EXPECT_EQ(printed({"--since", "4102444800"}), "");  // nothing received after 2100

    // Each upload is kept too, as sent.
    const testsupport::ProcessResult raw = testsupport::runPython(
        "import sqlite3, sys\n"
        "rows = sqlite3.connect(sys.argv[1]).execute('SELECT app_key, install_id, text FROM analytics_uploads').fetchall()\n"
        "print(len(rows), rows[0][0], rows[0][1], rows[0][2].count(b'\\n'), end='')\n",
        {(cloud.dataDir() / "cloud.sqlite").string()});
    // Two rows although the records were kept once: repeated records are dropped, repeated uploads
    // are not. The 3 counts the newlines of kBatch, so the stored text is the inflated one.
    EXPECT_EQ(raw.output, "2 com-kivora-vantoro install-1 3");
}

TEST_F(CloudAnalytics, RefusesBodiesThatAreNotBatches) {
    const std::pair<const char*, std::string> cases[] = {
        {"not gzip", "plain text"},
        {"not JSON", gzipped("{\"seq\":1,\"dt\":\"h\",\"u\":\"x\"}\nnot json\n")},
        {"a record before its header", gzipped("{\"dt\":\"e\",\"u\":\"e\"}\n")},
        {"a header without u", gzipped("{\"seq\":1,\"dt\":\"h\"}\n")},
    };
    for (const auto& [what, body] : cases) EXPECT_EQ(post(kUploads, body, "application/x-gzip"), 400) << what;
    // The "not JSON" body starts with a valid header, so an empty output also shows that a batch
    // is refused whole, not kept up to its bad line.
    EXPECT_EQ(printed(), "");
}

TEST_F(CloudAnalytics, ScriptedAnswersAnswerTheNextUploadsWithoutKeepingThem) {
    // The statuses are handed over through the data directory while the server runs, and are used
    // up one per upload in the order given.
    const testsupport::ProcessResult script = testsupport::runCommand(
        {testsupport::CloudProcess::program().string(), "analytics-answer", "503", "429", "--data-dir",
         cloud.dataDir().string()});
    ASSERT_EQ(script.exitCode, 0) << script.output;
    const std::string body = gzipped(kBatch);
    EXPECT_EQ(post(kUploads, body, "application/x-gzip"), 503);
    EXPECT_EQ(post(kUploads, body, "application/x-gzip"), 429);
    EXPECT_EQ(printed(), "");
    // With both scripted answers spent, the same body is handled normally. Had a refused try been
    // kept, the output before this would not have been empty.
    EXPECT_EQ(post(kUploads, body, "application/x-gzip"), 200);
    EXPECT_EQ(printed(), kBatch);
    EXPECT_NE(testsupport::runCommand({testsupport::CloudProcess::program().string(), "analytics-answer", "abc",
                                       "--data-dir", cloud.dataDir().string()})
                  .exitCode,
              0);
}

TEST_F(CloudAnalytics, KeepsTheServiceEventsAndAttributions) {
    const std::string batch =
        R"({"apiKey":"K","events":[{"session":"S","name":"StartLevel","parameters":{"LevelDesc":1},"time":1368612000}]})";
    EXPECT_EQ(post("/analytics-service/v1/events", batch, "application/json"), 200);
    EXPECT_EQ(post("/analytics-service/v1/events", "{\"events\":3}", "application/json"), 400);
    // A refusal names what is wrong, and nothing of the batch is kept.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"events":[{"name":"A","session":7}]})", "event 0: \"session\" must be a text\n"},
        {R"({"events":[{"name":"A"},{"name":"B","time":"soon"}]})", "event 1: \"time\" must be a number\n"},
        {R"({"events":[{"name":"A","parameters":[1]}]})", "event 0: \"parameters\" must be an object\n"},
        {R"({"events":[{"session":"S"}]})", "event 0: \"name\" must be a text\n"},
    };
    // Uses its own client instead of post(), because the answer's text is checked as well as its
    // status.
    for (const auto& [events, why] : bad) {
        httplib::Client client("127.0.0.1", cloud.port());
        const httplib::Result answer = client.Post("/analytics-service/v1/events", events, "application/json");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400) << events;
        EXPECT_EQ(answer->body, why);
    }
    // One line only: event "A", valid by itself but sent beside a bad event 1, was not kept. The
    // time was sent as an integer and is printed as a floating-point number.
    EXPECT_EQ(printed({"--service"}),
              "{\"session\":\"S\",\"name\":\"StartLevel\",\"parameters\":{\"LevelDesc\":1},\"time\":1368612000.0}\n");
    EXPECT_EQ(post("/fb_install/com-kivora-vantoro", "fb_attrib_first=a", "application/x-www-form-urlencoded"), 200);
}

// Small bounds (2.5 MB in all, 1.6 MB an application) against 40 uploads that inflate to 250 KB
// each (about 520 KB kept: the text and its records) from two applications, and a few batches of
// the analytics service's events: 20 MB and more were they all kept.
TEST(CloudAnalyticsBounds, AFloodOfUploadsAndEventsKeepsTheStoreWithinItsBoundsDroppingTheOldestFirst) {
    testsupport::CloudProcess cloud({"--analytics-bytes", "2500000", "--analytics-app-bytes", "1600000"});
    ASSERT_TRUE(cloud.running());
    httplib::Client client("127.0.0.1", cloud.port());
    client.set_read_timeout(120, 0);
    // Shared by the uploads and the searches at the end, so both use exactly the same header line.
    const auto header = [](const std::string& batch) {
        return "{\"seq\":1,\"dt\":\"h\",\"u\":\"" + batch + "\"}\n";
    };
    // Ids join the batch name and the index ("a0-0", "a0-1"), so no record is taken for a repeat
    // of another. With 125 records an upload holds 126 lines, its header included.
    const auto upload = [&](const std::string& app, const std::string& batch, int records) {
        std::string text = header(batch);
        for (int i = 0; i < records; ++i)
            text += "{\"dt\":\"e\",\"u\":\"" + batch + "-" + std::to_string(i) + "\",\"n\":\"" + std::string(1950, 'x') + "\"}\n";
        const auto body = platform::gzipCompress(text);
        const auto answer = client.Post(("/api/v2/applications/" + app + "/uploads").c_str(), *body, "application/x-gzip");
        return answer ? answer->status : -1;
    };
    // At about 520 KB each, no more than three of these fit in 1.6 MB, yet every upload must be
    // answered 200: room is made by dropping older ones, not by refusing new ones.
    for (int i = 0; i < 30; ++i) ASSERT_EQ(upload("app-a", "a" + std::to_string(i), 125), 200) << i;
    for (int i = 0; i < 10; ++i) ASSERT_EQ(upload("app-b", "b" + std::to_string(i), 125), 200) << i;
    // One that would keep more than an application may keep by itself is refused, and keeps nothing.
    EXPECT_EQ(upload("app-c", "c0", 1000), 413);
    const std::string events = R"({"apiKey":"service","events":[)" + [] {
        std::string list;
        for (int i = 0; i < 100; ++i) list += std::string(i ? "," : "") + R"({"name":"E","parameters":{"p":")" + std::string(4000, 'y') + "\"}}";
        return list;
    }() + "]}";
    // Six batches of 100 events with 4000 characters each come to about 2.4 MB, more than one
    // application may keep, so some events have to be dropped.
    for (int i = 0; i < 6; ++i) {
        const auto answer = client.Post("/analytics-service/v1/events", events, "application/json");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200) << answer->body;
    }

    const auto kept = platform::parseJson(cloud.command({"analytics", "--kept"}));
    ASSERT_TRUE(kept) << cloud.command({"analytics", "--kept"});
    const platform::Json& apps = (*kept)["applications"];
    EXPECT_LE((*kept)["bytes"].get<long long>(), 2500000) << kept->dump();
    long long keptUploads = 0, keptRecords = 0;
    for (const auto& [name, app] : apps.items()) {
        EXPECT_LE(app["bytes"].get<long long>(), 1600000) << name;
        keptUploads += app["uploads"].get<long long>();
        keptRecords += app["records"].get<long long>();
    }
    EXPECT_FALSE(apps.contains("app-c"));
    ASSERT_TRUE(apps.contains("app-b") && apps.contains("service")) << "the newest are kept: " << kept->dump();
    EXPECT_GE(apps["app-b"]["uploads"].get<long long>(), 1);
    EXPECT_GE(apps["service"]["events"].get<long long>(), 100);
    const platform::Json& dropped = (*kept)["dropped"];
    // 30 uploads of app-a and 10 of app-b make 40: each is either kept or counted as dropped. The
    // refused one of app-c belongs to neither.
    EXPECT_EQ(dropped["uploads"].get<long long>() + keptUploads, 40) << kept->dump();
    // Holds only if an upload is dropped together with all its records, never in part.
    EXPECT_EQ(dropped["records"].get<long long>(), dropped["uploads"].get<long long>() * 126)
        << "each with its header and records";
    EXPECT_EQ(keptRecords, keptUploads * 126);
    EXPECT_GT(dropped["events"].get<long long>(), 0);

    // The oldest went first: the first batch is no longer printed, the last one is.
    const std::string printed = cloud.command({"analytics"});
    // The search is for the whole header line, so records with ids such as "a0-5" cannot match it.
    EXPECT_EQ(printed.find(header("a0")), std::string::npos);
    EXPECT_NE(printed.find(header("b9")), std::string::npos);
    // And the store's files stay near the bounds.
    std::uintmax_t bytes = 0;
    // SQLite's write-ahead log can hold recent pages not yet moved to the main file, so both sizes
    // count; the log may also be absent.
    for (const char* file : {"cloud.sqlite", "cloud.sqlite-wal"})
        if (std::filesystem::exists(cloud.dataDir() / file)) bytes += std::filesystem::file_size(cloud.dataDir() / file);
    // 12 MB leaves room above the 2.5 MB bound for the database's own overhead, yet stays well
    // below the 20 MB an unbounded store would reach.
    EXPECT_LT(bytes, 12u << 20) << "the store's files";
}

}  // namespace
