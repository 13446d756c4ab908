// Compiled into every test program: points the tests at the source and build folders and
// keeps audio silent, before any test runs (and before any static object needs them).
#include <cstdlib>

namespace {
struct TestEnvironment {
    TestEnvironment() {
        setenv("VANTORO_SOURCE_DIR", VANTORO_TEST_SOURCE_DIR, 0);
        setenv("VANTORO_BINARY_DIR", VANTORO_TEST_BINARY_DIR, 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
};
const TestEnvironment environment;
}  // namespace
