// The command line as the program reads it: the global flags, then each command's words (race,
// shot, play), one word a line of the input. Words naming files are left out: the readers of
// those files have targets of their own. A --settings file's JSON is read by the settings
// target.
#include <string>
#include <vector>

#include "commands/play_command.h"
#include "commands/race_runner.h"
#include "commands/shot_command.h"
#include "fuzz_support.h"
#include "platform/device/launch_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words;
    std::string_view rest = fuzz::text(data, size);
    while (!rest.empty() && words.size() < 64) {
        const size_t end = rest.find('\n');
        std::string word(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (word.find('/') != std::string::npos) continue;  // no file is read
        words.push_back(std::move(word));
    }
    const platform::LaunchParse parsed = platform::parseLaunchOptions(words);
    if (!parsed.ok()) return 0;
    const platform::LaunchOptions& o = parsed.options;
    if (o.profileWaitSeconds < 0 || o.profileWaitSeconds > 86400) __builtin_trap();
    std::string error;
    if (o.command == "race") {
        if (auto race = parseRaceArguments(o.commandArguments, &error)) {
            if (race->world < 1 || race->world > 6 || race->level < 1 || race->level > 8 || !(race->fps >= 1))
                __builtin_trap();
        }
    } else if (o.command == "shot") {
        (void)parseShotArguments(o.commandArguments, &error);
    } else if (o.command == "play") {
        (void)parsePlayArguments(o.commandArguments, &error);
    }
    return 0;
}
