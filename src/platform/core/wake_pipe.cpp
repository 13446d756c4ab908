/*
 * Turns a pipe into a wake-up signal: wake() puts a byte in, drain() takes out all that wait, so
 * several wakes before one drain count as one.
 */
#include "platform/core/wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/log.h"

namespace platform {

WakePipe::WakePipe() {
    if (::pipe2(ends_, O_CLOEXEC | O_NONBLOCK) != 0) {
        logf("Cannot make a wake pipe: %s", std::strerror(errno));
        ends_[0] = ends_[1] = -1;
    }
}

WakePipe::~WakePipe() {
    for (int end : ends_)
        if (end >= 0) ::close(end);
}

bool WakePipe::wake() const {
    const char byte = 0;
    return ends_[1] >= 0 && ::write(ends_[1], &byte, 1) == 1;
}

void WakePipe::drain() const {
    char bytes[64];
    // The empty pipe ends the loop: its non-blocking read end then answers -1 instead of waiting.
    while (ends_[0] >= 0 && ::read(ends_[0], bytes, sizeof bytes) > 0) {
    }
}

}  // namespace platform
