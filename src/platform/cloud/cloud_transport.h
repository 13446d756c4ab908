// Sending one signed request to a cloud service (for the database and queue clients): signs it
// at the program's time (Clock::shared) corrected by the measured clock skew, runs it on the
// calling thread, and turns a network failure into CloudClientError. The answer, whatever its
// status, goes back to the client, which reads the service's own error form.
//
// Clock skew: when a service refuses a request because its signing time is too far from the
// service's own (the client tells by the error), the client passes the answer to
// noteCloudServerTime, which keeps the difference to the answer's Date header; later requests
// are signed at the corrected time. 0 until one has been measured.
#pragma once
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

}  // namespace platform
