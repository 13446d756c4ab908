/*
 * Builds the analytics client's two POST requests, without sending them, and judges what an answer
 * means for the uploaded batches. Both builders take their scheme from schemeForDomain but place
 * the application key differently: the upload puts it before the host as well as in the path, the
 * attribution form only in the path. No state is kept between calls.
 */
#include "services/analytics/zul_analytics_upload.h"

#include <cctype>
#include <cstdio>

#include "platform/core/percent_encoding.h"
#include "platform/data/gzip.h"

namespace zul_analytics {

// The path and then the port are cut off before the comparison, so "localhost:8080/x" is compared
// as "localhost" and gets http. A host in brackets skips the port cut, because its address
// contains colons itself.
std::string schemeForDomain(const std::string& domain) {
    std::string host = domain.substr(0, domain.find('/'));
    if (!host.empty() && host.front() != '[') host = host.substr(0, host.find(':'));
    const bool local = host == "localhost" || host == "127.0.0.1" || host == "[::1]" || host.ends_with(".localhost");
    return local ? "http://" : "https://";
}

std::optional<platform::HttpRequest> uploadRequest(const std::string& domain, const std::string& appKey,
                                                   const std::string& installId, const std::string& body,
                                                   std::int64_t now, bool firstSessionDelayed) {
    std::optional<platform::Bytes> compressed = platform::gzipCompress(body);
    if (!compressed) return std::nullopt;
    platform::HttpRequest request;
    request.method = "POST";
    request.url = schemeForDomain(domain) + appKey + "." + domain + "/api/v2/applications/" +
                  platform::percentEncode(appKey) + "/uploads";
    request.headers.set("x-upload-time", std::to_string(now));
    request.headers.set("x-install-id", installId);
    request.headers.set("x-client-version", kClientVersion);
    request.headers.set("Content-Type", "application/x-gzip");
    request.headers.set("Content-Encoding", "gzip");
    // This is the compressed size, and it has to be read before the bytes are moved into the
    // request body below.
    request.headers.set("Content-Length", std::to_string(compressed->size()));
    if (firstSessionDelayed) request.headers.set("ll-first-session", "true");
    request.body = std::move(*compressed);
    request.timeoutSeconds = 60;
    request.cachePolicy = platform::CachePolicy::ignoreLocalCache;
    return request;
}

platform::HttpRequest attributionRequest(const std::string& domain, const std::string& appKey,
                                         const std::string& attribution, std::int64_t storeCreated,
                                         const std::optional<std::string>& advertisingId,
                                         const std::string& installId) {
    // Values are percent-encoded so that a "&" or "=" inside one cannot start another form field:
    // "a&b" goes out as "a%26b".
    std::string form = "fb_attrib_first=" + platform::percentEncode(attribution) +
                       "&fb_attrib_first_date=" + std::to_string(storeCreated);
    if (advertisingId) form += "&dpid_type=adid&dpid=" + platform::percentEncode(*advertisingId);
    if (!installId.empty()) form += "&install_id=" + platform::percentEncode(installId);
    platform::HttpRequest request;
    request.method = "POST";
    request.url = schemeForDomain(domain) + domain + "/fb_install/" + platform::percentEncode(appKey);
    request.headers.set("Content-Type", "application/x-www-form-urlencoded");
    request.body = std::move(form);
    request.timeoutSeconds = 60;
    request.cachePolicy = platform::CachePolicy::ignoreLocalCache;
    return request;
}

// Status 0 needs its own test, since it would otherwise pass the last line as a number below 500.
// A 404 gives true, so a refused batch is not sent forever, while a 503 gives false.
bool answerEndsBatches(const platform::HttpResponse& response) {
    if (response.failed() || response.status == 0) return false;
    if (response.status == 408 || response.status == 429) return false;
    return response.status < 500 || response.status > 599;
}

}  // namespace zul_analytics
