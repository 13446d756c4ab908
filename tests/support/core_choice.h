// One core for a test program and everything it starts: the core, among those the program may
// use (taskset still holds), that the fewest running test programs of this machine have taken.
//
// Why: the machines the tests run on are virtual, and the sanitizer builds hand memory back to
// the system all the time (every large allocation is mapped and unmapped). Each time, every core
// the process has run on must be interrupted to forget the old pages, and waits for a core that
// its host has not scheduled; a busy machine makes that many times slower. A program on one core
// interrupts nobody: measured on a loaded machine, a quarter less CPU and under half the time.
//
// The programs that took cores are kept in a small table in the temporary folder (a line a
// program: core, process, start time), read and written under a lock; a line of a process that
// has ended, however it ended, no longer counts.
#pragma once

namespace testsupport {

// Pins the calling process (and whatever it starts from now on) to one core, noting it in the
// table. Returns the core, or -1 when the process may use only one core anyway or the table
// cannot be used (then nothing changes).
int takeLeastUsedCore();

// Takes the calling process's line out of the table.
void releaseCore();

}  // namespace testsupport
