// Client of the cloud's message queues (query protocol of version 2012-11-05): each operation
// is one signed POST of a form body to the queue's URL, answered in XML, synchronously on the
// calling thread. Failures are thrown as in database_client.h (service errors by their code,
// such as "AWS.SimpleQueueService.NonExistentQueue" or "ReceiptHandleIsInvalid").
//
//   platform::CloudQueueClient sqs("us-east-1", credentials);
//   sqs.sendMessage(queueUrl, R"({"fu": "12"})");
//   if (auto m = sqs.receiveMessage(queueUrl)) { ...; sqs.deleteMessage(queueUrl, m->receiptHandle); }
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cloud/cloud_signature.h"
#include "platform/net/http_types.h"

namespace platform {

struct CloudQueueMessage {
    std::string messageId;
    std::string body;
    std::string receiptHandle;  // names this receipt of the message, for deleting it
};

class CloudQueueClient {
public:
    CloudQueueClient(std::string region, CloudCredentials credentials);

    // The new message's id.
    std::string sendMessage(const std::string& queueUrl, const std::string& body);
    // At most one message, hidden from other receivers for the queue's visibility time-out (or
    // `visibilityTimeout` seconds when it is 0 or more).
    std::optional<CloudQueueMessage> receiveMessage(const std::string& queueUrl, int visibilityTimeout = -1);
    void deleteMessage(const std::string& queueUrl, const std::string& receiptHandle);

    // The request an action sends, before signing (tests).
    HttpRequest makeRequest(const std::string& queueUrl, std::vector<std::pair<std::string, std::string>> parameters) const;

    // Reading the service's XML answers (any bytes; each throws as the actions do): to a
    // SendMessage of `body`, to a ReceiveMessage, and to a DeleteMessage.
    static std::string readSendAnswer(const HttpResponse& response, const std::string& body);
    static std::optional<CloudQueueMessage> readReceiveAnswer(const HttpResponse& response);
    static void readDeleteAnswer(const HttpResponse& response);

    const CloudCredentials& credentials() const { return credentials_; }

private:
    HttpResponse call(const std::string& queueUrl, std::vector<std::pair<std::string, std::string>> parameters);

    std::string region_;
    CloudCredentials credentials_;
};

}  // namespace platform
