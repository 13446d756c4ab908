#include "commands/command_start.h"

#include <cstdio>

#include "platform/core/console_log.h"
#include "platform/services/store.h"
#include "platform/storage/profile.h"

std::optional<int> CommandStart::headless(const std::string& command) {
    claim_ = ProfileClaim::forCommand(command, options_.profileWaitSeconds, options_.profileCopy);
    return afterClaim();
}

std::optional<int> CommandStart::window(const std::string& handOver) {
    claim_ = ProfileClaim::forWindow(handOver, options_.profileWaitSeconds);
    return afterClaim();
}

std::optional<int> CommandStart::afterClaim() {
    if (claim_.exitStatus) return claim_.exitStatus;
    // The game's console lines go to the profile's log; standard error only with --verbose.
    const auto logFile = platform::Profile::shared().root() / "Library" / "Logs" / "vantoro.log";
    if (!platform::openConsoleLog(logFile, options_.verbose)) {
        // Said once; the lines the log would have kept are not poured onto standard error.
        std::fprintf(stderr, "vantoro: cannot write the log %s; the game's console lines are not kept%s\n",
                     logFile.c_str(), options_.verbose ? " (--verbose: they follow here)" : "");
        if (!options_.verbose) platform::quietConsole();
    }
    // The store stand-in: who answers payments, and whether it can be reached at all.
    platform::Store::shared().setAnswer(platform::storeAnswerNamed(options_.storeAnswer).value_or(platform::StoreAnswer::Ask));
    platform::Store::shared().setOffline(options_.storeOffline);
    return std::nullopt;
}
