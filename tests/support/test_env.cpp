// Compiled into every test program: puts the program under its process guard (every process
// its tests start ends with the test), points the tests at the source and build folders, keeps
// audio silent and GL free of background cache writes, and gives the program a default profile
// folder of its own (removed at its end), before any test runs: no test ever reaches the
// player's own profile, nor another program's.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "support/process_guard.h"

namespace {
struct TestEnvironment {
    TestEnvironment() {
        testsupport::guardTestProgram();
        setenv("VANTORO_SOURCE_DIR", VANTORO_TEST_SOURCE_DIR, 0);
        setenv("VANTORO_BINARY_DIR", VANTORO_TEST_BINARY_DIR, 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Mesa's shader cache writes from a thread of its own; several GL test programs at once
        // keep it busy at exit, where LeakSanitizer's scan then crashes. Tests need no cache.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        // No session bus for the tests: SDL asks D-Bus for its audio thread's priority, and
        // without an address libdbus forks a launcher from the middle of a threaded program,
        // whose child can hang before it runs the launcher. An address that cannot answer fails
        // at once, as a machine without a session bus does.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantoro-test-session-bus", 0);
        std::string data = (std::filesystem::temp_directory_path() / "vantoro-test-data-XXXXXX").string();
        if (mkdtemp(data.data()) != nullptr) {
            setenv("XDG_DATA_HOME", data.c_str(), 1);
            dataHome = data;
            owner = getpid();
        }
    }
    ~TestEnvironment() {
        // Only the program that made it (not a child made by fork) removes it.
        std::error_code ignored;
        if (!dataHome.empty() && getpid() == owner) std::filesystem::remove_all(dataHome, ignored);
    }
    std::string dataHome;
    pid_t owner = 0;
};
const TestEnvironment environment;
}  // namespace

// Leak reports to ignore in every test program: allocations made inside system libraries, never
// by our code. SDL's video start-up on X11 opens a D-Bus connection, and libdbus keeps a buffer
// when no session bus answers (as in CI).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
