// Easy-handle set-up, answer gathering and error mapping for one HTTP transfer.
#include "platform/net/curl_transfer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>

#include <unistd.h>

#include "platform/net/reachability.h"

namespace platform::detail {
namespace {

constexpr double kDefaultTimeoutSeconds = 60;

// An HTTP method is a token: letters, digits and a few marks, nothing that could end the
// request line early.
bool isToken(std::string_view text) {
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        unsigned char u = static_cast<unsigned char>(c);
        return (u > 32 && u < 127) && std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
    });
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos || text.find('\0') != std::string_view::npos;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int netErrorForCurl(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return net_error::none;
    case CURLE_OPERATION_TIMEDOUT:
        return net_error::timedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return net_error::cannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return net_error::cannotConnectToHost;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return net_error::connectionLost;
    default:
        return net_error::unknown;
    }
}

HttpResponse offlineResponse() {
    HttpResponse response;
    response.error = net_error::notConnectedToInternet;
    response.errorText = "The network is not reachable.";
    return response;
}

CurlTransfer::CurlTransfer(HttpRequest request, CURL* reused) : request_(std::move(request)) {
    initCurlOnce();
    if (reused != nullptr) {
        curl_easy_reset(reused);
        easy_ = reused;
        ownsHandle_ = false;
    }
    setUp();
}

CurlTransfer::~CurlTransfer() {
    // A kept handle is reset so that it holds no pointer into this transfer.
    if (easy_ != nullptr) ownsHandle_ ? curl_easy_cleanup(easy_) : curl_easy_reset(easy_);
    curl_slist_free_all(headerLines_);
}

void CurlTransfer::fail(std::string text) {
    HttpResponse response;
    response.error = net_error::unknown;
    response.errorText = std::move(text);
    setupFailure_ = std::move(response);
}

void CurlTransfer::setUp() {
    if (!isToken(request_.method)) return fail("The request method is not valid.");
    // Header text goes into the request as it is: a line break inside a name or value would
    // start a header (or a body) the caller never meant to send.
    for (const auto& [name, value] : request_.headers.fields()) {
        if (!isToken(name) || hasLineBreak(value)) return fail("A request header is not valid.");
    }

    if (easy_ == nullptr) easy_ = curl_easy_init();
    if (easy_ == nullptr) return fail("Could not make a connection.");

    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_URL, request_.url.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);  // redirects reach the caller

    double timeout = request_.timeoutSeconds > 0 ? request_.timeoutSeconds : kDefaultTimeoutSeconds;
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(std::min(timeout, 1e6) * 1000)));

    const std::string& method = request_.method;
    if (method == "GET") {
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    } else {
        // Every other method carries the body (possibly empty) the way a POST does.
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.body.data());
        if (method != "POST") curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    for (const auto& [name, value] : request_.headers.fields()) {
        // "Name;" is how curl is told to send a header with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        headerLines_ = curl_slist_append(headerLines_, line.c_str());
    }
    // Send bodies straight away instead of waiting for a "100 Continue".
    if (!request_.headers.contains("Expect")) headerLines_ = curl_slist_append(headerLines_, "Expect:");
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerLines_);

    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeaderLine);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBodyBytes);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
}

size_t CurlTransfer::onHeaderLine(char* data, size_t size, size_t count, void* self) {
    addHeaderLine(static_cast<CurlTransfer*>(self)->headerFields_, std::string_view(data, size * count));
    return size * count;
}

void addHeaderLine(std::vector<HttpHeaders::Field>& fields, std::string_view line) {
    if (line.starts_with("HTTP/")) {
        // A new status line: an interim answer (such as 100 Continue) came before this one.
        fields.clear();
    } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        // A folded line continues the previous field's value.
        if (!fields.empty()) fields.back().second += " " + std::string(trim(line));
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
        fields.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
}

size_t CurlTransfer::onBodyBytes(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const size_t limit = transfer->request_.maxBodyBytes;
    if (limit > 0 && transfer->response_.body.size() + size * count > limit) {
        transfer->tooLong_ = true;
        return 0;  // curl ends the transfer with a write error
    }
    transfer->response_.body.append(data, size * count);
    return size * count;
}

HttpResponse CurlTransfer::finish(CURLcode result) {
    if (setupFailure_) return *setupFailure_;
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    response_.status = static_cast<int>(status);
    for (const auto& [name, value] : headerFields_) response_.headers.add(name, value);
    response_.error = tooLong_ ? net_error::dataLengthExceedsMaximum : netErrorForCurl(result);
    if (tooLong_) {
        response_.errorText = "The answer is longer than the request accepts.";
    } else if (result != CURLE_OK) {
        response_.errorText = errorBuffer_[0] != '\0' ? std::string(errorBuffer_) : curl_easy_strerror(result);
    }
    return std::move(response_);
}

HttpResponse performBlocking(const HttpRequest& request) {
    if (!Reachability::shared().isReachable()) return offlineResponse();
    initCurlOnce();
    // A process made by fork() starts a handle of its own: sharing its parent's connections,
    // a child killed mid-request would leave half a request on the parent's connection. The
    // inherited handle is left as it is (cleaning it up would shut the parent's connections).
    thread_local struct Handle {
        CURL* easy = nullptr;
        pid_t owner = 0;
        ~Handle() {
            if (easy != nullptr && owner == getpid()) curl_easy_cleanup(easy);
        }
    } kept;
    if (kept.easy == nullptr || kept.owner != getpid()) {
        kept.easy = curl_easy_init();
        kept.owner = getpid();
    }
    CurlTransfer transfer(request, kept.easy);
    if (transfer.setupFailure()) return *transfer.setupFailure();
    return transfer.finish(curl_easy_perform(transfer.handle()));
}

}  // namespace platform::detail
