// Percent-encoding: which bytes stay, how the others are written, and the slash of a path.
#include <gtest/gtest.h>

#include "platform/core/percent_encoding.h"

using platform::percentEncode;

TEST(PercentEncoding, UnreservedStayEveryOtherByteIsEscaped) {
    struct Case { std::string text; bool keepSlash; const char* encoded; };
    const Case cases[] = {
        {"aZ09-_.~", false, "aZ09-_.~"},
        {"a b+c=d&e", false, "a%20b%2Bc%3Dd%26e"},
        {"é", false, "%C3%A9"},  // each byte of its UTF-8, upper-case hex
        {std::string("\x00\x7f\xff", 3), false, "%00%7F%FF"},
        {"/a b/c", false, "%2Fa%20b%2Fc"},
        {"/a b/c", true, "/a%20b/c"},
        {"", false, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(percentEncode(c.text, c.keepSlash), c.encoded) << c.encoded;
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(percentEncode(one).size(), platform::isUnreserved(static_cast<unsigned char>(b)) ? 1u : 3u) << b;
    }
}
