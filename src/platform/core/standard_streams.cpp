/*
 * Fills closed descriptors among 0, 1 and 2, and turns a failed write to stdout into a failing
 * exit status.
 */
#include "platform/core/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

void reserveStandardStreams() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        // Going upward keeps every lower number taken, so open returns exactly this descriptor.
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is the one that is closed.
        const int stand_in = ::open("/dev/null", (descriptor == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (stand_in >= 0 && stand_in != descriptor) ::close(stand_in);
    }
}

int statusAfterOutput(int status, const char* program) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int why = errno;
    // A write before this flush may have failed, which only the stream's error flag still records.
    if (flushed && !std::ferror(stdout)) return status;
    std::fprintf(stderr, "%s: its output could not be written to standard output (%s)\n", program,
                 why != 0 ? std::strerror(why) : "a write failed");
    return status == 0 ? 1 : status;
}

}  // namespace platform
