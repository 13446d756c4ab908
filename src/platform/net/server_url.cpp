#include "platform/net/server_url.h"

#include "platform/core/log.h"

namespace platform {

namespace {

bool isLocalHost(std::string_view host) {
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host.starts_with("127.");
}

}  // namespace

std::string secureServerURL(std::string_view url) {
    constexpr std::string_view kPlain = "http://";
    if (!url.starts_with(kPlain)) return std::string(url);
    std::string_view rest = url.substr(kPlain.size());
    std::string_view authority = rest.substr(0, rest.find('/'));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (host.starts_with('[')) {
        host = host.substr(0, host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (isLocalHost(host)) return std::string(url);
    logLine("plain http is used only on this machine; using https");
    return "https://" + std::string(rest);
}

}  // namespace platform
