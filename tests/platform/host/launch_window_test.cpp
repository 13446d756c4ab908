// The launch window on an X display (a private Xvfb when none is set), in a process of its own:
// the picture read back from the X server is the launch image over black, at its own size and
// scaled to the window, and showing it loads no GL driver.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/gfx/image.h"
#include "platform/host/launch_window.h"
#include "support/xvfb.h"
#include "x11_window.h"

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
        // The window's pixels as the X server shows them.
        EXPECT_EQ(hosttest::xPixel(window, 10, 10), (Rgb{255, 0, 0}));
        EXPECT_EQ(hosttest::xPixel(window, 150, 10), (Rgb{0, 255, 0}));
        EXPECT_EQ(hosttest::xPixel(window, 10, 110), (Rgb{0, 0, 255}));
        EXPECT_EQ(hosttest::xPixel(window, 150, 110), (Rgb{128, 128, 128}));  // half white over black
        EXPECT_EQ(hosttest::xPixel(window, 79, 59), (Rgb{255, 0, 0}));
        EXPECT_EQ(hosttest::xPixel(window, 80, 60), (Rgb{128, 128, 128}));
    }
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
