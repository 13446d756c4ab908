// vantoro-cloud's message queues reading requests: the action's parameters as perform takes
// them once the signature was checked, and whole requests through handleAtRoot (the queue's URL
// in the form, the Authorization header and the other signed parts). The first byte picks the
// form:
//   0  perform on the random-opponent exchange (where a device may take every action), the
//      rest its form body;
//   1  perform on the exchange, the rest its URL's query;
//   2  perform, the rest in lines: the queue's path, the query, then the form body;
//   3  handleAtRoot, the rest in lines: target, Authorization, X-Amz-Date,
//      X-Amz-Security-Token, then the form body ("{now}" and "{day}" stand for the cloud's time;
//      the body's type a form's);
//   4  handleAtRoot, the rest a form body signed here as the game's client signs it.
// The store is a real SQLite file holding two messages; each input runs in a transaction that
// is rolled back, so inputs do not depend on each other.
#include <string>

#include "cloud_service_support.h"
#include "fuzz_support.h"
#include "queues/queue_service.h"

namespace {

constexpr const char* kExchange = "/000000000000/zirudov_iveriv_ovar_uru_vavi";

cloud::QueueService& service() {
    static cloud::QueueService* queues = [] {
        auto* made = new cloud::QueueService(fuzz::cloudStore(), fuzz::issuedCredentials);
        std::string error;
        if (!made->prepare(&error)) __builtin_trap();
        for (const char* body : {"Action=SendMessage&MessageBody=%7B%22fu%22%3A%20%2212%22%7D",
                                 "Action=SendMessage&MessageBody=second%20message"})
            if (made->perform(kExchange, "", body).status != 200) __builtin_trap();
        return made;
    }();
    return *queues;
}

void handleSignedRequest(std::string_view body) {
    platform::HttpRequest request;
    request.headers.set("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    request.body = std::string(body);
    cloud::Response response;
    service().handleAtRoot(fuzz::signedRequest(std::move(request), "sqs"), response);
    // A request signed as the game signs it passes the check, whatever its body.
    for (const char* refusal : {"MissingAuthenticationToken", "IncompleteSignature", "InvalidClientTokenId",
                                "ExpiredToken", "SignatureDoesNotMatch"})
        if (response.body.find(std::string("<Code>") + refusal + "</Code>") != std::string::npos) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    cloud::QueueService& queues = service();
    if (!fuzz::cloudStore().database().exec("BEGIN")) __builtin_trap();
    std::string_view rest = fuzz::text(data + 1, size - 1);
    switch (data[0] % 5) {
    case 0:
        (void)queues.perform(kExchange, "", rest);
        break;
    case 1:
        (void)queues.perform(kExchange, rest, "");
        break;
    case 2: {
        const std::string path(fuzz::nextLine(rest));
        const std::string_view query = fuzz::nextLine(rest);
        (void)queues.perform(path, query, rest);
        break;
    }
    case 3: {
        cloud::Response response;
        cloud::Request request = fuzz::writtenRequest(rest, {"Authorization", "X-Amz-Date", "X-Amz-Security-Token"});
        request.headers.emplace("Content-Type", "application/x-www-form-urlencoded");  // a form, as the queues take
        queues.handleAtRoot(request, response);
        break;
    }
    default:
        handleSignedRequest(rest);
        break;
    }
    if (!fuzz::cloudStore().database().exec("ROLLBACK")) __builtin_trap();
    return 0;
}
