#include "commands/open_command.h"

#include <cstdio>

#include "app/AppDelegate.h"
#include "app/util/GameLink.h"
#include "platform/core/log.h"
#include "platform/host/window_host.h"
#include "platform/services/link_socket.h"

int openCommand(const std::vector<std::string>& arguments, CommandStart& start) {
    // The desktop's menu entry runs `vantoro open` with no link: the game starts as it is, or
    // the one already running comes to the front.
    if (arguments.empty()) {
        if (auto status = start.window(std::string(platform::kBringToFrontRequest))) return *status;
        return platform::runInWindow(AppDelegate::shared());
    }
    if (arguments.size() != 1 || arguments[0].empty()) {
        std::fputs("vantoro open: give one link, e.g. vantoro open 'vantoro://newgame?id=ID&name=NAME'\n", stderr);
        return 2;
    }
    const std::string& link = arguments[0];
    if (link.size() > platform::kMaxLinkBytes || link.find_first_of("\r\n") != std::string::npos ||
        link == platform::kBringToFrontRequest) {
        std::fputs("vantoro open: that is not a link\n", stderr);
        return 2;
    }
    // A game already running with the profile takes the link (or refuses it) and this run ends.
    if (auto status = start.window(link)) return *status;
    // None runs: the game this run would start takes a game link only (the social service's
    // answers belong to a sign-in or dialog of a game that runs). Anything else is refused
    // before the game starts, as a running game refuses it.
    if (!parseGameLink(link)) {
        platform::logLine("links: refused a link that is no sound game link; the game was not started");
        std::fputs("vantoro open: the game takes no such link (a game link is vantoro://newgame?id=ID&name=NAME); "
                   "the game was not started\n",
                   stderr);
        return 1;
    }
    platform::ApplicationLaunchOptions options;
    options.url = link;
    options.sourceApplication = "vantoro open";
    return platform::runInWindow(AppDelegate::shared(), options);
}
