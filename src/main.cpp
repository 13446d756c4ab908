// Process entry: reads the command line, installs the profile, device and settings it
// chooses, and runs the game (or a command).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/device/launch_options.h"

#ifndef VANTORO_VERSION
#define VANTORO_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    platform::LaunchParse parsed = platform::parseLaunchOptions(arguments);
    if (!parsed.ok()) {
        std::fprintf(stderr, "vantoro: %s\n\n%s", parsed.error.c_str(), platform::launchHelpText().c_str());
        return 2;
    }
    const platform::LaunchOptions& options = parsed.options;
    if (options.help) {
        std::fputs(platform::launchHelpText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("vantoro " VANTORO_VERSION);
        return 0;
    }
    if (!options.command.empty()) {
        std::fprintf(stderr, "vantoro: unknown command %s\n\n%s", options.command.c_str(),
                     platform::launchHelpText().c_str());
        return 2;
    }
    if (std::string error = platform::applyLaunchOptions(options); !error.empty()) {
        std::fprintf(stderr, "vantoro: %s\n", error.c_str());
        return 2;
    }
    std::puts("vantoro " VANTORO_VERSION ": the game window comes with a later build.");
    return 0;
}
