// Process entry: reads the command line, installs the profile, device and settings it
// chooses, opens the console log, and runs the game (or a command).
#include <cstdio>
#include <string>
#include <vector>

#include <csignal>

#include "commands/command_start.h"
#include "commands/match_command.h"
#include "commands/match_player.h"
#include "commands/open_command.h"
#include "commands/play_command.h"
#include "commands/race_runner.h"
#include "commands/shot_command.h"
#include "platform/core/standard_streams.h"
#include "platform/device/launch_options.h"
#include "platform/core/run_loop.h"
#include "platform/host/quit_signals.h"
#include "platform/host/window_host.h"
#include "platform/services/link_socket.h"

#ifndef VANTORO_VERSION
#define VANTORO_VERSION "0.0.0"
#endif

namespace {

std::string helpText() {
    return platform::launchHelpText() +
           "\n"
           "Commands:\n"
           "  (none)              play in a window, from the main menu (the mouse, a touch or Space is\n"
           "                      the finger; Esc goes back, F11 switches to full screen)\n"
           "  play [--world W] [--level L] [--penguin N]\n"
           "                      play a level in a window at once, over the menus (world 1 level 1 by default)\n"
           "  race --world W --level L [--penguin N] [--touches FILE|hold] [--fps F] [--seed S]\n"
           "       [--record FILE] [--ghost FILE --ghost-time T]\n"
           "                      race a level headless with a scripted finger; prints the result as JSON;\n"
           "                      --record writes the run, --ghost races against a recorded run\n"
           "  shot --world W --level L --time T --out FILE.png [--penguin N] [--touches FILE|hold]\n"
           "       [--record FILE] [--ghost FILE --ghost-time T]\n"
           "                      race a level headless to race time T and save that frame\n"
           "  open URL            open a game link (vantoro://newgame?id=...&name=...) in the running\n"
           "                      game, or start the game with it\n"
           "  match --with DIR [--turns N] [--step-limit SECONDS]\n"
           "                      play a whole multiplayer match headless between this profile and the\n"
           "                      one in DIR through the cloud (N turns, 3 by default); prints it as JSON;\n"
           "                      gives up when a step waits longer than SECONDS (300 by default)\n"
           "  match-player [--turns N] [--name NAME] [--penguin N] [--touches FILE|hold]\n"
           "                      one side of such a match, driven by JSON lines on standard input\n"
           "Flags take their value as --name VALUE or --name=VALUE; outfits (--penguin) are 0 to 13.\n";
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "vantoro: %s\n\n%s", message.c_str(), helpText().c_str());
    return 2;
}

int run(int argc, char** argv);

}  // namespace

// A result (the race's JSON, the help) that could not be written (a full disk, a closed
// output) is a failure, never a success.
int main(int argc, char** argv) {
    platform::reserveStandardStreams();
    return platform::statusAfterOutput(run(argc, argv), "vantoro");
}

namespace {

int run(int argc, char** argv) {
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
    if (!command.empty() && command != "race" && command != "shot" && command != "play" && command != "open" &&
        command != "match" && command != "match-player")
        return usageError("unknown command " + command);
    // A game in a window ends as a close ends it whenever a signal asks it to, its start-up
    // included: the signals are taken before anything else it does (the profile, the settings,
    // the window), so none of them ever ends it unsaved by the signal's default action.
    // (`open` takes them itself once it knows a game is to start: until then a signal ends its
    // check of the link, and the check's copy of the profile goes with it.)
    if (command.empty() || command == "play") platform::watchQuitSignals(platform::RunLoop::main().handle());
    // `open` makes nothing in the profile before it knows the game will take its link.
    if (std::string error = platform::applyLaunchOptions(options, command != "open"); !error.empty()) {
        std::fprintf(stderr, "vantoro: %s\n", error.c_str());
        return 2;
    }
    // A file that may grow no further (ulimit -f) makes the write fail, which the game reports,
    // instead of killing the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);

    // Each command takes the profile once its words are sound (CommandStart). A match takes
    // none itself: each of its players is a run of its own that takes its profile.
    CommandStart start(options);
    if (command == "race") return raceCommand(options.commandArguments, start);  // headless, JSON result
    if (command == "shot") return shotCommand(options.commandArguments, start);  // one drawn frame as PNG
    if (command == "open") return openCommand(options.commandArguments, start);  // a game link
    if (command == "match") return matchCommand(options.commandArguments, options);  // two profiles, JSON result
    if (command == "match-player") return matchPlayerCommand(options.commandArguments, options, start);
    if (command == "play") return playCommand(options.commandArguments, start);
    if (auto status = start.window(std::string(platform::kBringToFrontRequest))) return *status;
    return platform::runInWindow(AppDelegate::shared());
}

}  // namespace
