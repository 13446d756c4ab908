#include "queue_device_bounds.h"

#include "platform/data/statement.h"
#include "sql_bind.h"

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

bool prepare(platform::Database& db, std::string* error) {
    if (db.exec("CREATE INDEX IF NOT EXISTS queue_messages_by_sender ON queue_messages (queue, sender_id);"
                "CREATE TABLE IF NOT EXISTS queue_device_receives (queue TEXT NOT NULL, device TEXT NOT NULL, "
                "since REAL NOT NULL, received INTEGER NOT NULL, PRIMARY KEY (queue, device))"))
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

void checkWaiting(platform::Database& db, const QueueLimits& limits, const std::string& queue,
                  const std::string& device) {
    if (limits.waitingMessages <= 0 || device.empty()) return;
    const std::int64_t waiting =
        countOf(bound(db, "SELECT COUNT(*) FROM queue_messages WHERE queue = ?1 AND sender_id = ?2", queue, device));
    if (waiting < limits.waitingMessages) return;
    throw QueueRefusal{"OverLimit",
                       "This device has " + std::to_string(waiting) + " messages waiting on the queue, the most it may; "
                       "it may send another once one of them is deleted or expires.",
                       403};
}

void checkReceive(platform::Database& db, const QueueLimits& limits, const std::string& queue,
                  const std::string& device, double now) {
    if (limits.receivedPerDay <= 0 || device.empty()) return;
    const std::int64_t received = countOf(bound(db,
                                                "SELECT received FROM queue_device_receives WHERE queue = ?1 AND "
                                                "device = ?2 AND since > ?3",
                                                queue, device, now - kReceivingDaySeconds));
    if (received < limits.receivedPerDay) return;
    throw QueueRefusal{"OverLimit",
                       "This device received " + std::to_string(received) +
                           " messages from the queue within a day, the most it may; it receives again a day after "
                           "the first of them.",
                       403};
}

void countReceived(platform::Database& db, const QueueLimits& limits, const std::string& queue,
                   const std::string& device, int count, double now) {
    if (limits.receivedPerDay <= 0 || device.empty() || count <= 0) return;
    // A day past its first receive, a device's count starts again; the days of others that are
    // over go with it.
    if (!execute(db, "DELETE FROM queue_device_receives WHERE since <= ?1", now - kReceivingDaySeconds) ||
        !execute(db,
                 "INSERT INTO queue_device_receives (queue, device, since, received) VALUES (?1, ?2, ?3, ?4) "
                 "ON CONFLICT (queue, device) DO UPDATE SET received = received + excluded.received",
                 queue, device, now, count))
        throw queueStoreFailure();
}

}  // namespace queue_bounds

}  // namespace cloud
