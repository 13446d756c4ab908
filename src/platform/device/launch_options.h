// The program's command line: global flags, then an optional command word ("race", "shot")
// that owns the words after it. Kept apart from main() so commands can plug in.
//
//   vantoro [--data-dir DIR] [--device phone|phone4|pad] [--settings FILE] [--verbose]
//           [--store-answer buy|cancel|fail|ask] [--store-offline]
//           [--profile-wait SECONDS] [--profile-copy] [COMMAND ARGS...]
//   vantoro --help | --version
//
// Global flags are recognised wherever they appear, as "--flag VALUE" or "--flag=VALUE". After
// the command word, anything else (other flags too) is handed to the command; before it, an
// unknown flag is an error. "--" hands every later word to the command.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct LaunchOptions {
    bool help = false;
    bool version = false;
    bool verbose = false;  // console lines on standard error too
    std::optional<std::filesystem::path> dataDir;
    std::string device = "phone";
    std::optional<std::filesystem::path> settingsFile;
    std::string storeAnswer = "ask";  // how the store stand-in answers payments
    bool storeOffline = false;        // the store stand-in fails every request
    // How long a run waits for a profile that another vantoro uses; whether a headless command
    // works on a copy of the profile instead.
    double profileWaitSeconds = 10;
    bool profileCopy = false;
    std::string command;                        // empty: play the game
    std::vector<std::string> commandArguments;  // the words the command gets
};

struct LaunchParse {
    LaunchOptions options;
    std::string error;  // empty when the command line is sound
    bool ok() const { return error.empty(); }
};

// Parses the arguments after the program name.
LaunchParse parseLaunchOptions(const std::vector<std::string>& arguments);

// The --help text, ending in a line break.
std::string launchHelpText();

// Installs what the options choose: the shared profile (its folders made, unless told not to),
// the current device, and the shared settings with the --settings file laid over the built-in
// ones. Returns an error text, empty on success.
std::string applyLaunchOptions(const LaunchOptions& options, bool makeFolders = true);
// Makes the shared profile's folders (a run that may end without touching the profile makes them
// once it knows it will use it). An error text, empty on success.
std::string makeProfileFolders();

}  // namespace platform
