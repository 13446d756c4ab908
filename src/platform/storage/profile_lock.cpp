#include "platform/storage/profile_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// The process id written in the lock file by its holder, when it reads as one.
std::optional<long> holderIn(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return std::nullopt;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    if (end == text || pid <= 0) return std::nullopt;
    // Written by an earlier holder that has gone (the one holding it now may not write it).
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return std::nullopt;
    return pid;
}

}  // namespace

std::unique_ptr<ProfileLock> ProfileLock::tryAcquire(const std::filesystem::path& root, Outcome* outcome, long* holder,
                                                     std::string* error) {
    const std::filesystem::path file = fileIn(root);
    bool writable = true;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
        // A profile this process cannot write: a lock file already there still serves to wait for
        // a writer that can.
        writable = false;
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) {
        if (error) *error = std::string("cannot make ") + file.string() + ": " + std::strerror(errno);
        *outcome = Outcome::Unavailable;
        return nullptr;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int why = errno;
        if (why == EWOULDBLOCK) {
            if (holder) *holder = holderIn(fd).value_or(0);
            *outcome = Outcome::Busy;
        } else {
            if (error) *error = std::string("cannot lock ") + file.string() + ": " + std::strerror(why);
            *outcome = Outcome::Unavailable;
        }
        ::close(fd);
        return nullptr;
    }
    if (writable) {
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    }
    *outcome = Outcome::Held;
    return std::unique_ptr<ProfileLock>(new ProfileLock(fd));
}

ProfileLock::~ProfileLock() {
    // The holder's id stays in the file: it is only read while the lock is held.
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

}  // namespace platform
