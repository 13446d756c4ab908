// `vantoro play`: the game in a window, opened at once on a level over the menus (as the world
// screen opens it), the player's own outfit unless one is given.
//
//   vantoro play [--world W] [--level L] [--penguin N]      world 1, level 1 by default
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "commands/command_start.h"

// Parses the play command's words. Fails with a message.
std::optional<PlayChoice> parsePlayArguments(const std::vector<std::string>& arguments, std::string* error);
// The whole command: parse, take the profile (a game already running with it comes to the
// front instead), then play until the window closes. Returns the exit code.
int playCommand(const std::vector<std::string>& arguments, CommandStart& start);
