// Notifications shown on the desktop: the game's notices (a local notification that comes due,
// one that came due while the game was closed) go to the desktop's notification service through
// libnotify when the session has one, and always to the console. Showing never blocks the game:
// it happens on a background queue; a missing service is logged once.
// Depends on: platform core (log, serial queues); libnotify stays inside the .cpp file.
#pragma once
#include <functional>
#include <string>

namespace platform {

// Shows `body` under `title`. Any thread.
void showDesktopNotification(const std::string& title, const std::string& body);

// Tests: every notice goes to `sink` (on the calling thread) instead of the desktop; an empty
// sink restores the desktop. Returns the previous sink.
using DesktopNotificationSink = std::function<void(const std::string& title, const std::string& body)>;
DesktopNotificationSink setDesktopNotificationSink(DesktopNotificationSink sink);

}  // namespace platform
