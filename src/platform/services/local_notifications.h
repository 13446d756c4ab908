// Local notifications on the desktop. The game schedules notices for later (a fire date, a
// text, an action button, a badge number, user information); they are kept in the profile
// (Library/notifications.json), so they survive the game's end like the phone's do. While the
// game runs, one that comes due is taken off the list, handed to the application's delegate
// (as the phone delivers a notification to a game in the foreground) and shown on the desktop.
// One that came due while the game was closed is shown when the game next starts.
// The list reaches the file once per turn of the main run loop, however many changes the turn
// made (the game schedules its reminders one by one at start and at every background): each
// write waits for the disk. Stopping, or starting again, writes what is still pending at once.
// Main thread only. Timers run on the main run loop, so virtual time drives them in tests.
// Depends on: platform core (clock, run loop, log), storage (profile, atomic files), data
// (JSON), host (the Application and its LocalNotification), desktop_notifier.
#pragma once
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/host/application.h"

namespace platform {

class Timer;

// The notifications a kept list's text holds ({"notifications": [...]}, as the file is written).
// `whole` is told whether every entry could be read (false for text that is no such list).
std::vector<LocalNotification> readLocalNotifications(std::string_view text, bool* whole);

class LocalNotifications {
public:
    // The notifications of the run, kept in the shared profile.
    static LocalNotifications& shared();

    // Reads the profile's list. Those already due came due while the game was closed: they are
    // taken off the list, shown, and returned. The others wait for their time on the main run
    // loop. Called when the game launches; calling it again re-reads the list (another profile).
    std::vector<LocalNotification> start();
    // Stops waiting (the list stays in the profile).
    void stop();

    void schedule(const LocalNotification& notification);
    // Cancels every scheduled notification.
    void cancelAll();
    // Waiting notifications, soonest first.
    const std::vector<LocalNotification>& scheduled() const { return scheduled_; }

    std::filesystem::path file() const;

private:
    void arm();
    void fireDue();
    // Asks for the list to be written on the main run loop's next turn.
    void save();
    // Writes the list now if a write is pending.
    void flush();

    std::vector<LocalNotification> scheduled_;
    std::filesystem::path pendingFile_;  // where the pending write goes; empty when none is
    std::shared_ptr<Timer> timer_;
    bool started_ = false;
};

}  // namespace platform
