/*
 * Sends signed requests to cloud services and repeats attempts that fail for passing reasons.
 * Requests are signed at the device's time plus a skew shared by the whole process. The retry loop
 * acts only on CloudServiceError, which its callback has to throw after reading the answer;
 * sendCloudRequest itself throws only CloudClientError. For a signing-time refusal,
 * noteCloudServerTime must run before the callback throws, because the loop signs again only if
 * the skew has changed.
 */
#include "platform/cloud/cloud_transport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include "platform/cloud/cloud_errors.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/utc_text.h"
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

// Clock time is moved to the Unix epoch and then to the service's clock. A device 300 s behind has
// a skew of +300.
double cloudSigningTime() { return Clock::shared().now() + kReferenceDateUnixSeconds + cloudClockSkew(); }

void noteCloudServerTime(const HttpResponse& response) {
    const auto serverTime = parseUtcText(response.headers.value("Date"), UtcFormat::http);
    if (!serverTime) return;
    const double server = *serverTime;
    // Measured without the current skew, so the new value replaces the old one instead of adding
    // to it.
    const double local = Clock::shared().now() + kReferenceDateUnixSeconds;
    setCloudClockSkew(server - local);
    logf("cloud: the device clock differs from the service's by %.0f s; requests are signed at the service's time",
         server - local);
}

bool isSigningTimeRefusal(std::string_view errorName, std::string_view message) {
    const bool signature = errorName == "InvalidSignatureException" || errorName == "SignatureDoesNotMatch" ||
                           errorName == "RequestExpired" || errorName == "InvalidSignature";
    // A signature error alone is not enough, since a wrong key also causes one; the message must
    // speak of time, unless the name itself does.
    return signature && (message.find("Signature expired") != std::string_view::npos ||
                         message.find("not yet current") != std::string_view::npos ||
                         errorName == "RequestExpired");
}

bool isRetryableCloudFailure(int status, std::string_view errorName) {
    static constexpr std::string_view kBusy[] = {"ProvisionedThroughputExceededException", "ThrottlingException",
                                                  "Throttling", "RequestLimitExceeded", "RequestThrottled",
                                                  "AWS.SimpleQueueService.RequestThrottled", "ServiceUnavailable",
                                                  "InternalServerError", "InternalFailure", "InternalError"};
    // The status settles most cases; the names catch a busy service that answers with another
    // status, such as 400.
    if ((status >= 500 && status <= 599) || status == 408 || status == 429) return true;
    for (std::string_view busy : kBusy)
        if (errorName == busy) return true;
    return false;
}

double cloudRetryDelay(int attempt) {
    static std::mutex lock;
    static std::minstd_rand random{std::random_device{}()};
    // The base doubles with each attempt: 0.05 s for 0, 0.4 s for 3, and 51.2 s from 10 on. Up to
    // half is added at random, so attempt 3 waits 0.4 to just under 0.6 s and clients do not
    // return in step.
    const double base = 0.05 * static_cast<double>(1 << std::clamp(attempt, 0, 10));
    std::lock_guard guard(lock);
    return base + base * 0.5 * (static_cast<double>(random() % 1000) / 1000.0);
}

void withCloudRetries(const std::function<void()>& attempt) {
    bool clockCorrected = false;
    for (int retry = 0;; ++retry) {
        // Read before each attempt, so the comparison below shows whether the skew changed while
        // it ran.
        const double skewBefore = cloudClockSkew();
        try {
            attempt();
            return;
        } catch (const CloudServiceError& failure) {
            const std::string_view text = failure.what();
            if (!clockCorrected && isSigningTimeRefusal(failure.errorName(), text) && cloudClockSkew() != skewBefore) {
                clockCorrected = true;  // signed again at the service's time, once
                // Cancels the loop's increment, so the clock correction uses up no retry; it also
                // goes out without a wait.
                --retry;
                continue;
            }
            if (retry >= kCloudRetries || !isRetryableCloudFailure(failure.status(), failure.errorName())) throw;
            logf("cloud: HTTP %d%s%s; trying again", failure.status(), failure.namedByService() ? " " : "",
                 failure.namedByService() ? failure.errorName().c_str() : "");
            std::this_thread::sleep_for(std::chrono::duration<double>(cloudRetryDelay(retry)));
        }
    }
}

HttpResponse sendCloudRequest(HttpRequest request, const CloudCredentials& credentials, std::string_view region,
                              std::string_view service) {
    if (request.timeoutSeconds <= 0 || request.timeoutSeconds == 60) request.timeoutSeconds = kCloudRequestTimeoutSeconds;
    // The request is this function's own copy, so the caller's stays unsigned and a repeated call
    // signs with a fresh time.
    signCloudRequest(request, credentials, region, service, cloudSigningTime());
    HttpResponse response = HttpClient::shared().perform(request);
    if (response.failed()) {
        throw CloudClientError(response.errorText.empty() ? "The request could not be completed." : response.errorText,
                               "NSURLErrorDomain", response.error);
    }
    return response;
}

}  // namespace platform
