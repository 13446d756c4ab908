// A program run as a child of this one, for the commands that drive other runs of the game: its
// standard input and output are pipes, read and written a line at a time; its standard error
// goes where ours goes. The child is killed (and waited for) when the object goes, unless it
// was waited for before.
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
    // Starts `arguments[0]` with the rest as its arguments (no shell). Not running() when it
    // could not be started.
    static ChildProcess start(const std::vector<std::string>& arguments);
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
    // SIGKILL, as a crash would end it.
    void kill();

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    bool ended_ = false;
    std::string buffer_;
};
