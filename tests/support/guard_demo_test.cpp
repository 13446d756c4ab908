// TEMPORARY (not committed): red runs for the process guard.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <string>

namespace {
// A daemon: forks twice, leaves the session, runs `sleep SECONDS`.
void daemonSleep(const char* seconds) {
    const pid_t p = fork();
    if (p == 0) {
        setsid();
        if (fork() == 0) {
            execlp("sleep", "sleep", seconds, static_cast<char*>(nullptr));
            _exit(127);
        }
        _exit(0);
    }
    waitpid(p, nullptr, 0);
}
// A child shell with a grandchild in its own process group.
void childShell(const char* seconds) {
    if (fork() == 0) {
        setpgid(0, 0);
        execl("/bin/sh", "sh", "-c", (std::string("sleep ") + seconds + " & sleep " + seconds).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}
}  // namespace

TEST(GuardDemo, FailsAnAssertion) {
    daemonSleep("1001");
    childShell("1002");
    sleep(1);
    ASSERT_TRUE(std::getenv("DEMO_PASS")) << "failing on purpose";
}
TEST(GuardDemo, Throws) {
    daemonSleep("1003");
    childShell("1004");
    sleep(1);
    if (!std::getenv("DEMO_PASS")) throw std::runtime_error("thrown on purpose");
}
TEST(GuardDemo, Aborts) {
    daemonSleep("1005");
    childShell("1006");
    sleep(1);
    if (std::getenv("DEMO_ABORT")) abort();
}
TEST(GuardDemo, Crashes) {
    daemonSleep("1007");
    childShell("1008");
    sleep(1);
    if (std::getenv("DEMO_CRASH")) *static_cast<volatile int*>(nullptr) = 1;
}
TEST(GuardDemo, Hangs) {
    daemonSleep("1009");
    childShell("1010");
    if (std::getenv("DEMO_HANG")) sleep(1000);
}
