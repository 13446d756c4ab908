/*
 * Follows a web link one redirect at a time until a Location carries the game's own scheme, and
 * decides which links from outside may be followed at all. Both entry points first reduce their
 * text to a link with linkFromText. gameLinkFromOutside then lets through only links under the
 * short-link service's origin and path, and hands those to followWebLinkToGame, which starts the
 * chain of step calls. Each step sends one request, and its answer either ends the chain through
 * the shared callback or starts the next step.
 */
#include "Multiplayer/WebLinkToGame.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "base/GameLink.h"
#include "platform/core/run_loop.h"
#include "platform/device/settings.h"
#include "platform/net/http_client.h"
#include "platform/net/url.h"
#include "platform/services/url_opener.h"

namespace {

std::string lowerCase(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// "https://host:port" of a web address, lower-case, the default port written out; empty for
// anything else (another scheme, a user name in front of the host, a port that is not a number).
std::string originOf(const std::string& url) {
    const auto parts = platform::splitUrl(platform::secureURL(url));
    if (!parts) return {};
    const std::string scheme = lowerCase(parts->scheme);
    if (scheme != "http" && scheme != "https") return {};
    std::string host = lowerCase(parts->host);
    if (host.empty() || host.find_first_of("@\\ ") != std::string::npos) return {};
    std::string port = scheme == "https" ? "443" : "80";
    const size_t colon = host.rfind(':');
    // In a bracketed IPv6 host the last colon may belong to the address: "[::1]" has a ']' after
    // it and so no port, while "[::1]:8080" is split at that colon.
    if (colon != std::string::npos && host.find(']', colon) == std::string::npos) {
        port = host.substr(colon + 1);
        host.resize(colon);
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
            return {};
        // The round trip through a number drops leading zeros, so "0443" and "443" give the same
        // origin. The five-digit limit above keeps std::stoi from overflowing.
        port = std::to_string(std::stoi(port));
    }
    return scheme + "://" + host + ":" + port;
}

std::string pathOf(const std::string& url) {
    const auto parts = platform::splitUrl(url);
    return parts ? parts->path : std::string();
}

using Done = std::function<void(const FollowedWebLink&)>;

// `hopsLeft` counts this request too: starting from 5, the fifth request runs with 1 left. A game
// link in its answer is still accepted, because the scheme is looked at before the count; another
// web address ends the chain.
void step(const std::string& address, int hopsLeft, double stepSeconds, std::shared_ptr<Done> done) {
    platform::HttpRequest request;
    request.url = address;
    request.timeoutSeconds = stepSeconds;
    request.maxBodyBytes = 64 * 1024;
    platform::HttpClient::shared().start(std::move(request), [hopsLeft, stepSeconds, done](platform::HttpResponse answer) {
        const auto end = [&](std::string why) { (*done)(FollowedWebLink{{}, std::move(why)}); };
        if (answer.failed()) return end("its site could not be reached");
        if (answer.status == 404 || answer.status == 410) return end("its site knows no such short link (an unknown code)");
        if (answer.status < 300 || answer.status >= 400) {
            if (answer.status >= 200 && answer.status < 300) return end("it leads to a page, not to a game");
            return end("its site answered with the status " + std::to_string(answer.status));
        }
        const std::string next = answer.headers.value("Location");
        const std::string scheme = platform::UrlOpener::schemeOf(next);
        if (scheme == "vantoro") return (*done)(FollowedWebLink{next, {}});
        if (scheme != "http" && scheme != "https") return end("it leads to no game link");
        if (hopsLeft <= 1) return end("it leads through too many redirects");
        step(next, hopsLeft - 1, stepSeconds, done);
    });
}

}  // namespace

std::string shortLinkServiceURL() {
    return platform::Settings::shared().string("shortLinkServiceURL", "http://127.0.0.1:8080/");
}

bool isShortLinkOfTheService(const std::string& link) {
    const std::string service = originOf(shortLinkServiceURL());
    // The test for an empty origin must stay: without it, an unreadable service address would
    // equal any unreadable link, both being "".
    if (service.empty() || originOf(link) != service) return false;
    // Under the service's own path, and more than its root (where links are asked for).
    std::string root = pathOf(shortLinkServiceURL());
    // The closing slash makes the prefix end at a whole path segment: a service at "/s" becomes
    // "/s/", which "/s/abc" matches and "/sale" does not.
    if (root.empty() || root.back() != '/') root += '/';
    const std::string path = pathOf(link);
    return path.size() > root.size() && path.starts_with(root);
}

void followWebLinkToGame(const std::string& text, std::function<void(const FollowedWebLink&)> done) {
    step(linkFromText(text), kWebLinkHops, kWebLinkStepSeconds, std::make_shared<Done>(std::move(done)));
}

void gameLinkFromOutside(const std::string& text, std::function<void(const FollowedWebLink&)> done) {
    const std::string link = linkFromText(text);
    const std::string scheme = platform::UrlOpener::schemeOf(link);
    if (scheme != "http" && scheme != "https") {
        // Posted rather than called here, so that `done` runs from the main run loop on this path
        // as well.
        platform::RunLoop::main().post([link, done = std::move(done)] { done(FollowedWebLink{link, {}}); });
        return;
    }
    if (!isShortLinkOfTheService(link)) {
        const FollowedWebLink none{{}, "it is a web link that is not a short link of the game's short-link service (" +
                                           platform::secureURL(shortLinkServiceURL()) + ")"};
        platform::RunLoop::main().post([none, done = std::move(done)] { done(none); });
        return;
    }
    followWebLinkToGame(platform::secureURL(link), std::move(done));
}
