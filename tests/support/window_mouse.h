// A player's mouse on a game window, for tests that play the game in a real window
// (platform::WindowHost on an X display): where a point of the screen lies in the window's own
// units (through the letterbox), and the left button pressed or released there or the wheel
// turned there, pushed to that window as the desktop's own event, so it goes through the window
// host's handling.
//
//   testsupport::pushLeftButton(*host, SDL_MOUSEBUTTONDOWN, view->convertToWindow(middle));
//   host->pumpOnce(0);
#pragma once
#include <SDL2/SDL.h>

#include <utility>

#include "platform/gfx/gl_context.h"
#include "platform/host/window_host.h"
#include "platform/ui/window.h"

namespace testsupport {

inline std::pair<int, int> windowCoordinates(platform::WindowHost& host, platform::Point p) {
    int w = 0, h = 0;
    SDL_GetWindowSize(SDL_GetWindowFromID(host.windowId()), &w, &h);
    const platform::PixelRect shown = host.picture();
    const platform::Size size = host.window().bounds().size;
    const double px = shown.x + p.x * shown.width / size.width;
    const double py = shown.y + p.y * shown.height / size.height;
    return {static_cast<int>(px * w / host.context().pixelWidth()), static_cast<int>(py * h / host.context().pixelHeight())};
}

// `type`: SDL_MOUSEBUTTONDOWN or SDL_MOUSEBUTTONUP, at `at` (screen points).
inline void pushLeftButton(platform::WindowHost& host, Uint32 type, platform::Point at) {
    const auto [x, y] = windowCoordinates(host, at);
    SDL_Event e{};
    e.type = type;
    e.button.windowID = host.windowId();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x, e.button.y = y;
    e.button.timestamp = SDL_GetTicks();
    SDL_PushEvent(&e);
}

// The mouse wheel turned by `notches` (y > 0 away from the player) with the mouse at `at`.
inline void pushWheel(platform::WindowHost& host, platform::Point at, float notches) {
    const auto [x, y] = windowCoordinates(host, at);
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = host.windowId();
    e.wheel.y = static_cast<Sint32>(notches);
    e.wheel.preciseY = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = x, e.wheel.mouseY = y;
    e.wheel.timestamp = SDL_GetTicks();
    SDL_PushEvent(&e);
}

}  // namespace testsupport
