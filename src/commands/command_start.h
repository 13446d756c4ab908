// What every run does once its command's words are sound, before it loads anything: it takes
// its profile (one profile, one program: see ProfileClaim), opens the console log in the
// profile it ends up with and sets up the store stand-in. Made by main() and handed to the
// command, which calls one of the starts after checking its words.
// Depends on: platform device (launch options), core (console log), services (store).
#pragma once
#include <optional>
#include <string>

#include "commands/profile_claim.h"
#include "platform/device/launch_options.h"

class CommandStart {
public:
    explicit CommandStart(const platform::LaunchOptions& options) : options_(options) {}

    // A headless command: the profile, waited for a bounded time, or its copy. An exit status
    // when the run must end there (the message is on standard error).
    std::optional<int> headless(const std::string& command);
    // A window: the profile, or `handOver` (a link, or the request to come to the front) handed
    // to the game already running with it. An exit status when the run ends there.
    std::optional<int> window(const std::string& handOver);
    // Whether the console lines go to standard error too (--verbose).
    bool verbose() const { return options_.verbose; }
    // How long a run waits for a profile in use, and for the game using it to answer.
    double profileWaitSeconds() const { return options_.profileWaitSeconds; }

private:
    std::optional<int> afterClaim();

    const platform::LaunchOptions& options_;
    ProfileClaim claim_;
};
