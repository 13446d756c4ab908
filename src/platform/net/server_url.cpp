/*
 * Hands a server URL to secureURL and logs a line when the result differs from the input.
 */
#include "platform/net/server_url.h"

#include "platform/core/log.h"
#include "platform/net/url.h"

namespace platform {

std::string secureServerURL(std::string_view url) {
    std::string secure = secureURL(url);
    if (secure != url) logLine("plain http is used only on this machine; using https");
    return secure;
}

}  // namespace platform
