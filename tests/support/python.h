// Runs an independent checker: a short Python 3 program given as text, with arguments.
#pragma once
#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

// Runs `python3 -c script args...`; the script reads its arguments from sys.argv[1:].
ProcessResult runPython(const std::string& script, const std::vector<std::string>& args = {});

// Runs SQL statements on an SQLite file with Python's sqlite3 (a writer of its own, as another
// program changing the file would), committed.
ProcessResult runSqlite(const std::string& file, const std::string& statements);

// Runs a shell-free command (argv[0] looked up on PATH) and collects its output.
ProcessResult runCommand(const std::vector<std::string>& argv, const std::string& input = {});

}  // namespace testsupport
