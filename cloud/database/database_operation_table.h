// The cloud database's operations, one row each in each version of the API that answers it: all
// the database knows of an operation, and the one place to add one. A row holds its name
// (X-Amz-Target's "DynamoDB_<version>.<Name>"), the version, the parameters it takes there (its
// JSON body's members) and the handler that answers it there, whether it writes (a device's
// writes are held to its write rate) and the tables a device's credentials may take it on (none:
// no device may take it; the same in each version's row). The operations of the API the
// database does not answer (Scan, CreateTable, ...) have rows too, of no version, with neither
// handler nor table: they are known, and refused as no device may take them
// (AccessDeniedException); a name without a row is unknown (UnknownOperationException).
//
// Read by the database service (database_service.cpp: dispatch, the write rate, the version
// check, the parameter check and the grants), by ListTables (the tables a device may use) and by
// the refusal of an unknown operation (what each version answers). The rows are in
// database_operation_table.cpp.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "database_items.h"
#include "http/operation.h"

namespace cloud::db {

struct Store;

// The versions of the API the database answers: the game's, 2011-12-05, and the later one the
// standard tools speak, 2012-08-10 (named in X-Amz-Target by its prefix).
enum class ApiVersion { v2011, v2012 };
struct ApiVersionName {
    std::string_view date;          // "2011-12-05"
    std::string_view targetPrefix;  // "DynamoDB_20111205."
};
ApiVersionName nameOf(ApiVersion version);

// The resource of a call that names no table (ListTables), in a row's grants.
inline constexpr std::string_view kNoTable = "*";

// Answers the request, parsed and checked (grants, parameters); it may rewrite the request in
// place (PutItem puts its item's numbers in canonical form). Throws a Refusal.
using DatabaseHandler = Json (*)(Store& store, Json& request);

// What every operation's request is read by besides its row: the database's address (POST /),
// which takes no parameter of its own (an operation's are its JSON body's members) and reads the
// header that names the operation, once.
inline constexpr Operation<> kAddress = {
    .name = "The database", .method = "POST", .path = "/", .body = Body::json, .headers = {"X-Amz-Target"}};

// Every row, in the table's order.
std::vector<const Operation<DatabaseHandler>*> operations();
// The first row of the operation named `name` (what it writes and where a device may take it);
// nothing for a name the API does not have.
const Operation<DatabaseHandler>* operationNamed(std::string_view name);
// The row that answers the operation named `name` in `version`; nothing when that version does
// not answer it.
const Operation<DatabaseHandler>* operationIn(std::string_view name, ApiVersion version);
// Who takes the parameters of the operation named `name` in `version`, in a refusal's words:
// "GetItem of version 2011-12-05", or "DescribeTable" when every version that answers it takes
// the same.
std::string parametersOwner(std::string_view name, ApiVersion version);
// The tables a device may use (those some row grants), in the rows' order.
std::vector<std::string_view> deviceTables();
// The refusal of an operation without a row, or one a version does not answer
// (UnknownOperationException), which says what each version answers.
Refusal unknownOperation();

}  // namespace cloud::db
