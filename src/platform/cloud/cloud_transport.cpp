#include "platform/cloud/cloud_transport.h"

#include <atomic>
#include <ctime>

#include "platform/cloud/cloud_errors.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/net/http_client.h"

namespace platform {

namespace {

std::atomic<double>& skew() {
    static std::atomic<double> seconds{0};
    return seconds;
}

}  // namespace

double cloudClockSkew() { return skew().load(); }
void setCloudClockSkew(double seconds) { skew().store(seconds); }

double cloudSigningTime() { return Clock::shared().now() + kReferenceDateUnixSeconds + cloudClockSkew(); }

void noteCloudServerTime(const HttpResponse& response) {
    const std::string date = response.headers.value("Date");
    std::tm tm{};
    if (date.empty() || strptime(date.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm) == nullptr) return;
    const double server = static_cast<double>(timegm(&tm));
    const double local = Clock::shared().now() + kReferenceDateUnixSeconds;
    setCloudClockSkew(server - local);
    logf("cloud: the device clock differs from the service's by %.0f s; requests are signed at the service's time",
         server - local);
}

HttpResponse sendCloudRequest(HttpRequest request, const CloudCredentials& credentials, std::string_view region,
                              std::string_view service) {
    if (request.timeoutSeconds <= 0 || request.timeoutSeconds == 60) request.timeoutSeconds = kCloudRequestTimeoutSeconds;
    signCloudRequest(request, credentials, region, service, cloudSigningTime());
    HttpResponse response = HttpClient::shared().perform(request);
    if (response.failed()) {
        throw CloudClientError(response.errorText.empty() ? "The request could not be completed." : response.errorText,
                               "NSURLErrorDomain", response.error);
    }
    return response;
}

}  // namespace platform
