/*
 * Issues one conditional GET and turns its outcome into calls on the listener from a single
 * completion callback. The outcomes exclude one another and are tested in order: failure, then a
 * Location header, then tag and body.
 */
#include "services/remote_config/ab_document_request.h"

#include "platform/net/http_client.h"

namespace remote_config {

std::shared_ptr<platform::HttpTask> requestWithETag(const std::string& url, const std::optional<std::string>& eTag,
                                                    ABDocumentListener& listener) {
    platform::HttpRequest request;
    request.url = url;
    request.timeoutSeconds = 60;
    request.cachePolicy = platform::CachePolicy::ignoreLocalCache;
    if (eTag) request.headers.set("If-None-Match", *eTag);
    // The callback holds the listener by reference, so the listener must outlive the task, or the
    // task must be cancelled first.
    return platform::HttpClient::shared().start(std::move(request), [&listener](platform::HttpResponse response) {
        if (response.failed() || (response.status >= 400 && response.status <= 599)) {
            listener.noInformationReturned();
            return;
        }
        if (std::optional<std::string> location = response.headers.find("Location")) {
            listener.responseLocationReceived(*location);
            return;
        }
        if (std::optional<std::string> tag = response.headers.find("ETag")) listener.eTagReceived(*tag);
        // A body of 10 bytes gives nullopt, while one of 11 is moved out whole.
        listener.dataReceived(response.body.size() >= 11 ? std::optional<std::string>(std::move(response.body)) : std::nullopt);
    });
}

}  // namespace remote_config
