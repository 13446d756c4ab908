// Values that travel through the HTTP client: the request, the response, their header lists
// and the network error codes a failed request answers with. Plain data, no library types.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Network error codes of a failed request (HttpResponse::error). An HTTP status is never an
// error: a 404 or 503 answer arrives with error 0 and its body.
namespace net_error {
inline constexpr int none = 0;
inline constexpr int unknown = -1;
inline constexpr int timedOut = -1001;
inline constexpr int cannotFindHost = -1003;
inline constexpr int cannotConnectToHost = -1004;
inline constexpr int connectionLost = -1005;
inline constexpr int notConnectedToInternet = -1009;
inline constexpr int dataLengthExceedsMaximum = -1103;  // the body passed HttpRequest::maxBodyBytes
}  // namespace net_error

// Header fields in the order they were added. Names compare without regard to case;
// a name may occur more than once (find gives the first).
class HttpHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    // Replaces every field of that name with one field.
    void set(std::string_view name, std::string_view value);
    // Adds a field, keeping any of the same name.
    void add(std::string_view name, std::string_view value);
    void remove(std::string_view name);
    std::optional<std::string> find(std::string_view name) const;
    // The first value of that name, or "" when there is none.
    std::string value(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name).has_value(); }

    const std::vector<Field>& fields() const { return fields_; }
    bool empty() const { return fields_.empty(); }
    void clear() { fields_.clear(); }

private:
    std::vector<Field> fields_;
};

// What the platform's cache may do for a request. Our client keeps no cache, so every
// policy loads from the network; the flag is carried so callers can say what they meant.
enum class CachePolicy { useProtocolDefault, ignoreLocalCache };

struct HttpRequest {
    std::string url;
    std::string method = "GET";  // GET, HEAD, POST, PUT, DELETE or any other token
    HttpHeaders headers;
    std::string body;            // bytes sent with any method but GET and HEAD
    double timeoutSeconds = 60;  // whole request; <= 0 means the 60 s default
    CachePolicy cachePolicy = CachePolicy::useProtocolDefault;
    // Largest body accepted; a longer answer is cut off and fails with dataLengthExceedsMaximum.
    // 0: no limit.
    std::size_t maxBodyBytes = 0;
};

struct HttpResponse {
    int status = 0;       // HTTP status of the answer, 0 when none arrived
    HttpHeaders headers;  // of the final answer (redirects are not followed)
    std::string body;     // the whole body; after a failure, what arrived before it
    int error = net_error::none;  // 0, or one of net_error
    std::string errorText;        // why the request failed; empty on success

    bool failed() const { return error != net_error::none; }
};

}  // namespace platform
