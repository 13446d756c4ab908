// vantoro-cloud's database service reading requests: the operation's JSON body as perform
// takes it once the signature was checked, and whole requests through handle (the
// Authorization header and the other signed parts read by the signature check). The first
// byte picks the form:
//   0-5  perform: PutItem, UpdateItem, DeleteItem, Query, BatchGetItem, Scan (which no device may
//        take: refused by the grants, whatever the body names);
//   6    handle, the rest in lines: target, Authorization, X-Amz-Date, X-Amz-Security-Token,
//        X-Amz-Target, then the body ("{now}" and "{day}" stand for the cloud's time);
//   7    handle, the rest a body signed here as the game's client signs it (operation as 0-5
//        by the byte after).
// The store is a real SQLite file holding four small items (a batch asking for more than 100
// keys is cut; items big enough to cut one by its megabyte would slow every run); each input runs in a transaction that is rolled back, so inputs do not depend on
// each other.
#include <string>

#include "cloud_service_support.h"
#include "database/database_service.h"
#include "fuzz_support.h"
#include "platform/data/json.h"

namespace {

constexpr const char* kOperations[] = {"PutItem", "UpdateItem", "DeleteItem", "Query", "BatchGetItem", "Scan"};

std::string item(const std::string& id, const std::string& md5, size_t padding) {
    return R"({"TableName": "revarid_uvar_ivazovod_arod", "Item": {"id": {"S": ")" + id + R"("}, "md5": {"S": ")" +
           md5 + R"("}, "ltn": {"N": "3"}, "pl": {"SS": ["a", "b"]}, "tk": {"S": ")" + std::string(padding, 'x') +
           R"("}}})";
}

cloud::DatabaseService& service() {
    static cloud::DatabaseService* db = [] {
        auto* made = new cloud::DatabaseService(fuzz::cloudStore(), fuzz::issuedCredentials);
        std::string error;
        if (!made->prepare(&error)) __builtin_trap();
        // No bound on the signed device's writes: an input's answer never depends on how many
        // ran before it, nor how fast.
        cloud::DatabaseBounds bounds;
        bounds.deviceKilobytesPerSecond = 0;
        made->setBounds(bounds);
        for (int i = 0; i < 4; ++i)
            if (made->perform("PutItem", item("m", std::to_string(i), 100 << i)).status != 200) __builtin_trap();
        return made;
    }();
    return *db;
}

void handleSignedRequest(const std::string& operation, std::string_view body) {
    platform::HttpRequest request;
    request.headers.set("Content-Type", "application/x-amz-json-1.0");
    request.headers.set("X-Amz-Target", "DynamoDB_20111205." + operation);
    request.body = std::string(body);
    cloud::Response response;
    service().handle(fuzz::signedRequest(std::move(request), "dynamodb"), response);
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
    if (!fuzz::cloudStore().database().exec("BEGIN")) __builtin_trap();
    const std::string_view rest = fuzz::text(data + 1, size - 1);
    const int form = data[0] % 8;
    if (form < 6) {
        (void)db.perform(kOperations[form], std::string(rest));
    } else if (form == 6) {
        cloud::Response response;
        db.handle(fuzz::writtenRequest(rest, {"Authorization", "X-Amz-Date", "X-Amz-Security-Token", "X-Amz-Target"}),
                  response);
    } else if (!rest.empty()) {
        handleSignedRequest(kOperations[static_cast<unsigned char>(rest[0]) % 6], rest.substr(1));
    }
    if (!fuzz::cloudStore().database().exec("ROLLBACK")) __builtin_trap();
    return 0;
}
