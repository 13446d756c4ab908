// The analytics client's requests to the maker's analytics server: the gzip upload of the
// pending batches and the install-attribution form, and what an answer means for the batches.
// The server's domain comes from the settings ("analyticsServerDomain"); real hosts are spoken
// to over https, the local stand-in (localhost, 127.0.0.1) over plain http.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/net/http_types.h"
#include "services/analytics/zul_analytics_records.h"

namespace zul_analytics {

// "https://" for real hosts, "http://" for the local stand-in cloud.
std::string schemeForDomain(const std::string& domain);
// POST of the gzip of `body` to ".../api/v2/applications/KEY/uploads" on the application's own
// host under the domain. Nothing when the body cannot be compressed.
std::optional<platform::HttpRequest> uploadRequest(const std::string& domain, const std::string& appKey,
                                                   const std::string& installId, const std::string& body,
                                                   std::int64_t now, bool firstSessionDelayed);
// POST of the install attribution to ".../fb_install/KEY", form-encoded.
platform::HttpRequest attributionRequest(const std::string& domain, const std::string& appKey,
                                         const std::string& attribution, std::int64_t storeCreated,
                                         const std::optional<std::string>& advertisingId,
                                         const std::string& installId);

// Whether the server took the request (its batches can go): any answer but a transport failure,
// 408, 429 or 500-599. Those keep the batches for a later upload.
bool answerEndsBatches(const platform::HttpResponse& response);

}  // namespace zul_analytics
