#include "queue_service.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>

#include "common/cloud_http.h"
#include "common/cloud_text.h"
#include "http/http_server.h"
#include "http/operation_parameters.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "platform/crypto/random_bytes.h"
#include "platform/data/statement.h"
#include "queue_device_bounds.h"
#include "common/sql_bind.h"
#include "token_vending/token_vending_service.h"

namespace cloud {

namespace {

constexpr const char* kNamespace = "http://queue.amazonaws.com/doc/2012-11-05/";
constexpr int kDefaultVisibility = 30;
constexpr int kDefaultWait = 0;  // the queues' ReceiveMessageWaitTimeSeconds
constexpr size_t kLargestMessage = 256 * 1024;
// A queue's address (its account's and its name), and the service's root.
constexpr std::string_view kQueuePath = R"(/([0-9]+)/([A-Za-z0-9_-]+))";
constexpr std::string_view kRootPath = "/";

using Parameters = std::map<std::string, std::string>;

// The random-opponent exchange as the game uses it: a message is one player's id (the game takes
// ids of up to 64 characters); a device puts its own id at most twelve times a day (its first
// put, six counted ones and one after each of its five takes) and a message is kept four days,
// so 48 of its messages may wait at once; it receives one message at a time and leaves one it
// does not take hidden for the queue's own 30 seconds; it takes at most five opponents a day,
// with at most five receives for each.
constexpr QueueLimits kExchangeLimits{
    .largestMessage = 64, .waitingMessages = 48, .mostPerReceive = 1, .longestVisibility = 30, .receivedPerDay = 25};

// The queues, each with what a device's actions may do on it (the public service's bounds where
// the game's use sets none).
// The devices of one address are held together (QueueAddressBounds) where messages wait to be
// taken by the devices: on the exchange. On the push-request queue nothing waits for a device
// (the relay takes each request off as it comes).
struct QueueRow {
    std::string_view name;
    QueueLimits limits{};
    bool boundedByAddress = false;
};
constexpr QueueRow kQueues[] = {
    {.name = kPushQueue},
    {.name = kExchangeQueue, .limits = kExchangeLimits, .boundedByAddress = true},
};
constexpr std::string_view kQueueApiVersion = "2012-11-05";
// The attributes a receive answers of each message (AttributeName.N; All for all of them).
constexpr std::string_view kMessageAttributes[] = {"All", "SenderId", "SentTimestamp", "ApproximateReceiveCount"};

// The characters a message may hold: #x9 #xA #xD #x20-#xD7FF #xE000-#xFFFD #x10000-#x10FFFF, in UTF-8.
bool validMessageText(std::string_view text) {
    return eachCodePoint(text, [](char32_t code) {
        return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
               (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
    });
}

// The parameters of a form or query, a name given twice kept twice (checkParameters refuses it).
Params parseForm(std::string_view text) {
    Params all;
    parseQuery(text, all);
    return all;
}

// Each name's value (one each, once checkParameters has refused a name given twice).
Parameters valuesOf(const Params& given) { return {given.begin(), given.end()}; }

std::string respond(const std::string& action, const std::string& result) {
    return std::string("<?xml version=\"1.0\"?><") + action + "Response xmlns=\"" + kNamespace + "\">" + result +
           "<ResponseMetadata><RequestId>" + randomRequestId() + "</RequestId></ResponseMetadata></" + action +
           "Response>";
}

std::string errorDocument(const QueueRefusal& refusal) {
    return std::string("<?xml version=\"1.0\"?><ErrorResponse xmlns=\"") + kNamespace + "\"><Error><Type>" +
           (refusal.status >= 500 ? "Receiver" : "Sender") + "</Type><Code>" + markupEscaped(refusal.code) + "</Code><Message>" +
           markupEscaped(refusal.message) + "</Message><Detail/></Error><RequestId>" + randomRequestId() +
           "</RequestId></ErrorResponse>";
}

// A whole number (digits alone, as checkParameters found it) from `low` to `high`.
int intParameter(const Parameters& p, const std::string& name, int fallback, int low, int high) {
    auto it = p.find(name);
    if (it == p.end()) return fallback;
    if (const auto value = wholeNumber(it->second); value && *value >= low && *value <= high) return static_cast<int>(*value);
    throw QueueRefusal{"InvalidParameterValue", "Value " + it->second + " for parameter " + name +
                                                    " is invalid. Reason: Must be >= " + std::to_string(low) +
                                                    " and <= " + std::to_string(high) + ", if provided."};
}

std::string newReceipt(long long id) {
    return std::to_string(id) + "." + platform::hexEncode(platform::secureRandomBytes(16).value_or(std::string(16, '\0')));
}

// A receipt of ours: "<row>.<32 hex digits>"; nothing otherwise.
std::optional<long long> receiptRow(const std::string& receipt) {
    const size_t dot = receipt.find('.');
    if (dot == std::string::npos || dot == 0 || receipt.size() - dot - 1 != 32) return std::nullopt;
    for (size_t i = 0; i < dot; ++i)
        if (!std::isdigit(static_cast<unsigned char>(receipt[i]))) return std::nullopt;
    if (!platform::hexDecode(receipt.substr(dot + 1))) return std::nullopt;
    try {
        return std::stoll(receipt.substr(0, dot));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QueueRefusal nonExistentQueue() {
    return {"AWS.SimpleQueueService.NonExistentQueue", "The specified queue does not exist for this wsdl version."};
}

// GetQueueUrl: the URL of a queue named in QueueName, on the host the request was sent to.
std::string queueUrl(const Parameters& p, std::string_view host) {
    const auto named = p.find("QueueName");
    const std::string name = named != p.end() ? named->second : "";
    if (name.empty()) throw QueueRefusal{"MissingParameter", "The request must contain the parameter QueueName."};
    if (const auto owner = p.find("QueueOwnerAWSAccountId");
        (owner != p.end() && owner->second != kQueueAccount) || !QueueService::isQueue(name))
        throw nonExistentQueue();
    const std::string url = "http://" + std::string(host.empty() ? "127.0.0.1" : host) + "/" + kQueueAccount + "/" + name;
    return "<GetQueueUrlResult><QueueUrl>" + markupEscaped(url) + "</QueueUrl></GetQueueUrlResult>";
}

// The message attributes a ReceiveMessage asks for: AttributeName.1, AttributeName.2, ...
std::set<std::string> attributesAsked(const Parameters& p) {
    std::set<std::string> names;
    for (const auto& [name, value] : p)
        if (name == "AttributeName" || name.starts_with("AttributeName.")) names.insert(value);
    return names;
}

QueueRefusal storeFailure() { return queueStoreFailure(); }

// The path of the queue a QueueUrl names ("/<account>/<name>"; "" when it names none).
std::string queuePathOf(std::string url) {
    if (const size_t scheme = url.find("://"); scheme != std::string::npos) {
        const size_t slash = url.find('/', scheme + 3);
        url = slash == std::string::npos ? "" : url.substr(slash);
    }
    return url;
}

// Refuses a parameter `action` does not take or one given twice (of `given`, the query's and the
// form's), a Version other than the queues', a QueueUrl that names another queue than the
// address the request was sent to (`path`), and attributes a receive asks for that are not kept.
template <typename Handler>
void checkParameters(const Operation<Handler>& action, const Params& given, const Parameters& p, const std::string& path) {
    if (const auto why = refusedParameter(given, action)) throw QueueRefusal{"InvalidParameterValue", *why + "."};
    if (const auto version = p.find("Version"); version != p.end() && version->second != kQueueApiVersion)
        throw QueueRefusal{"InvalidParameterValue", "Value " + version->second +
                                                        " for parameter Version is invalid. Reason: these queues speak "
                                                        "version " + std::string(kQueueApiVersion) + "."};
    if (const auto url = p.find("QueueUrl"); url != p.end() && queuePathOf(url->second) != path)
        throw QueueRefusal{"InvalidParameterValue", "Value " + url->second +
                                                        " for parameter QueueUrl is invalid. Reason: it names another "
                                                        "queue than the address the request was sent to."};
    for (const auto& [name, value] : p)
        if (name.starts_with("AttributeName.") &&
            std::find(std::begin(kMessageAttributes), std::end(kMessageAttributes), value) == std::end(kMessageAttributes))
            throw QueueRefusal{"InvalidAttributeName", "Unknown Attribute " + value +
                                                           ". The attributes answered are All, SenderId, SentTimestamp "
                                                           "and ApproximateReceiveCount."};
}

}  // namespace

bool QueueService::isQueue(const std::string& name) { return rowNamed(kQueues, name) != nullptr; }

bool QueueService::prepare(std::string* error) {
    std::lock_guard lock(store_.lock());
    auto& db = store_.database();
    // What each queue holds (queue_sizes) is counted by the store itself, whoever sends or deletes;
    // a store made before it is counted once, as the count begins.
    std::string why;
    if (!db.exec("CREATE TABLE IF NOT EXISTS queue_messages (id INTEGER PRIMARY KEY AUTOINCREMENT, queue TEXT NOT NULL, "
                 "message_id TEXT NOT NULL, body TEXT NOT NULL, sent REAL NOT NULL, visible_at REAL NOT NULL, "
                 "receipt TEXT, receive_count INTEGER NOT NULL DEFAULT 0);"
                 "CREATE INDEX IF NOT EXISTS queue_messages_by_queue ON queue_messages (queue, visible_at);"
                 "CREATE INDEX IF NOT EXISTS queue_messages_by_age ON queue_messages (queue, sent)") ||
        !addColumn(db, "queue_messages", "sender_id", "TEXT")) {
        why = db.lastErrorMessage();
    } else if (inOneTransaction(
                   db,
                   "CREATE TABLE IF NOT EXISTS queue_sizes (queue TEXT PRIMARY KEY, bytes INTEGER NOT NULL);"
                   "INSERT INTO queue_sizes (queue, bytes) SELECT queue, SUM(length(CAST(body AS BLOB)) + 64) "
                   "  FROM queue_messages WHERE NOT EXISTS (SELECT 1 FROM sqlite_master WHERE name = 'queue_sizes_on_send') "
                   "  GROUP BY queue;"
                   "CREATE TRIGGER IF NOT EXISTS queue_sizes_on_send AFTER INSERT ON queue_messages BEGIN "
                   "  INSERT INTO queue_sizes (queue, bytes) VALUES (new.queue, length(CAST(new.body AS BLOB)) + 64) "
                   "  ON CONFLICT (queue) DO UPDATE SET bytes = bytes + excluded.bytes; END;"
                   "CREATE TRIGGER IF NOT EXISTS queue_sizes_on_delete AFTER DELETE ON queue_messages BEGIN "
                   "  UPDATE queue_sizes SET bytes = bytes - (length(CAST(old.body AS BLOB)) + 64) WHERE queue = old.queue; "
                   "END",
                   &why)) {
        return queue_bounds::prepare(db, error);
    }
    *error = "cannot prepare the queue table: " + why;
    return false;
}

bool QueueService::dropExpired(platform::Database& db, const std::string& queue) {
    return execute(db, "DELETE FROM queue_messages WHERE queue = ?1 AND sent < ?2", queue, cloudNow() - kRetentionSeconds);
}

platform::Json QueueService::dump(const std::string& queue) {
    std::lock_guard lock(store_.lock());
    dropExpired(store_.database(), queue);
    platform::Json list = platform::Json::array();
    auto s = store_.database().prepare(
        "SELECT message_id, body, receive_count, visible_at, sender_id FROM queue_messages WHERE queue = ?1 ORDER BY id");
    const double now = cloudNow();
    if (s.isValid() && s.bindText(1, queue))
        while (s.step() == platform::Statement::Step::Row)
            list.push_back({{"MessageId", s.columnText(0)},
                            {"Body", s.columnText(1)},
                            {"ReceiveCount", s.columnInt(2)},
                            {"Visible", s.columnDouble(3) <= now},
                            {"SenderId", s.isNull(4) ? platform::Json(nullptr) : platform::Json(senderIdOf(s.columnText(4)))}});
    return list;
}

void QueueService::refuse(const Request&, Response& response, int status, const std::string& why) {
    const char* code = status == 411   ? "MissingContentLength"
                       : status == 413 ? "RequestEntityTooLarge"
                       : status == 415 ? "UnsupportedMediaType"
                       : status == 501 ? "NotImplemented"
                       : status >= 500 ? "InternalError"
                                       : "InvalidRequest";
    stampAnswer(response);
    response.status = status;
    response.setContent(errorDocument({code, why, status}), "text/xml");
}

QueueService::Answer QueueService::refusalAnswer(const std::string& code, const std::string& why, int status) {
    return {status, errorDocument({code, why, status})};
}

namespace {

// A refusal in the JSON protocol's shape; its clients name the error by the header, in the query
// protocol's names.
void refuseInJsonAs(Response& response, int status, const std::string& code, const std::string& why) {
    stampAnswer(response);
    response.status = status;
    response.setHeader("x-amzn-query-error", "AWS.SimpleQueueService." + code + (status >= 500 ? ";Receiver" : ";Sender"));
    response.setContent(platform::Json{{"__type", "com.amazonaws.sqs#" + code}, {"message", why}}.dump(),
                        "application/x-amz-json-1.0");
}

}  // namespace

void QueueService::refuseInJson(const Request&, Response& response, int status, const std::string& why) {
    refuseInJsonAs(response, status, status >= 500 ? "InternalError" : "InvalidRequest", why);
}

void QueueService::refuseJsonProtocol(const Request&, Response& response) {
    refuseInJsonAs(response, 400, "UnsupportedOperation",
                   "These queues speak only the query protocol of version 2012-11-05 (POST of Action=... and its "
                   "parameters as a form, answered in XML), which botocore sends up to 1.31; the JSON protocol "
                   "(X-Amz-Target AmazonSQS.*) of later versions is not answered.");
}

void QueueService::registerRoutes(HttpServer& server) {
    server_ = &server;
    const auto serving = [this](const Request& request, Responder answer) { serve(request, std::move(answer), request.path); };
    server.routeLater("POST", std::string(kQueuePath), serving, {.bodyBytes = kLargestRequest}, refuse);
    server.routeLater("GET", std::string(kQueuePath), serving, {}, refuse);
}

namespace {

// The refusal's sentence of what `request` carries besides its action's parameters that the
// action does not read as it came (below, with the table of actions); nothing when it reads it all.
std::optional<std::string> refusedBesidesParameters(const Request& request);

// The queue's path within the URL a request to the root names in QueueUrl.
std::string pathAtRoot(const Request& request) {
    const Parameters p = valuesOf(request.method == "POST" ? parseForm(request.body) : Params());
    const auto url = p.find("QueueUrl");
    return queuePathOf(url != p.end() ? url->second : "");
}

}  // namespace

void QueueService::handleAtRoot(const Request& request, Response& response) { handle(request, response, pathAtRoot(request)); }

void QueueService::serveAtRoot(const Request& request, Responder answer) { serve(request, std::move(answer), pathAtRoot(request)); }

QueueService::Answer QueueService::attempt(const Request& request, const std::string& path, Call* call) {
    if (const auto why = refusedBesidesParameters(request))
        return {400, errorDocument({"InvalidParameterValue", *why + "."})};
    const SignatureVerdict verdict = checkSignature(request, "sqs", lookup_, cloudNow());
    if (!verdict.accepted()) {
        static const char* codes[] = {"", "MissingAuthenticationToken", "IncompleteSignature", "InvalidClientTokenId",
                                      "ExpiredToken", "SignatureDoesNotMatch", "SignatureDoesNotMatch"};
        return {403, errorDocument({codes[static_cast<int>(verdict.problem)], verdict.message, 403})};
    }
    const size_t q = request.target.find('?');
    *call = {path, q == std::string::npos ? "" : request.target.substr(q + 1),
             request.method == "POST" ? request.body : "", request.header("Host"), verdict.device, request.remoteAddress};
    return perform(*call);
}

Response QueueService::responseTo(const Answer& answer) {
    Response response;
    stampAnswer(response);
    response.status = answer.status;
    response.setContent(answer.body, "text/xml");
    return response;
}

void QueueService::handle(const Request& request, Response& response, const std::string& path) {
    Call call;
    const Answer answer = attempt(request, path, &call);
    response = responseTo(answer);
    noteAnswered(answer, path);
}

void QueueService::serve(const Request& request, Responder responder, const std::string& path) {
    Call call;
    const Answer first = attempt(request, path, &call);
    if (first.holdSeconds > 0 && server_)
        hold(std::move(call), std::move(responder), first);
    else
        deliver(responder, path.substr(path.rfind('/') + 1), first);
    noteAnswered(first, path);
}

void QueueService::noteAnswered(const Answer& answer, const std::string& path) {
    if (answer.status != 200 || path.size() <= 1) return;
    const std::string queue = path.substr(path.rfind('/') + 1);
    if (onMessage_) onMessage_(queue);
    if (answer.sent) wake(queue);
}

namespace {

// What an action on a queue works with, under the store's lock: the request's parameters, the
// queue, the device whose credentials signed it and the client's address, what they may do
// there, what a queue holds at most, the time and the host the request was sent to. Its answer's
// body is the action's result element. An action at the service's root works with its
// parameters and host alone (no queue, and not under the lock).
struct QueueCall {
    platform::Database& db;
    const Parameters& p;
    const std::string& queue;
    const QueueClient& client;
    const QueueLimits& limits;
    std::int64_t mostBytes;
    double now;
    std::string_view host;
};

// GetQueueUrl, at the service's root.
QueueService::Answer queueUrlAtRoot(const QueueCall& call) { return {200, queueUrl(call.p, call.host)}; }

// SendMessage: the message kept, visible after its DelaySeconds (0 to 900, 0 unless said).
QueueService::Answer sendToQueue(const QueueCall& call) {
    const auto& [db, p, queue, client, limits, mostBytes, now, host] = call;
    const auto given = p.find("MessageBody");
    if (given == p.end() || given->second.empty())
        throw QueueRefusal{"MissingParameter", "The request must contain the parameter MessageBody."};
    const std::string& body = given->second;
    if (body.size() > kLargestMessage)
        throw QueueRefusal{"InvalidParameterValue", "One or more parameters are invalid. Reason: Message must be shorter than 262144 bytes."};
    queue_bounds::checkMessage(limits, body);
    if (!validMessageText(body))
        throw QueueRefusal{"InvalidMessageContents", "Invalid binary character in the message body."};
    const int delay = intParameter(p, "DelaySeconds", 0, 0, 900);
    queue_bounds::checkWaiting(db, limits, queue, client);
    auto held = bound(db, "SELECT bytes FROM queue_sizes WHERE queue = ?1", queue);
    const auto step = held.isValid() ? held.step() : platform::Statement::Step::Error;
    if (step == platform::Statement::Step::Error) throw storeFailure();
    const std::int64_t holds = step == platform::Statement::Step::Row ? held.columnInt64(0) : 0;
    held.finalize();
    if (holds + static_cast<std::int64_t>(body.size()) + 64 > mostBytes)
        throw QueueRefusal{"OverLimit",
                           "The queue holds " + std::to_string(holds) + " bytes of messages and takes at most " +
                               std::to_string(mostBytes) + "; it takes more once messages are deleted or expire.",
                           403};
    const std::string messageId = randomRequestId();
    const auto named = [](const std::string& text) { return text.empty() ? std::nullopt : std::optional(text); };
    if (!execute(db,
                 "INSERT INTO queue_messages (queue, message_id, body, sent, visible_at, sender_id, sender_address) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                 queue, messageId, body, now, now + delay, named(client.device), named(client.address)))
        throw storeFailure();
    return {200,
            "<SendMessageResult><MD5OfMessageBody>" + platform::hexEncode(platform::md5(body)) +
                "</MD5OfMessageBody><MessageId>" + messageId + "</MessageId></SendMessageResult>",
            0, true};
}

// ReceiveMessage: the messages handed out, and when none was, the seconds a long poll may wait
// for one.
QueueService::Answer receiveFromQueue(const QueueCall& call) {
    const auto& [db, p, queue, client, limits, mostBytes, now, host] = call;
    const int most = intParameter(p, "MaxNumberOfMessages", 1, 1, limits.mostPerReceive);
    const int hidden = intParameter(p, "VisibilityTimeout", kDefaultVisibility, 0, limits.longestVisibility);
    int wait = intParameter(p, "WaitTimeSeconds", kDefaultWait, 0, 20);
    std::vector<std::pair<long long, std::string>> handedOut;
    queue_bounds::checkReceive(db, limits, queue, client, now);
    const std::set<std::string> wanted = attributesAsked(p);
    auto pick = bound(db,
                      "SELECT id, message_id, body, sent, receive_count, sender_id FROM queue_messages "
                      "WHERE queue = ?1 AND visible_at <= ?2 ORDER BY id LIMIT ?3",
                      queue, now, most);
    if (!pick.isValid()) throw storeFailure();
    struct Picked {
        long long id;
        std::string messageId, body;
        double sent;
        int receiveCount;
        std::optional<std::string> sender;
    };
    std::vector<Picked> picked;
    while (pick.step() == platform::Statement::Step::Row)
        picked.push_back({pick.columnInt64(0), pick.columnText(1), pick.columnText(2), pick.columnDouble(3),
                          pick.columnInt(4), pick.isNull(5) ? std::nullopt : std::optional(pick.columnText(5))});
    pick.finalize();
    // No message carries message attributes (a send with them is refused): MessageAttributeName.N
    // asks for none that are there.
    std::string result = "<ReceiveMessageResult>";
    for (const Picked& m : picked) {
        const std::string receipt = newReceipt(m.id);
        if (!execute(db,
                     "UPDATE queue_messages SET visible_at = ?1, receipt = ?2, receive_count = receive_count + 1 "
                     "WHERE id = ?3",
                     now + hidden, receipt, m.id))
            throw storeFailure();
        handedOut.emplace_back(m.id, receipt);
        result += "<Message><MessageId>" + m.messageId + "</MessageId><ReceiptHandle>" + receipt +
                  "</ReceiptHandle><MD5OfBody>" + platform::hexEncode(platform::md5(m.body)) + "</MD5OfBody><Body>" +
                  markupEscaped(m.body) + "</Body>";
        const auto attribute = [&](const char* name, const std::string& value) {
            if (wanted.count(name) || wanted.count("All"))
                result += std::string("<Attribute><Name>") + name + "</Name><Value>" + markupEscaped(value) +
                          "</Value></Attribute>";
        };
        if (m.sender) attribute("SenderId", senderIdOf(*m.sender));
        attribute("SentTimestamp", std::to_string(static_cast<long long>(m.sent * 1000)));
        attribute("ApproximateReceiveCount", std::to_string(m.receiveCount + 1));
        result += "</Message>";
    }
    queue_bounds::countReceived(db, limits, queue, client, static_cast<int>(picked.size()), now);
    if (!picked.empty()) wait = 0;
    return {200, result + "</ReceiveMessageResult>", wait, false, std::move(handedOut)};
}

// DeleteMessage: the latest receipt of a message deletes it; an older receipt of ours does nothing.
QueueService::Answer deleteFromQueue(const QueueCall& call) {
    const auto& [db, p, queue, client, limits, mostBytes, now, host] = call;
    const auto given = p.find("ReceiptHandle");
    if (given == p.end() || given->second.empty())
        throw QueueRefusal{"MissingParameter", "The request must contain the parameter ReceiptHandle."};
    const auto row = receiptRow(given->second);
    if (!row) throw QueueRefusal{"ReceiptHandleIsInvalid", "The input receipt handle is invalid."};
    if (!execute(db, "DELETE FROM queue_messages WHERE id = ?1 AND queue = ?2 AND receipt = ?3", *row, queue,
                 given->second))
        throw storeFailure();
    return {200, ""};
}

// The queues' actions, one row each: the one place to add one. A row holds the action's name,
// the address it is sent to (a queue's, or the service's root: sent to the other, InvalidAction
// on a queue, NonExistentQueue at the root), the parameters it takes (Action and Version among
// them, a list's members as Name.N; any other is refused, InvalidParameterValue naming it, never
// ignored), what does it and the queues a device's credentials may take it on (any other action
// there is refused, 403 AccessDenied, before anything is read or written). An action is asked
// by GET or POST at a queue, by POST at the root. Only the push relay inside the cloud takes push requests off their
// queue; on the random-opponent exchange a device puts its own id and takes another's (receive,
// then delete). GetQueueUrl, which changes nothing, is there for standard tools.
using QueueHandler = QueueService::Answer (*)(const QueueCall& call);
constexpr Operation<QueueHandler> kQueueActions[] = {
    {.name = "GetQueueUrl",
     .method = "POST",
     .path = kRootPath,
     .parameters = {"Action", "Version", "QueueName", "QueueOwnerAWSAccountId"},
     .handler = queueUrlAtRoot,
     .deviceMay = {kPushQueue, kExchangeQueue}},
    {.name = "SendMessage",
     .method = "GET POST",
     .path = kQueuePath,
     .parameters = {"Action", "Version", "QueueUrl", "MessageBody", "DelaySeconds"},
     .numbers = {"DelaySeconds"},
     .handler = sendToQueue,
     .deviceMay = {kPushQueue, kExchangeQueue}},
    {.name = "ReceiveMessage",
     .method = "GET POST",
     .path = kQueuePath,
     .parameters = {"Action", "Version", "QueueUrl", "MaxNumberOfMessages", "VisibilityTimeout", "WaitTimeSeconds",
                    "AttributeName.N", "MessageAttributeName.N"},
     .numbers = {"MaxNumberOfMessages", "VisibilityTimeout", "WaitTimeSeconds"},
     .handler = receiveFromQueue,
     .deviceMay = {kExchangeQueue}},
    {.name = "DeleteMessage",
     .method = "GET POST",
     .path = kQueuePath,
     .parameters = {"Action", "Version", "QueueUrl", "ReceiptHandle"},
     .handler = deleteFromQueue,
     .deviceMay = {kExchangeQueue}},
};

// What every action takes besides its own parameters, before the action is known.
constexpr Operation<> kAnyAction = {.name = "An action of the queues"};

// What a device's actions may do on `queue`, and those of the devices of one address together.
QueueLimits limitsOn(std::string_view queue, const QueueAddressBounds& addressBounds) {
    const QueueRow* row = rowNamed(kQueues, queue);
    QueueLimits limits = row ? row->limits : QueueLimits{};
    if (row && row->boundedByAddress) {
        limits.addressWaitingMessages = addressBounds.waitingMessages;
        limits.addressReceivedPerDay = addressBounds.receivedPerDay;
    }
    return limits;
}

std::optional<std::string> refusedBesidesParameters(const Request& request) {
    // Every action takes a form and reads no header of its own. X-Amz-Target names an action in
    // the JSON protocol (and the database's operations): the form's Action names it here, so a
    // request carrying both would say two things.
    const auto* known = rowNamed(kQueueActions, request.param("Action"));
    const Operation<> row = known ? known->described() : kAnyAction;
    if (request.hasHeader("X-Amz-Target"))
        return std::string(row.name) + " takes no header X-Amz-Target (the queues speak the query protocol of version " +
               std::string(kQueueApiVersion) + ": the form's Action names the action)";
    return refusedHeaderOrBody(request, row);
}

}  // namespace

std::vector<Operation<>> QueueService::operations() { return described(kQueueActions); }

QueueService::Answer QueueService::perform(const std::string& path, std::string_view query, std::string_view form,
                                           std::string_view host, const std::string& device, const std::string& address) {
    std::string account, queue;
    if (path.size() > 1 && path[0] == '/') {
        const size_t slash = path.find('/', 1);
        if (slash != std::string::npos) {
            account = path.substr(1, slash - 1);
            queue = path.substr(slash + 1);
        }
    }
    try {
        Params given = parseForm(query);
        given.merge(parseForm(form));
        Parameters p = valuesOf(given);
        const std::string action = p.count("Action") ? p["Action"] : "";
        const auto* known = rowNamed(kQueueActions, action);
        if (account == kQueueAccount && isQueue(queue) && !(known && known->deviceMayOn(queue)))
            throw QueueRefusal{"AccessDenied", "Access to the resource " + path + " is denied.", 403};
        if (!known) throw QueueRefusal{"InvalidAction", "The action " + action + " is not valid for this endpoint."};
        checkParameters(*known, given, p, path);
        const bool atRoot = known->path == kRootPath;
        if (atRoot && path.empty()) {
            const QueueClient client{device, address};
            Answer done = known->handler({store_.database(), p, queue, client, {}, mostBytes_, cloudNow(), host});
            done.body = respond(action, done.body);
            return done;
        }
        if (account != kQueueAccount || !isQueue(queue))
            throw nonExistentQueue();
        const QueueLimits limits = limitsOn(queue, addressBounds_);
        std::lock_guard lock(store_.lock());
        auto& db = store_.database();
        const double now = cloudNow();
        if (!dropExpired(db, queue)) throw storeFailure();
        if (atRoot) throw QueueRefusal{"InvalidAction", "The action " + action + " is not valid for this endpoint."};
        const QueueClient client{device, address};
        Answer done = known->handler({db, p, queue, client, limits, mostBytes_, now, host});
        done.body = respond(action, done.body);
        return done;
    } catch (const QueueRefusal& refusal) {
        return {refusal.status, errorDocument(refusal)};
    }
}

}  // namespace cloud
