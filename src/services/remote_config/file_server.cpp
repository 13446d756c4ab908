/*
 * Builds server addresses from the "fileServerURL" setting. Trailing slashes of the base are
 * dropped, so a path has to bring its own leading slash.
 */
#include "services/remote_config/file_server.h"

#include "platform/net/server_url.h"
#include "platform/device/settings.h"
#include "platform/net/url.h"

namespace remote_config {

std::string secureServerURL(std::string_view url) { return platform::secureServerURL(url); }

std::string fileServerURL(std::string_view path) {
    std::string base = secureServerURL(platform::Settings::shared().string("fileServerURL"));
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + std::string(path);
}

}  // namespace remote_config
