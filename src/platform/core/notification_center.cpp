/*
 * Keeps observers in one list and calls the matching ones from post. The mutex guards the list but
 * is released before a handler runs, so a handler may call back into the center. For the same
 * reason a handler can still be running on another thread when its removal returns.
 */
#include "platform/core/notification_center.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::shared() {
    static auto* center = new NotificationCenter();
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, Handler handler, const void* sender) {
    std::lock_guard lock(mutex_);
    Token token = nextToken_++;
    entries_.push_back(Entry{token, name, sender, std::move(handler)});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::post(const Notification& notification) {
    // Copy the matching handlers first, so an observer may add or remove observers.
    std::vector<std::pair<Token, Handler>> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_) {
            if (e.name == notification.name && (e.sender == nullptr || e.sender == notification.sender))
                matching.emplace_back(e.token, e.handler);
        }
    }
    for (auto& [token, handler] : matching) {
        // Looked up again before each call, so an observer removed by an earlier handler of this
        // round is skipped. One added during the round waits for the next post.
        bool stillObserving;
        {
            std::lock_guard lock(mutex_);
            stillObserving = std::any_of(entries_.begin(), entries_.end(), [t = token](const Entry& e) { return e.token == t; });
        }
        if (stillObserving) handler(notification);
    }
}

}  // namespace platform
