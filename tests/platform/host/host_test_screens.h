// Screens and delegates the host tests run, in a window and headless alike.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/host/application.h"
#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"

namespace hosttest {

// Records the delegate's calls by name: "launch", "active", "resign", "background",
// "foreground", "terminate", "memory".
struct LifecycleRecorder : platform::ApplicationDelegate {
    std::vector<std::string> calls;
    bool didFinishLaunching(platform::Application&, const platform::ApplicationLaunchOptions&) override;
    void didBecomeActive(platform::Application&) override { calls.push_back("active"); }
    void willResignActive(platform::Application&) override { calls.push_back("resign"); }
    void didEnterBackground(platform::Application&) override { calls.push_back("background"); }
    void willEnterForeground(platform::Application&) override { calls.push_back("foreground"); }
    void willTerminate(platform::Application&) override { calls.push_back("terminate"); }
    void didReceiveMemoryWarning(platform::Application&) override { calls.push_back("memory"); }
};

// The sample screen (layouts/HostSampleScreen.json): a white panel, a status label, a name
// field and a button whose action shows an alert "Colour" with Cancel, Red and Green; the
// answer paints the panel.
class SampleScreen : public platform::ViewController, public platform::AlertDelegate {
public:
    SampleScreen();
    void loadView() override;
    void alertButtonClicked(platform::Alert& alert, int buttonIndex) override;
    void alertDidDismiss(platform::Alert& alert, int buttonIndex) override { dismissedWith = buttonIndex; }

    platform::View* panel = nullptr;
    platform::Label* statusLabel = nullptr;
    platform::TextField* nameField = nullptr;
    platform::Button* alertButton = nullptr;
    int dismissedWith = -1;
};

// Launch shows a SampleScreen as the window's root.
struct SampleDelegate : LifecycleRecorder {
    std::shared_ptr<SampleScreen> screen;
    bool didFinishLaunching(platform::Application& app, const platform::ApplicationLaunchOptions& options) override;
};

// A view that records the fingers it is given: "began x,y" in its own points.
class TouchRecorder : public platform::View {
public:
    using View::View;
    std::vector<std::string> events;
    void touchesBegan(const platform::TouchList& t, const platform::TouchEvent&) override { record("began", t); }
    void touchesMoved(const platform::TouchList& t, const platform::TouchEvent&) override { record("moved", t); }
    void touchesEnded(const platform::TouchList& t, const platform::TouchEvent&) override { record("ended", t); }
    void touchesCancelled(const platform::TouchList& t, const platform::TouchEvent&) override { record("cancelled", t); }

private:
    void record(const char* phase, const platform::TouchList& touches);
};

// Colours of the sample screen, and points (in screen points) to read them at.
struct Probe {
    float x, y;  // points
    int r, g, b;
    const char* what;
};
inline constexpr Probe kBackground{240, 300, 32, 64, 128, "background"};
inline constexpr Probe kPanelWhite{30, 30, 255, 255, 255, "panel before the answer"};
inline constexpr Probe kPanelGreen{30, 30, 30, 180, 60, "panel after Green"};
inline constexpr Probe kButton{305, 225, 224, 160, 32, "button"};

// Checks a probe on an image of the screen at `scale` pixels per point.
void expectPixel(const platform::Image& image, float scale, const Probe& probe, int tolerance = 3);

}  // namespace hosttest
