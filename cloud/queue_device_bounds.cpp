/*
 * Limits, for each queue, how many messages a client may have waiting and how many it may receive
 * within a day, counted once for its device and once for its address. A Holder carries the
 * statements and words of one of the two, and forEachHolder() runs the same check over both. The
 * checks throw a QueueRefusal, while countReceived() records what checkReceive() compares on later
 * calls. prepare() must have made the column and tables before any of the counting.
 */
#include "queue_device_bounds.h"

#include "platform/data/statement.h"
#include "sql_bind.h"

namespace cloud {

namespace {

constexpr double kReceivingDaySeconds = 86400;

// The one row a statement answers, its first column as a number (0 when it answers none).
std::int64_t countOf(platform::Statement statement) {
    // A statement that could not be prepared counts as an error, and an error throws: answering 0
    // would let a client through whenever its count cannot be read.
    const auto step = statement.isValid() ? statement.step() : platform::Statement::Step::Error;
    if (step == platform::Statement::Step::Error) throw queueStoreFailure();
    return step == platform::Statement::Step::Row ? statement.columnInt64(0) : 0;
}

}  // namespace

QueueRefusal queueStoreFailure() { return {"InternalError", "We encountered an internal error. Please try again.", 500}; }

namespace queue_bounds {

namespace {

// The two holders a queue's bounds count for, each with its own statements (fixed text) and words.
struct Holder {
    // Counts the message rows themselves, so deleting a message frees its place with no counter to
    // correct. Messages already received but not yet deleted count too.
    const char* waitingSql;    // ?1 the queue, ?2 the holder
    const char* receivedSql;   // ?1 the queue, ?2 the holder, ?3 when the day began at the latest
    // Adds to the holder's row, or begins one. `since` is not touched on conflict, so the day runs
    // from the first receive.
    const char* countSql;      // ?1 the queue, ?2 the holder, ?3 now, ?4 the count
    // Its "<=" is the exact counterpart of the ">" in receivedSql: a row is either still counted
    // or ready to be forgotten, never both.
    const char* forgetSql;     // ?1 when the days over began at the latest
    // The refusals' words: "<subject> N <words>".
    const char* waitingSubject;
    const char* waitingWords;
    const char* receivedSubject;
    const char* receivedWords;
};
// Receives of 3 and then 4 messages within a day leave one row with received = 7 and the `since`
// of the first; excluded.received is the 4 being added.
constexpr Holder kDevice{
    "SELECT COUNT(*) FROM queue_messages WHERE queue = ?1 AND sender_id = ?2",
    "SELECT received FROM queue_device_receives WHERE queue = ?1 AND device = ?2 AND since > ?3",
    "INSERT INTO queue_device_receives (queue, device, since, received) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (queue, device) DO UPDATE SET received = received + excluded.received",
    "DELETE FROM queue_device_receives WHERE since <= ?1",
    "This device has ",
    " messages waiting on the queue, the most it may; it may send another once one of them is deleted or expires.",
    "This device received ",
    " messages from the queue within a day, the most it may; it receives again a day after the first of them.",
};
// The same rules summed over all devices at one address. Messages stored with a NULL
// sender_address match no address and so weigh on none.
constexpr Holder kAddress{
    "SELECT COUNT(*) FROM queue_messages WHERE queue = ?1 AND sender_address = ?2",
    "SELECT received FROM queue_address_receives WHERE queue = ?1 AND address = ?2 AND since > ?3",
    "INSERT INTO queue_address_receives (queue, address, since, received) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (queue, address) DO UPDATE SET received = received + excluded.received",
    "DELETE FROM queue_address_receives WHERE since <= ?1",
    "The devices of this address have ",
    " messages waiting on the queue, the most they may together (vantoro-cloud --address-messages); they may send "
    "another once one of them is deleted or expires.",
    "The devices of this address received ",
    " messages from the queue within a day, the most they may together (vantoro-cloud --address-receives); they "
    "receive again a day after the first of them.",
};

// Each holder of `client` with its bound (`limits`'s field for devices or for addresses), where
// it has one and the client names it.
template <typename Each>
void forEachHolder(const QueueLimits& limits, const QueueClient& client, int QueueLimits::*deviceField,
                   int QueueLimits::*addressField, Each&& each) {
    // A bound of 0 or less means no bound, and a client without a name for the holder is not held
    // to it. The device comes first, so a client past both bounds is told of its own.
    if (limits.*deviceField > 0 && !client.device.empty()) each(kDevice, client.device, limits.*deviceField);
    if (limits.*addressField > 0 && !client.address.empty()) each(kAddress, client.address, limits.*addressField);
}

}  // namespace

bool prepare(platform::Database& db, std::string* error) {
    // The column must exist before the index on it can be made, hence the order of the two;
    // everything here can run again on a prepared database.
    if (addColumn(db, "queue_messages", "sender_address", "TEXT") &&
        db.exec("CREATE INDEX IF NOT EXISTS queue_messages_by_sender ON queue_messages (queue, sender_id);"
                "CREATE INDEX IF NOT EXISTS queue_messages_by_address ON queue_messages (queue, sender_address);"
                "CREATE TABLE IF NOT EXISTS queue_device_receives (queue TEXT NOT NULL, device TEXT NOT NULL, "
                "since REAL NOT NULL, received INTEGER NOT NULL, PRIMARY KEY (queue, device));"
                "CREATE TABLE IF NOT EXISTS queue_address_receives (queue TEXT NOT NULL, address TEXT NOT NULL, "
                "since REAL NOT NULL, received INTEGER NOT NULL, PRIMARY KEY (queue, address))"))
        return true;
    *error = "cannot prepare the queues' bounds: " + db.lastErrorMessage();
    return false;
}

// Measures bytes, not characters. With largestMessage = 1000, a body of 1000 passes and one of
// 1001 is refused as not "shorter than 1001 bytes".
void checkMessage(const QueueLimits& limits, std::string_view body) {
    if (body.size() <= limits.largestMessage) return;
    throw QueueRefusal{"InvalidParameterValue",
                       "One or more parameters are invalid. Reason: Message must be shorter than " +
                           std::to_string(limits.largestMessage + 1) + " bytes on this queue."};
}

// To be called before the message is stored, or it would count itself. With a bound of 50, a
// client with 49 waiting may send and one with 50 is refused.
void checkWaiting(platform::Database& db, const QueueLimits& limits, const std::string& queue, const QueueClient& client) {
    forEachHolder(limits, client, &QueueLimits::waitingMessages, &QueueLimits::addressWaitingMessages,
                  [&](const Holder& holder, const std::string& who, int most) {
                      const std::int64_t waiting = countOf(bound(db, holder.waitingSql, queue, who));
                      if (waiting < most) return;
                      throw QueueRefusal{"OverLimit", holder.waitingSubject + std::to_string(waiting) + holder.waitingWords, 403};
                  });
}

// Compares earlier receives only and writes nothing; the messages of the receive at hand enter the
// count through countReceived().
void checkReceive(platform::Database& db, const QueueLimits& limits, const std::string& queue, const QueueClient& client,
                  double now) {
    forEachHolder(limits, client, &QueueLimits::receivedPerDay, &QueueLimits::addressReceivedPerDay,
                  [&](const Holder& holder, const std::string& who, int most) {
                      // With a first receive at 1000, the row counts until just before 87400; from
                      // then on no row matches and the count reads as 0.
                      const std::int64_t received =
                          countOf(bound(db, holder.receivedSql, queue, who, now - kReceivingDaySeconds));
                      if (received < most) return;
                      throw QueueRefusal{"OverLimit", holder.receivedSubject + std::to_string(received) + holder.receivedWords,
                                         403};
                  });
}

void countReceived(platform::Database& db, const QueueLimits& limits, const std::string& queue,
                   const QueueClient& client, int count, double now) {
    // An empty receive writes nothing, so it does not start a holder's day.
    if (count <= 0) return;
    // A day past its first receive, a holder's count starts again; the days of others that are
    // over go with it.
    forEachHolder(limits, client, &QueueLimits::receivedPerDay, &QueueLimits::addressReceivedPerDay,
                  [&](const Holder& holder, const std::string& who, int) {
                      // Forgetting must come first, or the new count would be added to a row whose
                      // day is over and keep its old `since`. For example, a row from 1000 is
                      // deleted at 90000, where the limit is 3600, and the insert begins a new day
                      // at 90000. Holders without a bound are not counted at all, so a bound set
                      // later starts from nothing.
                      if (!execute(db, holder.forgetSql, now - kReceivingDaySeconds) ||
                          !execute(db, holder.countSql, queue, who, now, count))
                          throw queueStoreFailure();
                  });
}

}  // namespace queue_bounds

}  // namespace cloud
