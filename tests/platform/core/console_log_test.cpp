// The console log: lines land in the file after the local time, standard error gets them only
// when asked, and the file is rotated at its limit with one older copy kept.
#include <gtest/gtest.h>

#include "platform/core/console_log.h"
#include "platform/core/log.h"
#include "support/temp_dir.h"

namespace {

TEST(ConsoleLog, LinesGoToTheFileWhichIsRotatedAtItsLimit) {
    testsupport::TempDir dir;
    const auto file = dir / "Library" / "Logs" / "vantoro.log";
    testing::internal::CaptureStderr();
    ASSERT_TRUE(platform::openConsoleLog(file, false, 200));
    platform::logLine("ta playando");
    platform::logf("estoque = %d", 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "quiet without --verbose";
    const std::string text = testsupport::readFile(file);
    EXPECT_NE(text.find(" ta playando\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" estoque = 3\n"), std::string::npos) << text;
    EXPECT_EQ(text[4], '-') << "each line starts with the date";
    for (int i = 0; i < 20; ++i) platform::logf("line %02d of the race", i);
    platform::closeConsoleLog();
    const std::string newest = testsupport::readFile(file);
    const std::string older = testsupport::readFile(file.string() + ".1");
    EXPECT_LE(newest.size(), 200u);
    EXPECT_NE(newest.find("line 19 of the race"), std::string::npos);
    EXPECT_FALSE(older.empty());
    EXPECT_EQ(older.find("ta playando"), std::string::npos) << "only one older copy is kept";

    testing::internal::CaptureStderr();
    ASSERT_TRUE(platform::openConsoleLog(file, true));
    platform::logLine("loud");
    platform::closeConsoleLog();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "loud\n");
    testsupport::writeFile(dir / "a-file", "x");
    EXPECT_FALSE(platform::openConsoleLog(dir / "a-file" / "vantoro.log", false));
}

}  // namespace
