// One libcurl transfer for one request (internal to the net folder): sets up an easy handle
// from an HttpRequest, gathers the answer's status line, headers and body, and turns curl's
// outcome into an HttpResponse with our network error codes. A transfer is used by one thread
// at a time: the caller's for synchronous requests, the transfer worker's for asynchronous ones.
#pragma once
#include <curl/curl.h>

#include <optional>
#include <vector>

#include "platform/net/http_types.h"

namespace platform::detail {

// libcurl's process-wide set-up, done once whichever thread gets here first.
void initCurlOnce();

// The network error code for a curl result (CURLE_OK gives 0).
int netErrorForCurl(CURLcode code);

// The answer to every request made while the network is unreachable.
HttpResponse offlineResponse();

class CurlTransfer {
public:
    // With `reused`, the transfer runs on that handle (reset first, so its open connections
    // serve again) and leaves it to its owner; otherwise it makes and cleans up its own.
    explicit CurlTransfer(HttpRequest request, CURL* reused = nullptr);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Set when the request could not be turned into a transfer (bad method or header, no
    // handle); the transfer must then not be run and this is its answer.
    const std::optional<HttpResponse>& setupFailure() const { return setupFailure_; }
    CURL* handle() const { return easy_; }

    // The answer, once curl has finished the transfer with `result`. Call once.
    HttpResponse finish(CURLcode result);

private:
    void setUp();
    void fail(std::string text);
    static size_t onHeaderLine(char* data, size_t size, size_t count, void* self);
    static size_t onBodyBytes(char* data, size_t size, size_t count, void* self);

    HttpRequest request_;
    bool tooLong_ = false;  // the body passed request_.maxBodyBytes
    CURL* easy_ = nullptr;
    bool ownsHandle_ = true;
    curl_slist* headerLines_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    std::vector<HttpHeaders::Field> headerFields_;  // of the latest status line so far
    HttpResponse response_;
    std::optional<HttpResponse> setupFailure_;
};

// Takes one line of an answer's head as curl hands it over (with its line break): a status
// line starts the fields anew (an interim answer came before), a folded line continues the
// last field, "Name: value" adds a field; anything else is skipped.
void addHeaderLine(std::vector<HttpHeaders::Field>& fields, std::string_view line);

// Runs a request to the end on the calling thread. Each thread keeps one handle for these, so
// a thread's requests to one server go over a kept-alive connection instead of a new one each.
HttpResponse performBlocking(const HttpRequest& request);

}  // namespace platform::detail
