/*
 * Writes a report file when the process dies from a fatal signal, and announces such files at the
 * next start. start() does the work that needs allocation in advance: it fixes the folder path,
 * creates the backtrace state and installs onFatalSignal. The handler then builds a file name on
 * its stack and streams the signal, address and frames through put() and putNumber(). The file's
 * extension is the only state carried between runs: .crash means waiting, .sent means already
 * announced.
 */
#include "platform/services/crash_reporter.h"

#include <backtrace.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/core/log.h"

namespace platform {

namespace {

// Everything the handler needs is made before a crash: it only formats into fixed buffers and
// writes with write(2).
backtrace_state* gState = nullptr;
// Absolute path with its ending zero, filled before the handlers are installed, so the handler can
// build a file name without allocating.
char gFolder[1024] = {};
bool gStarted = false;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// write(2) may take only part of the text, so the loop goes on from where it stopped. An error or
// a zero result ends it, as a dying process must not spin here.
void put(int fd, const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = ::write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Decimal and hexadecimal text without printf (not safe in a signal handler).
void putNumber(int fd, std::uintptr_t value, int base) {
    // Filled from the back: 255 in base 16 stores f, then f, and prints 0xff. The loop body runs
    // at least once, so zero prints as 0. A 64-bit value needs at most 20 decimal digits, which
    // fits.
    char digits[32];
    int i = sizeof digits - 1;
    digits[i] = '\0';
    do {
        digits[--i] = "0123456789abcdef"[value % static_cast<unsigned>(base)];
        value /= static_cast<unsigned>(base);
    } while (value != 0 && i > 0);
    if (base == 16) put(fd, "0x");
    put(fd, digits + i);
}

const char* signalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV (segmentation fault)";
        case SIGBUS: return "SIGBUS (bus error)";
        case SIGILL: return "SIGILL (illegal instruction)";
        case SIGFPE: return "SIGFPE (arithmetic fault)";
        case SIGABRT: return "SIGABRT (abort)";
        default: return "fatal signal";
    }
}

// Handed to the libbacktrace callbacks through their void pointer; count is the number the next
// frame gets.
struct Frames {
    int fd;
    int count;
};

int frameLine(void* data, std::uintptr_t pc, const char* file, int line, const char* function) {
    auto* frames = static_cast<Frames*>(data);
    put(frames->fd, "#");
    putNumber(frames->fd, static_cast<std::uintptr_t>(frames->count++), 10);
    put(frames->fd, " ");
    putNumber(frames->fd, pc, 16);
    put(frames->fd, " ");
    put(frames->fd, function ? function : "??");
    if (file) {
        put(frames->fd, " ");
        put(frames->fd, file);
        put(frames->fd, ":");
        putNumber(frames->fd, static_cast<std::uintptr_t>(line), 10);
    }
    put(frames->fd, "\n");
    // Nonzero stops the walk. After frame #63 is written count is 64, so endless recursion still
    // gives a short report.
    return frames->count >= 64 ? 1 : 0;
}

void frameError(void* data, const char* message, int) {
    auto* frames = static_cast<Frames*>(data);
    put(frames->fd, "(backtrace: ");
    put(frames->fd, message);
    put(frames->fd, ")\n");
}

void stateError(void*, const char* message, int) { logf("crash reporter: %s", message); }

// Runs in signal context, possibly with a lock or the heap in a half-changed state, so additions
// here must not allocate, lock or log.
void onFatalSignal(int sig, siginfo_t* info, void*) {
    // The 64 extra bytes cover the longest name: "/crash-" takes 7, two numbers at most 20 each,
    // the dash 1, and ".crash" with its ending zero 7, which makes 55.
    char path[sizeof gFolder + 64];
    std::size_t used = std::strlen(gFolder);
    std::memcpy(path, gFolder, used);
    const char* prefix = "/crash-";
    std::memcpy(path + used, prefix, std::strlen(prefix));
    used += std::strlen(prefix);
    // crash-<unix time>-<pid>.crash
    char number[24];
    auto append = [&](std::uintptr_t value) {
        int i = sizeof number - 1;
        number[i] = '\0';
        do {
            number[--i] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 && i > 0);
        std::size_t n = std::strlen(number + i);
        std::memcpy(path + used, number + i, n);
        used += n;
    };
    append(static_cast<std::uintptr_t>(std::time(nullptr)));
    path[used++] = '-';
    append(static_cast<std::uintptr_t>(::getpid()));
    std::memcpy(path + used, ".crash", 7);

    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Without a file the report is skipped, but the process still ends by its signal below.
    if (fd >= 0) {
        put(fd, "Vantoro crash report\nsignal: ");
        put(fd, signalName(sig));
        put(fd, "\naddress: ");
        putNumber(fd, reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr), 16);
        put(fd, "\n\nbacktrace:\n");
        Frames frames{fd, 0};
        // Skips no frames, so the handler's own frame is listed too.
        if (gState) backtrace_full(gState, 0, &frameLine, &frameError, &frames);
        ::close(fd);
    }
    // Ends as the signal would have ended it.
    struct sigaction plain {};
    // The signal is blocked while its handler runs, so raise() leaves it pending until the handler
    // returns. The default action must be back by then, or this handler would be entered again
    // instead of the process ending.
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(sig, &plain, nullptr);
    ::raise(sig);
}

std::vector<std::filesystem::path> announceWaitingReports(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> waiting;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be read gives an empty loop, not an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".crash") waiting.push_back(entry.path());
    // Names start with the unix time, so sorting puts older reports first: crash-1700000000-42
    // comes before crash-1700000100-7.
    std::sort(waiting.begin(), waiting.end());
    for (const auto& report : waiting) {
        logf("crash reporter: a report from an earlier run is waiting: %s", report.c_str());
        std::filesystem::path sent = report;
        sent.replace_extension(".sent");
        // Done after the listing, so the folder does not change under the iterator. A failed
        // rename leaves the report to be announced again next time. The returned paths keep the
        // .crash names from before the rename.
        std::filesystem::rename(report, sent, ec);
    }
    return waiting;
}

}  // namespace

std::vector<std::filesystem::path> CrashReporter::start(const std::string& apiKey, const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string text = std::filesystem::absolute(folder, ec).string();
    // The longest path accepted is 1023 characters, leaving room for the ending zero. A longer one
    // leaves gFolder and any installed handler as they were.
    if (text.size() >= sizeof gFolder) {
        logLine("crash reporter: the reports folder's path is too long; crashes will not be reported");
        return {};
    }
    std::memcpy(gFolder, text.c_str(), text.size() + 1);
    if (apiKey.empty()) logLine("crash reporter: no account key in the settings");
    if (!gStarted) {
        // Must exist before the handlers are installed. libbacktrace offers no call to free a
        // state, so it is made once and kept; the 1 asks for use from several threads.
        gState = backtrace_create_state(nullptr, 1, &stateError, nullptr);
        // The handler runs on a stack of its own, so a stack overflow can be reported too.
        static char alternateStack[64 * 1024];
        stack_t stack{};
        stack.ss_sp = alternateStack;
        stack.ss_size = sizeof alternateStack;
        ::sigaltstack(&stack, nullptr);
        struct sigaction action {};
        action.sa_sigaction = &onFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int sig : kSignals) ::sigaction(sig, &action, nullptr);
        gStarted = true;
    }
    return announceWaitingReports(folder);
}

}  // namespace platform
