// A program run as a child of this one, for the commands that drive other runs of the game: its
// standard input and output are pipes, read and written a line at a time; its standard error
// goes where ours goes. The child is killed (and waited for) when the object goes, unless it
// was waited for before. A child started in a process group of its own takes every process of
// that group with it (what it started, which may hold our standard error too) when it is
// killed, or waited for and gone.
//
//   ChildProcess player = ChildProcess::start({"/proc/self/exe", "--data-dir", dir, "match-player"});
//   player.writeLine(R"({"cmd": "sync"})");
//   std::optional<std::string> line = player.readLine(10.0);   // nothing after 10 s or at its end
//
// One thread at a time per object.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

class ChildProcess {
public:
    // Starts `arguments[0]` with the rest as its arguments (no shell), in a process group of
    // its own with `ownGroup`. Not running() when it could not be started.
    static ChildProcess start(const std::vector<std::string>& arguments, bool ownGroup = false);
    ChildProcess() = default;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool writeLine(const std::string& line);
    // The next line of its output (without the line break); nothing after `seconds` or when its
    // output ended.
    std::optional<std::string> readLine(double seconds);
    // Whether a whole line is waiting to be read.
    bool hasLine() const { return buffer_.find('\n') != std::string::npos; }
    int outputDescriptor() const { return out_; }
    // Reads what is there without blocking; false once the output has ended.
    bool pump();
    // Its whole output until it ends (a command that prints its answer and exits).
    std::string readAll(double seconds);
    // Closes its input, waits up to `seconds`, kills it when it has not ended; its exit status
    // (128 + the signal when it was killed by one).
    int wait(double seconds);
    // SIGKILL, as a crash would end it (its group's processes too).
    void kill();
    // How it ended, once waited for: "exit status 1", "killed by signal 9 (Killed)".
    const std::optional<std::string>& howItEnded() const { return howItEnded_; }
    // The processes of its group (itself first) that a signal stopped, by pid: a process sent
    // SIGSTOP, which answers nothing until it is continued (not one a tracer holds for a moment,
    // as a leak check at its exit does).
    std::vector<pid_t> stoppedProcesses() const;

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    bool ended_ = false;
    pid_t group_ = -1;  // its own process group, when started in one
    std::optional<std::string> howItEnded_;
    std::string buffer_;
};
