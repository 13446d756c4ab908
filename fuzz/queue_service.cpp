// vantoro-cloud's message queues reading requests: the action's parameters as perform takes
// them once the signature was checked, and whole requests through handleAtRoot (the queue's URL
// in the form, the Authorization header and the other signed parts). The first byte picks the
// form:
//   0  perform on the push queue, the rest its form body;
//   1  perform on the push queue, the rest its URL's query;
//   2  perform, the rest in lines: the queue's path, the query, then the form body;
//   3  handleAtRoot, the rest in lines: target, Authorization, X-Amz-Date,
//      X-Amz-Security-Token, then the form body ("{now}" and "{day}" stand for the cloud's time);
//   4  handleAtRoot, the rest a form body signed here as the game's client signs it.
// The store is a real SQLite file holding two messages; each input runs in a transaction that
// is rolled back, so inputs do not depend on each other.
#include <httplib.h>

#include <string>

#include "cloud_store.h"
#include "fuzz_support.h"
#include "platform/cloud/cloud_signature.h"
#include "queue_service.h"
#include "signature_check.h"
#include "token_vending_service.h"

namespace {

constexpr const char* kPushQueue = "/000000000000/vodirov_ovav_azedodazuzuzu_dede";
const platform::CloudCredentials kCredentials{"AKIDFUZZ", "fuzz-secret", "fuzz-token"};

std::optional<cloud::IssuedCredentials> lookup(const std::string& accessKey) {
    if (accessKey != kCredentials.accessKey) return std::nullopt;
    return cloud::IssuedCredentials{kCredentials.secretKey, kCredentials.sessionToken, 4102444800.0};
}

cloud::CloudStore& store() {
    static cloud::CloudStore* s = [] {
        auto* opened = new cloud::CloudStore;
        std::string error;
        if (!opened->open(fuzz::scratchFolder() / "cloud", &error)) __builtin_trap();
        return opened;
    }();
    return *s;
}

cloud::QueueService& service() {
    static cloud::QueueService* queues = [] {
        auto* made = new cloud::QueueService(store(), lookup);
        std::string error;
        if (!made->prepare(&error)) __builtin_trap();
        for (const char* body : {"Action=SendMessage&MessageBody=%7B%22fu%22%3A%20%2212%22%7D",
                                 "Action=SendMessage&MessageBody=second%20message"})
            if (made->perform(kPushQueue, "", body).status != 200) __builtin_trap();
        return made;
    }();
    return *queues;
}

std::string_view nextLine(std::string_view& rest) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

void replaceAll(std::string& text, std::string_view what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

void handleWrittenRequest(std::string_view rest) {
    const std::string now = platform::cloudAmzDate(cloud::cloudNow());
    std::string text(rest);
    replaceAll(text, "{now}", now);
    replaceAll(text, "{day}", now.substr(0, 8));
    std::string_view lines = text;
    httplib::Request request;
    request.method = "POST";
    request.target = std::string(nextLine(lines));
    request.headers.emplace("Host", "127.0.0.1");
    for (const char* name : {"Authorization", "X-Amz-Date", "X-Amz-Security-Token"})
        if (const std::string_view value = nextLine(lines); !value.empty())
            request.headers.emplace(name, std::string(value));
    request.body = std::string(lines);
    httplib::Response response;
    service().handleAtRoot(request, response);
}

void handleSignedRequest(std::string_view body) {
    platform::HttpRequest signedRequest;
    signedRequest.url = "http://127.0.0.1/";
    signedRequest.method = "POST";
    signedRequest.headers.set("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    signedRequest.body = std::string(body);
    platform::signCloudRequest(signedRequest, kCredentials, cloud::kCloudRegion, "sqs", cloud::cloudNow());
    httplib::Request request;
    request.method = "POST";
    request.target = "/";
    for (const auto& [name, value] : signedRequest.headers.fields()) request.headers.emplace(name, value);
    request.body = signedRequest.body;
    httplib::Response response;
    service().handleAtRoot(request, response);
    // A request signed as the game signs it passes the check, whatever its body.
    for (const char* refusal : {"MissingAuthenticationToken", "IncompleteSignature", "InvalidClientTokenId",
                                "ExpiredToken", "SignatureDoesNotMatch"})
        if (response.body.find(std::string("<Code>") + refusal + "</Code>") != std::string::npos) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    cloud::QueueService& queues = service();
    if (!store().database().exec("BEGIN")) __builtin_trap();
    std::string_view rest = fuzz::text(data + 1, size - 1);
    switch (data[0] % 5) {
    case 0:
        (void)queues.perform(kPushQueue, "", rest);
        break;
    case 1:
        (void)queues.perform(kPushQueue, rest, "");
        break;
    case 2: {
        const std::string path(nextLine(rest));
        const std::string_view query = nextLine(rest);
        (void)queues.perform(path, query, rest);
        break;
    }
    case 3:
        handleWrittenRequest(rest);
        break;
    default:
        handleSignedRequest(rest);
        break;
    }
    if (!store().database().exec("ROLLBACK")) __builtin_trap();
    return 0;
}
