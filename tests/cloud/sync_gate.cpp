// Preloaded (LD_PRELOAD) into a vantoro-cloud under test: while the file that VANTORO_SYNC_GATE
// names exists, every fsync and fdatasync of the process waits, having made that file's name with
// ".held" added. A test sees so when the cloud syncs its store, and holds the sync meanwhile, as a
// slow disk would.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

void waitAtGate() {
    const char* gate = std::getenv("VANTORO_SYNC_GATE");
    struct stat info;
    if (!gate || ::stat(gate, &info) != 0) return;
    const std::string held = std::string(gate) + ".held";
    if (const int mark = ::open(held.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600); mark >= 0) ::close(mark);
    while (::stat(gate, &info) == 0) ::usleep(10000);
}

using Sync = int (*)(int);

Sync next(const char* name) { return reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, name)); }

}  // namespace

extern "C" int fdatasync(int file) {
    static const Sync real = next("fdatasync");
    waitAtGate();
    return real(file);
}

extern "C" int fsync(int file) {
    static const Sync real = next("fsync");
    waitAtGate();
    return real(file);
}
