/*
 * Builds the JSON body of each database operation, sends it through call, and reads the answer's
 * object into a capacity figure or a result. In call, every try goes through makeRequest,
 * sendCloudRequest and readAnswer, and a failure travels as an exception, first to the CloudCall
 * that records the try and then to withCloudRetries. The static read functions work on an answer
 * alone and need no connection. No method here writes a member after the constructor, so calls
 * running at once only read the fields they share.
 */
#include "platform/cloud/database_client.h"

#include "platform/cloud/cloud_calls.h"
#include "platform/cloud/cloud_errors.h"
#include "platform/cloud/cloud_transport.h"

namespace platform {

namespace {

// Put before the operation's name in X-Amz-Target: "PutItem" is sent as
// "DynamoDB_20111205.PutItem". The URL is the same for every operation, so this header is what
// tells them apart.
constexpr const char* kTargetPrefix = "DynamoDB_20111205.";

// A missing or non-numeric figure counts as 0, so an answer without it is still a success.
double capacityOf(const Json& answer) {
    auto it = answer.find("ConsumedCapacityUnits");
    return it != answer.end() && it->is_number() ? it->get<double>() : 0.0;
}

// An entry without a value is written as {"Exists": false}, so the write goes through only while
// the attribute is absent; an entry with one is written as {"Value": ...} and asks for equality.
Json expectedToJson(const CloudExpected& expected) {
    Json json = Json::object();
    for (const auto& [name, entry] : expected)
        json[name] = entry.value ? Json{{"Value", cloudValueToJson(*entry.value)}} : Json{{"Exists", false}};
    return json;
}

Json namesToJson(const std::vector<std::string>& names) { return Json(names); }

// The error name of a service answer: the part of "__type" after '#'. An answer that names none
// (a proxy's or gateway's own page, whatever its status) is given no name of the service's.
std::string errorNameOf(const Json& answer) {
    std::string type = answer.is_object() && answer.contains("__type") && answer["__type"].is_string()
                           ? answer["__type"].get<std::string>()
                           : std::string();
    // "prefix#ValidationException" becomes "ValidationException". A type without '#' is kept
    // whole, and one that ends in '#' is left empty and so falls under the unnamed error below.
    if (const size_t hash = type.rfind('#'); hash != std::string::npos) type.erase(0, hash + 1);
    if (type.empty()) type = kUnnamedCloudError;
    return type;
}

// Both spellings of the key are tried, and the first that holds a string wins. Without either the
// message is empty, so an error can always be built from the answer.
std::string messageOf(const Json& answer) {
    for (const char* key : {"message", "Message"})
        if (answer.is_object() && answer.contains(key) && answer[key].is_string()) return answer[key].get<std::string>();
    return {};
}

}  // namespace

CloudDatabaseClient::CloudDatabaseClient(std::string endpoint, std::string region, CloudCredentials credentials)
    : endpoint_(std::move(endpoint)), region_(std::move(region)), credentials_(std::move(credentials)) {
    if (endpoint_.empty() || endpoint_.back() != '/') endpoint_ += '/';
}

HttpRequest CloudDatabaseClient::makeRequest(const std::string& operation, const Json& body) const {
    HttpRequest request;
    request.url = endpoint_;
    request.method = "POST";
    request.headers.set("Content-Type", "application/x-amz-json-1.0");
    request.headers.set("X-Amz-Target", kTargetPrefix + operation);
    request.body = writeJson(body);
    request.timeoutSeconds = kCloudRequestTimeoutSeconds;
    return request;
}

// Runs one operation with its retries. `answer` is assigned only by a try that succeeded; when the
// last try fails, its exception leaves here and nothing is returned.
Json CloudDatabaseClient::call(const std::string& operation, const Json& body) {
    Json answer;
    withCloudRetries([&] {
        CloudCall met("database", operation);
        try {
            // The request is built and signed anew on every try, so one sent after a signing-time
            // refusal carries the corrected time and not the refused one.
            answer = readAnswer(sendCloudRequest(makeRequest(operation, body), credentials_, region_, "dynamodb"));
            met.answered();
        } catch (const CloudServiceError& refusal) {
            // A failed condition is the answer a conditional write asks for.
            if (refusal.errorName() == "ConditionalCheckFailedException") met.answered();
            else met.failed(refusal);
            // Thrown on in both cases: withCloudRetries decides from the exception whether to try
            // again, and a caller learns of a failed condition only through it.
            throw;
        } catch (const std::exception& failure) {
            met.failed(failure);
            throw;
        }
    });
    return answer;
}

// Gives back the object of a 200 answer and turns every other outcome into an exception. It reads
// no member of the client, so it can be run on a made-up response.
Json CloudDatabaseClient::readAnswer(const HttpResponse& response) {
    // An empty body stands for {}: with status 200 it is a valid answer without fields, and with
    // another status it leads to an unnamed error. Text that is not JSON leaves `answer` empty.
    std::optional<Json> answer = response.body.empty() ? std::optional<Json>(Json::object())
                                                       : parseJson(response.body, "cloud database answer");
    if (response.status == 200) {
        // Callers use find() on the result as on an object, so a 200 answer holding an array or a
        // bare number is refused here.
        if (!answer || !answer->is_object())
            throw CloudClientError("The cloud database's answer could not be read.", "CloudDatabase", -1);
        return std::move(*answer);
    }
    // An error page that is not JSON is treated as {}. The status still goes into the exception,
    // so a 503 from a proxy can be recognised as worth another try.
    const Json error = answer.value_or(Json::object());
    const std::string name = errorNameOf(error);
    const std::string message = messageOf(error);
    // The skew has to be noted before the throw, because the next try is signed with it.
    if (isSigningTimeRefusal(name, message)) noteCloudServerTime(response);
    throw CloudServiceError(name, message, response.status);
}

double CloudDatabaseClient::putItem(const std::string& table, const CloudItem& item, const CloudExpected& expected) {
    Json body{{"TableName", table}, {"Item", cloudItemToJson(item)}};
    // "Expected" is sent only when there are conditions; without it the write is unconditional.
    if (!expected.empty()) body["Expected"] = expectedToJson(expected);
    return capacityOf(call("PutItem", body));
}

double CloudDatabaseClient::updateItem(const std::string& table, const CloudKey& key,
                                       const CloudAttributeUpdates& updates, const CloudExpected& expected) {
    Json changes = Json::object();
    for (const auto& [name, update] : updates) {
        Json entry{{"Action", update.action}};
        // "Value" is left out when the update has none: a DELETE without a value is sent as
        // {"Action": "DELETE"}.
        if (update.value) entry["Value"] = cloudValueToJson(*update.value);
        changes[name] = std::move(entry);
    }
    Json body{{"TableName", table}, {"Key", cloudKeyToJson(key)}, {"AttributeUpdates", std::move(changes)}};
    if (!expected.empty()) body["Expected"] = expectedToJson(expected);
    return capacityOf(call("UpdateItem", body));
}

double CloudDatabaseClient::deleteItem(const std::string& table, const CloudKey& key) {
    return capacityOf(call("DeleteItem", Json{{"TableName", table}, {"Key", cloudKeyToJson(key)}}));
}

CloudDatabaseClient::QueryResult CloudDatabaseClient::query(const std::string& table,
                                                            const CloudAttributeValue& hashKeyValue,
                                                            const std::optional<CloudAttributeValue>& rangeKeyEquals,
                                                            const std::vector<std::string>& attributesToGet) {
    Json body{{"TableName", table}, {"HashKeyValue", cloudValueToJson(hashKeyValue)}};
    // Without a range value the condition is left out, and the hash key alone selects the items.
    // With one, the list holds a single value, as "EQ" compares with just one.
    if (rangeKeyEquals)
        body["RangeKeyCondition"] = Json{{"AttributeValueList", Json::array({cloudValueToJson(*rangeKeyEquals)})},
                                         {"ComparisonOperator", "EQ"}};
    if (!attributesToGet.empty()) body["AttributesToGet"] = namesToJson(attributesToGet);
    return readQueryAnswer(call("Query", body));
}

// A missing "Items", or one that is not an array, gives an empty result and no failure.
CloudDatabaseClient::QueryResult CloudDatabaseClient::readQueryAnswer(const Json& answer) {
    QueryResult result;
    result.consumedCapacityUnits = capacityOf(answer);
    if (auto items = answer.find("Items"); items != answer.end() && items->is_array())
        for (const auto& item : *items) result.items.push_back(cloudItemFromJson(item));
    return result;
}

CloudDatabaseClient::BatchGetResult CloudDatabaseClient::batchGetItem(const std::string& table,
                                                                      const std::vector<CloudKey>& keys,
                                                                      const std::vector<std::string>& attributesToGet) {
    // No keys means nothing to ask, so no request is sent. A longer list goes out as it stands:
    // keeping to kBatchGetLimit is up to the caller.
    if (keys.empty()) return {};
    Json keyList = Json::array();
    for (const auto& key : keys) keyList.push_back(cloudKeyToJson(key));
    Json request{{"Keys", std::move(keyList)}};
    if (!attributesToGet.empty()) request["AttributesToGet"] = namesToJson(attributesToGet);
    return readBatchGetAnswer(call("BatchGetItem", Json{{"RequestItems", Json{{table, std::move(request)}}}}), table);
}

// The answer groups its parts by table name, and only the entry of `table` is read; an absent part
// leaves its field empty, or 0 for the capacity.
CloudDatabaseClient::BatchGetResult CloudDatabaseClient::readBatchGetAnswer(const Json& answer, const std::string& table) {
    BatchGetResult result;
    if (auto responses = answer.find("Responses"); responses != answer.end() && responses->is_object()) {
        if (auto mine = responses->find(table); mine != responses->end() && mine->is_object()) {
            result.consumedCapacityUnits = capacityOf(*mine);
            if (auto items = mine->find("Items"); items != mine->end() && items->is_array())
                for (const auto& item : *items) result.items.push_back(cloudItemFromJson(item));
        }
    }
    // Read apart from "Responses", since one answer may hold both: of 100 keys asked, 60 may be
    // answered and 40 come back here. They are only handed over; asking again is up to the caller.
    if (auto unprocessed = answer.find("UnprocessedKeys"); unprocessed != answer.end() && unprocessed->is_object()) {
        if (auto mine = unprocessed->find(table); mine != unprocessed->end() && mine->is_object()) {
            if (auto left = mine->find("Keys"); left != mine->end() && left->is_array())
                for (const auto& key : *left)
                    if (auto k = cloudKeyFromJson(key)) result.unprocessedKeys.push_back(std::move(*k));
        }
    }
    return result;
}

}  // namespace platform
