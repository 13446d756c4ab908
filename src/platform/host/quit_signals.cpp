#include "platform/host/quit_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/log.h"

namespace platform {

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
// A byte in the pipe that is no signal: what the game would lose has changed.
constexpr unsigned char kLookAgain = 0;

enum class Stake { NothingYet, Unsaved, Saved };

struct Watch {
    int readEnd = -1;
    std::atomic<int> signal{0};
    std::atomic<Stake> stake{Stake::NothingYet};
    std::mutex mutex;
    RunLoop::Handle mainLoop;              // under `mutex`
    std::function<void()> cutWindowSystem;  // under `mutex`
};

// The lines of the threads that end the process go to the log from a thread of their own. The
// log can be held up (its standard error a pipe nobody reads, a terminal whose output is stopped),
// and the thread holding it up, with the log's lock, may be the very one the process must end
// without: a thread that ends the process leaves its lines here and never waits on the log.
class AsideLog {
public:
    void say(std::string line) {
        std::lock_guard lock(mutex_);
        if (!writerStarted_) {
            try {
                std::thread([this] { writeLines(); }).detach();
                writerStarted_ = true;
            } catch (const std::system_error&) {
                return;  // no thread to spare: the line is lost, the process still ends
            }
        }
        lines_.push_back(std::move(line));
        ++said_;
        changed_.notify_all();
    }

    // Waits at most `limit` for every line said to be in the log.
    void waitForLines(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [this] { return written_ == said_; });
    }

private:
    [[noreturn]] void writeLines() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !lines_.empty(); });
            const std::string line = std::move(lines_.front());
            lines_.pop_front();
            lock.unlock();
            logLine(line);
            lock.lock();
            ++written_;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> lines_;
    bool writerStarted_ = false;
    unsigned long said_ = 0;
    unsigned long written_ = 0;
};

// Made once and never destroyed, as the watch is.
AsideLog& asideLog() {
    static auto* log = new AsideLog();
    return *log;
}

// A line for the aside log, formatted as logf formats it.
void sayAsideV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
void sayAsideV(const char* format, va_list args) {
    if (auto line = formatLine(format, args)) asideLog().say(std::move(*line));
}
__attribute__((format(printf, 1, 2))) void sayAside(const char* format, ...) {
    va_list args;
    va_start(args, format);
    sayAsideV(format, args);
    va_end(args);
}

// Made once and never destroyed: the thread and the handlers outlive main().
Watch* gWatch = nullptr;
std::once_flag gWatchStarted;
std::atomic<int> gWriteEnd{-1};  // the pipe's writing end, for the handlers

// Runs in a signal handler: nothing but a write, which never blocks (a full pipe already holds
// the news).
void onQuitSignal(int signal) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    (void)!::write(gWriteEnd.load(), &byte, 1);
    errno = savedErrno;
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

// Wakes the main run loop from a thread of its own: the wake may speak to the window system,
// which may not answer, and the watch must stay free to end the process.
void wakeMainLoop(Watch& watch) {
    RunLoop::Handle loop;
    {
        std::lock_guard lock(watch.mutex);
        loop = watch.mainLoop;
    }
    try {
        std::thread([loop] { loop.post([] {}); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the host still sees the request at its next display-link tick.
    }
}

// Cuts the game's connection to the window system, from the watch thread.
void cutWindowSystem(Watch& watch) {
    std::function<void()> cut;
    {
        std::lock_guard lock(watch.mutex);
        cut = watch.cutWindowSystem;
    }
    if (cut) cut();
}

// The watch thread: reads the signals from the pipe, and ends a process whose end is held up.
// The grace to end runs from the moment the game has saved on its way out, or from a signal that
// came before the game had anything to save; a game that launched meanwhile has its grace again
// only once it has saved. A game that has not saved kEndGraceSeconds after the first signal is
// held up in its window system (its main thread waits on a server that does not answer): its
// connection to it is cut, and the game ends as a lost connection ends it, saving first. Whatever
// the game does, the process ends kLastEndSeconds after the first signal: a main thread that the
// cut did not free (held up elsewhere, or in a library that never looks at the connection again)
// cannot keep it, and the profile keeps the game's last save. Later signals change none of this.
void watchLoop(Watch& watch) {
    using Clock = std::chrono::steady_clock;
    const auto after = [](double seconds) {
        return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    };
    std::optional<Clock::time_point> endAt;      // the grace to end, once it runs
    Stake endFor = Stake::Unsaved;               // the stake endAt was set for (Unsaved: none, it never has one)
    std::optional<Clock::time_point> cutAt;      // set by the first signal; reset once due
    std::optional<Clock::time_point> lastEndAt;  // set by the first signal
    for (;;) {
        int timeoutMs = -1;
        for (const auto& due : {endAt, cutAt, lastEndAt}) {
            if (!due) continue;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*due - Clock::now()).count();
            const int ms = static_cast<int>(std::clamp<long long>(left + 1, 0, 60000));
            timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
        }
        pollfd in{watch.readEnd, POLLIN, 0};
        if (::poll(&in, 1, timeoutMs) > 0) {
            unsigned char bytes[32];
            const ssize_t got = ::read(watch.readEnd, bytes, sizeof bytes);
            for (ssize_t i = 0; i < got; ++i) {
                if (bytes[i] == kLookAgain) continue;
                if (watch.signal.load() != 0) {
                    sayAside("%s: the game is already ending", signalName(bytes[i]));
                    continue;
                }
                watch.signal.store(bytes[i]);
                sayAside("%s: the game ends as a close ends it", signalName(bytes[i]));
                cutAt = after(kEndGraceSeconds);
                lastEndAt = after(kLastEndSeconds);
                wakeMainLoop(watch);
            }
        }
        const Stake stake = watch.stake.load();
        if (stake == Stake::Unsaved || (stake == Stake::NothingYet && watch.signal.load() == 0)) {
            endAt.reset();
            endFor = Stake::Unsaved;
        } else if (endFor != stake) {
            endAt = after(kEndGraceSeconds);
            endFor = stake;
        }
        if (cutAt && Clock::now() >= *cutAt) {
            cutAt.reset();
            if (stake == Stake::Unsaved) {
                sayAside(
                    "the game had not saved %g s after it was asked to end; its connection to the window system is cut",
                    kEndGraceSeconds);
                cutWindowSystem(watch);
            }
        }
        if (endAt && Clock::now() >= *endAt) {
            endProcessNow("the game had not ended %g s after %s; it ends now", kEndGraceSeconds,
                          stake == Stake::Saved ? "saving" : "it was asked to");
        }
        if (lastEndAt && Clock::now() >= *lastEndAt) {
            endProcessNow("the game had not ended %g s after it was asked to; it ends now, with what it last saved",
                          kLastEndSeconds);
        }
    }
}

void startWatch() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        logf("Cannot watch for the signals that end the game: %s", std::strerror(errno));
        return;
    }
    auto* watch = new Watch();
    watch->readEnd = ends[0];
    try {
        std::thread([watch] { watchLoop(*watch); }).detach();
    } catch (const std::system_error& error) {
        // Without the watch the signals keep their usual effect: they end the process unsaved.
        logf("Cannot watch for the signals that end the game: %s", error.what());
        ::close(ends[0]);
        ::close(ends[1]);
        delete watch;
        return;
    }
    gWatch = watch;
    gWriteEnd.store(ends[1]);
    for (int signal : kQuitSignals) {
        struct sigaction action {};
        if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
        action = {};
        action.sa_handler = onQuitSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

void tellWatch(Stake stake) {
    if (gWatch == nullptr) return;
    gWatch->stake.store(stake);
    (void)!::write(gWriteEnd.load(), &kLookAgain, 1);
}

}  // namespace

void watchQuitSignals(const RunLoop::Handle& mainLoop) {
    std::call_once(gWatchStarted, startWatch);
    if (gWatch == nullptr) return;
    std::lock_guard lock(gWatch->mutex);
    gWatch->mainLoop = mainLoop;
}

void setWindowSystemCut(std::function<void()> cut) {
    if (gWatch == nullptr) return;  // no watch: nothing cuts
    std::lock_guard lock(gWatch->mutex);
    gWatch->cutWindowSystem = std::move(cut);
}

int quitSignal() { return gWatch != nullptr ? gWatch->signal.load() : 0; }

void noteGameLaunched() { tellWatch(Stake::Unsaved); }

void noteGameEnding() { tellWatch(Stake::Saved); }

void endProcessNow(const char* format, ...) {
    va_list args;
    va_start(args, format);
    sayAsideV(format, args);
    va_end(args);
    asideLog().waitForLines(std::chrono::seconds(1));
    // The system call itself: a checking runtime's _exit flushes the standard streams first, and
    // the stream held up may be one of them.
    ::syscall(SYS_exit_group, 0);
    ::_exit(0);
}

}  // namespace platform
