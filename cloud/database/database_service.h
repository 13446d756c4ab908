// The database: tables of items on SQLite, spoken to in the JSON protocol of version 2011-12-05
// (POST / with "X-Amz-Target: DynamoDB_20111205.<Operation>"), every request's signature
// checked against the token-vending server's credentials. It holds the game's two tables:
//
//   "revarid_uvar_ivazovod_arod"   one item per match   hash key "id" (S), range key "md5" (S)
//   "ravivev_uzuru_zuri"           one item per player  hash key "id" (S), range key "md5" (S)
//
// Every operation is one row of database_operation_table.cpp: its handler, whether it writes, the
// versions that answer it and the parameters it takes there, and the tables a device's
// credentials may take it on. Those take only what the game does, and the look standard tools
// take (GetItem, DescribeTable and ListTables, which lists only the game's two tables): any other
// operation of the database's API (CreateTable, DeleteTable, UpdateTable, Scan, BatchWriteItem,
// ...) and any operation on another table, there or not, is refused in either version (400
// AccessDeniedException, naming the action and the table) before anything is read or written.
//
// Operations: PutItem and DeleteItem (with "Expected" and ReturnValues NONE or ALL_OLD),
// GetItem, UpdateItem (PUT, ADD and DELETE on strings, numbers and string sets, "Expected",
// creating the item when it is missing, every ReturnValues), Query (hash key,
// "RangeKeyCondition" EQ, "AttributesToGet", "Count", "ScanIndexForward", pages of at most
// "Limit" items and 1 MB with "LastEvaluatedKey", continued from "ExclusiveStartKey"),
// BatchGetItem (at most 100 keys and 1 MB of items answered, the rest given back under
// "UnprocessedKeys"), DescribeTable and ListTables. So that
// standard tools can look at it, GetItem (also with a ProjectionExpression of names),
// DescribeTable and ListTables are also answered in the shapes of version 2012-08-10
// ("DynamoDB_20120810.<Operation>"). A parameter an operation does not take in the version it
// is asked in, a member an object of the request gives twice, and X-Amz-Target or the body's
// Content-Type or Content-Encoding given twice, are refused (ValidationException naming it),
// never ignored.
//
// It keeps at most `DatabaseBounds::bytes`, each device's items at most its share and those of
// the devices of one client address at most theirs, new devices' writes short of a reserve
// (LimitExceededException past them), and holds each device's writes, and all new devices'
// together, to their rates (ProvisionedThroughputExceededException): database_bounds.h.
//
// Numbers are exact decimals of at most 38 significant digits (DecimalNumber), kept and
// answered in one canonical form; ADD sums them exactly. Items are at most 64 KB. Answers
// carry the consumed capacity units (writes: 1 a started KB; reads: 0.5 a started KB, 1 when
// consistent). Failures come as the service words them: status 400 with {"__type":
// "...#Name", "message": ...} (ConditionalCheckFailedException, ValidationException,
// AccessDeniedException, LimitExceededException,
// ProvisionedThroughputExceededException,
// SerializationException, UnknownOperationException (saying which versions and operations are
// answered), and the signature's refusals:
// MissingAuthenticationTokenException, IncompleteSignatureException, UnrecognizedClientException,
// ExpiredTokenException, InvalidSignatureException), 500 InternalServerError. A request of more
// than 1 MB is refused before it is read (413 RequestEntityTooLargeException).
#pragma once
#include <functional>
#include <string>

#include "store/cloud_store.h"
#include "database_bounds.h"
#include "database_operations.h"
#include "database_tables.h"
#include "platform/data/json.h"
#include "common/signature_check.h"
#include "common/http_types.h"


namespace cloud {

class DatabaseService {
public:
    DatabaseService(CloudStore& store, CredentialLookup lookup)
        : store_(store), lookup_(std::move(lookup)), tables_(store) {}

    // The largest request the database takes (an item of 64 KB, every byte of it escaped).
    static constexpr std::size_t kLargestRequest = 1024 * 1024;

    bool prepare(std::string* error);
    // Answers a POST / that names its operation in X-Amz-Target. `roomForAnswers`, when given, is
    // asked once the request's device is known, before its work: false (the answers of the
    // device's requests that their clients have not yet taken hold their bound) refuses it.
    void handle(const Request& request, Response& response,
                const std::function<bool(const std::string& device)>& roomForAnswers = {});
    // A refusal by the HTTP server (a body too large, without a length) in the database's shape.
    static void refuse(const Request& request, Response& response, int status,
                       const std::string& why);

    // Every item of every table: {"table": [item, ...], ...}, items in the protocol's form,
    // ordered by key.
    platform::Json dump();

    // One operation of version 2011-12-05 on a request whose signature was checked, signed by
    // `device` and held to a device's grants: the answer's status and JSON body.
    struct Answer {
        int status = 200;
        platform::Json body;
    };
    // `registered`: when the device registered (seconds since 1970; it is new for its first
    // DatabaseBounds::newDeviceSeconds); `address`: the client's.
    Answer perform(const std::string& operation, const std::string& body, const std::string& device = "",
                   double registered = 0, const std::string& address = "");
    // The same for one of version 2012-08-10.
    Answer performCurrent(const std::string& operation, const std::string& body);

    // Whom to tell of the writes of one table's items (the push relay, of the player table).
    void setWatch(db::ItemWatch* watch) { watch_ = watch; }
    // What the database keeps and what each device writes (before serving).
    void setBounds(const DatabaseBounds& bounds) {
        bounds_ = bounds;
        rates_.setRates(bounds.deviceKilobytesPerSecond, bounds.newDevicesKilobytesPerSecond);
    }

private:
    CloudStore& store_;
    CredentialLookup lookup_;
    DatabaseTables tables_;
    db::ItemWatch* watch_ = nullptr;
    DatabaseBounds bounds_;
    KeptBytes kept_;  // under the store's lock
    DeviceWriteRates rates_{DatabaseBounds{}.deviceKilobytesPerSecond, DatabaseBounds{}.newDevicesKilobytesPerSecond};
};

}  // namespace cloud
