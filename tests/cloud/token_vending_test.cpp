// vantoro-cloud's token-vending server, checked from Python alone (hmac, base64 and the
// cryptography package's AES): a registered device gets credentials encrypted with its key, in
// the text form devices read; a device keeps its key; wrong signatures, unknown devices, stale
// time stamps and malformed requests are refused; credentials run for --token-lifetime; the store
// that keeps them, and its folder, are the user's alone; credentials long expired and devices long
// unseen are forgotten; a device holds its newest few credentials, and new devices register at a
// bounded rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "cloud_test_support.h"
#include "platform/cloud/cloud_errors.h"
#include "platform/cloud/database_client.h"
#include "support/wait_until.h"

namespace {

// What the database says to a request signed with `credentials` ("accepted" when it answers).
std::string refusal(const testsupport::CloudProcess& cloud, const platform::CloudCredentials& credentials) {
    try {
        platform::CloudDatabaseClient(cloud.url("/"), "us-east-1", credentials).call("ListTables", platform::Json::object());
    } catch (const platform::CloudServiceError& e) {
        return e.errorName();
    }
    return "accepted";
}

const char* kScript = R"PY(
import base64, datetime, hashlib, hmac, os, re, sys, time, urllib.error, urllib.parse, urllib.request
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
base = sys.argv[1]
def get(path):
    try:
        r = urllib.request.urlopen(base + path); return r.status, r.read()
    except urllib.error.HTTPError as e:
        return e.code, e.read()
def stamp(delta=0):
    return (datetime.datetime.utcnow() + datetime.timedelta(seconds=delta)).strftime('%Y-%m-%dT%H:%M:%SZ')
def token(uid, key, ts=None, signature=None):
    ts = ts or stamp()
    signature = signature or base64.b64encode(hmac.new(key.encode(), ts.encode(), hashlib.sha256).digest()).decode()
    return get('/gettoken?' + urllib.parse.urlencode({'uid': uid, 'timestamp': ts, 'signature': signature}))
uid, key = os.urandom(16).hex(), os.urandom(16).hex()
print('register', get(f'/registerdevice?uid={uid}&key={key}')[0], get(f'/registerdevice?uid={uid}&key={key}')[0],
      get(f'/registerdevice?uid={uid}&key={os.urandom(16).hex()}')[0], get(f'/registerdevice?uid=XYZ&key={key}')[0])
status, body = token(uid, key)
raw = base64.b64decode(body)
plain = Cipher(algorithms.AES(bytes.fromhex(key)), modes.CBC(raw[:16])).decryptor()
text = plain.update(raw[16:]) + plain.finalize()
text = text[:-text[-1]].decode()
values = {k: re.search(k + r'[^"]*"([^"]*)"', text).group(1) for k in ['accessKey', 'secretKey', 'securityToken', 'expirationDate']}
left = int(values['expirationDate']) / 1000 - time.time()
print('token', status, len(values['accessKey']), len(values['secretKey']) > 20, len(values['securityToken']) > 20,
      round(left / 60))
print('refused', token(uid, os.urandom(16).hex())[0], token(os.urandom(16).hex(), key)[0],
      token(uid, key, ts=stamp(-20 * 60))[0], token(uid, key, ts='yesterday')[0])
)PY";

TEST(TokenVending, DevicesRegisterAndGetCredentialsEncryptedWithTheirKey) {
    testsupport::CloudProcess cloud({"--token-lifetime", "3600"});
    const auto r = cloudtest::debianPython(kScript, {cloud.url()});
    EXPECT_EQ(r.output,
              "register 200 200 409 400\n"
              "token 200 20 True True 60\n"
              "refused 401 401 403 400\n");
}

TEST(TokenVending, TheStoreThatKeepsTheCredentialsIsTheUsersAlone) {
    testsupport::CloudProcess cloud;
    ASSERT_TRUE(cloud.running());
    ASSERT_FALSE(cloudtest::issueCredentials(cloud).secretKey.empty());
    const auto mode = [](const std::filesystem::path& path) {
        return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
    };
    // A folder others may read is made the user's at the next start.
    cloud.stop();
    std::filesystem::permissions(cloud.dataDir(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                      std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                                      std::filesystem::perms::others_exec);
    ASSERT_TRUE(cloud.start());
    EXPECT_EQ(mode(cloud.dataDir()), std::filesystem::perms::owner_all);
    for (const char* file : {"cloud.sqlite", "cloud.sqlite-wal", "cloud.sqlite-shm"})
        EXPECT_EQ(mode(cloud.dataDir() / file), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << file;
}

TEST(TokenVending, CredentialsLongExpiredAndDevicesLongUnseenAreForgotten) {
    testsupport::CloudProcess cloud;
    ASSERT_TRUE(cloud.running());
    const auto unseen = cloudtest::issueCredentials(cloud), expired = cloudtest::issueCredentials(cloud),
               live = cloudtest::issueCredentials(cloud);
    // One device was last seen 100 days ago; another's credentials ran out two days ago.
    cloud.stop();
    const std::string store = (cloud.dataDir() / "cloud.sqlite").string();
    const auto aged = testsupport::runSqlite(
        store, "UPDATE tvm_devices SET registered = strftime('%s', 'now') - 100 * 86400, seen = strftime('%s', 'now') - "
               "100 * 86400 WHERE uid = (SELECT uid FROM tvm_credentials WHERE access_key = '" + unseen.accessKey + "');"
               "UPDATE tvm_credentials SET expires = strftime('%s', 'now') - 2 * 86400 WHERE access_key = '" +
                   expired.accessKey + "'");
    ASSERT_EQ(aged.exitCode, 0) << aged.output;
    ASSERT_TRUE(cloud.start());
    const auto left = testsupport::runPython(
        "import sqlite3, sys\n"
        "db = sqlite3.connect(sys.argv[1])\n"
        "print(db.execute('SELECT COUNT(*) FROM tvm_devices').fetchone()[0],\n"
        "      sorted(k for (k,) in db.execute('SELECT access_key FROM tvm_credentials')) == [sys.argv[2]])\n",
        {store, live.accessKey});
    EXPECT_EQ(left.output, "2 True\n") << "the unseen device and its credentials, and the expired credentials, are gone";

    // A request signed with credentials the cloud forgot is refused as one it never issued.
    EXPECT_EQ(refusal(cloud, unseen), "UnrecognizedClientException");
    EXPECT_EQ(refusal(cloud, expired), "UnrecognizedClientException");
    EXPECT_EQ(refusal(cloud, live), "accepted");
}

// One device asking for credentials again and again holds its newest three (whatever their
// lifetime): the older ones are forgotten as they are replaced, and the newest work.
TEST(TokenVending, ADeviceHoldsItsNewestCredentialsOnly) {
    for (const char* lifetime : {"43200", "0"}) {
        SCOPED_TRACE(lifetime);
        testsupport::CloudProcess cloud({"--token-lifetime", lifetime});
        ASSERT_TRUE(cloud.running());
        const cloudtest::Device device = cloudtest::newDevice();
        ASSERT_EQ(cloudtest::registerDevice(cloud, device).status, 200);
        std::vector<platform::CloudCredentials> issued;
        for (int i = 0; i < 40; ++i) issued.push_back(cloudtest::credentialsFor(cloud, device));
        ASSERT_FALSE(issued.back().accessKey.empty());
        const auto held = testsupport::runPython(
            "import sqlite3, sys\n"
            "db = sqlite3.connect(sys.argv[1])\n"
            "print(sorted(k for (k,) in db.execute('SELECT access_key FROM tvm_credentials WHERE uid = ?', (sys.argv[2],))))\n",
            {(cloud.dataDir() / "cloud.sqlite").string(), device.uid});
        std::vector<std::string> newest{issued[37].accessKey, issued[38].accessKey, issued[39].accessKey};
        std::sort(newest.begin(), newest.end());
        EXPECT_EQ(held.output, "['" + newest[0] + "', '" + newest[1] + "', '" + newest[2] + "']\n");
        EXPECT_EQ(refusal(cloud, issued[0]), "UnrecognizedClientException");
        EXPECT_EQ(refusal(cloud, issued[36]), "UnrecognizedClientException");
        const std::string live = std::string(lifetime) == "0" ? "ExpiredTokenException" : "accepted";
        for (int i : {37, 38, 39}) EXPECT_EQ(refusal(cloud, issued[i]), live) << i;
    }
}

// New devices register at most --registrations-per-minute a minute (that many at once): past
// that the token-vending server answers 429 with Retry-After, while registered devices go on
// (their credentials, their registration again); a while later a new device registers again.
TEST(TokenVending, NewDevicesRegisterAtABoundedRate) {
    testsupport::CloudProcess cloud({"--registrations-per-minute", "20"});
    ASSERT_TRUE(cloud.running());
    const cloudtest::Device first = cloudtest::newDevice();
    ASSERT_EQ(cloudtest::registerDevice(cloud, first).status, 200);
    int registered = 1;
    std::optional<platform::HttpResponse> refused;
    for (int i = 0; i < 500 && !refused; ++i) {
        auto answer = cloudtest::registerDevice(cloud, cloudtest::newDevice());
        if (answer.status == 200)
            ++registered;
        else
            refused = std::move(answer);
    }
    ASSERT_TRUE(refused) << "500 devices registered at once";
    EXPECT_GE(registered, 20);
    EXPECT_EQ(refused->status, 429) << refused->body;
    EXPECT_EQ(refused->headers.value("Retry-After"), "3");
    EXPECT_EQ(testsupport::runPython("import sqlite3, sys\n"
                                     "print(sqlite3.connect(sys.argv[1]).execute('SELECT count(*) FROM tvm_devices').fetchone()[0])",
                                     {(cloud.dataDir() / "cloud.sqlite").string()})
                  .output,
              std::to_string(registered) + "\n")
        << "a refused device is not kept";
    EXPECT_EQ(cloudtest::registerDevice(cloud, first).status, 200) << "a registered device may register again";
    EXPECT_EQ(refusal(cloud, cloudtest::credentialsFor(cloud, first)), "accepted");
    EXPECT_TRUE(testsupport::waitUntil([&] { return cloudtest::registerDevice(cloud, cloudtest::newDevice()).status == 200; }))
        << "a new device registers again once the rate allows";
}

}  // namespace
