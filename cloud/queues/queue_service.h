// The message queues, spoken to in the query protocol of version 2012-11-05: POST (or GET) to
// the queue's URL "/000000000000/<name>" (or to "/" with the URL in the parameter QueueUrl)
// with the action and its parameters as a form, answered
// in XML. Every request's signature is checked against the token-vending server's credentials,
// and a device's credentials may take on each queue only the actions the game takes there:
//
//   "vodirov_ovav_azedodazuzuzu_dede"   push requests of the games (JSON objects): SendMessage
//                                       (the push relay inside the cloud takes them off)
//   "zirudov_iveriv_ovar_uru_vavi"      ids of players looking for a random opponent:
//                                       SendMessage, ReceiveMessage, DeleteMessage
//
// and GetQueueUrl on both; any other action on them is refused, 403 AccessDenied.
//
// Every action is one row of the table in queue_service.cpp: what it does on a queue or at the
// service's root, the parameters it takes and the queues a device may take it on. The actions and
// the parameters each takes, each once (besides Action and Version, which must be 2012-11-05), in
// the query or a form body, its numbers in digits alone; any other parameter, one given twice, a
// list's member spelt otherwise than Name.1, Name.2, ..., a body that is not a form, a GET's body
// and X-Amz-Target (which names an action in the JSON protocol) are refused, naming them
// (InvalidParameterValue): GetQueueUrl (QueueName,
// QueueOwnerAWSAccountId; at the service's root), SendMessage (QueueUrl, MessageBody up to 256 KB,
// DelaySeconds 0-900: the message is received only that long after it was sent), ReceiveMessage
// (QueueUrl, MaxNumberOfMessages 1-10, VisibilityTimeout: a received message is hidden for that
// many seconds, 30 unless said, and comes back with a new receipt handle when it was not deleted;
// WaitTimeSeconds 0-20: one that finds no message waits that long for one, a long poll, answered
// as soon as a message is sent to its queue or a hidden one shows again, and empty when its time
// is up, and refused at once (OverLimit) past what its device and its address may hold at once
// (ServerLimits::longPollsPerDevice, longPollsPerAddress); 0, or none said (the queues'
// ReceiveMessageWaitTimeSeconds of 0), answers at once;
// AttributeName.N SenderId, SentTimestamp, ApproximateReceiveCount or All asks for those
// attributes of each message, SenderId naming the device whose credentials sent it, any other name
// is refused, InvalidAttributeName; MessageAttributeName.N asks for message attributes, which no
// message here carries), DeleteMessage (QueueUrl, ReceiptHandle: the latest receipt of a message
// deletes it; an older receipt of ours does nothing). A QueueUrl sent to a queue's own address
// must name that queue. On the random-opponent exchange a device is held to what the game does
// there (its QueueLimits, queue_service.cpp): messages of at most 64 bytes, 48 of its messages
// waiting at once, one message a receive, hidden at most 30 seconds, 25 messages received in a
// day; and the devices of one client address together to what a household's or a school's
// devices do there (QueueAddressBounds: 2,400 of their messages waiting, 1,250 received in a
// day, fifty devices' worth); past them, InvalidParameterValue or OverLimit
// (queue_device_bounds.h). A received message
// reaches only a client that is there: a long poll whose client has gone (closed its connection)
// is dropped before a message is handed to it, and the messages of an answer that did not reach
// its client (gone before it was written, or the connection failed while it was) show again at
// once. Every message keeps the device that sent it. A message is kept for the queues' retention
// period (their MessageRetentionPeriod, 4 days) and then dropped, received or not; a queue holds
// at most `mostBytes` (16 MiB unless said; its messages' bodies and 64 bytes a message), past
// which SendMessage is refused with OverLimit (403) until messages are deleted or expire. Failures
// are <ErrorResponse> answers: AWS.SimpleQueueService.NonExistentQueue, MissingParameter,
// InvalidParameterValue, InvalidMessageContents, InvalidAttributeName, ReceiptHandleIsInvalid,
// InvalidAction (400), OverLimit, AccessDenied (403) and the signature's refusals
// MissingAuthenticationToken, IncompleteSignature, InvalidClientTokenId, ExpiredToken,
// SignatureDoesNotMatch (403). A call in the JSON protocol of later clients is answered 400
// UnsupportedOperation, naming the protocol spoken here. A request's form may take 1 MB (a largest
// message, every byte of it escaped); a larger one is refused before it is read, 413
// RequestEntityTooLarge.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/cloud_store.h"
#include "http/operation_parameters.h"
#include "platform/data/json.h"
#include "common/signature_check.h"
#include "http/http_server.h"


namespace cloud {

inline constexpr const char* kQueueAccount = "000000000000";
// The queues: the games' push requests, which the push relay takes off, and the random-opponent
// exchange, where games looking for an opponent put their player's id and take another's.
inline constexpr const char* kPushQueue = "vodirov_ovav_azedodazuzuzu_dede";
inline constexpr const char* kExchangeQueue = "zirudov_iveriv_ovar_uru_vavi";

// What the devices of one client address may do together on the random-opponent exchange: as
// much as fifty devices do (a school's class behind one address), each within its own bounds.
struct QueueAddressBounds {
    int waitingMessages = 50 * 48;  // of their messages on the exchange at once (0: no bound)
    int receivedPerDay = 50 * 25;   // messages handed to them from it in a day (0: no bound)
};

class QueueService {
public:
    static constexpr double kRetentionSeconds = 4 * 86400;
    static constexpr std::int64_t kDefaultMostBytes = 16LL << 20;

    QueueService(CloudStore& store, CredentialLookup lookup, std::int64_t mostBytes = kDefaultMostBytes,
                 QueueAddressBounds addressBounds = {})
        : store_(store), lookup_(std::move(lookup)), mostBytes_(mostBytes), addressBounds_(addressBounds) {}

    bool prepare(std::string* error);
    // The queues' own URLs, "/<account>/<name>"; their long polls wait on the server's timers.
    void registerRoutes(HttpServer& server);
    // A request to the service's root that names its queue in the parameter QueueUrl: answered
    // at once (a long poll is answered as it finds the queue), or through `answer`, once a long
    // poll has a message or its time is up. The poll holds no thread meanwhile.
    void handleAtRoot(const Request& request, Response& response);
    void serveAtRoot(const Request& request, Responder answer);
    // Answers every long poll at once (the server stops); later ones are answered as they find
    // the queue.
    void shutdown();
    static bool isQueue(const std::string& name);
    // The rows of its table of operations: each operation and the parameters it takes.
    static std::vector<Operation<>> operations();
    // Drops the messages of `queue` past the retention period (under the store's lock).
    static bool dropExpired(platform::Database& db, const std::string& queue);
    // Called (on the request's thread) after a message was put on a queue, with the queue's name.
    void setOnMessage(std::function<void(const std::string& queue)> onMessage) { onMessage_ = std::move(onMessage); }

    // The largest request the queues take (a form of a largest message, all of it escaped).
    static constexpr std::size_t kLargestRequest = 1024 * 1024;
    // A refusal by the HTTP server (a body too large, without a length) in the queues' shape.
    static void refuse(const Request& request, Response& response, int status,
                       const std::string& why);
    // A call in the queues' JSON protocol (POST / with X-Amz-Target AmazonSQS.*, which botocore
    // sends from 1.32 on), which they do not speak: 400 UnsupportedOperation in that protocol's
    // error shape, saying that they speak the query protocol of version 2012-11-05.
    static void refuseJsonProtocol(const Request& request, Response& response);
    // A refusal by the HTTP server of such a call, in the same shape.
    static void refuseInJson(const Request& request, Response& response, int status, const std::string& why);

    // The messages a queue holds, oldest first: [{"MessageId", "Body", "ReceiveCount", "Visible",
    // "SenderId"}].
    platform::Json dump(const std::string& queue);

    // One action on a request whose signature was checked: the queue's path
    // ("/<account>/<name>", empty at the root), the URL's query text, the form body (empty
    // unless POST), the Host the request named (for the queue URLs it answers), the device
    // whose credentials signed it and the client's address; the answer's status and XML document.
    struct Answer {
        int status = 200;
        std::string body;
        int holdSeconds = 0;  // a ReceiveMessage that received nothing and may wait this long
        bool sent = false;    // a SendMessage put its message on the queue
        // The messages a ReceiveMessage handed out: their rows and new receipts.
        std::vector<std::pair<long long, std::string>> handedOut = {};
    };
    Answer perform(const std::string& path, std::string_view query, std::string_view form,
                   std::string_view host = "127.0.0.1", const std::string& device = "", const std::string& address = "");

private:
    struct Poll;  // a long poll (queue_long_polls.cpp)
    enum class Outcome { answered, waiting };

    // What perform takes of a request whose signature was checked (see perform).
    struct Call {
        std::string path, query, form, host, device, address;
    };
    Answer perform(const Call& call) {
        return perform(call.path, call.query, call.form, call.host, call.device, call.address);
    }
    // The signature's verdict on `request` and the answer to its action on the queue at `path`;
    // `call` is what was performed, when the signature was accepted.
    Answer attempt(const Request& request, const std::string& path, Call* call);
    void handle(const Request& request, Response& response, const std::string& path);
    void serve(const Request& request, Responder answer, const std::string& path);
    // The HTTP answer of `answer`.
    static Response responseTo(const Answer& answer);
    // A refusal with the queues' error `code`, why, and its status.
    static Answer refusalAnswer(const std::string& code, const std::string& why, int status);
    // Tells who listens of a message put on the queue at `path`.
    void noteAnswered(const Answer& answer, const std::string& path);

    // The long polls: held until a message comes or the poll's time is up, looked at again when
    // a message is sent to their queue (the oldest poll first) and when a hidden one shows again.
    void hold(Call call, Responder responder, const Answer& first);
    Outcome lookAgain(const std::shared_ptr<Poll>& poll);
    void answer(const std::shared_ptr<Poll>& poll, const Answer& answer);
    void wake(const std::string& queue);
    // Sends `answer` to `responder`; what it handed out shows again at once when it does not
    // reach its client.
    void deliver(const Responder& responder, const std::string& queue, const Answer& answer);
    // Makes the messages an answer handed out visible again (unless received again or deleted
    // meanwhile; each still counts the receive), and looks at the queue's polls again.
    void showAgain(const std::string& queue, const std::vector<std::pair<long long, std::string>>& handedOut);
    // When the next hidden message of `queue` shows again (seconds since 1970).
    std::optional<double> nextShown(const std::string& queue);

    CloudStore& store_;
    CredentialLookup lookup_;
    std::int64_t mostBytes_;
    QueueAddressBounds addressBounds_;
    std::function<void(const std::string&)> onMessage_;
    HttpServer* server_ = nullptr;
    std::mutex pollsLock_;
    std::multimap<std::string, std::shared_ptr<Poll>> polls_;  // by queue, oldest first
    bool stopping_ = false;
};

}  // namespace cloud
