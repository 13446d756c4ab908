// One profile, one program: the lock a process holds on a profile while it uses it, so that two
// programs never load the same progress and write over each other's. The lock is a kernel lock
// (flock) on "vantoro.lock" in the profile: it goes with the process that held it, however that
// process ended, so a stale lock of a dead process never blocks. The file itself tells which
// process holds the lock, for messages; nothing else reads it.
// Depends on: the C library only.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class ProfileLock {
public:
    enum class Outcome {
        Held,        // this process holds the lock now
        Busy,        // another process holds it
        Unavailable  // no lock can be made here (a read-only profile): nobody can write it either
    };

    // Tries once to take the lock of the profile folder `root`. `holder` is told the process id
    // of the one that holds it, when known; `error` why no lock could be made.
    static std::unique_ptr<ProfileLock> tryAcquire(const std::filesystem::path& root, Outcome* outcome,
                                                   long* holder = nullptr, std::string* error = nullptr);
    ~ProfileLock();  // releases the lock
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    static std::filesystem::path fileIn(const std::filesystem::path& root) { return root / "vantoro.lock"; }

private:
    explicit ProfileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace platform
