// Signature Version 4: how a request to the cloud's services proves who sends it. The signer
// fixes the request's host, date and session-token headers, then adds the Authorization header
// computed over the method, path, query, the headers it carries and a digest of the body.
//
//   platform::CloudCredentials credentials{accessKey, secretKey, sessionToken};
//   platform::signCloudRequest(request, credentials, "us-east-1", "dynamodb", unixSeconds);
//
// Every header present when signing is signed (except Expect, User-Agent and X-Amzn-Trace-Id,
// which proxies may change), so headers must not be added or changed afterwards. The path and
// query are signed as they stand in the URL: build queries with cloudQueryString so that they are
// already in the canonical order and encoding. Secrets never reach a log.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/http_types.h"

namespace platform {

struct CloudCredentials {
    std::string accessKey;
    std::string secretKey;
    std::string sessionToken;  // empty for long-term keys

    bool operator==(const CloudCredentials&) const = default;
};

// Signs `request` in place for `region` and `service` at `unixSeconds` (seconds since 1970).
void signCloudRequest(HttpRequest& request, const CloudCredentials& credentials, std::string_view region,
                      std::string_view service, double unixSeconds);

// "yyyyMMdd'T'HHmmss'Z'" of a moment (whole seconds, toward the past).
std::string cloudAmzDate(double unixSeconds);

// The signature's UriEncode: percentEncode (platform/core/percent_encoding.h).
std::string cloudUriEncode(std::string_view text, bool keepSlash = false);

// A query or form body in canonical form: names and values encoded as above, sorted by name and
// then value, joined with '&'.
std::string cloudQueryString(std::vector<std::pair<std::string, std::string>> parameters);

}  // namespace platform
