// Standard input, output and error as a command-line program must keep them: a descriptor of
// the three that the program was started without is taken at once by a stand-in, so that no
// file the program opens later (a lock, a log, a database) takes its number and receives what
// was meant for the terminal; and what was printed decides the status the program ends with.
#pragma once

namespace platform {

// Fills each of descriptors 0, 1 and 2 that is closed with /dev/null opened the other way
// round (output for the input, input for the outputs): the number is taken, and reading or
// writing it fails as it did while it was closed. Call first thing in main, before anything
// opens a file.
void reserveStandardStreams();

// `status`, or 1 when what the program printed on standard output could not all be written
// (a full disk, a closed output), which it then says on standard error as `program: ...`.
int statusAfterOutput(int status, const char* program);

}  // namespace platform
