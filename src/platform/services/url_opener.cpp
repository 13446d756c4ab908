/*
 * Hands a link to the desktop's opener program once its scheme is found on the caller's list. The
 * scheme is cut from the link and lowered first, so a refused link ends in a log line before the
 * setting is read or a program started.
 */
#include "platform/services/url_opener.h"

#include <algorithm>
#include <cctype>

#include "platform/core/log.h"
#include "platform/device/settings.h"

namespace platform {

std::string UrlOpener::schemeOf(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    std::string scheme;
    for (char c : url.substr(0, colon)) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return {};
        scheme.push_back(static_cast<char>(std::tolower(u)));
    }
    return scheme;
}

bool UrlOpener::open(const std::string& url, const std::vector<std::string>& schemes) { return open(url, schemes, nullptr); }

bool UrlOpener::open(const std::string& url, const std::vector<std::string>& schemes, std::function<void(int status)> onExit) {
    const std::string scheme = schemeOf(url);
    if (scheme.empty() || std::find(schemes.begin(), schemes.end(), scheme) == schemes.end() ||
        url.find('\0') != std::string::npos) {
        logLine("a link of a scheme the game does not open was refused");
        return false;
    }
    const std::string opener = Settings::shared().string("urlOpener", "xdg-open");
    if (!runDesktopOpener(opener, url, std::move(onExit))) {
        logf("cannot start the link opener %s", opener.c_str());
        return false;
    }
    return true;
}

}  // namespace platform
