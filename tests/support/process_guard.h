// Every process a test starts ends with the test, whether it passes, fails an assertion, throws
// or takes the whole program down (a sanitizer's abort, a crash, a kill), and so does whatever
// those processes start in turn: a game window, vantoro-cloud, the opener stand-in and the
// `vantoro open` it runs, a game that `vantoro open` starts, a grandchild that leaves its
// process group or session.
//
// How: before main, every test program (tests/support/test_env.cpp) splits in three. The first
// process, the one ctest started, is a relay; below it the guard; below that the test program.
// The guard is a child subreaper (prctl PR_SET_CHILD_SUBREAPER), so whatever the program starts
// and leaves behind is adopted by it instead of by init, however it detaches (a new session, a
// double fork). The program dies with the guard (PR_SET_PDEATHSIG). The guard waits for the
// program; when it ends, for whatever reason, the guard ends every process left below it
// (SIGTERM, a grace, then SIGKILL), and ends itself as the program did (its exit status,
// or its signal) so that ctest sees what the tests did; the relay does the same with the guard.
// A signal that ends a test run (Ctrl+C, SIGTERM) goes down to the program first, then the same
// sweeps run. A runner's time-out kills only the process it started (ctest sends SIGKILL): that
// is the relay, whose death the guard hears (SIGTERM), so the sweep still runs.
//
// Within the program, after each test a listener ends what the test left running below the
// guard: everything but the test program itself and the processes kept across tests
// (keepAcrossTests: the program's or a suite's vantoro-cloud, the X display), with what those
// started. A process that ended on its own within a short grace is left alone; the others are
// stopped and killed, and named on standard error.
//
// VANTORO_TEST_GUARD=off runs a test program without the guard (under a debugger, say). A
// program started by a guarded test sees the variable set and starts no guard of its own.
#pragma once
#include <sys/types.h>

namespace testsupport {

// Splits the program into guard and tests (see above) and installs the after-each-test sweep.
// Called once, before main, by test_env.cpp; does nothing when already guarded or switched off.
void guardTestProgram();

// A process (and what it starts) that an object owns across tests: the sweep after each test
// leaves it running until forgetKept. Thread-safe.
void keepAcrossTests(pid_t pid);
void forgetKept(pid_t pid);

// Ends what the current test left running (as after each test); the number of processes ended.
int endLeftoverProcesses();

}  // namespace testsupport
