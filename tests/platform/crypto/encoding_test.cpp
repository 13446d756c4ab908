// Base64 (RFC 4648 vectors, strict decoding), Base64url, hex, and secure random bytes.
#include <gtest/gtest.h>

#include "platform/crypto/encoding.h"
#include "platform/crypto/random_bytes.h"

using namespace platform;

namespace {

// Checks the text encodings in both directions against fixed pairs, then the inputs a decoder must
// refuse, and last the random byte source. Decoders return an optional, so the tests keep an empty
// result apart from a refused one. Base64url is only encoded here, and its two special characters
// count as invalid for base64Decode.
TEST(Base64, MatchesRfc4648VectorsBothWays) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(base64Encode(plain), encoded) << plain;
        EXPECT_EQ(base64Decode(encoded), std::optional<Bytes>(plain)) << encoded;
    }
}

TEST(Base64, UsesPlusAndSlashAndKeepsEveryByteValue) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += char(i);
    // The 24 bits split into the six-bit values 62, 63, 62, 63, which are the two symbols that
    // differ between the alphabets.
    EXPECT_EQ(base64Encode("\xfb\xff\xbf"), "+/+/");
    // 256 bytes are 85 groups of three and one left over, so this round trip also passes through
    // "==" padding.
    EXPECT_EQ(base64Decode(base64Encode(all)), std::optional<Bytes>(all));
}

TEST(Base64, UrlFormSwapsThoseTwoAndDropsThePadding) {
    EXPECT_EQ(base64UrlEncode("\xfb\xff\xbf"), "-_-_");
    EXPECT_EQ(base64UrlEncode("f"), "Zg");
    EXPECT_EQ(base64UrlEncode("fo"), "Zm8");
    EXPECT_EQ(base64UrlEncode("foo"), "Zm9v");
    EXPECT_EQ(base64UrlEncode(""), "");
}

TEST(Base64, InvalidTextGivesNothing) {
    // Covers missing, misplaced and excess padding, text after the padding, white space, a foreign
    // symbol and the Base64url alphabet.
    for (const char* text : {"Zg", "Zg=", "Zm9v!A==", "Z===", "====", "Zg==Zg==", "=Zg=", "Zm=v", "Zm9v\n",
                             "Zm9v YmFy", "Zm9-", "Zm9_"}) {
        EXPECT_FALSE(base64Decode(text)) << '"' << text << '"';
    }
}

TEST(Hex, EncodesLowercaseAndDecodesEitherCase) {
    // The explicit length is needed because the literal starts with a zero byte, which would
    // otherwise end the string at once.
    EXPECT_EQ(hexEncode(std::string("\x00\x0f\x10\xab\xff", 5)), "000f10abff");
    EXPECT_EQ(hexDecode("000F10aBfF"), std::optional<Bytes>(std::string("\x00\x0f\x10\xab\xff", 5)));
}

TEST(Hex, DecodingRules) {
    struct Case {
        const char* text;
        std::optional<Bytes> expected;
    };
    const Case cases[] = {
        {"", Bytes()},
        {"a", Bytes()},            // shorter than one pair: no bytes
        {"abc", Bytes("\xab")},    // the lone last digit is ignored
        {"zz", std::nullopt},      // not hexadecimal
        {"0g", std::nullopt},
        {"12 34", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(hexDecode(c.text), c.expected) << '"' << c.text << '"';
}

TEST(SecureRandom, GivesTheCountAskedForAndDiffersBetweenCalls) {
    auto first = secureRandomBytes(16);
    auto second = secureRandomBytes(16);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 16u);
    EXPECT_NE(*first, *second);  // equal only with probability 2^-128
    // Asking for nothing succeeds with an empty value, not with nullopt.
    EXPECT_EQ(secureRandomBytes(0), std::optional<Bytes>(Bytes()));
}

}  // namespace
