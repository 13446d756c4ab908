// Named notifications with a sender and user info, delivered synchronously to observers
// on the posting thread, in the order the observers were added.
#pragma once
#include <any>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct Notification {
    std::string name;
    const void* sender = nullptr;
    std::map<std::string, std::any> userInfo;
};

class NotificationCenter {
public:
    using Token = uint64_t;
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& shared();

    // Observes `name` (from any sender when `sender` is nullptr). Returns a token for removal.
    Token addObserver(const std::string& name, Handler handler, const void* sender = nullptr);
    void removeObserver(Token token);
    void post(const Notification& notification);
    void post(const std::string& name, const void* sender = nullptr) { post(Notification{name, sender, {}}); }

private:
    struct Entry {
        Token token;
        std::string name;
        const void* sender;
        Handler handler;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    Token nextToken_ = 1;
};

}  // namespace platform
