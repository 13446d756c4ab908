#include "commands/open_command.h"

#include <cstdio>
#include <optional>

#include "app/AppDelegate.h"
#include "app/util/GameLink.h"
#include "Multiplayer/WebLinkToGame.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/host/window_host.h"
#include "platform/services/link_socket.h"

namespace {

// The game link `link` stands for, as a running game would take it (WebLinkToGame.h): the main
// run loop runs until it is known.
FollowedWebLink gameLinkBeforeTheStart(const std::string& link) {
    std::optional<FollowedWebLink> found;
    gameLinkFromOutside(link, [&found](const FollowedWebLink& followed) {
        found = followed;
        platform::RunLoop::main().stop();
    });
    platform::RunLoop::main().run();
    return found.value_or(FollowedWebLink{{}, "the link could not be followed"});
}

}  // namespace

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
    // answers belong to a sign-in or dialog of a game that runs), or a short link of the game's
    // short-link service, followed first to the game link it stands for. Anything else is
    // refused before the game starts, for the reason a running game gives.
    const FollowedWebLink followed = gameLinkBeforeTheStart(link);
    std::string why = followed.why;
    if (why.empty()) {
        const GameLinkReading reading = readGameLink(followed.gameLink);
        if (!reading.link) why = gameLinkFaultReason(reading.fault);
    }
    if (!why.empty()) {
        platform::logf("links: refused a link that is no sound game link (%s); the game was not started", why.c_str());
        std::fprintf(stderr, "vantoro open: the game takes no such link: %s; the game was not started\n", why.c_str());
        return 1;
    }
    platform::ApplicationLaunchOptions options;
    options.url = followed.gameLink;
    options.sourceApplication = "vantoro open";
    return platform::runInWindow(AppDelegate::shared(), options);
}
