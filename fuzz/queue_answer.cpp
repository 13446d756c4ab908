// The message queue client's reading of the service's XML answers to SendMessage,
// ReceiveMessage and DeleteMessage, error documents included. The first byte picks the action
// and the status; the message sent is always the same one, so a seed may carry its digest.
#include "fuzz_support.h"
#include "platform/cloud/cloud_errors.h"
#include "platform/cloud/cloud_transport.h"
#include "platform/cloud/queue_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr int kStatuses[] = {200, 400, 403, 500};
    platform::HttpResponse response;
    response.status = kStatuses[(data[0] / 3) % 4];
    response.headers.set("Date", "Mon, 14 Dec 2026 04:00:00 GMT");
    response.body = std::string(fuzz::text(data + 1, size - 1));
    try {
        switch (data[0] % 3) {
        case 0:
            (void)platform::CloudQueueClient::readSendAnswer(response, R"({"fu": "12"})");
            break;
        case 1:
            (void)platform::CloudQueueClient::readReceiveAnswer(response);
            break;
        default:
            platform::CloudQueueClient::readDeleteAnswer(response);
            break;
        }
    } catch (const platform::CloudServiceError&) {
    } catch (const platform::CloudClientError&) {
    }
    platform::setCloudClockSkew(0);
    return 0;
}
