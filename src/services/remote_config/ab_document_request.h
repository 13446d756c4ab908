// The A/B document's conditional GET. The answers follow the shell's shared HTTP helper
// (AsyncronousConnection) so that the A/B manager can move onto it unchanged: one GET that
// ignores cached data, 60 s time-out, "If-None-Match" when a tag is given; a network failure or
// a status from 400 to 599 answers noInformationReturned; an answer with a Location header
// answers responseLocationReceived; otherwise eTagReceived (when tagged) and then dataReceived
// with the body, or nothing when the body is shorter than 11 bytes (a 304 answer has none).
// Answers arrive on the main run loop. This one tries once; the helper also retries.
#pragma once
#include <memory>
#include <optional>
#include <string>

namespace platform {
class HttpTask;
}

namespace remote_config {

class ABDocumentListener {
public:
    virtual ~ABDocumentListener() = default;
    virtual void dataReceived(const std::optional<std::string>& data) = 0;
    virtual void eTagReceived(const std::string& eTag) = 0;
    virtual void responseLocationReceived(const std::string& location) = 0;
    virtual void noInformationReturned() = 0;
};

// Starts the request; cancelling the returned task withdraws every answer.
std::shared_ptr<platform::HttpTask> requestWithETag(const std::string& url, const std::optional<std::string>& eTag,
                                                    ABDocumentListener& listener);

}  // namespace remote_config
