// URLCacheConnection: the download of one campaign image, with the server's Last-Modified date
// ("EEE, dd MMM yyyy HH:mm:ss zzz"; the reference date when the answer has none). Its delegate
// hears of the end on the main run loop while the asker keeps the connection; a delegate that
// goes away first clears itself. Only a 2xx answer is an image; any other fails.
#pragma once
#include <memory>
#include <optional>
#include <string>

namespace platform {
class HttpTask;
}

class URLCacheConnection;

class URLCacheConnectionDelegate {
public:
    virtual ~URLCacheConnectionDelegate() = default;
    virtual void connectionDidFail(URLCacheConnection& connection) {}
    virtual void connectionDidFinish(URLCacheConnection& connection, const std::string& withURL) {}
};

class URLCacheConnection : public std::enable_shared_from_this<URLCacheConnection> {
public:
    // Starts the GET at once (60 s at most).
    static std::shared_ptr<URLCacheConnection> start(const std::string& url, URLCacheConnectionDelegate* delegate);
    // A Last-Modified text as reference seconds; nothing when it is not such a date.
    static std::optional<double> parseLastModified(const std::string& text);

    URLCacheConnectionDelegate* delegate = nullptr;  // not owned
    std::string receivedData;
    double lastModified = 0;  // reference seconds
    std::string url;

private:
    std::shared_ptr<platform::HttpTask> connection_;
};
