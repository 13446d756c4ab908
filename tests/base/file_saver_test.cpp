// ZulFileSaver over a real user-defaults file and keychain in a temporary profile: encrypted
// values that the openssl command line decrypts and plistlib decodes, the plain/encrypted
// mismatches, a failed encryption that stores nothing, and the device identifier.
#include <gtest/gtest.h>

#include "base/ZulFileSaver.h"
#include "base/ZulSecureUDID.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "platform/device/device_identifier.h"
#include "platform/storage/keychain.h"
#include "platform/storage/profile.h"
#include "platform/storage/user_defaults.h"
#include "support/python.h"
#include "support/temp_dir.h"

using platform::Value;

namespace {

class FileSaverTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Profile::setShared(dir.path());
        ZulFileSaver::setUserDefaults(&store);
    }
    void TearDown() override { ZulFileSaver::setUserDefaults(nullptr); }

    // The root value of the keyed archive stored under `key`, decrypted by the openssl command
    // line and decoded by plistlib, as Python's repr.
    std::string decodedByOpenssl(const std::string& key) {
        const std::string cipher = (dir / "cipher.bin").string(), plain = (dir / "plain.bin").string();
        auto extract = testsupport::runPython(
            "import plistlib,sys\n"
            "d=plistlib.load(open(sys.argv[1],'rb'))\n"
            "open(sys.argv[3],'wb').write(d[sys.argv[2]])\n",
            {store.path().string(), key, cipher});
        EXPECT_EQ(extract.exitCode, 0) << extract.output;
        const std::string keyHex = platform::hexEncode(*ZulFileSaver::getEncryptDecryptKey());
        auto openssl = testsupport::runCommand({"openssl", "enc", "-d", "-aes-256-cbc", "-K", keyHex, "-iv",
                                                std::string(32, '0'), "-in", cipher, "-out", plain});
        EXPECT_EQ(openssl.exitCode, 0) << openssl.output;
        auto decoded = testsupport::runPython(
            "import plistlib,sys\n"
            "a=plistlib.load(open(sys.argv[1],'rb'))\n"
            "assert a['$archiver']=='NSKeyedArchiver', a\n"
            "print(repr(a['$objects'][a['$top']['root'].data]), end='')\n",
            {plain});
        EXPECT_EQ(decoded.exitCode, 0) << decoded.output;
        return decoded.output;
    }

    testsupport::TempDir dir;
    platform::UserDefaults store{dir / "Library/Preferences/defaults.plist"};
};

TEST_F(FileSaverTest, EncryptedValuesDecryptWithOpensslAndDecodeWithPlistlib) {
    ASSERT_TRUE(ZulFileSaver::saveObject(Value(true), "comprouSahara", true));
    ASSERT_TRUE(ZulFileSaver::saveObject(Value(7), "livesRemaining", true));
    EXPECT_EQ(decodedByOpenssl("comprouSahara"), "True");
    EXPECT_EQ(decodedByOpenssl("livesRemaining"), "7");

    EXPECT_EQ(ZulFileSaver::recoverObjectWithKey("comprouSahara", true), Value(true));
    // A later run of the same profile reads them back: the key comes from the profile.
    platform::UserDefaults again(store.path());
    ZulFileSaver::setUserDefaults(&again);
    EXPECT_EQ(ZulFileSaver::recoverObjectWithKey("livesRemaining", true), Value(7));
}

TEST_F(FileSaverTest, KeyIsNotDerivedFromTheDeviceIdentifier) {
    // The device identifier leaves the device inside the guest id; the key must not follow from it.
    auto key = ZulFileSaver::getEncryptDecryptKey();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 32u);
    EXPECT_NE(*key, platform::sha256(platform::deviceIdentifier()));
    EXPECT_NE(*key, platform::sha256(ZulSecureUDID().getIdentifier()));
    EXPECT_EQ(ZulFileSaver::getEncryptDecryptKey(), key);  // the same at every use

    // Another profile has another key: its values do not read here.
    ASSERT_TRUE(ZulFileSaver::saveObject(Value(true), "comprouBrazil", true));
    testsupport::TempDir other;
    platform::Profile::setShared(other.path());
    EXPECT_NE(ZulFileSaver::getEncryptDecryptKey(), key);
    EXPECT_TRUE(ZulFileSaver::recoverObjectWithKey("comprouBrazil", true).isNull());
}

TEST_F(FileSaverTest, MismatchedOrMissingValuesReadAsNil) {
    ASSERT_TRUE(ZulFileSaver::saveObject(Value(true), "encrypted", true));
    ASSERT_TRUE(ZulFileSaver::saveObject(Value(Value::Array{Value("a"), Value(2)}), "plain", false));
    struct Case {
        const char* key;
        bool cryptography;
        Value expected;
    };
    const Case cases[] = {
        {"encrypted", true, Value(true)},
        {"plain", false, Value(Value::Array{Value("a"), Value(2)})},
        {"encrypted", false, Value()},  // the cipher text is no archive
        {"plain", true, Value()},       // an archive is no cipher text
        {"neverWritten", true, Value()},
        {"neverWritten", false, Value()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZulFileSaver::recoverObjectWithKey(c.key, c.cryptography), c.expected)
            << c.key << " with cryptography " << c.cryptography;
}

TEST_F(FileSaverTest, FailedEncryptionStoresNothingAndSaysSo) {
    ASSERT_TRUE(ZulFileSaver::saveObject(Value(3), "livesRemaining", true));
    const Value before = store.object("livesRemaining");

    // A profile whose keychain cannot be written has no key to encrypt with.
    testsupport::TempDir broken;
    testsupport::writeFile(broken / "Library/Keychains", "not a folder");
    platform::Profile::setShared(broken.path());
    EXPECT_FALSE(ZulFileSaver::saveObject(Value(9), "livesRemaining", true));
    EXPECT_EQ(store.object("livesRemaining"), before);
    EXPECT_TRUE(ZulFileSaver::saveObject(Value(9), "campaignsAlreadyDisplayed", false));  // plain still works
}

TEST(ZulSecureUDIDTest, IdentifierIsTheProfilesDeviceIdentifierAndStaysTheSame) {
    testsupport::TempDir dir;
    platform::Profile::setShared(dir.path());
    ZulSecureUDID udid;
    const std::string id = udid.getIdentifier();
    EXPECT_EQ(id, platform::deviceIdentifier());
    EXPECT_EQ(ZulSecureUDID().refreshOrGetSavedIdentifier(), id);
    EXPECT_EQ(ZulSecureUDID::bundleIdentifier(), "com.kivora.vantoro__domainkey");

    // Without the per-vendor identifier: the same text for the same domain and key, every time.
    const std::string kept = ZulSecureUDID::secureIdentifierForDomain(ZulSecureUDID::bundleIdentifier(),
                                                                       ZulSecureUDID::kDomainKey);
    EXPECT_EQ(kept.size(), 36u);
    EXPECT_EQ(ZulSecureUDID::secureIdentifierForDomain(ZulSecureUDID::bundleIdentifier(), ZulSecureUDID::kDomainKey),
              kept);
    EXPECT_NE(ZulSecureUDID::secureIdentifierForDomain(ZulSecureUDID::bundleIdentifier(), "another key"), kept);
}

}  // namespace
