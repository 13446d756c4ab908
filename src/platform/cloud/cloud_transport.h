// Sending one signed request to a cloud service (for the database and queue clients): signs it
// at the program's time (Clock::shared) corrected by the measured clock skew, runs it on the
// calling thread, and turns a network failure into CloudClientError. The answer, whatever its
// status, goes back to the client, which reads the service's own error form.
//
// Clock skew: when a service refuses a request because its signing time is too far from the
// service's own, before or after it (isSigningTimeRefusal), the client passes the answer to
// noteCloudServerTime, which keeps the difference to the answer's Date header; the request is
// sent once more at once, and later requests are signed at the corrected time. 0 until one has
// been measured.
//
// Busy services: a throttling answer (429 Too Many Requests, or the service's throttling error),
// a request time-out at the server (408) or a 5xx is tried again after a short, growing pause
// (cloudRetryDelay), kCloudRetries times at most, before the failure reaches the caller.
#pragma once
#include <functional>
#include <string_view>

#include "platform/cloud/cloud_signature.h"
#include "platform/net/http_types.h"

namespace platform {

inline constexpr double kCloudRequestTimeoutSeconds = 30;

HttpResponse sendCloudRequest(HttpRequest request, const CloudCredentials& credentials, std::string_view region,
                              std::string_view service);

// The program's time in seconds since 1970, with the measured skew.
double cloudSigningTime();
// Seconds to add to the program's time (0 until measured); tests may set it.
double cloudClockSkew();
void setCloudClockSkew(double seconds);
// Measures the skew from the answer's Date header (RFC 1123), when it has one.
void noteCloudServerTime(const HttpResponse& response);

inline constexpr int kCloudRetries = 3;
// A refusal of the request's signing time (too old, or not yet current), by the service's
// error name and message.
bool isSigningTimeRefusal(std::string_view errorName, std::string_view message);
// A failure worth trying again: the service, or a proxy in front of it, is busy (throttling,
// 429), timed the request out (408) or failed itself (5xx).
bool isRetryableCloudFailure(int status, std::string_view errorName);
// The pause before retry `attempt` (0, 1, 2): 50 ms doubling, with up to half of it added at
// random, so clients that failed together do not come back together.
double cloudRetryDelay(int attempt);
// Runs `attempt` (one request, thrown failures as the clients throw them), trying it again as
// the two paragraphs above say.
void withCloudRetries(const std::function<void()>& attempt);

}  // namespace platform
