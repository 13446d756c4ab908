// The link socket: how a game link opened on the desktop (a browser, a mail, `vantoro open
// URL`) reaches a game that is already running. The running game listens on a Unix socket in
// its profile; a second process connects, sends one line and reads the game's answer, then
// exits. The line is a link, or the request to come to the front that a second window of the
// same profile sends instead of playing on it. The game says "wait" as soon as it has the line,
// then "ok" when it took the line, "held" and what it waits for when it only keeps it waiting
// (for the player's login), or "refused", with the reason after a space when the game
// gives one, when it did not (a link it does not accept), once it has decided on its main run
// loop: at once, or later (a short link is first followed to the game link it stands for). A
// sender that gave up (it hung up: the game did not say "wait" in the time it gave it, or did
// not decide in time) has its line dropped, whenever the game comes to it: what a sender told
// its user failed is never done later.
//
// Only processes of the same user are heard (the peer's credentials are checked), a link is at
// most 4 KiB of text on one line, and a peer gets a short time to send it. Peers are served side
// by side, so one that connects and sends nothing keeps no other waiting. Links reach the game
// on the main run loop. The socket file is private to the user and removed when listening ends.
// Depends on: platform core (run loop, log).
#pragma once
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class WakePipe;
struct SenderWatch;

inline constexpr std::size_t kMaxLinkBytes = 4096;
// The line a second window sends to ask the running game to come to the front (no link has it).
inline constexpr std::string_view kBringToFrontRequest = "front";

// What the game said of a line: taken, or refused for `why` (one line of text for the sender;
// empty when there is no reason to tell); a line taken and `held` only waits in the game for
// what `why` says.
struct LinkVerdict {
    bool taken = false;
    std::string why;
    bool held = false;
};

class LinkSocket {
public:
    // Run on the main run loop; true when the game takes the link.
    using Handler = std::function<bool(const std::string& link)>;
    // Hands the verdict back, once, on the main run loop; any time after the link came (an
    // answer dropped unused refuses it). senderWaiting() tells whether the sender still waits
    // for it: a decider that acts on the link later (after asking the cloud) asks it first.
    class Answer {
    public:
        Answer(std::function<void(LinkVerdict)> give, std::function<bool()> waiting)
            : give_(std::move(give)), waiting_(std::move(waiting)) {}
        void operator()(LinkVerdict verdict) const { give_(std::move(verdict)); }
        bool senderWaiting() const { return !waiting_ || waiting_(); }

    private:
        std::function<void(LinkVerdict)> give_;
        std::function<bool()> waiting_;
    };
    // Run on the main run loop with each link; the verdict goes back through `answer`.
    using Decider = std::function<void(const std::string& link, Answer answer)>;
    // Run on the main run loop when a second window hands itself over.
    using FrontHandler = std::function<void()>;

    // Listens at `path`. A socket file left by a game that ended is replaced. nullptr (with a log
    // line) when another game already listens there or the socket cannot be made. Without
    // `onFront`, requests to come to the front are refused.
    static std::unique_ptr<LinkSocket> listen(const std::filesystem::path& path, Handler onLink,
                                              FrontHandler onFront = {});
    static std::unique_ptr<LinkSocket> listen(const std::filesystem::path& path, Decider onLink,
                                              FrontHandler onFront = {});
    ~LinkSocket();
    LinkSocket(const LinkSocket&) = delete;
    LinkSocket& operator=(const LinkSocket&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Peer;
    LinkSocket(std::filesystem::path path, int listener, Decider onLink, FrontHandler onFront);
    void serve();
    void acceptPeers(std::vector<Peer>& peers);
    // Takes what the peer has sent; once its line is in, asks the game about it.
    void readFrom(Peer& peer);
    // Posts `line` to the main run loop; the future holds the verdict (a broken promise when
    // the game went away without deciding).
    std::future<LinkVerdict> decideOnMainLoop(std::string line, std::shared_ptr<SenderWatch> sender);

    std::filesystem::path path_;
    int listener_ = -1;
    // Wakes the serving thread: to stop, or for a verdict. Shared with the decisions posted to the
    // main run loop, which wake it once made: its ends stay open while one of them may still write.
    std::shared_ptr<WakePipe> waker_;
    std::atomic<bool> stopping_{false};
    Decider onLink_;
    FrontHandler onFront_;
    std::thread thread_;
};

// The line a peer's bytes `received` hold so far: the text before the first line break, once it
// has come and is at most `limit` bytes long. Nothing while more must come; `tooLong` is set
// when no such line can come any more.
std::optional<std::string> linkSocketLine(std::string_view received, std::size_t limit, bool* tooLong = nullptr);

// What became of a line handed to the running game.
enum class LinkDelivery {
    Taken,     // the game took it
    Held,      // the game keeps it, waiting (for what, in `why`)
    Refused,   // the game looked at it and did not take it
    NoGame,    // no game listens there
    NoAnswer,  // a game listens but did not answer in time
};

// Hands `line` (a link, or kBringToFrontRequest) to the game listening at `path`, giving it
// `waitSeconds` to say it has the line (NoAnswer past that: the line is then dropped), and then
// the time the game takes to decide. `why` (when given) gets the reason of a refusal, when the
// game told one, or what a link held waits for.
inline constexpr double kLinkReceiptSeconds = 10;
LinkDelivery deliverToRunningGame(const std::filesystem::path& path, const std::string& line, std::string* why = nullptr,
                                  double waitSeconds = kLinkReceiptSeconds);
// Hands `link` to the game listening at `path`. True when the game took it.
bool sendLinkToRunningGame(const std::filesystem::path& path, const std::string& link);

}  // namespace platform
