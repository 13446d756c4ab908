// The launch window on an X display (a private Xvfb when none is set), in a process of its own:
// the picture read back from the X server is the launch image over black, at its own size and
// scaled to the window, and showing it loads no GL driver.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
// Xlib's macros (None, Bool) would rename names of GoogleTest's included after it.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/gfx/image.h"
#include "platform/host/launch_window.h"
#include "support/xvfb.h"

using namespace platform;

namespace {

using Rgb = std::array<int, 3>;

// Four quadrants (red, green, blue, and white at half alpha, premultiplied) of w x h pixels.
Image quadrants(int w, int h) {
    Image image{w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int q = (y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0);
            static const std::uint8_t colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {128, 128, 128, 128}};
            std::copy(colours[q], colours[q] + 4, image.pixel(x, y));
        }
    return image;
}

// The window's pixels as the X server shows them.
Rgb shownAt(Display* x, ::Window window, int px, int py) {
    XImage* image = XGetImage(x, window, px, py, 1, 1, AllPlanes, ZPixmap);
    if (!image) return {-1, -1, -1};
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff)};
}

bool glDriverLoaded() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("_dri.so") != std::string::npos || line.find("libgallium") != std::string::npos ||
            line.find("libLLVM") != std::string::npos)
            return true;
    return false;
}

void showInWindows() {
    ScreenMetrics metrics;
    metrics.size = {80, 60};
    metrics.scale = 2;  // a window of 160 x 120 pixels
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    // The image at the window's own size, and at half of it (scaled up to fill the window).
    for (const int size : {160, 80}) {
        SCOPED_TRACE("image " + std::to_string(size) + " pixels wide");
        auto launch = LaunchWindow::show("Vantoro launch test", quadrants(size, size * 3 / 4), metrics);
        ASSERT_TRUE(launch);
        SDL_Window* window = SDL_GetWindowFromID(launch->windowId());
        ASSERT_NE(window, nullptr);
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        EXPECT_EQ(w, 160);
        EXPECT_EQ(h, 120);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info)) << SDL_GetError();
        const ::Window shown = info.info.x11.window;
        EXPECT_EQ(shownAt(x, shown, 10, 10), (Rgb{255, 0, 0}));
        EXPECT_EQ(shownAt(x, shown, 150, 10), (Rgb{0, 255, 0}));
        EXPECT_EQ(shownAt(x, shown, 10, 110), (Rgb{0, 0, 255}));
        EXPECT_EQ(shownAt(x, shown, 150, 110), (Rgb{128, 128, 128}));  // half white over black
        EXPECT_EQ(shownAt(x, shown, 79, 59), (Rgb{255, 0, 0}));
        EXPECT_EQ(shownAt(x, shown, 80, 60), (Rgb{128, 128, 128}));
    }
    XCloseDisplay(x);
    EXPECT_FALSE(glDriverLoaded());
}

}  // namespace

TEST(LaunchWindow, ShowsTheLaunchImageOverBlackWithoutLoadingTheGlDriver) {
    testsupport::XvfbDisplay display;  // the child inherits DISPLAY
    ASSERT_TRUE(display.available()) << display.error();
    // A process of its own, started afresh: no GL driver from another test is loaded in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            showInWindows();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}
