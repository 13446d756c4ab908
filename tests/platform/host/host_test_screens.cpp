/*
 * Builds the sample screen from its JSON layout and turns what happens on it into values a test
 * can compare. The launch callback makes the screen the window's root; its button's action shows
 * an alert, and the answer comes back to the screen, which repaints the panel and writes the index
 * into the status label. Touches are turned into text in the view's own points, and pixels are
 * compared with probes given in screen points.
 */
#include "host_test_screens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>

#include "platform/ui/layout_loader.h"
#include "platform/ui/window.h"

using namespace platform;

namespace hosttest {

bool LifecycleRecorder::didFinishLaunching(Application&, const ApplicationLaunchOptions&) {
    calls.push_back("launch");
    return true;
}

SampleScreen::SampleScreen() : ViewController("HostSampleScreen") {
    // Names and actions are registered here, before loadView passes this controller to the layout
    // loader.
    outlet("panel", &panel);
    outlet("statusLabel", &statusLabel);
    outlet("nameField", &nameField);
    outlet("alertButton", &alertButton);
    action("showAlert", [this] {
        platform::Alert::make("Colour", "Paint the panel", this, "Cancel", {"Red", "Green"})->show();
    });
}

void SampleScreen::loadView() {
    // The layout lives with the tests, not in the game's bundle.
    const char* source = std::getenv("VANTORO_SOURCE_DIR");
    auto file = std::filesystem::path(source ? source : ".") / "tests/platform/host/layouts/HostSampleScreen.json";
    // If the layout can't be loaded, no view is set here.
    if (auto layout = loadLayoutFile(file, this)) setView(layout->view);
}

void SampleScreen::alertButtonClicked(Alert&, int buttonIndex) {
    // Indexes follow the alert's buttons: 0 is Cancel, 1 Red, 2 Green. Cancel leaves the panel's
    // colour alone but still updates the label.
    if (buttonIndex == 1) panel->setBackgroundColor(Color::rgb(220, 30, 30));
    if (buttonIndex == 2) panel->setBackgroundColor(Color::rgb(30, 180, 60));
    statusLabel->setText("Answered " + std::to_string(buttonIndex));
}

bool SampleDelegate::didFinishLaunching(Application& app, const ApplicationLaunchOptions& options) {
    // Called explicitly because this override would otherwise leave "launch" out of the record.
    LifecycleRecorder::didFinishLaunching(app, options);
    screen = std::make_shared<SampleScreen>();
    app.window()->setRootViewController(screen);
    return true;
}

void TouchRecorder::record(const char* phase, const TouchList& touches) {
    for (const Touch* t : touches) {
        Point p = t->locationIn(this);
        char text[64];
        // %g drops trailing zeros, so 10.0 is written as "10", as the expected strings have it.
        std::snprintf(text, sizeof text, "%s %g,%g", phase, p.x, p.y);
        events.emplace_back(text);
    }
}

void expectPixel(const Image& image, float scale, const Probe& probe, int tolerance) {
    // Points become pixels: the button probe at (305, 225) reads pixel (610, 450) at scale 2.
    const int x = static_cast<int>(std::lround(probe.x * scale)), y = static_cast<int>(std::lround(probe.y * scale));
    // Stops before reading outside the image. It leaves just this function, so the calling test
    // goes on.
    ASSERT_TRUE(x >= 0 && y >= 0 && x < image.width && y < image.height) << probe.what;
    const std::uint8_t* p = image.pixel(x, y);
    EXPECT_NEAR(p[0], probe.r, tolerance) << probe.what;
    EXPECT_NEAR(p[1], probe.g, tolerance) << probe.what;
    EXPECT_NEAR(p[2], probe.b, tolerance) << probe.what;
}

}  // namespace hosttest
