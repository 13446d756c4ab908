// Helpers of the tests of vantoro-cloud's credential-checked services: credentials issued by a
// running cloud's token-vending server (a device registered and its token decrypted here), and
// botocore's signer (Debian's python3-botocore) as the independent judge of signatures.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cloud/cloud_signature.h"
#include "platform/data/json.h"
#include "platform/net/http_types.h"
#include "support/cloud_process.h"
#include "support/python.h"

namespace cloudtest {

// A new device registered with the cloud, and the credentials it was given (empty on failure).
platform::CloudCredentials issueCredentials(const testsupport::CloudProcess& cloud);

// A device's identity with the token-vending server: its uid and key (32 hex digits each).
struct Device {
    std::string uid, key;
};
// A new identity, random.
Device newDevice();
// The token-vending server's answer to the registration of `device`.
platform::HttpResponse registerDevice(const testsupport::CloudProcess& cloud, const Device& device);
// The path and query of `device`'s request for credentials now, signed with its key.
std::string tokenRequestPath(const Device& device);
// Credentials `device` asks for now, decrypted (empty on failure).
platform::CloudCredentials credentialsFor(const testsupport::CloudProcess& cloud, const Device& device);

// A wait of the push relay for the pushes of `token` after `after`, at most `seconds`, signed as
// the game signs it with `credentials` (unsigned without them): the request, and its answer.
platform::HttpRequest pushWait(const testsupport::CloudProcess& cloud, const std::string& token, long long after,
                               int seconds, const std::optional<platform::CloudCredentials>& credentials);
platform::HttpResponse waitForPushes(const testsupport::CloudProcess& cloud, const std::string& token, long long after,
                                     int seconds, const std::optional<platform::CloudCredentials>& credentials);
// The pushes of a wait's answer (none when it is not a relay's answer).
platform::Json pushesOf(const platform::HttpResponse& answer);
// A request as it goes over the connection (its URL's path and query, its headers, its body).
std::string rawRequest(const platform::HttpRequest& request);

// botocore's Authorization header for `request` (its headers other than Host, X-Amz-Date,
// X-Amz-Security-Token and Authorization, its body) signed at `unixSeconds`.
std::string botocoreAuthorization(const platform::HttpRequest& request, const platform::CloudCredentials& credentials,
                                  const std::string& service, double unixSeconds);

// Runs a Python checker with Debian's python3 (where ./dev installs python3-botocore).
testsupport::ProcessResult debianPython(const std::string& script, const std::vector<std::string>& args = {});

// Seconds since 1970 now.
double unixNow();

}  // namespace cloudtest
