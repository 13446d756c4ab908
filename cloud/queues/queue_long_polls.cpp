// The message queues' long polls: a ReceiveMessage with WaitTimeSeconds that found no message is
// held, holding no thread, until a message is sent to its queue, a hidden one shows again, or its
// time is up (or the server takes its place for a new connection, at the connection cap); past
// what its device and its address may hold at once it is refused (OverLimit). Each is looked at again by receiving once more, as the request asked: on a send to
// its queue (the polls oldest first, until one finds nothing), at the moment the next hidden
// message of its queue shows again, and once more after it was known as waiting (a message sent
// in between finds it there). When its time is up it is answered with the empty answer it had
// at first. A poll whose client has gone is dropped before it is looked at, so that a message
// goes to a client that is there; and the messages of an answer that does not reach its client
// (it left in the moment before, or the connection failed while it was written) show again at
// once and are looked for by the polls that wait.
#include <chrono>

#include "platform/data/statement.h"
#include "queue_service.h"
#include "common/sql_bind.h"
#include "token_vending/token_vending_service.h"

namespace cloud {

struct QueueService::Poll {
    Call call;                      // the request, to receive as it asked
    Responder responder{nullptr};
    Answer empty;                   // the answer when nothing comes
    std::mutex lock;                // of what follows: one look at a time
    bool answered = false;
    std::optional<double> lookAt;   // the look already due when a hidden message shows again
    double deadline = 0;            // seconds since 1970
};

namespace {

std::string queueOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

void QueueService::hold(Call call, Responder responder, const Answer& first) {
    auto poll = std::make_shared<Poll>();
    poll->call = std::move(call);
    poll->responder = std::move(responder);
    poll->empty = first;
    const int seconds = first.holdSeconds;
    poll->deadline = cloudNow() + seconds;
    // Held within what its device and its address may hold at once, refused at once past that;
    // taken to make room for a new connection, it is answered as if its time were up.
    const auto timeUp = [this, poll] {
        std::lock_guard guard(poll->lock);
        if (!poll->answered) answer(poll, poll->empty);
    };
    if (!poll->responder.holdLongPoll(poll->call.device, timeUp))
        return deliver(poll->responder, queueOf(poll->call.path),
                       refusalAnswer("OverLimit",
                                     "This device, or this address, holds as many long polls at once as it may "
                                     "(vantoro-cloud --device-long-polls, --address-long-polls); a receive without "
                                     "WaitTimeSeconds is answered at once.",
                                     403));
    bool stopping = false;
    {
        std::lock_guard guard(pollsLock_);
        stopping = stopping_;
        if (!stopping) polls_.emplace(queueOf(poll->call.path), poll);
    }
    if (stopping) {
        std::lock_guard held(poll->lock);
        return answer(poll, poll->empty);
    }
    // Known as waiting from here on: a message sent since the first look is found now.
    if (lookAgain(poll) == Outcome::answered) return;
    server_->after(seconds, timeUp);
}

QueueService::Outcome QueueService::lookAgain(const std::shared_ptr<Poll>& poll) {
    std::lock_guard guard(poll->lock);
    if (poll->answered) return Outcome::answered;
    if (poll->responder.gone()) {  // dropped, its client gone: the next poll looks
        answer(poll, poll->empty);
        return Outcome::answered;
    }
    const Answer found = perform(poll->call);
    if (found.holdSeconds == 0) {
        answer(poll, found);
        return Outcome::answered;
    }
    // A hidden message that shows again before the poll's time is up is looked for then.
    const auto shown = nextShown(queueOf(poll->call.path));
    if (shown && *shown < poll->deadline && (!poll->lookAt || *shown < *poll->lookAt)) {
        poll->lookAt = shown;
        server_->after(std::max(0.0, *shown - cloudNow()) + 0.01, [this, poll] {
            {
                std::lock_guard due(poll->lock);
                poll->lookAt.reset();
            }
            lookAgain(poll);
        });
    }
    return Outcome::waiting;
}

// Called with the poll's lock held.
void QueueService::answer(const std::shared_ptr<Poll>& poll, const Answer& found) {
    poll->answered = true;
    {
        std::lock_guard guard(pollsLock_);
        for (auto [it, end] = polls_.equal_range(queueOf(poll->call.path)); it != end; ++it)
            if (it->second == poll) {
                polls_.erase(it);
                break;
            }
    }
    deliver(poll->responder, queueOf(poll->call.path), found);
}

void QueueService::deliver(const Responder& responder, const std::string& queue, const Answer& answer) {
    std::function<void()> undelivered;
    if (!answer.handedOut.empty())
        undelivered = [this, queue, handedOut = answer.handedOut] { showAgain(queue, handedOut); };
    responder.answer(responseTo(answer), std::move(undelivered));
}

void QueueService::showAgain(const std::string& queue, const std::vector<std::pair<long long, std::string>>& handedOut) {
    {
        std::lock_guard lock(store_.lock());
        for (const auto& [row, receipt] : handedOut)
            execute(store_.database(),
                    "UPDATE queue_messages SET visible_at = ?1 WHERE id = ?2 AND receipt = ?3",
                    cloudNow(), row, receipt);
    }
    wake(queue);
}

void QueueService::wake(const std::string& queue) {
    std::vector<std::shared_ptr<Poll>> waiting;
    {
        std::lock_guard guard(pollsLock_);
        for (auto [it, end] = polls_.equal_range(queue); it != end; ++it) waiting.push_back(it->second);
    }
    // The oldest poll takes the message; once one finds nothing, the queue has nothing to give.
    for (const auto& poll : waiting)
        if (lookAgain(poll) == Outcome::waiting) break;
}

std::optional<double> QueueService::nextShown(const std::string& queue) {
    CloudStore::Reader reader = store_.reader();
    auto s = bound(*reader, "SELECT MIN(visible_at) FROM queue_messages WHERE queue = ?1 AND visible_at > ?2", queue,
                   cloudNow());
    if (!s.isValid() || s.step() != platform::Statement::Step::Row || s.isNull(0)) return std::nullopt;
    return s.columnDouble(0);
}

void QueueService::shutdown() {
    std::vector<std::shared_ptr<Poll>> waiting;
    {
        std::lock_guard guard(pollsLock_);
        stopping_ = true;
        for (auto& [queue, poll] : polls_) waiting.push_back(poll);
    }
    for (const auto& poll : waiting) {
        std::lock_guard guard(poll->lock);
        if (!poll->answered) answer(poll, poll->empty);
    }
}

}  // namespace cloud
