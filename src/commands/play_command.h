// `vantoro` and `vantoro play`: the game in a window.
//
//   vantoro                                            world 1, level 1
//   vantoro play [--world W] [--level L] [--penguin N]
//
// Until the menus land the game opens on the game screen, on the chosen level (see
// AppDelegate's root screen).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"

// Parses the play command's words. Fails with a message.
std::optional<PlayChoice> parsePlayArguments(const std::vector<std::string>& arguments, std::string* error);
// The whole command: parse, then play until the window closes. Returns the exit code.
int playCommand(const std::vector<std::string>& arguments);
