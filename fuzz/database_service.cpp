// vantoro-cloud's database service reading requests: the operation's JSON body as perform
// takes it once the signature was checked, and whole requests through handle (the
// Authorization header and the other signed parts read by the signature check). The first
// byte picks the form:
//   0-5  perform: PutItem, UpdateItem, DeleteItem, Query, BatchGetItem, an unknown operation;
//   6    handle, the rest in lines: target, Authorization, X-Amz-Date, X-Amz-Security-Token,
//        X-Amz-Target, then the body ("{now}" and "{day}" stand for the cloud's time);
//   7    handle, the rest a body signed here as the game's client signs it (operation as 0-5
//        by the byte after).
// The store is a real SQLite file holding four small items (a batch asking for more than 100
// keys is cut; items big enough to cut one by its megabyte would slow every run); each input runs in a transaction that is rolled back, so inputs do not depend on
// each other.
#include <httplib.h>

#include <string>

#include "cloud_store.h"
#include "database_service.h"
#include "fuzz_support.h"
#include "platform/cloud/cloud_signature.h"
#include "platform/data/json.h"
#include "signature_check.h"
#include "token_vending_service.h"

namespace {

constexpr const char* kOperations[] = {"PutItem", "UpdateItem", "DeleteItem", "Query", "BatchGetItem", "Scan"};
const platform::CloudCredentials kCredentials{"AKIDFUZZ", "fuzz-secret", "fuzz-token"};

std::optional<cloud::IssuedCredentials> lookup(const std::string& accessKey) {
    if (accessKey != kCredentials.accessKey) return std::nullopt;
    return cloud::IssuedCredentials{kCredentials.secretKey, kCredentials.sessionToken, 4102444800.0};
}

std::string item(const std::string& id, const std::string& md5, size_t padding) {
    return R"({"TableName": "revarid_uvar_ivazovod_arod", "Item": {"id": {"S": ")" + id + R"("}, "md5": {"S": ")" +
           md5 + R"("}, "ltn": {"N": "3"}, "pl": {"SS": ["a", "b"]}, "tk": {"S": ")" + std::string(padding, 'x') +
           R"("}}})";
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

cloud::DatabaseService& service() {
    static cloud::DatabaseService* db = [] {
        auto* made = new cloud::DatabaseService(store(), lookup);
        std::string error;
        if (!made->prepare(&error)) __builtin_trap();
        for (int i = 0; i < 4; ++i)
            if (made->perform("PutItem", item("m", std::to_string(i), 100 << i)).status != 200) __builtin_trap();
        return made;
    }();
    return *db;
}

void replaceAll(std::string& text, std::string_view what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The next line of `rest`, taken off it.
std::string_view nextLine(std::string_view& rest) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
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
    for (const char* name : {"Authorization", "X-Amz-Date", "X-Amz-Security-Token", "X-Amz-Target"})
        if (const std::string_view value = nextLine(lines); !value.empty())
            request.headers.emplace(name, std::string(value));
    request.body = std::string(lines);
    httplib::Response response;
    service().handle(request, response);
}

void handleSignedRequest(const std::string& operation, std::string_view body) {
    platform::HttpRequest signedRequest;
    signedRequest.url = "http://127.0.0.1/";
    signedRequest.method = "POST";
    signedRequest.headers.set("Content-Type", "application/x-amz-json-1.0");
    signedRequest.headers.set("X-Amz-Target", "DynamoDB_20111205." + operation);
    signedRequest.body = std::string(body);
    platform::signCloudRequest(signedRequest, kCredentials, cloud::kCloudRegion, "dynamodb", cloud::cloudNow());
    httplib::Request request;
    request.method = "POST";
    request.target = "/";
    for (const auto& [name, value] : signedRequest.headers.fields()) request.headers.emplace(name, value);
    request.body = signedRequest.body;
    httplib::Response response;
    service().handle(request, response);
    // A request signed as the game signs it passes the check, whatever its body.
    const auto answer = platform::parseJson(response.body, "fuzz answer");
    if (!answer || !answer->is_object()) __builtin_trap();
    const std::string type = answer->value("__type", "");
    for (const char* refusal : {"MissingAuthenticationTokenException", "IncompleteSignatureException",
                                "UnrecognizedClientException", "ExpiredTokenException", "InvalidSignatureException"})
        if (type.ends_with(refusal)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    cloud::DatabaseService& db = service();
    if (!store().database().exec("BEGIN")) __builtin_trap();
    const std::string_view rest = fuzz::text(data + 1, size - 1);
    const int form = data[0] % 8;
    if (form < 6) {
        (void)db.perform(kOperations[form], std::string(rest));
    } else if (form == 6) {
        handleWrittenRequest(rest);
    } else if (!rest.empty()) {
        handleSignedRequest(kOperations[static_cast<unsigned char>(rest[0]) % 6], rest.substr(1));
    }
    if (!store().database().exec("ROLLBACK")) __builtin_trap();
    return 0;
}
