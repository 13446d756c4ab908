// The cloud database client's reading of the service's answers: any status with a JSON body
// (items, error answers with "__type" and "message"), then the items of a Query answer or a
// BatchGetItem answer with its UnprocessedKeys. The first byte picks the reading and the
// status; every item read must write back to the same item.
#include "fuzz_support.h"
#include "platform/cloud/cloud_errors.h"
#include "platform/cloud/cloud_transport.h"
#include "platform/cloud/database_client.h"

namespace {

using platform::CloudDatabaseClient;

void checkRoundTrip(const platform::CloudItem& item) {
    if (platform::cloudItemFromJson(platform::cloudItemToJson(item)) != item) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr int kStatuses[] = {200, 400, 500, 413};
    platform::HttpResponse response;
    response.status = kStatuses[(data[0] / 3) % 4];
    response.headers.set("Date", "Mon, 14 Dec 2026 04:00:00 GMT");
    response.body = std::string(fuzz::text(data + 1, size - 1));
    try {
        const platform::Json answer = CloudDatabaseClient::readAnswer(response);
        if (data[0] % 3 == 1) {
            for (const auto& item : CloudDatabaseClient::readQueryAnswer(answer).items) checkRoundTrip(item);
        } else if (data[0] % 3 == 2) {
            const auto result = CloudDatabaseClient::readBatchGetAnswer(answer, "revarid_uvar_ivazovod_arod");
            for (const auto& item : result.items) checkRoundTrip(item);
            for (const auto& key : result.unprocessedKeys)
                if (platform::cloudKeyFromJson(platform::cloudKeyToJson(key)) != key) __builtin_trap();
        }
    } catch (const platform::CloudServiceError&) {
    } catch (const platform::CloudClientError&) {
    }
    platform::setCloudClockSkew(0);
    return 0;
}
