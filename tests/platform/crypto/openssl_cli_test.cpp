// Cross-checks against the openssl command line on the same bytes: AES-CBC both ways,
// HMAC-SHA256, SHA-256 and Base64.
#include <gtest/gtest.h>

#include "platform/crypto/aes_cbc.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "support/python.h"

using namespace platform;
using testsupport::runCommand;

namespace {

// The hex digest after "= " in a line such as "HMAC-SHA256(stdin)= 5bdc...".
std::string digestFromOutput(const std::string& output) {
    auto at = output.rfind("= ");
    if (at == std::string::npos) return "(no digest in: " + output + ")";
    std::string hex = output.substr(at + 2);
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
    return hex;
}

std::string sample(std::size_t length, int seed) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = char((i * 31 + seed * 17 + (i >> 3)) & 0xff);
    return bytes;
}

const std::size_t kLengths[] = {0, 1, 15, 16, 17, 100, 4096};

struct CipherCase {
    const char* opensslName;
    std::string key;
    std::string iv;
};

TEST(OpensslCli, AesCbcAgreesBothWays) {
    const CipherCase cases[] = {
        // The saver's form: key = SHA-256 of a text, all-zero IV.
        {"-aes-256-cbc", sha256("0F0E0D0C-ABCD-4000-8000-0123456789AB"), std::string(16, '\0')},
        // The token form: 16-byte key decoded from hex, IV sent ahead of the cipher text.
        {"-aes-128-cbc", hexDecode("00112233445566778899aabbccddeeff").value(), sample(16, 9)},
    };
    for (const auto& c : cases) {
        for (std::size_t length : kLengths) {
            const std::string plain = sample(length, int(length));
            const std::vector<std::string> args{"openssl", "enc", c.opensslName, "-K", hexEncode(c.key),
                                                "-iv", hexEncode(c.iv)};

            auto ours = aesCbcEncrypt(c.key, c.iv, plain);
            ASSERT_TRUE(ours);
            auto theirs = runCommand(args, plain);
            ASSERT_EQ(theirs.exitCode, 0) << theirs.output;
            EXPECT_EQ(hexEncode(*ours), hexEncode(theirs.output)) << c.opensslName << " length " << length;

            auto decryptArgs = args;
            decryptArgs.push_back("-d");
            auto back = runCommand(decryptArgs, *ours);
            ASSERT_EQ(back.exitCode, 0) << back.output;
            EXPECT_EQ(back.output, plain) << c.opensslName << " length " << length;
        }
    }
}

TEST(OpensslCli, HmacSha256AndSha256Agree) {
    const std::pair<std::string, std::string> cases[] = {
        {"0123456789abcdef0123456789abcdef", "2024-05-01T12:34:56Z"},  // text key, as for request signatures
        {std::string("\x00\x01\xfe\xff", 4), sample(300, 3)},              // binary key and data
        {std::string(200, 'K'), ""},                                       // key longer than a block, no data
    };
    for (const auto& [key, data] : cases) {
        auto hmac = runCommand({"openssl", "dgst", "-sha256", "-mac", "HMAC", "-macopt", "hexkey:" + hexEncode(key)},
                               data);
        ASSERT_EQ(hmac.exitCode, 0) << hmac.output;
        EXPECT_EQ(hexEncode(hmacSha256(key, data)), digestFromOutput(hmac.output));

        auto digest = runCommand({"openssl", "dgst", "-sha256"}, data);
        ASSERT_EQ(digest.exitCode, 0) << digest.output;
        EXPECT_EQ(hexEncode(sha256(data)), digestFromOutput(digest.output));
    }
}

TEST(OpensslCli, Base64Agrees) {
    for (std::size_t length : kLengths) {
        const std::string bytes = sample(length, 5);
        auto encoded = runCommand({"openssl", "base64", "-A"}, bytes);
        ASSERT_EQ(encoded.exitCode, 0) << encoded.output;
        std::string theirs = encoded.output;
        while (!theirs.empty() && theirs.back() == '\n') theirs.pop_back();
        EXPECT_EQ(base64Encode(bytes), theirs) << length;
        EXPECT_EQ(base64Decode(theirs), std::optional<Bytes>(bytes)) << length;
    }
}

}  // namespace
