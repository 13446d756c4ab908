// The link socket: how a game link opened on the desktop (a browser, a mail, `vantoro open
// URL`) reaches a game that is already running. The running game listens on a Unix socket in
// its profile; a second process connects, sends the link and gets "ok" back, then exits.
//
// Only processes of the same user are heard (the peer's credentials are checked), a link is at
// most 4 KiB of text on one line, and a peer gets a short time to send it. Links reach the game
// on the main run loop. The socket file is private to the user and removed when listening ends.
// Depends on: platform core (run loop, log).
#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {

inline constexpr std::size_t kMaxLinkBytes = 4096;

class LinkSocket {
public:
    using Handler = std::function<void(const std::string& link)>;

    // Listens at `path`. A socket file left by a game that ended is replaced. nullptr (with a log
    // line) when another game already listens there or the socket cannot be made.
    static std::unique_ptr<LinkSocket> listen(const std::filesystem::path& path, Handler onLink);
    ~LinkSocket();
    LinkSocket(const LinkSocket&) = delete;
    LinkSocket& operator=(const LinkSocket&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    LinkSocket(std::filesystem::path path, int listener, Handler onLink);
    void serve();
    void answer(int connection);

    std::filesystem::path path_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};  // written to stop the serving thread
    Handler onLink_;
    std::thread thread_;
};

// Hands `link` to the game listening at `path`. True when the game took it; false when no game
// listens there (or it did not answer in time).
bool sendLinkToRunningGame(const std::filesystem::path& path, const std::string& link);

}  // namespace platform
