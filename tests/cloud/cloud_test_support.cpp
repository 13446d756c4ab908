/*
 * Gets real credentials out of a running cloud over HTTP and uses them to build and sign requests
 * for the tests. A random device is registered, then asks for a token with a timestamp signed by
 * its key, and the encrypted reply is opened with that same key. The resulting credentials sign
 * push relay waits, or go to a Python script in which botocore computes the Authorization header
 * on its own. Nothing is remembered between calls here, so a device must be registered before
 * credentials are asked for it.
 */
#include "cloud_test_support.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>

#include "platform/core/utc_text.h"
#include "platform/crypto/aes_cbc.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "platform/crypto/random_bytes.h"
#include "platform/data/json.h"
#include "platform/net/http_client.h"

namespace cloudtest {

double unixNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

testsupport::ProcessResult debianPython(const std::string& script, const std::vector<std::string>& args) {
    // The absolute path wins over PATH, where another python3 without botocore could come first.
    // After "-c" and the script, the extra arguments reach it as sys.argv[1] onwards.
    std::vector<std::string> argv{std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", "-c",
                                  script};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::runCommand(argv);
}

platform::HttpResponse registerDevice(const testsupport::CloudProcess& cloud, const Device& device) {
    platform::HttpRequest registra;
    // The uid and key are joined in unescaped, which holds as long as both are plain hex digits,
    // as newDevice makes them.
    registra.url = cloud.url("/registerdevice?uid=" + device.uid + "&key=" + device.key);
    return platform::HttpClient::shared().perform(registra);
}

Device newDevice() {
    // Sixteen bytes become 32 hex digits; credentialsFor turns the key back into 16 bytes, an
    // AES-128 key.
    return {platform::hexEncode(*platform::secureRandomBytes(16)), platform::hexEncode(*platform::secureRandomBytes(16))};
}

std::string tokenRequestPath(const Device& device) {
    // The string that is signed must be the one that is sent, so it is made once and escaped only
    // afterwards. The HMAC is keyed with the hex text of the key, while credentialsFor decrypts
    // with its decoded bytes.
    const std::string quando = platform::utcText(static_cast<double>(std::time(nullptr)), platform::UtcFormat::iso);
    return "/gettoken?uid=" + device.uid + "&timestamp=" + platform::cloudUriEncode(quando) + "&signature=" +
           platform::cloudUriEncode(platform::base64Encode(platform::hmacSha256(device.key, quando)));
}

platform::CloudCredentials credentialsFor(const testsupport::CloudProcess& cloud, const Device& device) {
    platform::HttpRequest pede;
    pede.url = cloud.url(tokenRequestPath(device));
    const auto resposta = platform::HttpClient::shared().perform(pede);
    EXPECT_EQ(resposta.status, 200) << resposta.body;
    const auto bytes = platform::base64Decode(resposta.body);
    // The decoded reply is a 16-byte IV followed by the ciphertext, and padded CBC has at least
    // one 16-byte block, so anything under 32 bytes cannot be a token.
    if (!bytes || bytes->size() < 32) return {};
    const auto texto = platform::aesCbcDecrypt(*platform::hexDecode(device.key), bytes->substr(0, 16), bytes->substr(16));
    if (!texto) return {};
    // The decrypted text has unquoted names: accessKey: "AB" yields AB, and a name that is not
    // found yields an empty string. It would not match JSON, where a quote stands between name and
    // colon.
    const auto valor = [&](const char* nome) {
        std::smatch m;
        return std::regex_search(*texto, m, std::regex(std::string(nome) + R"(: "([^"]*)\")")) ? m[1].str() : "";
    };
    return {valor("accessKey"), valor("secretKey"), valor("securityToken")};
}

platform::CloudCredentials issueCredentials(const testsupport::CloudProcess& cloud) {
    const Device device = newDevice();
    const auto registrado = registerDevice(cloud, device);
    EXPECT_EQ(registrado.status, 200) << registrado.body;
    return credentialsFor(cloud, device);
}

platform::HttpRequest pushWait(const testsupport::CloudProcess& cloud, const std::string& token, long long after,
                               int seconds, const std::optional<platform::CloudCredentials>& credentials) {
    platform::HttpRequest r;
    r.url = cloud.url("/push/v1/wait?after=" + std::to_string(after) + "&wait=" + std::to_string(seconds));
    r.headers.set("X-Device-Token", token);
    // The client outlasts the relay's wait by 30 seconds, so a wait of 20 that ends without pushes
    // is still answered before the timeout at 50.
    r.timeoutSeconds = seconds + 30;
    // Signing comes last because the signature covers the URL and headers set above.
    if (credentials) platform::signCloudRequest(r, *credentials, "us-east-1", "push", unixNow());
    return r;
}

platform::HttpResponse waitForPushes(const testsupport::CloudProcess& cloud, const std::string& token, long long after,
                                     int seconds, const std::optional<platform::CloudCredentials>& credentials) {
    return platform::HttpClient::shared().perform(pushWait(cloud, token, after, seconds, credentials));
}

std::string rawRequest(const platform::HttpRequest& request) {
    const size_t path = request.url.find('/', request.url.find("://") + 3);
    std::string text = request.method + " " + (path == std::string::npos ? "/" : request.url.substr(path)) + " HTTP/1.1\r\n";
    // A Host already in the request is kept, since a signature may cover it.
    if (!request.headers.contains("Host")) text += "Host: 127.0.0.1\r\n";
    for (const auto& [name, value] : request.headers.fields()) text += name + ": " + value + "\r\n";
    if (!request.body.empty()) text += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
    return text + "\r\n" + request.body;
}

platform::Json pushesOf(const platform::HttpResponse& answer) {
    const auto json = platform::parseJson(answer.body, "relay answer");
    return json && json->is_object() && json->contains("pushes") ? (*json)["pushes"] : platform::Json::array();
}

std::string botocoreAuthorization(const platform::HttpRequest& request, const platform::CloudCredentials& credentials,
                                  const std::string& service, double unixSeconds) {
    // botocore reads the clock itself, so the script replaces it with the caller's time; otherwise
    // the two signatures would carry different dates. An empty token becomes None, which keeps the
    // security token header out of the signature.
    static const char* kScript = R"PY(
import base64, datetime, json, sys
from unittest import mock
from botocore.auth import SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials
d = json.loads(sys.argv[1])
request = AWSRequest(method=d['method'], url=d['url'], data=base64.b64decode(d['body']), headers=dict(d['headers']))
signer = SigV4Auth(Credentials(d['access'], d['secret'], d['token'] or None), d['service'], 'us-east-1')
with mock.patch('botocore.auth.datetime') as clock:
    clock.datetime.utcnow.return_value = datetime.datetime.utcfromtimestamp(d['time'])
    signer.add_auth(request)
print(request.headers['Authorization'])
)PY";
    platform::Json headers = platform::Json::array();
    for (const auto& [name, value] : request.headers.fields()) {
        // botocore sets these itself. The comparison is case-sensitive, so a lowercase x-amz-date
        // would be passed on.
        if (name == "Host" || name == "X-Amz-Date" || name == "X-Amz-Security-Token" || name == "Authorization") continue;
        headers.push_back({name, value});
    }
    // The body travels as base64 because JSON cannot hold arbitrary bytes, and the time is cut to
    // whole seconds, the resolution of a signature's date.
    const platform::Json description{{"method", request.method},
                                     {"url", request.url},
                                     {"headers", headers},
                                     {"body", platform::base64Encode(request.body)},
                                     {"access", credentials.accessKey},
                                     {"secret", credentials.secretKey},
                                     {"token", credentials.sessionToken},
                                     {"service", service},
                                     {"time", static_cast<long long>(unixSeconds)}};
    const auto result = debianPython(kScript, {platform::writeJson(description)});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Python's print ends with a newline, which must go before the header can be compared for
    // equality.
    std::string out = result.output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace cloudtest
