// The keychain stand-in against real files in a temporary folder.
#include "platform/storage/keychain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "support/python.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using platform::Keychain;

unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Collects every log line while it lives.
using testsupport::LogCapture;

class KeychainTest : public ::testing::Test {
protected:
    testsupport::TempDir temp;
    std::filesystem::path folder = temp / "Library/Keychains";
};

TEST_F(KeychainTest, ValuesSurviveReopenAndChanges) {
    const std::string binary("\x00\x01\xff\x7f\"\\ ok", 9);
    {
        Keychain keychain(folder);
        EXPECT_FALSE(keychain.get("missing").has_value());
        ASSERT_TRUE(keychain.set("com.kivora.vantoro.voreve.UID", "0123456789abcdef0123456789abcdef"));
        ASSERT_TRUE(keychain.set("binary", binary));
        ASSERT_TRUE(keychain.set("empty", ""));
        ASSERT_TRUE(keychain.set("replaced", "first"));
        ASSERT_TRUE(keychain.set("replaced", "second"));
        ASSERT_TRUE(keychain.set("removed", "gone soon"));
        ASSERT_TRUE(keychain.remove("removed"));
        EXPECT_TRUE(keychain.remove("never there"));
    }
    Keychain reopened(folder);
    EXPECT_EQ(reopened.get("com.kivora.vantoro.voreve.UID"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(reopened.get("binary"), binary);
    EXPECT_EQ(reopened.get("empty"), "");
    EXPECT_EQ(reopened.get("replaced"), "second");
    EXPECT_FALSE(reopened.get("removed").has_value());
    EXPECT_EQ(reopened.names(), (std::vector<std::string>{"binary", "com.kivora.vantoro.voreve.UID", "empty", "replaced"}));

    ASSERT_TRUE(reopened.removeAll());
    EXPECT_TRUE(Keychain(folder).names().empty());
}

// A file rewritten in place by someone else, at once and to the same size, is read anew.
TEST_F(KeychainTest, AFileChangedUnderneathIsReadAgain) {
    Keychain keychain(folder);
    ASSERT_TRUE(keychain.set("secret", "aaaa"));
    ASSERT_EQ(keychain.get("secret"), "aaaa");
    std::string text;
    {
        std::ifstream file(keychain.file(), std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(file), {});
    }
    const std::size_t at = text.find("61616161");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, 8, "62626262");
    std::ofstream(keychain.file(), std::ios::binary | std::ios::trunc) << text;
    EXPECT_EQ(keychain.get("secret"), "bbbb");
}

TEST_F(KeychainTest, FileIsPrivateAndReadableByAnIndependentReader) {
    // A folder made earlier with open permissions is closed on the next write.
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    Keychain keychain(folder);
    ASSERT_TRUE(keychain.set("item", "value"));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(keychain.file()), 0600u);
    ASSERT_TRUE(keychain.set("item", "again"));  // still private after a rewrite
    EXPECT_EQ(modeOf(keychain.file()), 0600u);

    auto check = testsupport::runPython(
        "import json,sys\n"
        "d=json.load(open(sys.argv[1]))\n"
        "print(bytes.fromhex(d['items']['item']).decode())\n",
        {keychain.file().string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output, "again\n");
    // Nothing left behind from the atomic writes.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST_F(KeychainTest, ValuesNeverReachTheLog) {
    LogCapture capture;
    Keychain keychain(folder);
    const std::string secret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYSECRET";
    ASSERT_TRUE(keychain.set("com.kivora.vantoro.voreve.AWSSecretKey", secret));
    EXPECT_EQ(keychain.get("com.kivora.vantoro.voreve.AWSSecretKey"), secret);
    // A failed write logs too: the folder's place is taken by a file.
    testsupport::writeFile(temp / "blocked", "x");
    Keychain blocked(temp / "blocked");
    EXPECT_FALSE(blocked.set("com.kivora.vantoro.voreve.KEY", secret));
    // And a damaged file.
    testsupport::writeFile(keychain.file(), "{ not json " + secret);
    EXPECT_FALSE(keychain.get("com.kivora.vantoro.voreve.AWSSecretKey").has_value());

    std::string log = capture.all();
    EXPECT_NE(log.find("com.kivora.vantoro.voreve.KEY"), std::string::npos) << log;
    EXPECT_EQ(log.find(secret), std::string::npos) << log;
}

TEST_F(KeychainTest, DamagedFileReadsEmptyAndIsKeptAside) {
    const std::vector<std::string> damaged = {
        "not json at all",
        "[1, 2, 3]",
        R"({"version": 1})",
        R"({"version": 1, "items": {"a": 5}})",
        R"({"version": 1, "items": {"a": "abc"}})",   // odd hex
        R"({"version": 1, "items": {"a": "zz"}})",    // not hex
    };
    for (size_t n = 0; n < damaged.size(); ++n) {
        SCOPED_TRACE(damaged[n]);
        LogCapture capture;
        Keychain keychain(folder);
        testsupport::writeFile(keychain.file(), damaged[n]);
        EXPECT_FALSE(keychain.get("a").has_value());
        EXPECT_NE(capture.all().find("damaged"), std::string::npos);
        // The damaged bytes are kept beside it; earlier ones are not overwritten.
        std::filesystem::path aside = keychain.file().string() + (n == 0 ? ".damaged" : ".damaged-" + std::to_string(n));
        EXPECT_EQ(testsupport::readFile(aside), damaged[n]);
        // The keychain works again from empty.
        ASSERT_TRUE(keychain.set("a", "fresh"));
        EXPECT_EQ(Keychain(folder).get("a"), "fresh");
        std::filesystem::remove(keychain.file());
    }
}

TEST_F(KeychainTest, AFileThatCannotBeReadIsNeitherMovedAsideNorReplaced) {
    Keychain keychain(folder);
    // Something in the file's place that is not a file: nothing can be read or stored, and it
    // stays where it is.
    std::filesystem::create_directories(keychain.file() / "kept");
    LogCapture capture;
    EXPECT_FALSE(keychain.get("a").has_value());
    EXPECT_FALSE(keychain.set("a", "new value"));
    EXPECT_TRUE(keychain.names().empty());
    EXPECT_TRUE(std::filesystem::is_directory(keychain.file() / "kept"));
    EXPECT_FALSE(std::filesystem::exists(keychain.file().string() + ".damaged"));
    EXPECT_TRUE(capture.contains("cannot read")) << capture.all();
    EXPECT_FALSE(capture.contains("damaged")) << capture.all();
}

TEST_F(KeychainTest, ConcurrentWritersLoseNoItem) {
    constexpr int kThreads = 4, kItems = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            Keychain keychain(folder);  // separate instances over one folder, as two subsystems would
            for (int i = 0; i < kItems; ++i) {
                std::string name = "item-" + std::to_string(t) + "-" + std::to_string(i);
                EXPECT_TRUE(keychain.set(name, name + "-value"));
            }
        });
    for (auto& thread : threads) thread.join();
    Keychain keychain(folder);
    EXPECT_EQ(keychain.names().size(), size_t{kThreads * kItems});
    EXPECT_EQ(keychain.get("item-3-24"), "item-3-24-value");
}

}  // namespace
