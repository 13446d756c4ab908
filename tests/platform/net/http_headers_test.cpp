// Header lists: names match without regard to case, duplicates keep their order.
#include <gtest/gtest.h>

#include "platform/net/http_types.h"

using platform::HttpHeaders;

TEST(HttpHeaders, LookupIgnoresCaseAndSetReplacesEveryCase) {
    HttpHeaders headers;
    headers.add("ETag", "\"v1\"");
    headers.add("Set-Cookie", "a=1");
    headers.add("set-cookie", "b=2");

    EXPECT_EQ(headers.find("etag"), "\"v1\"");
    EXPECT_EQ(headers.value("ETAG"), "\"v1\"");
    EXPECT_EQ(headers.find("SET-COOKIE"), "a=1");  // the first of several
    EXPECT_FALSE(headers.find("Location").has_value());
    EXPECT_EQ(headers.value("Location"), "");

    headers.set("SET-cookie", "c=3");
    ASSERT_EQ(headers.fields().size(), 2u);
    EXPECT_EQ(headers.value("Set-Cookie"), "c=3");

    headers.remove("eTaG");
    EXPECT_FALSE(headers.contains("ETag"));
}
