/*
 * Logs each notice, then hands it either to an installed sink on the calling thread or to
 * libnotify on a serial queue. The sink and its mutex are shared by all callers; the libnotify
 * state belongs to the queue alone.
 */
#include "platform/services/desktop_notifier.h"

#include <libnotify/notify.h>

#include <cstdlib>
#include <mutex>

#include "platform/core/log.h"
#include "platform/core/serial_queue.h"

namespace platform {

namespace {

// Allocated and never freed, like the two objects below, so a notice shown while static objects
// are being destroyed still finds it.
std::mutex& sinkMutex() {
    static auto* m = new std::mutex();
    return *m;
}
DesktopNotificationSink& sinkSlot() {
    static auto* sink = new DesktopNotificationSink();
    return *sink;
}

SerialQueue& notifierQueue() {
    static auto* queue = new SerialQueue("desktop-notifications");
    return *queue;
}

// Only a session with a message bus can have a notification service; without one libnotify
// would try to start a bus of its own.
bool sessionHasBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address != nullptr && *address != '\0';
}

// Runs on the notifier's queue.
void showOnDesktop(const std::string& title, const std::string& body) {
    // Unguarded, because only the serial queue calls this. Once failed is set it stays so for the
    // run, and later notices are dropped here without another log line.
    static bool ready = false, failed = false;
    if (failed) return;
    if (!ready) {
        if (!sessionHasBus() || !notify_init("Vantoro")) {
            failed = true;
            logLine("desktop notifications: no notification service in this session");
            return;
        }
        ready = true;
    }
    NotifyNotification* notice = notify_notification_new(title.c_str(), body.c_str(), "vantoro");
    GError* error = nullptr;
    if (!notify_notification_show(notice, &error)) {
        failed = true;
        logf("desktop notifications: the notification service did not answer (%s)", error ? error->message : "");
        if (error) g_error_free(error);
    }
    g_object_unref(G_OBJECT(notice));
}

}  // namespace

void showDesktopNotification(const std::string& title, const std::string& body) {
    logf("notification: %s", body.c_str());
    {
        // The lock is held while the sink runs, so a replaced sink is no longer running once the
        // setter returns. A sink must not call this function or the setter, as the mutex is not
        // recursive.
        std::lock_guard lock(sinkMutex());
        if (DesktopNotificationSink& sink = sinkSlot()) {
            sink(title, body);
            return;
        }
    }
    notifierQueue().async([title, body] { showOnDesktop(title, body); });
}

DesktopNotificationSink setDesktopNotificationSink(DesktopNotificationSink sink) {
    std::lock_guard lock(sinkMutex());
    DesktopNotificationSink previous = std::move(sinkSlot());
    sinkSlot() = std::move(sink);
    return previous;
}

}  // namespace platform
