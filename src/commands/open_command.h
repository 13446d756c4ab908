// `vantoro open URL`: opens a game link. When the game already runs with this profile, the link
// is handed to it through the profile's link socket and the command ends: with status 0 when
// the game took it, 1 (and a message) when it refused it. Otherwise the game starts in a window
// with the link, as a link opened on the phone starts the game, once the link is checked as the
// running game checks it (a short link followed, the game link read, its player another one the
// cloud knows): one it would not take is refused (status 1 and a message), nothing starts and
// nothing is written into the profile. A link no game could take (longer than a link may be,
// or of more than one line) is refused at once, saying why. Without a link the game just
// starts, or the running one comes to the front. The desktop file
// (./dev install) runs this command for its menu entry and for the "vantoro" scheme
// (x-scheme-handler/vantoro).
#pragma once
#include <string>
#include <vector>

#include "commands/command_start.h"

int openCommand(const std::vector<std::string>& arguments, CommandStart& start);
