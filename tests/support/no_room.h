// For as long as it lives, this process may make no file grow at all (RLIMIT_FSIZE 0, with the
// signal that would end the process ignored): every write the game makes fails as on a full
// disk, while files can still be opened and read. Pipes are not files: the test's own output
// still goes out.
#pragma once
#include <sys/resource.h>

#include <csignal>

namespace testsupport {

class NoRoomForFiles {
public:
    NoRoomForFiles() {
        getrlimit(RLIMIT_FSIZE, &before_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, before_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoRoomForFiles() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }
    NoRoomForFiles(const NoRoomForFiles&) = delete;
    NoRoomForFiles& operator=(const NoRoomForFiles&) = delete;

private:
    rlimit before_{};
    void (*signal_)(int) = nullptr;
};

}  // namespace testsupport
