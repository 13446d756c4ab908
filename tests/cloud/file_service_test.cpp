// The file server of vantoro-cloud: the shipped documents with entity tags, conditional GETs,
// documents replaced by put-file while the server runs and kept across restarts, refused
// paths, and a damaged store answering 500.
#include <gtest/gtest.h>
#include <httplib.h>


#include "files/file_service.h"
#include "platform/data/json.h"
#include "support/cloud_process.h"
#include "support/python.h"

namespace {

// Checks document serving from outside, by running a server process and speaking HTTP to it. gtest
// builds a new fixture for each test, so each has its own `cloud` object, and what one test puts
// or breaks is not meant to reach the next. Reads go through `get`, while changes go through the
// process helper or the program's own command line. Tests that compare states take a tag or an
// answer first, make the change, then ask again.
class CloudFiles : public ::testing::Test {
protected:
    // Builds a client for each call and asks `cloud` for the port each time, so a request after a
    // restart relies on no earlier connection. The result is false when no answer came at all,
    // which is why tests assert it before reading the status.
    httplib::Result get(const std::string& path, const httplib::Headers& headers = {}) {
        httplib::Client client("127.0.0.1", cloud.port());
        return client.Get(path.c_str(), headers);
    }
    testsupport::CloudProcess cloud;
};

TEST_F(CloudFiles, ServesTheShippedDocumentsWithEntityTags) {
    ASSERT_TRUE(cloud.running());
    for (const char* path : {"/vantoro/config.json", "/vantoro/ab.json", "/vantoro/icone114.png"}) {
        SCOPED_TRACE(path);
        httplib::Result answer = get(path);
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 200);
        // The expected tag is worked out from the received body, so header and bytes must belong
        // together without a tag being written into the test.
        EXPECT_EQ(answer->get_header_value("ETag"), cloud::FileService::entityTag(answer->body));
        if (std::string(path).ends_with(".json")) {
            EXPECT_TRUE(platform::parseJson(answer->body)) << answer->body;
            EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json");
        } else {
            // The eight bytes are the signature that opens every PNG file.
            EXPECT_EQ(answer->body.substr(0, 8), "\x89PNG\r\n\x1a\n");
        }
    }
    EXPECT_TRUE(platform::parseJson(get("/vantoro/config.json")->body)->contains("defaults"));
    EXPECT_EQ(get("/vantoro/nothing.json")->status, 404);
    EXPECT_EQ(get("/elsewhere")->status, 404);
}

TEST_F(CloudFiles, AnswersNotModifiedWhenTheTagIsNamed) {
    const std::string tag = get("/vantoro/config.json")->get_header_value("ETag");
    // If-None-Match may hold a weak tag, a list or a star. With a list one match is enough:
    // `"other", ` followed by the current tag gives 304, while `"other"` alone gives 200.
    const struct {
        std::string ifNoneMatch;
        int status;
    } cases[] = {
        {tag, 304}, {"W/" + tag, 304}, {"\"other\", " + tag, 304}, {"*", 304}, {"\"other\"", 200}, {"", 200},
    };
    for (const auto& c : cases) {
        httplib::Result answer = get("/vantoro/config.json", {{"If-None-Match", c.ifNoneMatch}});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status) << c.ifNoneMatch;
        EXPECT_EQ(answer->get_header_value("ETag"), tag);
        if (c.status == 304) {
            EXPECT_TRUE(answer->body.empty());
        }
    }
}

TEST_F(CloudFiles, PutFileReplacesADocumentWhileRunningAndAcrossRestarts) {
    const std::string before = get("/vantoro/ab.json")->get_header_value("ETag");
    ASSERT_TRUE(cloud.putFile("/vantoro/ab.json", "{\"kABTEST_x\": {}}"));
    // Sending the old tag makes the 200 meaningful: had the document's tag stayed the same, the
    // answer would be 304.
    httplib::Result changed = get("/vantoro/ab.json", {{"If-None-Match", before}});
    ASSERT_EQ(changed->status, 200);
    EXPECT_EQ(changed->body, "{\"kABTEST_x\": {}}");
    const std::string after = changed->get_header_value("ETag");
    EXPECT_NE(after, before);
    ASSERT_TRUE(cloud.putFile("/vantoro/ab.json", "{\"kABTEST_x\": {}}"));  // same bytes, same tag
    EXPECT_EQ(get("/vantoro/ab.json", {{"If-None-Match", after}})->status, 304);
    ASSERT_TRUE(cloud.putFile("/vantoro/new.html", "<p>hi</p>"));
    EXPECT_EQ(get("/vantoro/new.html")->get_header_value("Content-Type"), "text/html; charset=utf-8");

    // After the restart the replaced text must come from what was stored, as the first process and
    // its memory are gone.
    cloud.stop();
    ASSERT_TRUE(cloud.start());
    EXPECT_EQ(get("/vantoro/ab.json")->body, "{\"kABTEST_x\": {}}");
}

// The promo network's marketing images, one folder a campaign and device kind, with the time
// they were put as Last-Modified.
TEST_F(CloudFiles, ServesMarketingImagesWithTheirDates) {
    ASSERT_TRUE(cloud.putFile("/vantoro/mkt/ice-1/ipad/banner.png", "\x89PNG\r\n\x1a\n"));
    httplib::Result image = get("/vantoro/mkt/ice-1/ipad/banner.png");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->status, 200);
    EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
    // Python parses the header as a mail-style date and prints two booleans: within 600 seconds of
    // now, and ending in GMT.
    const testsupport::ProcessResult read = testsupport::runPython(
        "import email.utils, sys, time\n"
        "d = email.utils.parsedate_to_datetime(sys.argv[1])\n"
        "print(abs(d.timestamp() - time.time()) < 600, sys.argv[1].endswith(' GMT'))\n",
        {image->get_header_value("Last-Modified")});
    EXPECT_EQ(read.output, "True True\n") << image->get_header_value("Last-Modified");
    EXPECT_EQ(get("/vantoro/mkt/ice-1/ipad/other.png")->status, 404);
    EXPECT_EQ(get("/vantoro/mkt/ice-1/../ipad/banner.png")->status, 404);
}

TEST_F(CloudFiles, PutFileRefusesPathsOutsideTheDocuments) {
    // A real, readable source file leaves the path as the reason for refusal.
    const std::filesystem::path file = cloud.dataDir() / "doc.json";
    testsupport::writeFile(file, "{}");
    // Marketing paths need exactly three parts after `mkt`: `a/b` is one short, `a/b/c/d.png` one
    // over, and `a//x.png` has an empty one.
    for (const char* path : {"/etc/passwd", "/vantoro/../cloud.sqlite", "/vantoro/.hidden", "/vantoro/a/b", "vantoro/x",
                             "/vantoro/", "/vantoro/a b", "/vantoro/mkt/a/b", "/vantoro/mkt/../iphone/x.png",
                             "/vantoro/mkt/a/b/c/d.png", "/vantoro/mkt/a//x.png"}) {
        const testsupport::ProcessResult put = testsupport::runCommand(
            {testsupport::CloudProcess::program().string(), "put-file", path, file.string(), "--data-dir",
             cloud.dataDir().string()});
        EXPECT_NE(put.exitCode, 0) << path;
        EXPECT_NE(put.output.find("not a document path"), std::string::npos) << put.output;
    }
    // Here the path is acceptable and the source file is absent, so the failure comes from reading
    // it.
    const testsupport::ProcessResult missing = testsupport::runCommand(
        {testsupport::CloudProcess::program().string(), "put-file", "/vantoro/x.json", (cloud.dataDir() / "none").string(),
         "--data-dir", cloud.dataDir().string()});
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_EQ(testsupport::runCommand({testsupport::CloudProcess::program().string(), "--port", "http"}).exitCode, 2);
}

TEST_F(CloudFiles, AFailingStoreAnswers500) {
    // This first 200 shows the document was being served, so the later 500 is due to the broken
    // store.
    ASSERT_EQ(get("/vantoro/config.json")->status, 200);
    ASSERT_TRUE(cloud.breakFileStore());
    EXPECT_EQ(get("/vantoro/config.json")->status, 500);
}

}  // namespace
