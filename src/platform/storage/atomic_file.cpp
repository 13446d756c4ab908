/*
 * Replaces files whole and reads them whole under a size limit. A write first clears temporaries
 * of ended processes, then fills its own beside the target, flushes it and renames it over the
 * target, so a reader opening the path finds either the old bytes or the new. The probe, shared by
 * all threads, is called between these steps. Reading goes through one descriptor from check to
 * last byte and reports why it gave nothing.
 */
#include "platform/storage/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/log.h"

namespace platform {

namespace {

std::atomic<void (*)(AtomicWriteStep)> gProbe{nullptr};

void reach(AtomicWriteStep step) {
    if (auto probe = gProbe.load(std::memory_order_acquire)) probe(step);
}

// "<name>.tmp-<pid>-": the start of every temporary file this process makes for `path`.
std::string temporaryPrefix(const std::filesystem::path& path, pid_t pid) {
    return path.filename().string() + ".tmp-" + std::to_string(pid) + "-";
}

// Removes temporary files of `path` left by writers that no longer run.
void removeStaleTemporaries(const std::filesystem::path& path) {
    const std::string stem = path.filename().string() + ".tmp-";
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::error_code ec;
    // An error while listing the folder just ends the loop: the write goes ahead with the
    // leftovers still there.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, stem.size(), stem) != 0) continue;
        char* after = nullptr;
        errno = 0;
        // For "save.tmp-412-Ab3dEf" this reads 412 and stops at the '-'. A name with no positive
        // number there, or with something else after it, is not taken for a temporary and stays.
        const long pid = std::strtol(name.c_str() + stem.size(), &after, 10);
        if (errno != 0 || pid <= 0 || after == name.c_str() + stem.size() || *after != '-') continue;
        if (pid == ::getpid()) continue;                            // another thread's write in progress
        // Signal 0 delivers nothing and only asks whether the process exists. A refusal for lack
        // of permission also means it exists, so ESRCH alone lets the file be removed.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // its writer still runs
        std::error_code removed;
        std::filesystem::remove(it->path(), removed);
    }
}

// One write may take fewer bytes than offered, so it goes on from what was taken; a call
// interrupted by a signal is repeated.
bool writeAll(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void setAtomicWriteProbe(void (*probe)(AtomicWriteStep)) { gProbe.store(probe, std::memory_order_release); }

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    removeStaleTemporaries(path);
    // mkstemp puts the real name into this string in place, and the rename and unlink below rely
    // on that. The same folder keeps the rename within one file system, where it replaces the
    // target in a single step.
    std::string tmp = (path.parent_path() / temporaryPrefix(path, ::getpid())).string() + "XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        logf("cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    reach(AtomicWriteStep::temporaryMade);
    // mkstemp makes the file readable by its owner only, so the wanted mode is set before the file
    // takes the target's name.
    bool ok = fchmod(fd, mode) == 0;
    // Split so that the probe can stop a writer with part of the data out: 5 bytes go as 2, then
    // 3.
    const size_t half = bytes.size() / 2;
    ok = ok && writeAll(fd, bytes.data(), half);
    if (ok) reach(AtomicWriteStep::halfWritten);
    ok = ok && writeAll(fd, bytes.data() + half, bytes.size() - half);
    // The data must be on disk before the rename; otherwise a crash could leave the target's name
    // on a file whose contents never arrived.
    if (ok && fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok) reach(AtomicWriteStep::flushed);
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        logf("cannot write %s: %s", path.c_str(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    reach(AtomicWriteStep::renamed);
    // Make the rename itself durable.
    if (path.has_parent_path()) {
        int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
        if (dir >= 0) { fsync(dir); ::close(dir); }
    }
    return true;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path, ReadFailure* failure, std::size_t limit) {
    auto fail = [&](ReadFailure why) -> std::optional<std::string> {
        if (failure) *failure = why;
        return std::nullopt;
    };
    if (failure) *failure = ReadFailure::none;
    // Non-blocking, so that a pipe in the file's place is refused instead of waited on.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(errno == ENOENT || errno == ENOTDIR ? ReadFailure::missing : ReadFailure::unreadable);
    struct stat info {};
    // Asked of the open descriptor, not the path, so the answer holds for the very file read below
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(ReadFailure::unreadable);
    }
    if (static_cast<std::uintmax_t>(info.st_size) > limit) {
        ::close(fd);
        logf("%s is not read: %jd bytes, more than the %zu it may take", path.c_str(), static_cast<std::intmax_t>(info.st_size),
             limit);
        return fail(ReadFailure::tooLarge);
    }
    std::string bytes;
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return fail(ReadFailure::unreadable);
        }
        if (n == 0) break;
        // Held bytes never exceed the limit, so the subtraction cannot wrap, whereas a sum could
        // with the largest limit. With a limit of 10 and 8 held, a read of 3 is refused.
        if (static_cast<size_t>(n) > limit - bytes.size()) {
            ::close(fd);
            logf("%s is not read: it grew past the %zu bytes it may take", path.c_str(), limit);
            return fail(ReadFailure::tooLarge);
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

}  // namespace platform
