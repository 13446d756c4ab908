// A wake pipe: how one thread wakes another that sleeps in poll(). The sleeper polls the read end
// for input and drains it once awake; any thread wakes it with a byte. Neither end ever blocks,
// and both close with the object. Not valid() when the pipe could not be made (with a log line).
// Depends on platform/core (log).
#pragma once

namespace platform {

class WakePipe {
public:
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    bool valid() const { return ends_[0] >= 0; }
    // The end to poll for input; -1 when not valid.
    int readEnd() const { return ends_[0]; }
    // Writes a byte; false when none went in (a pipe full of wakes, or none at all).
    bool wake() const;
    // Reads every byte written so far.
    void drain() const;

private:
    int ends_[2] = {-1, -1};
};

}  // namespace platform
