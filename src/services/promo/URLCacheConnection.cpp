/*
 * Downloads an image over HTTP and reports the result to a delegate, with the body and the parsed
 * modification date stored on the connection first. The HTTP callback holds only a weak reference,
 * so the shared pointer returned by start() is what keeps the answer wanted. Dropping it silences
 * the delegate.
 */
#include "services/promo/URLCacheConnection.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/core/calendar.h"
#include "platform/core/log.h"
#include "platform/net/http_client.h"

namespace {

// 16 MiB, or 16777216 bytes, given to the HTTP client as the limit for the body.
constexpr std::size_t kLargestImage = 16 * 1024 * 1024;

}  // namespace

std::optional<double> URLCacheConnection::parseLastModified(const std::string& text) {
    // "Tue, 15 Nov 1994 08:12:31 GMT"
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Each buffer has one place more than its scan width, for the terminating zero.
    char weekday[4] = {}, month[4] = {}, zone[8] = {};
    int day = 0, year = 0, hour = 0, minute = 0, second = 0, used = 0;
    // %n is not counted among the 8 conversions; it stores how many characters were read, so
    // comparing it with the length rejects text after the zone.
    if (std::sscanf(text.c_str(), "%3[A-Za-z], %2d %3[A-Za-z] %4d %2d:%2d:%2d %7[A-Za-z]%n", weekday, &day, month, &year,
                    &hour, &minute, &second, zone, &used) != 8 ||
        static_cast<size_t>(used) != text.size())
        return std::nullopt;
    if (std::strcmp(zone, "GMT") != 0 && std::strcmp(zone, "UTC") != 0) return std::nullopt;
    int m = 0;
    while (m < 12 && std::strcmp(kMonths[m], month) != 0) ++m;
    // A second of 60 is let through for leap seconds.
    if (m == 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    // The month index starts at 0: "Nov" is found at 10 and passed as 11.
    return platform::referenceFromLocal(year, m + 1, day, hour, minute, second, "UTC");
}

std::shared_ptr<URLCacheConnection> URLCacheConnection::start(const std::string& url,
                                                              URLCacheConnectionDelegate* delegate) {
    auto connection = std::make_shared<URLCacheConnection>();
    connection->delegate = delegate;
    connection->url = url;
    platform::HttpRequest request;
    request.url = url;
    request.timeoutSeconds = 60;
    request.maxBodyBytes = kLargestImage;
    platform::logf("url de pedido %s", url.c_str());
    connection->connection_ = platform::HttpClient::shared().start(
        request, [weak = std::weak_ptr<URLCacheConnection>(connection)](platform::HttpResponse response) {
            // Whoever asked keeps the connection while it waits; gone, nobody hears the answer.
            const std::shared_ptr<URLCacheConnection> connection = weak.lock();
            if (!connection) return;
            if (response.failed() || response.status < 200 || response.status >= 300) {
                if (connection->delegate) connection->delegate->connectionDidFail(*connection);
                return;
            }
            connection->receivedData = std::move(response.body);
            // A missing or unreadable date gives 0 and does not fail the download.
            connection->lastModified = parseLastModified(response.headers.value("Last-Modified")).value_or(0.0);
            platform::logf("url de resposta %s", connection->url.c_str());
            if (connection->delegate) connection->delegate->connectionDidFinish(*connection, connection->url);
        });
    return connection;
}
