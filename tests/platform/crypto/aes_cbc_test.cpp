// AES-CBC with PKCS#7: NIST SP 800-38A F.2 vectors, round trips, and clean failures.
#include <gtest/gtest.h>

#include "hex_literal.h"
#include "support/log_capture.h"
#include "platform/crypto/aes_cbc.h"
#include "platform/crypto/digest.h"

using namespace platform;

namespace {

// Drives aesCbcEncrypt and aesCbcDecrypt and compares what they return with known vectors, with
// the original text, or with an empty result. The constants feed the vector test, which encrypts,
// checks the leading blocks, then decrypts its own cipher text. The round-trip test covers lengths
// on both sides of a block edge, and the last test counts the log lines of refused calls.
const std::string kIv = unhex("000102030405060708090a0b0c0d0e0f");
const std::string kPlain = unhex(
    "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");

struct NistCase {
    const char* name;
    std::string key;
    std::string cipher;  // the four published blocks (no padding block)
};

const NistCase kNist[] = {
    {"F.2.1/F.2.2 CBC-AES128", unhex("2b7e151628aed2a6abf7158809cf4f3c"),
     unhex("7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2"
           "73bed6b8e3c1743b7116e69e22229516 3ff1caa1681fac09120eca307586e1a7")},
    {"F.2.5/F.2.6 CBC-AES256", unhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"),
     unhex("f58c4c04d6e5f1ba779eabfb5f7bfbd6 9cfc4e967edb808d679f777bc6702c7d"
           "39f23369a9d9bacfa530e26304231461 b2eb05e2c39be9fcda6c19078c6a9d1b")},
};

TEST(AesCbc, MatchesNistVectorsPlusOnePaddingBlock) {
    for (const auto& c : kNist) {
        auto cipher = aesCbcEncrypt(c.key, kIv, kPlain);
        // ASSERT ends the test here, because the lines below dereference the optional.
        ASSERT_TRUE(cipher) << c.name;
        // Whole-block input gains one full block of padding after the published blocks.
        ASSERT_EQ(cipher->size(), kPlain.size() + kAesBlockSize) << c.name;
        // The first 64 of the 80 bytes are compared; the last 16 encrypt padding and are checked
        // only by the decryption below.
        EXPECT_EQ(cipher->substr(0, kPlain.size()), c.cipher) << c.name;

        auto plain = aesCbcDecrypt(c.key, kIv, *cipher);
        ASSERT_TRUE(plain) << c.name;
        EXPECT_EQ(*plain, kPlain) << c.name;
    }
}

TEST(AesCbc, RoundTripsEveryLengthAroundTheBlockSize) {
    const std::string key = sha256("device identifier text");
    const std::string zeroIv(16, '\0');
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 1000u}) {
        std::string plain(length, '\0');
        // The pattern wraps at 256 and, since 7 is odd, repeats only after 256 bytes, so
        // neighbouring blocks differ.
        for (std::size_t i = 0; i < length; ++i) plain[i] = char(i * 7 + 3);
        auto cipher = aesCbcEncrypt(key, zeroIv, plain);
        ASSERT_TRUE(cipher) << length;
        // Padding adds 1 to 16 bytes, so 15 gives 16, 16 gives 32 and 1000 gives 1008.
        EXPECT_EQ(cipher->size(), (length / 16 + 1) * 16) << length;
        EXPECT_EQ(aesCbcDecrypt(key, zeroIv, *cipher), plain) << length;
    }
}

TEST(AesFailure, BadInputGivesNothingAndALogLine) {
    testsupport::LogCapture log;
    const std::string key(16, 'k');
    const std::string iv(16, 'i');
    const std::string good = aesCbcEncrypt(key, iv, "sixteen byte msg").value();  // 2 blocks: data + padding

    // Flipping a bit of the first block flips the same bit of the padding block's plain text:
    // 0x10 ^ 0x01 = 0x11, more than a block, so the padding cannot check out.
    std::string badPadding = good;
    // Index 15 lines up with byte 31 of the plain text, the last one, where PKCS#7 keeps the
    // padding length.
    badPadding[15] = char(badPadding[15] ^ 0x01);

    struct Case {
        const char* name;
        bool encrypt;
        std::string key, iv, input;
    };
    // Each row spoils one thing in an otherwise valid call, so a refusal points at that thing.
    const Case cases[] = {
        {"bad padding", false, key, iv, badPadding},
        {"not whole blocks", false, key, iv, good.substr(0, 20)},
        {"empty cipher text", false, key, iv, ""},
        {"key of 15 bytes", false, std::string(15, 'k'), iv, good},
        {"key of 15 bytes (encrypt)", true, std::string(15, 'k'), iv, "plain"},
        {"key of 33 bytes", true, std::string(33, 'k'), iv, "plain"},
        {"IV of 8 bytes", false, key, std::string(8, 'i'), good},
        {"IV of 0 bytes (encrypt)", true, key, "", "plain"},
    };
    for (const auto& c : cases) {
        // Clearing first makes the count below belong to this case alone: exactly one line per
        // refusal.
        log.clear();
        auto result = c.encrypt ? aesCbcEncrypt(c.key, c.iv, c.input) : aesCbcDecrypt(c.key, c.iv, c.input);
        EXPECT_FALSE(result) << c.name;
        EXPECT_EQ(log.count(), 1u) << c.name;
    }
}

}  // namespace
