/*
 * Builds requests along two paths that both end in a cloud::Request. writtenRequest cuts them out
 * of lines of text, while signedRequest lets the platform's signer fill in a client request and
 * copies the outcome. Both take the time from cloudNow, and signedRequest signs with the same
 * constant that issuedCredentials answers from.
 */
#include "cloud_service_support.h"

#include "fuzz_support.h"
#include "token_vending/token_vending_service.h"

namespace fuzz {

const platform::CloudCredentials kCloudCredentials{"AKIDFUZZ", "fuzz-secret", "fuzz-token"};
const char* const kFuzzDevice = "0123456789abcdef0123456789abcdef";

std::optional<cloud::IssuedCredentials> issuedCredentials(const std::string& accessKey) {
    if (accessKey != kCloudCredentials.accessKey) return std::nullopt;
    return cloud::IssuedCredentials{kCloudCredentials.secretKey, kCloudCredentials.sessionToken, 4102444800.0,
                                    kFuzzDevice};
}

cloud::CloudStore& cloudStore() {
    static cloud::CloudStore* store = [] {
        auto* opened = new cloud::CloudStore;
        std::string error;
        if (!opened->open(scratchFolder() / "cloud", &error)) __builtin_trap();
        return opened;
    }();
    return *store;
}

std::string_view nextLine(std::string_view& rest) {
    // With no newline left, `end` is npos: all of `rest` is the line and `rest` becomes empty, so
    // lines past the end read as empty ones.
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

namespace {

void replaceAll(std::string& text, std::string_view what, const std::string& with) {
    // The search resumes after the inserted text, so a replacement is not itself searched. `what`
    // must not be empty, or the loop would not end.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

cloud::Request writtenRequest(std::string_view lines, std::initializer_list<const char*> headers) {
    const std::string now = platform::cloudAmzDate(cloud::cloudNow());
    std::string text(lines);
    replaceAll(text, "{now}", now);
    // Cut from the same stamp, so day and time agree even around midnight: 20261214T040000Z gives
    // 20261214.
    replaceAll(text, "{day}", now.substr(0, 8));
    std::string_view rest = text;
    cloud::Request request;
    request.method = "POST";
    request.target = std::string(nextLine(rest));
    request.headers.emplace("Host", "127.0.0.1");
    // An empty value still uses up its line, which keeps values paired with names: for headers {A,
    // B}, an empty line and then "x" sets only B.
    for (const char* name : headers)
        if (const std::string_view value = nextLine(rest); !value.empty())
            request.headers.emplace(name, std::string(value));
    request.body = std::string(rest);
    return request;
}

cloud::Request signedRequest(platform::HttpRequest request, std::string_view service) {
    request.url = "http://127.0.0.1/";
    request.method = "POST";
    platform::signCloudRequest(request, kCloudCredentials, cloud::kCloudRegion, service, cloud::cloudNow());
    cloud::Request received;
    received.method = "POST";
    received.target = "/";
    // Copied after signing, so that headers the signer set come along.
    for (const auto& [name, value] : request.headers.fields()) received.headers.emplace(name, value);
    received.body = request.body;
    return received;
}

}  // namespace fuzz
