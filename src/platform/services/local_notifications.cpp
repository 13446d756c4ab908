/*
 * Holds the waiting notices in scheduled_, sorted by fire date, with a single timer set for the
 * front entry. start() loads the list and takes off what is already due, schedule() and
 * cancelAll() change it, and fireDue() takes off and delivers what has come due. Changes reach the
 * disk through save(), which notes the target path and posts flush(); the first flush() to run
 * writes the whole list, and the others posted in that turn find nothing pending. arm() follows
 * each change, so the timer matches the front entry.
 */
#include "platform/services/local_notifications.h"

#include <algorithm>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/data/json.h"
#include "platform/services/desktop_notifier.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/damaged_file.h"
#include "platform/storage/profile.h"

namespace platform {

namespace {

Json toJson(const LocalNotification& n) {
    return Json{{"alertBody", n.alertBody},
                {"alertAction", n.alertAction},
                {"fireDate", n.fireDate},
                {"badgeNumber", n.badgeNumber},
                {"userInfo", n.userInfo}};
}

// A stored entry; nothing when it is not one (a damaged entry is dropped, not fatal).
std::optional<LocalNotification> fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    auto fire = j.find("fireDate");
    // The fire date is the one field an entry must have, since the order and the timer rest on it.
    // Other fields that are absent or of another type keep their defaults, and the entry still
    // counts as read.
    if (fire == j.end() || !fire->is_number()) return std::nullopt;
    LocalNotification n;
    n.fireDate = fire->get<double>();
    if (auto t = j.find("alertBody"); t != j.end() && t->is_string()) n.alertBody = t->get<std::string>();
    if (auto t = j.find("alertAction"); t != j.end() && t->is_string()) n.alertAction = t->get<std::string>();
    if (auto t = j.find("badgeNumber"); t != j.end() && t->is_number_integer()) n.badgeNumber = t->get<int>();
    if (auto t = j.find("userInfo"); t != j.end() && t->is_object()) n.userInfo = *t;
    return n;
}

}  // namespace

std::vector<LocalNotification> readLocalNotifications(std::string_view text, bool* whole) {
    std::vector<LocalNotification> list;
    std::optional<Json> stored = parseJson(text, "local notifications");
    bool read = stored && stored->is_object() && stored->contains("notifications") && (*stored)["notifications"].is_array();
    if (read) {
        for (const Json& entry : (*stored)["notifications"]) {
            // A bad entry lowers the flag without losing the rest: of three entries, one lacking
            // fireDate, two come back and `whole` is false.
            if (auto n = fromJson(entry)) list.push_back(std::move(*n));
            else read = false;
        }
    }
    if (whole) *whole = read;
    return list;
}

namespace {

void show(const LocalNotification& n) {
    showDesktopNotification("Vantoro", n.alertBody.empty() ? n.alertAction : n.alertBody);
}

}  // namespace

LocalNotifications& LocalNotifications::shared() {
    static auto* notifications = new LocalNotifications();
    return *notifications;
}

std::filesystem::path LocalNotifications::file() const {
    return Profile::shared().root() / "Library" / "notifications.json";
}

std::vector<LocalNotification> LocalNotifications::start() {
    flush();  // the list read before belongs to the file it was read from
    stop();
    scheduled_.clear();
    started_ = true;
    if (auto text = readWholeFile(file())) {
        bool whole = false;
        scheduled_ = readLocalNotifications(*text, &whole);
        // The next write would drop what could not be read: the file is kept aside first.
        if (!whole) moveDamagedFileAside(file(), "local notifications");
    }
    // The loop below and fireDue() look only at the front, so they need this order. Entries with
    // equal dates keep their order from the file.
    std::stable_sort(scheduled_.begin(), scheduled_.end(),
                     [](const auto& a, const auto& b) { return a.fireDate < b.fireDate; });
    const double now = Clock::shared().now();
    std::vector<LocalNotification> missed;
    while (!scheduled_.empty() && scheduled_.front().fireDate <= now) {
        missed.push_back(std::move(scheduled_.front()));
        scheduled_.erase(scheduled_.begin());
    }
    if (!missed.empty()) {
        save();
        for (const LocalNotification& n : missed) show(n);
    }
    arm();
    return missed;
}

void LocalNotifications::stop() {
    flush();
    if (timer_) timer_->invalidate();
    timer_.reset();
    started_ = false;
}

void LocalNotifications::schedule(const LocalNotification& notification) {
    // Finds the place behind entries of the same date: with 10, 20 and 30 waiting, a new 20 goes
    // in at index 2, so the list stays sorted and ties keep the order they were scheduled in.
    auto place = std::upper_bound(scheduled_.begin(), scheduled_.end(), notification.fireDate,
                                  [](double t, const LocalNotification& n) { return t < n.fireDate; });
    scheduled_.insert(place, notification);
    save();
    arm();
}

void LocalNotifications::cancelAll() {
    scheduled_.clear();
    save();
    arm();
}

void LocalNotifications::arm() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    // While stopped, changes still edit the list and queue its write, but no timer runs.
    if (!started_ || scheduled_.empty()) return;
    timer_ = RunLoop::main().at(scheduled_.front().fireDate, [this] { fireDue(); });
}

void LocalNotifications::fireDue() {
    const double now = Clock::shared().now();
    std::vector<LocalNotification> due;
    // Takes everything due by now, not just the entry the timer was set for: several may share a
    // date or come due while the loop was busy.
    while (!scheduled_.empty() && scheduled_.front().fireDate <= now) {
        due.push_back(std::move(scheduled_.front()));
        scheduled_.erase(scheduled_.begin());
    }
    save();
    // The list and timer are settled before the application hears of anything, as its handling may
    // call schedule() or cancelAll(). The loop below walks the local `due`, which such calls leave
    // alone.
    arm();
    Application& app = Application::shared();
    for (const LocalNotification& n : due) {
        show(n);
        app.receiveLocalNotification(n);
    }
}

void LocalNotifications::save() {
    // The path is taken at the change, so a later switch of profile does not send this list to the
    // other profile's file.
    pendingFile_ = file();
    // A post is made per change: one whose loop went away without running it leaves the next
    // change's post to write.
    RunLoop::main().post([this] { flush(); });
}

void LocalNotifications::flush() {
    if (pendingFile_.empty()) return;
    const std::filesystem::path target = std::move(pendingFile_);
    // A moved-from path has no specified value, and empty is what marks no write as pending.
    pendingFile_.clear();
    Json list = Json::array();
    for (const LocalNotification& n : scheduled_) list.push_back(toJson(n));
    if (!writeFileAtomically(target, writeJson(Json{{"notifications", list}}, 1), 0600))
        logf("local notifications: cannot write %s", target.c_str());
}

}  // namespace platform
