/*
 * Puts a file behind the log's sink. Opening builds the file object and gives the sink shared
 * ownership of it, so the descriptor closes when the last copy of that sink goes. Each line is
 * stamped, the file is rotated if the line would pass the limit, and then the line is appended. An
 * atomic flag tells logError when the sink leaves standard error out and it has to print there
 * itself.
 */
#include "platform/core/console_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <system_error>

#include "platform/core/log.h"

namespace platform {

namespace {

// The open file; used only from the log sink, which the log calls under its own lock.
struct ConsoleFile {
    std::filesystem::path path;
    int fd = -1;
    std::size_t size = 0;
    std::size_t rotateBytes = kConsoleLogRotateBytes;
    bool alsoToStandardError = false;

    ~ConsoleFile() {
        if (fd >= 0) ::close(fd);
    }

    bool open() {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        struct stat st {};
        // Bytes left by an earlier run count toward the limit.
        size = ::fstat(fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
        return true;
    }

    void rotate() {
        ::close(fd);
        fd = -1;
        std::error_code ec;
        std::filesystem::rename(path, path.string() + ".1", ec);
        open();
    }

    void write(std::string_view text) {
        if (alsoToStandardError) {
            std::fwrite(text.data(), 1, text.size(), stderr);
            std::fputc('\n', stderr);
        }
        if (fd < 0) return;
        std::string line = stamp();
        line.append(text);
        line.push_back('\n');
        // The size test lets an empty file take a line of any length, so an oversized line does
        // not rotate an empty file. With a limit of 100, 90 bytes present and a line of 20, the
        // file rotates first.
        if (size > 0 && size + line.size() > rotateBytes) rotate();
        // Rotation may have failed to reopen the file.
        if (fd < 0) return;
        const char* p = line.data();
        std::size_t left = line.size();
        while (left > 0) {
            ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        size += line.size();
    }

    static std::string stamp() {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::tm local{};
        localtime_r(&now.tv_sec, &local);
        char text[48];
        std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        // The milliseconds overwrite strftime's terminator: 7000000 ns becomes ".007 ".
        std::snprintf(text + n, sizeof text - n, ".%03ld ", now.tv_nsec / 1000000);
        return text;
    }
};

// True while the log goes to a file and not to standard error as well.
std::atomic<bool> gQuietConsole{false};

}  // namespace

bool openConsoleLog(const std::filesystem::path& file, bool alsoToStandardError, std::size_t rotateBytes) {
    std::error_code ec;
    // An error here is not reported by itself: without the folder, the open below fails.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    auto console = std::make_shared<ConsoleFile>();
    console->path = file;
    console->rotateBytes = rotateBytes;
    console->alsoToStandardError = alsoToStandardError;
    if (!console->open()) return false;
    setLogSink([console](std::string_view line) { console->write(line); });
    gQuietConsole = !alsoToStandardError;
    return true;
}

void closeConsoleLog() {
    setLogSink({});
    gQuietConsole = false;
}

void quietConsole() {
    setLogSink([](std::string_view) {});
    gQuietConsole = true;
}

void logError(std::string_view text) {
    logLine(text);
    if (!gQuietConsole) return;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

}  // namespace platform
