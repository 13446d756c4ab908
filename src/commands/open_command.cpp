#include "commands/open_command.h"

#include <cstdio>

#include "app/AppDelegate.h"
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
    platform::ApplicationLaunchOptions options;
    options.url = link;
    options.sourceApplication = "vantoro open";
    return platform::runInWindow(AppDelegate::shared(), options);
}
