// The launch window: the game's launch image in a plain window (no GL), on the screen as soon as
// the desktop's video is up. Loading the GL driver for the game's own window takes longer than
// the rest of the start-up together; this window shows the picture meanwhile, as the phone shows
// it the moment the game starts. The game's window then opens over it, at the same place and
// size, and this one is closed once the game's window shows the same picture.
// Depends on platform/gfx (images, the desktop's video) and platform/ui; SDL stays inside the
// .cpp file.
#pragma once
#include <memory>
#include <string>

#include "platform/gfx/image.h"
#include "platform/ui/screen_metrics.h"

namespace platform {

class LaunchWindow {
public:
    // Shows `image` over a window of `metrics`' pixel size, centred on the screen, scaled to
    // fill it. nullptr (and a log line) when it cannot be shown: the game starts without it.
    static std::unique_ptr<LaunchWindow> show(const std::string& title, const Image& image,
                                              const ScreenMetrics& metrics);
    ~LaunchWindow();  // closes the window
    LaunchWindow(const LaunchWindow&) = delete;
    LaunchWindow& operator=(const LaunchWindow&) = delete;

    // SDL's id of the window.
    unsigned windowId() const;

private:
    explicit LaunchWindow(void* window) : window_(window) {}
    void* window_;  // SDL_Window
};

}  // namespace platform
