// Web links that stand for game links: a friend's short link (the short-link service makes one
// of each game link, and redirects it to the game link) or another web address that redirects to
// one. Such a link is followed as a browser takes its first steps: each redirect, up to
// kWebLinkHops, to the address in its Location, until one leads to a game link. The game-link
// screen follows whatever web link the player pastes (and opens one that leads to no game in the
// desktop's browser); a link from outside the game (`vantoro open`, given to the running game or
// before the game starts) is followed only when it is a short link of the game's own service.
// The game link found is handed on unchecked: whoever takes it checks it (GameLink.h).
// Depends on: platform net (HTTP client, URLs), device (settings).
#pragma once
#include <functional>
#include <string>

inline constexpr int kWebLinkHops = 5;
// The time each site on a web link's way may take to answer a step, wherever the link came
// from (the link screen's paste, `vantoro open`, a link handed to the running game).
inline constexpr double kWebLinkStepSeconds = 20;

// Where a web link led.
struct FollowedWebLink {
    std::string gameLink;  // the game link it led to; empty when it led to none
    std::string why;       // why it led to none, told to a player ("its site knows no such short link")
};

// The short-link service the game asks for its short links (the settings' shortLinkServiceURL).
std::string shortLinkServiceURL();
// True when `link` is a web link on the short-link service's own site (its scheme, host and
// port; a site reached over https also by its http address), with a path beyond the service's
// root: a short link it gave, with whatever slash or query the service put after the code or a
// messenger added to it (which the service's redirect leaves behind).
bool isShortLinkOfTheService(const std::string& link);
// A link given from outside the game (`vantoro open`), taken as the link its text stands for
// (linkFromText, GameLink.h): a short link of the game's own service is followed to the game
// link it stands for; another web link leads to none; any other link is handed on as it is.
// `done` runs once on the main run loop (at once for a link not followed).
void gameLinkFromOutside(const std::string& text, std::function<void(const FollowedWebLink&)> done);
// Follows the link `text` stands for on the main run loop; `done` runs there once, with the game
// link it led to or why none.
void followWebLinkToGame(const std::string& text, std::function<void(const FollowedWebLink&)> done);
