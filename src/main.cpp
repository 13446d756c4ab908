// Process entry: reads the command line, installs the profile, device and settings it
// chooses, and runs the game (or a command).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/GameLaunchDelegate.h"
#include "gamecore/race_runner.h"
#include "gamecore/shot_command.h"
#include "platform/device/launch_options.h"
#include "platform/host/application.h"
#include "platform/host/window_host.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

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
    if (options.command == "race") {  // the headless race runner of the game core
        if (std::string error = platform::applyLaunchOptions(options); !error.empty()) {
            std::fprintf(stderr, "vantoro: %s\n", error.c_str());
            return 2;
        }
        return raceCommand(options.commandArguments);
    }
    if (options.command == "shot") {  // one frame of a race, drawn headless, as a PNG
        if (std::string error = platform::applyLaunchOptions(options); !error.empty()) {
            std::fprintf(stderr, "vantoro: %s\n", error.c_str());
            return 2;
        }
        return shotCommand(options.commandArguments);
    }
    // Until the menus land, the game opens on the game screen: "play" chooses world, level and
    // penguin, and plain vantoro plays world 1 level 1.
    PlayChoice choice;
    if (options.command == "play") {
        std::string error;
        std::optional<PlayChoice> parsedChoice = parsePlayArguments(options.commandArguments, &error);
        if (!parsedChoice) {
            std::fprintf(stderr, "vantoro play: %s\n", error.c_str());
            return 2;
        }
        choice = *parsedChoice;
    } else if (!options.command.empty()) {
        std::fprintf(stderr, "vantoro: unknown command %s\n\n%s", options.command.c_str(),
                     platform::launchHelpText().c_str());
        return 2;
    }
    if (std::string error = platform::applyLaunchOptions(options); !error.empty()) {
        std::fprintf(stderr, "vantoro: %s\n", error.c_str());
        return 2;
    }
    GameLaunchDelegate delegate(choice);
    return platform::runInWindow(delegate);
}
