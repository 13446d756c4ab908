/*
 * Turns the words after `play` into a world, a level and a penguin, then runs the game in a window
 * with them. Parsing comes first, so a bad word ends the run with status 2 before the claim is
 * tried. The parsed choice reaches the game through the shared AppDelegate.
 */
#include "commands/play_command.h"

#include <charconv>
#include <cstdio>

#include "commands/command_words.h"
#include "platform/host/window_host.h"
#include "platform/services/link_socket.h"

namespace {
// The whole text must be one decimal integer that fits an int: "3x", "+3", "" and an overflowing
// number all fail. After a failure `value` may still have changed ("3x" leaves 3), so use it only
// on true.
bool readInteger(const std::string& text, int* value) {
    const char* end = text.data() + text.size();
    auto [p, error] = std::from_chars(text.data(), end, *value);
    return error == std::errc() && p == end;
}
}  // namespace

std::optional<PlayChoice> parsePlayArguments(const std::vector<std::string>& words, std::string* error) {
    const std::vector<std::string> arguments = splitFlagValues(words);
    PlayChoice choice;
    auto fail = [&](const std::string& message) -> std::optional<PlayChoice> {
        if (error) *error = message;
        return std::nullopt;
    };
    // A flag given twice passes twice, and the last value stays.
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        if (!isFlagWord(flag)) return fail(unexpectedArgumentMessage(flag));
        if (flag != "--world" && flag != "--level" && flag != "--penguin") return fail("unknown flag " + flag);
        if (i + 1 >= arguments.size()) return fail(flag + " needs a value");
        int value = 0;
        // The index moves on to the value here, so the message quotes the value, not the flag.
        if (!readInteger(arguments[++i], &value)) return fail(flag + ": not a number: " + arguments[i]);
        if (flag == "--world") {
            if (value < 1 || value > 6) return fail("--world: from 1 to 6");
            choice.world = value;
        } else if (flag == "--level") {
            if (value < 1 || value > 8) return fail("--level: from 1 to 8");
            choice.level = value;
        } else {
            if (!isKnownPenguin(value)) return fail(penguinRangeMessage());
            choice.penguin = value;
        }
    }
    return choice;
}

int playCommand(const std::vector<std::string>& arguments, CommandStart& start) {
    std::string error;
    std::optional<PlayChoice> choice = parsePlayArguments(arguments, &error);
    if (!choice) {
        std::fprintf(stderr, "vantoro play: %s\n", error.c_str());
        return 2;
    }
    // A status here ends the run before the delegate is touched.
    if (auto status = start.window(std::string(platform::kBringToFrontRequest))) return *status;
    AppDelegate& delegate = AppDelegate::shared();
    delegate.setLaunchChoice(*choice);
    return platform::runInWindow(delegate);
}
