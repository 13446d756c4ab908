// Compiled into every test program: points the tests at the source and build folders, keeps
// audio silent and GL free of background cache writes, before any test runs.
#include <cstdlib>

namespace {
struct TestEnvironment {
    TestEnvironment() {
        setenv("VANTORO_SOURCE_DIR", VANTORO_TEST_SOURCE_DIR, 0);
        setenv("VANTORO_BINARY_DIR", VANTORO_TEST_BINARY_DIR, 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Mesa's shader cache writes from a thread of its own; several GL test programs at once
        // keep it busy at exit, where LeakSanitizer's scan then crashes. Tests need no cache.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    }
};
const TestEnvironment environment;
}  // namespace

// Leak reports to ignore in every test program: allocations made inside system libraries, never
// by our code. SDL's video start-up on X11 opens a D-Bus connection, and libdbus keeps a buffer
// when no session bus answers (as in CI).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
