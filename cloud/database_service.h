// The database: the game's two tables on SQLite, spoken to in the JSON protocol of version
// 2011-12-05 (POST / with "X-Amz-Target: DynamoDB_20111205.<Operation>"), every request's
// signature checked against the token-vending server's credentials.
//
//   "revarid_uvar_ivazovod_arod"   one item per match   hash key "id" (S), range key "md5" (S)
//   "ravivev_uzuru_zuri"           one item per player  hash key "id" (S), range key "md5" (S)
//
// Operations: PutItem and DeleteItem (with "Expected"), UpdateItem (PUT, ADD and DELETE on
// strings, numbers and string sets, "Expected", creating the item when it is missing), Query
// (hash key, "RangeKeyCondition" EQ, "AttributesToGet", "Count"), BatchGetItem (at most 100 keys
// and 1 MB of items answered, the rest given back under "UnprocessedKeys"). Answers carry the
// consumed capacity units (writes: 1 a started KB; reads: 0.5 a started KB, 1 when consistent).
// Failures come as the service words them: status 400 with {"__type": "...#Name", "message": ...}
// (ConditionalCheckFailedException, ValidationException, ResourceNotFoundException,
// SerializationException, UnknownOperationException, and the signature's refusals:
// MissingAuthenticationTokenException, IncompleteSignatureException, UnrecognizedClientException,
// ExpiredTokenException, InvalidSignatureException), 500 InternalServerError.
#pragma once
#include <string>

#include "cloud_store.h"
#include "platform/data/json.h"
#include "signature_check.h"

namespace httplib {
struct Request;
struct Response;
}

namespace cloud {

class DatabaseService {
public:
    DatabaseService(CloudStore& store, CredentialLookup lookup) : store_(store), lookup_(std::move(lookup)) {}

    bool prepare(std::string* error);
    // Answers a POST / that names its operation in X-Amz-Target.
    void handle(const httplib::Request& request, httplib::Response& response);

    // Every item of both tables: {"table": [item, ...], ...}, items in the protocol's form,
    // ordered by key.
    platform::Json dump();

    // One operation on an already checked request: the answer's status and JSON body.
    struct Answer {
        int status = 200;
        platform::Json body;
    };
    Answer perform(const std::string& operation, const std::string& body);

private:
    CloudStore& store_;
    CredentialLookup lookup_;
};

}  // namespace cloud
