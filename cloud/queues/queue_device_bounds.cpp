#include "queue_device_bounds.h"

#include "common/fair_share.h"
#include "platform/data/statement.h"
#include "common/sql_bind.h"

namespace cloud {

namespace {

constexpr double kReceivingDaySeconds = 86400;

// The one row a statement answers, its first column as a number (0 when it answers none).
std::int64_t countOf(platform::Statement statement) {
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
    const char* waitingSql;    // ?1 the queue, ?2 the holder
    const char* receivedSql;   // ?1 the queue, ?2 the holder, ?3 when the day began at the latest
    const char* forgetSql;     // ?1 when the days over began at the latest
    // The refusals' words: "<subject> N <words>".
    const char* waitingSubject;
    const char* waitingWords;
    const char* receivedSubject;
    const char* receivedWords;
};
constexpr Holder kDevice{
    "SELECT COUNT(*) FROM queue_messages WHERE queue = ?1 AND sender_id = ?2",
    "SELECT received FROM queue_device_receives WHERE queue = ?1 AND device = ?2 AND since > ?3",
    "DELETE FROM queue_device_receives WHERE since <= ?1",
    "This device has ",
    " messages waiting on the queue, the most it may; it may send another once one of them is deleted or expires.",
    "This device received ",
    " messages from the queue within a day, the most it may; it receives again a day after the first of them.",
};
constexpr Holder kAddress{
    "SELECT COUNT(*) FROM queue_messages WHERE queue = ?1 AND sender_address = ?2",
    "SELECT received FROM queue_address_receives WHERE queue = ?1 AND address = ?2 AND since > ?3",
    "DELETE FROM queue_address_receives WHERE since <= ?1",
    "The devices of this address have ",
    " messages waiting on the queue, the most they may together (vantoro-cloud --address-messages), past which a "
    "device of it sends only within its share, that bound divided among its devices that have messages waiting; "
    "it may send another once one of its messages is deleted or expires.",
    "The devices of this address received ",
    " messages from the queue within a day, the most they may together (vantoro-cloud --address-receives), past "
    "which a device of it receives only within its share, that bound divided among its devices that received "
    "within the day; it receives again once the day of the first of them is over.",
};

// A device's part of what its address holds of a bound, and how many of the address's devices
// hold part of it (?1 the queue, ?2 the address, ?3 the device, ?4 when the day began at the
// latest, for the receives).
struct AddressShares {
    const char* partSql;
    const char* holdersSql;
};
constexpr AddressShares kWaitingShares{
    "SELECT COUNT(*) FROM queue_messages WHERE queue = ?1 AND sender_address = ?2 AND sender_id = ?3 AND ?4 = ?4",
    "SELECT COUNT(DISTINCT sender_id) FROM queue_messages WHERE queue = ?1 AND sender_address = ?2 AND ?3 = ?3 "
    "AND ?4 = ?4",
};
constexpr AddressShares kReceivedShares{
    "SELECT received FROM queue_device_receives WHERE queue = ?1 AND address = ?2 AND device = ?3 AND since > ?4",
    "SELECT COUNT(*) FROM queue_device_receives WHERE queue = ?1 AND address = ?2 AND since > ?4 AND ?3 = ?3",
};

// Whether the client's device may take one more of what its address holds `held` of, past the
// address's bound `most`: while its own part stays within its fair share (fair_share.h).
bool withinShare(platform::Database& db, const AddressShares& shares, const std::string& queue, const QueueClient& client,
                 int most, std::int64_t held, double dayBegan) {
    if (client.device.empty()) return false;
    const std::int64_t part = countOf(bound(db, shares.partSql, queue, client.address, client.device, dayBegan));
    const std::int64_t holders = countOf(bound(db, shares.holdersSql, queue, client.address, client.device, dayBegan));
    return fairlyHeld(most, static_cast<double>(held + 1), static_cast<double>(part + 1),
                      static_cast<std::size_t>(holders + (part > 0 ? 0 : 1)));
}

}  // namespace

bool prepare(platform::Database& db, std::string* error) {
    if (addColumn(db, "queue_messages", "sender_address", "TEXT") &&
        db.exec("CREATE INDEX IF NOT EXISTS queue_messages_by_sender ON queue_messages (queue, sender_id);"
                "DROP INDEX IF EXISTS queue_messages_by_address;"
                "CREATE INDEX IF NOT EXISTS queue_messages_by_address_and_sender ON queue_messages "
                "(queue, sender_address, sender_id);"
                "CREATE TABLE IF NOT EXISTS queue_device_receives (queue TEXT NOT NULL, device TEXT NOT NULL, "
                "since REAL NOT NULL, received INTEGER NOT NULL, PRIMARY KEY (queue, device));"
                "CREATE TABLE IF NOT EXISTS queue_address_receives (queue TEXT NOT NULL, address TEXT NOT NULL, "
                "since REAL NOT NULL, received INTEGER NOT NULL, PRIMARY KEY (queue, address))") &&
        addColumn(db, "queue_device_receives", "address", "TEXT") &&
        db.exec("CREATE INDEX IF NOT EXISTS queue_device_receives_by_address ON queue_device_receives (queue, address)"))
        return true;
    *error = "cannot prepare the queues' bounds: " + db.lastErrorMessage();
    return false;
}

void checkMessage(const QueueLimits& limits, std::string_view body) {
    if (body.size() <= limits.largestMessage) return;
    throw QueueRefusal{"InvalidParameterValue",
                       "One or more parameters are invalid. Reason: Message must be shorter than " +
                           std::to_string(limits.largestMessage + 1) + " bytes on this queue."};
}

void checkWaiting(platform::Database& db, const QueueLimits& limits, const std::string& queue, const QueueClient& client) {
    if (limits.waitingMessages > 0 && !client.device.empty()) {
        const std::int64_t waiting = countOf(bound(db, kDevice.waitingSql, queue, client.device));
        if (waiting >= limits.waitingMessages)
            throw QueueRefusal{"OverLimit", kDevice.waitingSubject + std::to_string(waiting) + kDevice.waitingWords, 403};
    }
    if (limits.addressWaitingMessages > 0 && !client.address.empty()) {
        const std::int64_t waiting = countOf(bound(db, kAddress.waitingSql, queue, client.address));
        if (waiting >= limits.addressWaitingMessages &&
            !withinShare(db, kWaitingShares, queue, client, limits.addressWaitingMessages, waiting, 0))
            throw QueueRefusal{"OverLimit", kAddress.waitingSubject + std::to_string(waiting) + kAddress.waitingWords, 403};
    }
}

void checkReceive(platform::Database& db, const QueueLimits& limits, const std::string& queue, const QueueClient& client,
                  double now) {
    const double dayBegan = now - kReceivingDaySeconds;
    if (limits.receivedPerDay > 0 && !client.device.empty()) {
        const std::int64_t received = countOf(bound(db, kDevice.receivedSql, queue, client.device, dayBegan));
        if (received >= limits.receivedPerDay)
            throw QueueRefusal{"OverLimit", kDevice.receivedSubject + std::to_string(received) + kDevice.receivedWords,
                               403};
    }
    if (limits.addressReceivedPerDay > 0 && !client.address.empty()) {
        const std::int64_t received = countOf(bound(db, kAddress.receivedSql, queue, client.address, dayBegan));
        if (received >= limits.addressReceivedPerDay &&
            !withinShare(db, kReceivedShares, queue, client, limits.addressReceivedPerDay, received, dayBegan))
            throw QueueRefusal{"OverLimit", kAddress.receivedSubject + std::to_string(received) + kAddress.receivedWords,
                               403};
    }
}

void countReceived(platform::Database& db, const QueueLimits& limits, const std::string& queue,
                   const QueueClient& client, int count, double now) {
    if (count <= 0) return;
    // A day past its first receive, a holder's count starts again; the days of others that are
    // over go with it. A device's count keeps the address it last received from, for its
    // address's shares.
    const double dayBegan = now - kReceivingDaySeconds;
    const bool addressBound = limits.addressReceivedPerDay > 0 && !client.address.empty();
    if ((limits.receivedPerDay > 0 || addressBound) && !client.device.empty() &&
        !(execute(db, kDevice.forgetSql, dayBegan) &&
          execute(db,
                  "INSERT INTO queue_device_receives (queue, device, since, received, address) VALUES (?1, ?2, ?3, ?4, ?5) "
                  "ON CONFLICT (queue, device) DO UPDATE SET received = received + excluded.received, "
                  "address = excluded.address",
                  queue, client.device, now, count, client.address)))
        throw queueStoreFailure();
    if (addressBound &&
        !(execute(db, kAddress.forgetSql, dayBegan) &&
          execute(db,
                  "INSERT INTO queue_address_receives (queue, address, since, received) VALUES (?1, ?2, ?3, ?4) "
                  "ON CONFLICT (queue, address) DO UPDATE SET received = received + excluded.received",
                  queue, client.address, now, count)))
        throw queueStoreFailure();
}

}  // namespace queue_bounds

}  // namespace cloud
