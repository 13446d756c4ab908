/*
 * Sends, receives and deletes queue messages as form posts and reads the XML answers. Each action
 * runs request and reading together inside withToldRetries, so a failure found while reading is
 * recorded and weighed for another try like a refusal by the service. The XML is flattened by
 * readXml into a list of name and text pairs, from which element picks fields by name; readAnswer
 * stands between them and throws for anything but a readable 200.
 */
#include "platform/cloud/queue_client.h"

#include <expat.h>

#include <algorithm>

#include "platform/cloud/cloud_calls.h"
#include "platform/cloud/cloud_errors.h"
#include "platform/cloud/cloud_transport.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"

namespace platform {

namespace {

constexpr const char* kVersion = "2012-11-05";
using Elements = std::vector<std::pair<std::string, std::string>>;

// Collects the text of every element that holds only text, in document order.
struct XmlText {
    // Kept here because expat hands its handlers only the user data, and the entity handler needs
    // the parser to stop it.
    XML_Parser parser = nullptr;
    Elements elements;
    // Names of the elements not yet closed, the innermost last.
    std::vector<std::string> open;
    // Text since the last start or end tag.
    std::string text;
    // True from an end tag until the next start tag, so an element that closes while it is true
    // has held a child.
    bool hadChild = false;

    static void start(void* self, const XML_Char* name, const XML_Char**) {
        auto* x = static_cast<XmlText*>(self);
        x->open.emplace_back(name);
        x->text.clear();
        x->hadChild = false;
    }
    // Stores an element only when no child closed inside it. For <R><Id>7</Id></R>, the end of Id
    // stores ("Id", "7") and sets hadChild, so the end of R stores nothing. An empty element is
    // stored with empty text.
    static void end(void* self, const XML_Char*) {
        auto* x = static_cast<XmlText*>(self);
        if (!x->hadChild && !x->open.empty()) x->elements.emplace_back(x->open.back(), x->text);
        if (!x->open.empty()) x->open.pop_back();
        x->text.clear();
        // Set for the parent, which is now the innermost open element; a sibling that starts next
        // clears it again for itself.
        x->hadChild = true;
    }
    static void characters(void* self, const XML_Char* data, int length) {
        // Expat may deliver one run of text in several pieces, so each is appended; assigning
        // would keep only the last.
        static_cast<XmlText*>(self)->text.append(data, static_cast<size_t>(length));
    }
};

// Nothing when the text is not well-formed XML.
std::optional<Elements> readXml(const std::string& text) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (parser == nullptr) return std::nullopt;
    XmlText collector;
    collector.parser = parser;
    XML_SetUserData(parser, &collector);
    XML_SetElementHandler(parser, &XmlText::start, &XmlText::end);
    XML_SetCharacterDataHandler(parser, &XmlText::characters);
    // Answers never declare entities; refusing them keeps entity expansion out.
    XML_SetEntityDeclHandler(parser, [](void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                        const XML_Char*, const XML_Char*, const XML_Char*) {
        // XML_FALSE makes the stop final: XML_Parse then reports an error, and readXml gives
        // nothing.
        XML_StopParser(static_cast<XmlText*>(self)->parser, XML_FALSE);
    });
    // XML_TRUE marks this as the last piece, so an empty text or one with unclosed elements is an
    // error and not a wait for more.
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    // Freed before the result is looked at, so both ways out release it. The collected elements
    // are our own copies and outlive the parser.
    XML_ParserFree(parser);
    if (!ok) return std::nullopt;
    return std::move(collector.elements);
}

// Finds the first element of that name wherever it was nested, since the list keeps no paths.
std::optional<std::string> element(const Elements& elements, std::string_view name) {
    auto it = std::find_if(elements.begin(), elements.end(), [&](const auto& e) { return e.first == name; });
    if (it == elements.end()) return std::nullopt;
    return it->second;
}

// The answer's elements by name (the first of each), or a thrown failure.
Elements readAnswer(const HttpResponse& response) {
    std::optional<Elements> answer = readXml(response.body);
    if (response.status == 200) {
        if (!answer) throw CloudClientError("The message queue's answer could not be read.", "CloudQueue", -1);
        return std::move(*answer);
    }
    // An unreadable error body counts as one without elements: the code becomes
    // kUnnamedCloudError, and the status still tells the kind of failure.
    const Elements error = answer.value_or(Elements{});
    const std::string code = element(error, "Code").value_or(kUnnamedCloudError);
    const std::string message = element(error, "Message").value_or("");
    // Must come before the throw, so that the next try is signed at the corrected time.
    if (isSigningTimeRefusal(code, message)) noteCloudServerTime(response);
    throw CloudServiceError(code, message, response.status);
}

// Tries `action` as withCloudRetries does, each try one call of it told to CloudCall.
void withToldRetries(std::string_view action, const std::function<void()>& attempt) {
    withCloudRetries([&] {
        CloudCall met("queue", action);
        try {
            attempt();
            met.answered();
        } catch (const std::exception& failure) {
            met.failed(failure);
            // Without this the try would look successful to withCloudRetries, and the caller would
            // get an empty result.
            throw;
        }
    });
}

}  // namespace

CloudQueueClient::CloudQueueClient(std::string region, CloudCredentials credentials)
    : region_(std::move(region)), credentials_(std::move(credentials)) {}

HttpRequest CloudQueueClient::makeRequest(const std::string& queueUrl,
                                          std::vector<std::pair<std::string, std::string>> parameters) const {
    // Added to this function's own copy of the list, so a caller may pass the same parameters for
    // every try without "Version" piling up.
    parameters.emplace_back("Version", kVersion);
    HttpRequest request;
    request.url = queueUrl;
    request.method = "POST";
    request.headers.set("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    request.body = cloudQueryString(std::move(parameters));
    request.timeoutSeconds = kCloudRequestTimeoutSeconds;
    return request;
}

HttpResponse CloudQueueClient::call(const std::string& queueUrl,
                                   std::vector<std::pair<std::string, std::string>> parameters) {
    return sendCloudRequest(makeRequest(queueUrl, std::move(parameters)), credentials_, region_, "sqs");
}

std::string CloudQueueClient::sendMessage(const std::string& queueUrl, const std::string& body) {
    std::string id;
    withToldRetries("SendMessage",
                    [&] { id = readSendAnswer(call(queueUrl, {{"Action", "SendMessage"}, {"MessageBody", body}}), body); });
    return id;
}

std::optional<CloudQueueMessage> CloudQueueClient::receiveMessage(const std::string& queueUrl, int visibilityTimeout) {
    std::vector<std::pair<std::string, std::string>> parameters{{"Action", "ReceiveMessage"},
                                                                {"MaxNumberOfMessages", "1"}};
    // 0 is a real value and is sent; only a negative one leaves the queue's own time-out in force.
    if (visibilityTimeout >= 0) parameters.emplace_back("VisibilityTimeout", std::to_string(visibilityTimeout));
    std::optional<CloudQueueMessage> message;
    withToldRetries("ReceiveMessage", [&] { message = readReceiveAnswer(call(queueUrl, parameters)); });
    return message;
}

void CloudQueueClient::deleteMessage(const std::string& queueUrl, const std::string& receiptHandle) {
    withToldRetries("DeleteMessage",
                    [&] { readDeleteAnswer(call(queueUrl, {{"Action", "DeleteMessage"}, {"ReceiptHandle", receiptHandle}})); });
}

// Compares the digest only when the answer has one, and gives an empty id when the answer names
// none.
std::string CloudQueueClient::readSendAnswer(const HttpResponse& response, const std::string& body) {
    const Elements answer = readAnswer(response);
    // The service tells the digest of the body it stored: a different one means it was changed
    // on the way.
    if (auto digest = element(answer, "MD5OfMessageBody"); digest && *digest != hexEncode(md5(body)))
        throw CloudClientError("The message queue stored a different message body.", "CloudQueue", -1);
    return element(answer, "MessageId").value_or("");
}

std::optional<CloudQueueMessage> CloudQueueClient::readReceiveAnswer(const HttpResponse& response) {
    const Elements answer = readAnswer(response);
    auto handle = element(answer, "ReceiptHandle");
    // A readable answer without a receipt handle means that no message was waiting, which is not a
    // failure.
    if (!handle) return std::nullopt;
    CloudQueueMessage message{element(answer, "MessageId").value_or(""), element(answer, "Body").value_or(""), *handle};
    // The digest is taken over the text after XML decoding: a body written as a&amp;b is checked
    // as "a&b".
    if (auto digest = element(answer, "MD5OfBody"); digest && *digest != hexEncode(md5(message.body)))
        throw CloudClientError("A message from the queue arrived damaged.", "CloudQueue", -1);
    return message;
}

// The elements are not needed, but readAnswer still throws for a refusal or an unreadable 200.
void CloudQueueClient::readDeleteAnswer(const HttpResponse& response) { readAnswer(response); }

}  // namespace platform
