// Digests and HMAC against published vectors (RFC 1321, FIPS 180-4 examples, RFC 4231).
#include <gtest/gtest.h>

#include "hex_literal.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"

using namespace platform;

namespace {

// Runs tables of inputs through md5, sha1, sha256 and hmacSha256 and compares the hex text of each
// result with a published value. A digest row carries the function to call, so one loop serves
// three algorithms, while the HMAC rows share a single function and vary key and data. Results
// pass through hexEncode first, so a fault there would show up here as well.
struct DigestCase {
    const char* name;
    Bytes (*digest)(std::string_view);
    std::string input;
    const char* expectedHex;
};

// These 56 bytes plus the 0x80 marker and 8 length bytes make 65, one more than a block holds,
// which forces a second block. The string must stay above kDigestCases, whose rows copy it during
// initialization in order of definition.
const std::string kFipsLong = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

const DigestCase kDigestCases[] = {
    {"md5 empty", md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
    {"md5 a", md5, "a", "0cc175b9c0f1b6a831c399e269772661"},
    {"md5 abc", md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"md5 message digest", md5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"md5 alphabet", md5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"md5 alphanumeric", md5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"md5 digits", md5, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {"sha1 abc", sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"sha1 two blocks", sha1, kFipsLong, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"sha256 abc", sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"sha256 two blocks", sha256, kFipsLong, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"sha256 empty", sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
};

TEST(Digest, MatchesPublishedVectors) {
    for (const auto& c : kDigestCases) EXPECT_EQ(hexEncode(c.digest(c.input)), c.expectedHex) << c.name;
}

struct HmacCase {
    int number;
    std::string key;
    std::string data;
    const char* expectedHex;  // for case 5 only the first 128 bits are published
};

// Keys of 4, 20 and 25 bytes are filled up with zeros to the 64-byte block, while the 131-byte
// keys of cases 6 and 7 are hashed first, so both ways of preparing a key are covered.
const HmacCase kRfc4231[] = {
    {1, std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    {2, "Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {3, std::string(20, '\xaa'), std::string(50, '\xdd'),
     "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
    {4, unhex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
     "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
    {5, std::string(20, '\x0c'), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
    {6, std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    {7, std::string(131, '\xaa'),
     "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
     "hashed before being used by the HMAC algorithm.",
     "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
};

TEST(Hmac, MatchesRfc4231) {
    for (const auto& c : kRfc4231) {
        const std::string mac = hexEncode(hmacSha256(c.key, c.data));
        // The comparison is as long as the expected text: 32 digits for case 5, 64 for the others.
        EXPECT_EQ(mac.substr(0, std::string_view(c.expectedHex).size()), c.expectedHex) << "test case " << c.number;
        // Checks that the full 32 bytes came back, which the prefix comparison alone would not
        // show for case 5.
        EXPECT_EQ(mac.size(), 64u);
    }
}

// A key of no bytes is zero-filled like any short key, so it must yield a normal MAC and not an
// error.
TEST(Hmac, EmptyKeyIsAValidKey) {
    // Published value for HMAC-SHA256 with an empty key over an empty message.
    EXPECT_EQ(hexEncode(hmacSha256("", "")), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

}  // namespace
