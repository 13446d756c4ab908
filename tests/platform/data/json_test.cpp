// JSON helpers: failures give an error value and one log line, never an exception.
#include <gtest/gtest.h>

#include "support/log_capture.h"

using testsupport::LogCapture;
#include "platform/data/json.h"

using namespace platform;

namespace {

TEST(Json, ParsesAndWritesBack) {
    auto value = parseJson(R"({"accessKey":"AK","n":[1,2.5,null,true],"s":"caf\u00e9"})");
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["accessKey"], "AK");
    EXPECT_EQ((*value)["s"], "caf\xc3\xa9");
    EXPECT_EQ(writeJson(*value), R"({"accessKey":"AK","n":[1,2.5,null,true],"s":"café"})");
}

TEST(Json, BadTextGivesAnErrorValueAndALogLineWithoutTheText) {
    const char* cases[] = {"", "{\"secretKey\":", "{\"secretKey\":\"abc\"", "garbage", "[1,2,]", "{} trailing",
                           "\"\xff\xfe\""};
    // Each text gets its own LogCapture, so the count of one line below belongs to that parse
    // alone.
    for (const char* text : cases) {
        LogCapture log;
        std::string error;
        auto value = parseJson(text, "token answer", &error);
        EXPECT_FALSE(value) << text;
        EXPECT_FALSE(error.empty()) << text;
        ASSERT_EQ(log.count(), 1u) << text;
        EXPECT_NE(log.lines()[0].find("token answer"), std::string::npos) << log.lines()[0];
        EXPECT_EQ(log.lines()[0].find("secretKey"), std::string::npos) << log.lines()[0];
    }
}

TEST(Json, WritingInvalidUtf8DoesNotThrow) {
    // A lone ff byte is not valid UTF-8; it is written as U+FFFD, the bytes ef bf bd.
    Json value = {{"name", std::string("bad \xff byte")}};
    EXPECT_EQ(writeJson(value), "{\"name\":\"bad \xef\xbf\xbd byte\"}");
}

}  // namespace
