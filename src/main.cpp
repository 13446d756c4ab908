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

namespace {

std::string helpText() {
    return platform::launchHelpText() +
           "\n"
           "Commands:\n"
           "  (none)              play world 1, level 1 in a window\n"
           "  play [--world W] [--level L] [--penguin N]\n"
           "                      play a level in a window (the mouse, a touch or Space is the finger)\n"
           "  race --world W --level L [--penguin N] [--touches FILE|hold] [--fps F] [--seed S]\n"
           "       [--record FILE] [--ghost FILE --ghost-time T]\n"
           "                      race a level headless with a scripted finger; prints the result as JSON;\n"
           "                      --record writes the run, --ghost races against a recorded run\n"
           "  shot --world W --level L --time T --out FILE.png [--penguin N] [--touches FILE|hold]\n"
           "       [--record FILE] [--ghost FILE --ghost-time T]\n"
           "                      race a level headless to race time T and save that frame\n";
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "vantoro: %s\n\n%s", message.c_str(), helpText().c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    platform::LaunchParse parsed = platform::parseLaunchOptions(arguments);
    if (!parsed.ok()) return usageError(parsed.error);
    const platform::LaunchOptions& options = parsed.options;
    if (options.help) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("vantoro " VANTORO_VERSION);
        return 0;
    }
    const std::string& command = options.command;
    if (!command.empty() && command != "race" && command != "shot" && command != "play")
        return usageError("unknown command " + command);
    if (std::string error = platform::applyLaunchOptions(options); !error.empty()) {
        std::fprintf(stderr, "vantoro: %s\n", error.c_str());
        return 2;
    }
    if (command == "race") return raceCommand(options.commandArguments);  // headless, JSON result
    if (command == "shot") return shotCommand(options.commandArguments);  // one drawn frame as PNG
    // Until the menus land, the game opens on the game screen: "play" chooses world, level and
    // penguin, and plain vantoro plays world 1 level 1.
    PlayChoice choice;
    if (command == "play") {
        std::string error;
        std::optional<PlayChoice> parsedChoice = parsePlayArguments(options.commandArguments, &error);
        if (!parsedChoice) {
            std::fprintf(stderr, "vantoro play: %s\n", error.c_str());
            return 2;
        }
        choice = *parsedChoice;
    }
    GameLaunchDelegate delegate(choice);
    return platform::runInWindow(delegate);
}
