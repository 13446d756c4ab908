// Client of the cloud database (its JSON protocol of version 2011-12-05): each operation is one
// signed POST of a JSON body to the service's endpoint, answered synchronously on the calling
// thread. Failures are thrown (cloud_errors.h): CloudClientError when no answer came, and
// CloudServiceError with the service's error name ("ConditionalCheckFailedException",
// "ValidationException", ...) when it refused. Safe to use from several threads at once.
//
//   platform::CloudDatabaseClient db("https://dynamodb.us-east-1.amazonaws.com", "us-east-1", credentials);
//   db.putItem("table", item, {{"ltn", CloudExpectedValue::equals(CloudAttributeValue::string("4"))}});
#pragma once
#include <string>
#include <vector>

#include "platform/cloud/cloud_signature.h"
#include "platform/cloud/cloud_value.h"
#include "platform/data/json.h"
#include "platform/net/http_types.h"

namespace platform {

class CloudDatabaseClient {
public:
    // At most this many keys in one BatchGetItem (the service's limit).
    static constexpr size_t kBatchGetLimit = 100;

    struct QueryResult {
        std::vector<CloudItem> items;
        double consumedCapacityUnits = 0;
    };
    struct BatchGetResult {
        std::vector<CloudItem> items;
        std::vector<CloudKey> unprocessedKeys;  // to be asked again
        double consumedCapacityUnits = 0;
    };

    CloudDatabaseClient(std::string endpoint, std::string region, CloudCredentials credentials);

    // Each write returns the consumed capacity units of its answer.
    double putItem(const std::string& table, const CloudItem& item, const CloudExpected& expected = {});
    double updateItem(const std::string& table, const CloudKey& key, const CloudAttributeUpdates& updates,
                      const CloudExpected& expected = {});
    double deleteItem(const std::string& table, const CloudKey& key);
    // The items whose hash key is `hashKeyValue` (and range key equals `rangeKeyEquals`, when
    // given), with only `attributesToGet` when that is not empty.
    QueryResult query(const std::string& table, const CloudAttributeValue& hashKeyValue,
                      const std::optional<CloudAttributeValue>& rangeKeyEquals = std::nullopt,
                      const std::vector<std::string>& attributesToGet = {});
    // One BatchGetItem of at most kBatchGetLimit keys on one table.
    BatchGetResult batchGetItem(const std::string& table, const std::vector<CloudKey>& keys,
                                const std::vector<std::string>& attributesToGet = {});

    // Any operation: the request body in, the answer's JSON object out.
    Json call(const std::string& operation, const Json& body);
    // The request `call` sends, before signing (tests and benchmarks).
    HttpRequest makeRequest(const std::string& operation, const Json& body) const;

    // Reading the service's answers (any bytes; each throws as `call` does):
    // the JSON object of a 200 answer, or the service's error thrown;
    static Json readAnswer(const HttpResponse& response);
    // the items of a Query's answer object;
    static QueryResult readQueryAnswer(const Json& answer);
    // `table`'s items and unprocessed keys in a BatchGetItem's answer object.
    static BatchGetResult readBatchGetAnswer(const Json& answer, const std::string& table);

    const CloudCredentials& credentials() const { return credentials_; }
    const std::string& endpoint() const { return endpoint_; }

private:
    std::string endpoint_;
    std::string region_;
    CloudCredentials credentials_;
};

}  // namespace platform
