/*
 * Turns the command line into a LaunchOptions and later installs those choices in the program's
 * shared state. Parsing walks the words once from left to right, stops at the first error and
 * installs nothing, so its result can be looked at before a profile is touched. Applying then sets
 * the shared profile, its folders, the current device and the settings, in that order. A caller
 * that puts the folders off calls makeProfileFolders after applying, because it works on whichever
 * profile is shared by then.
 */
#include "platform/device/launch_options.h"

#include <cmath>
#include <cstdlib>
#include <system_error>

#include "platform/device/device_profile.h"
#include "platform/device/settings.h"
#include "platform/storage/profile.h"

namespace platform {

namespace {

enum class Flag {
    None, Help, Version, Verbose, DataDir, Device, Settings, StoreAnswer, StoreOffline, ProfileWait, ProfileCopy
};

// Matches the whole name, with no abbreviations; the parser has already cut off any "=VALUE", so
// "--device=pad" arrives as "--device".
Flag flagNamed(const std::string& name) {
    if (name == "--help" || name == "-h") return Flag::Help;
    if (name == "--version") return Flag::Version;
    if (name == "--verbose") return Flag::Verbose;
    if (name == "--data-dir") return Flag::DataDir;
    if (name == "--device") return Flag::Device;
    if (name == "--settings") return Flag::Settings;
    if (name == "--store-answer") return Flag::StoreAnswer;
    if (name == "--store-offline") return Flag::StoreOffline;
    if (name == "--profile-wait") return Flag::ProfileWait;
    if (name == "--profile-copy") return Flag::ProfileCopy;
    return Flag::None;
}

// A flag whose case in the parser's switch reads `value` must be listed here: otherwise `value`
// stays empty, "--flag=VALUE" is refused and a separate VALUE is read as a word of its own.
bool takesValue(Flag flag) {
    return flag == Flag::DataDir || flag == Flag::Device || flag == Flag::Settings || flag == Flag::StoreAnswer ||
           flag == Flag::ProfileWait;
}

}  // namespace

LaunchParse parseLaunchOptions(const std::vector<std::string>& arguments) {
    LaunchParse result;
    LaunchOptions& options = result.options;
    bool passThrough = false;  // after "--": every word is the command's
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (passThrough) {
            if (options.command.empty()) options.command = word;
            else options.commandArguments.push_back(word);
            continue;
        }
        if (word == "--") {
            passThrough = true;
            continue;
        }
        // A lone "-" and an empty word count as ordinary words, while "-5" counts as a flag.
        bool isFlag = word.size() > 1 && word[0] == '-';
        if (!isFlag) {
            if (options.command.empty()) options.command = word;
            else options.commandArguments.push_back(word);
            continue;
        }
        size_t equals = word.find('=');
        std::string name = word.substr(0, equals);
        Flag flag = flagNamed(name);
        if (flag == Flag::None) {
            // The word is passed on uncut: in "race --laps=3" the command gets "--laps=3".
            if (!options.command.empty()) {
                options.commandArguments.push_back(word);
                continue;
            }
            result.error = "unknown option " + name;
            return result;
        }
        std::string value;
        if (takesValue(flag)) {
            if (equals != std::string::npos) {
                value = word.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // Takes the next word whatever it looks like, so "--data-dir --verbose" names a
                // folder "--verbose"; advancing i keeps the loop from reading that word again.
                value = arguments[++i];
            } else {
                result.error = name + " needs a value";
                return result;
            }
            // Catches "--device=" as well as an empty word after the flag.
            if (value.empty()) {
                result.error = name + " needs a value";
                return result;
            }
        } else if (equals != std::string::npos) {
            result.error = name + " takes no value";
            return result;
        }
        // A flag given twice overwrites its field, so the last one wins.
        switch (flag) {
            case Flag::Help: options.help = true; break;
            case Flag::Version: options.version = true; break;
            case Flag::Verbose: options.verbose = true; break;
            case Flag::DataDir: options.dataDir = value; break;
            case Flag::Settings: options.settingsFile = value; break;
            case Flag::StoreAnswer:
                if (value != "buy" && value != "cancel" && value != "fail" && value != "ask") {
                    result.error = "--store-answer: buy, cancel, fail or ask";
                    return result;
                }
                options.storeAnswer = value;
                break;
            case Flag::StoreOffline: options.storeOffline = true; break;
            case Flag::ProfileWait: {
                char* end = nullptr;
                const double seconds = std::strtod(value.c_str(), &end);
                // strtod stops at the first character it cannot use, so "5s" leaves `end` one
                // short of the text's end and is refused. The isfinite test is needed for "nan",
                // which passes both range comparisons.
                if (end != value.c_str() + value.size() || !std::isfinite(seconds) || seconds < 0 || seconds > 86400) {
                    result.error = "--profile-wait: seconds from 0 to 86400";
                    return result;
                }
                options.profileWaitSeconds = seconds;
                break;
            }
            case Flag::ProfileCopy: options.profileCopy = true; break;
            case Flag::Device:
                // Only the name is kept; applyLaunchOptions looks the profile up again.
                if (!DeviceProfile::named(value)) {
                    result.error = "unknown device " + value + " (phone, phone4 or pad)";
                    return result;
                }
                options.device = value;
                break;
            case Flag::None: break;
        }
    }
    return result;
}

// The defaults are written out by hand here and have to follow LaunchOptions: phone, and 10
// seconds.
std::string launchHelpText() {
    return "Usage: vantoro [options]\n"
           "\n"
           "Slide the penguin over the hills.\n"
           "\n"
           "Options:\n"
           "  --data-dir DIR      keep the player's progress and settings in DIR\n"
           "                      (default $XDG_DATA_HOME/vantoro)\n"
           "  --device KIND       play as phone (480x320), phone4 (568x320) or pad (1024x768);\n"
           "                      default phone\n"
           "  --settings FILE     JSON file whose keys replace the built-in settings\n"
           "  --store-answer A    answer every purchase with buy, cancel or fail instead of\n"
           "                      asking in the game's dialog (ask); no money ever moves\n"
           "  --store-offline     every store request fails, as with no network\n"
           "  --profile-wait S    how long a race or a shot waits for a data folder that another\n"
           "                      vantoro is using before it gives up with exit status 75\n"
           "                      (default 10 seconds); a second window hands itself to the game\n"
           "                      running there and ends\n"
           "  --profile-copy      race or shoot on a temporary copy of the data folder: nothing is\n"
           "                      kept, and another vantoro may be using the folder meanwhile\n"
           "  --verbose           copy the game's console lines to standard error\n"
           "                      (they always go to Library/Logs/vantoro.log in the data folder)\n"
           "  --version           print the version and exit\n"
           "  --help              print this help and exit\n";
}

// Success is judged by whether the documents folder exists afterwards; the error_code overload
// turns a failed lookup into false instead of an exception.
std::string makeProfileFolders() {
    const Profile& profile = Profile::shared();
    profile.ensureFolders();
    std::error_code ec;
    if (!std::filesystem::is_directory(profile.documents(), ec))
        return "cannot make the data folder " + profile.root().string();
    return {};
}

// Stops at the first failure without undoing earlier steps: a bad settings file leaves the new
// profile and device in place.
std::string applyLaunchOptions(const LaunchOptions& options, bool makeFolders) {
    if (options.dataDir) {
        std::error_code ec;
        // Made absolute now, so a later change of the working directory does not move a relative
        // folder.
        std::filesystem::path root = std::filesystem::absolute(*options.dataDir, ec);
        if (ec) return "cannot use data folder " + options.dataDir->string() + ": " + ec.message();
        Profile::setShared(root);
    }
    // Has to come after setShared, or the folders would be made for the profile shared before.
    if (makeFolders) {
        if (std::string error = makeProfileFolders(); !error.empty()) return error;
    }

    auto device = DeviceProfile::named(options.device);
    if (!device) return "unknown device " + options.device;
    DeviceProfile::setCurrent(*device);

    Settings& settings = Settings::shared();
    std::string why;
    if (options.settingsFile && !settings.loadFile(*options.settingsFile, &why))
        return "cannot use the settings file: " + why;
    return {};
}

}  // namespace platform
