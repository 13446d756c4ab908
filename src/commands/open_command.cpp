#include "commands/open_command.h"

#include <cstdio>

#include "app/AppDelegate.h"
#include "platform/core/log.h"
#include "platform/host/window_host.h"
#include "platform/services/link_socket.h"

int openCommand(const std::vector<std::string>& arguments) {
    // The desktop's menu entry runs `vantoro open` with no link: the game starts as it is.
    if (arguments.empty()) return platform::runInWindow(AppDelegate::shared());
    if (arguments.size() != 1 || arguments[0].empty()) {
        std::fputs("vantoro open: give one link, e.g. vantoro open 'vantoro://newgame?id=ID&name=NAME'\n", stderr);
        return 2;
    }
    const std::string& link = arguments[0];
    if (link.size() > platform::kMaxLinkBytes || link.find_first_of("\r\n") != std::string::npos) {
        std::fputs("vantoro open: that is not a link\n", stderr);
        return 2;
    }
    if (platform::sendLinkToRunningGame(AppDelegate::linkSocketPath(), link)) {
        platform::logLine("links: handed the link to the running game");
        return 0;
    }
    platform::ApplicationLaunchOptions options;
    options.url = link;
    options.sourceApplication = "vantoro open";
    return platform::runInWindow(AppDelegate::shared(), options);
}
