// The headless host through the application harness: a screen from a layout, scripted taps
// and drags, alerts answered by index, virtual time, snapshots read back as pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host_test_screens.h"
#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/gfx/image.h"
#include "platform/host/application.h"
#include "platform/storage/profile.h"
#include "platform/ui/canvas.h"
#include "platform/ui/window.h"
#include "support/harness.h"

using namespace platform;
using hosttest::expectPixel;

namespace {

// Launch puts a screen built in code at the root of the window.
struct ScreenDelegate : ApplicationDelegate {
    // Must be set before the harness starts, because the launch callback installs it as the root.
    std::shared_ptr<ViewController> screen;
    bool didFinishLaunching(Application& app, const ApplicationLaunchOptions&) override {
        app.window()->setRootViewController(screen);
        return true;
    }
};

class CodeScreen : public ViewController {
public:
    // The test builds the view tree and keeps its own pointers into it, so it can change or
    // inspect views after the controller has taken the root.
    explicit CodeScreen(std::shared_ptr<View> root) : root_(std::move(root)) {}
    void loadView() override { setView(root_); }

private:
    std::shared_ptr<View> root_;
};

// Writes "frame@<ms since start>" each time the window draws it.
// A view whose picture is new at every frame; it notes each frame once (the host looks at a
// frame before drawing it).
class FrameProbe : public View {
public:
    // The log is held by reference and must outlive the probe. The start time is subtracted from
    // the clock so that entries count from zero.
    FrameProbe(std::vector<std::string>& log, double start) : View({0, 0, 10, 10}), log_(log), start_(start) {}
    void draw(Canvas& canvas) const override {
        const std::string entry = "frame@" + std::to_string(msSince(start_));
        // A second draw in the same millisecond finds its own entry last in the log and changes
        // nothing, so it reports the same version. With draws at 50, 50 and 100 ms the log gets
        // "frame@50" and "frame@100", and the version goes 1, 1, 2.
        if (log_.empty() || log_.back() != entry) log_.push_back(entry), ++version_;
        canvas.noteContent(this, version_);
    }
    // Rounds instead of truncating, so a floating-point difference such as 0.07499999 s still
    // reads as 75 ms.
    static long msSince(double start) { return std::lround((Clock::shared().now() - start) * 1000); }

private:
    std::vector<std::string>& log_;
    double start_;
    // Mutable because draw is const yet has to count new pictures.
    mutable long long version_ = 0;
};

// Tests that read no pixels while time passes need few frames (a snapshot draws its own).
testsupport::AppHarness::Options fewFrames() {
    testsupport::AppHarness::Options options;
    options.framesPerSecond = 4;
    return options;
}

}  // namespace

TEST(HeadlessHarness, TapsAButtonAnswersItsAlertAndShowsTheResult) {
    hosttest::SampleDelegate delegate;
    testsupport::AppHarness app;
    ASSERT_TRUE(app.start(delegate));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"launch", "active"}));
    app.advance(0.5);

    Image before = app.snapshot();
    ASSERT_EQ(before.width, 960);  // the phone: 480 x 320 points at 2 pixels a point
    ASSERT_EQ(before.height, 640);
    expectPixel(before, 2, hosttest::kBackground);
    expectPixel(before, 2, hosttest::kPanelWhite);
    expectPixel(before, 2, hosttest::kButton);

    ASSERT_TRUE(app.tap("alertButton"));
    Alert* alert = app.topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Colour");
    EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"Cancel", "Red", "Green"}));
    // The outlet still exists, but a tap has to reach it through whatever lies on top, so it
    // reports failure while the alert is up.
    EXPECT_FALSE(app.tap("alertButton")) << "the alert covers the screen under it";
    EXPECT_FALSE(app.tap("noSuchOutlet"));
    // The backdrop dims the screen (black at 45%).
    expectPixel(app.snapshot(), 2, {240, 300, 18, 35, 70, "dimmed background"});
    app.saveSnapshot("host_headless_alert");

    // The three buttons have indexes 0 to 2, so 3 is refused and the same alert must stay up.
    EXPECT_FALSE(app.answerAlert(3));
    ASSERT_EQ(app.topAlert(), alert);
    ASSERT_TRUE(app.answerAlert(2));
    EXPECT_EQ(app.topAlert(), nullptr);
    EXPECT_EQ(delegate.screen->dismissedWith, 2) << "the dismissal reaches the delegate without moving time";
    EXPECT_EQ(delegate.screen->statusLabel->text(), "Answered 2");
    // Index 0 was valid a moment ago; it is refused now because no alert is left to answer.
    EXPECT_FALSE(app.answerAlert(0));

    app.advance(0.1);
    Image after = app.snapshot();
    expectPixel(after, 2, hosttest::kPanelGreen);
    expectPixel(after, 2, hosttest::kBackground);
    const auto file = app.saveSnapshot("host_headless_sample");
    ASSERT_FALSE(file.empty());
    // No time passes between the two snapshots, so the file must hold exactly the pixels already
    // read.
    EXPECT_TRUE(loadPng(file).pixels == after.pixels);
}

TEST(HeadlessHost, AdvanceFiresTimersAndFramesInDueTimeOrder) {
    std::vector<std::string> log;
    ScreenDelegate delegate;
    testsupport::AppHarness::Options options;
    options.framesPerSecond = 20;  // a frame every 50 ms
    testsupport::AppHarness app(options);
    const double start = options.startTime;
    auto root = std::make_shared<View>(Rect{0, 0, 480, 320});
    root->addSubview(std::make_shared<FrameProbe>(log, start));
    delegate.screen = std::make_shared<CodeScreen>(root);
    ASSERT_TRUE(app.start(delegate));

    // The host's clock and run loop stand in for the shared ones. That is why timers set through
    // RunLoop::main() below fire in virtual time as the harness advances.
    EXPECT_EQ(&Clock::shared(), &app.host().clock());
    EXPECT_EQ(&RunLoop::main(), &app.host().runLoop());
    auto note = [&](const char* what) { log.push_back(std::string(what) + "@" + std::to_string(FrameProbe::msSince(start))); };
    // Scheduled before the 50 ms timer on purpose: the order in the log must come from the due
    // times, not from the order of these calls.
    RunLoop::main().after(0.075, [&] { note("timer"); });
    RunLoop::main().after(0.05, [&] { note("timer"); });  // due with the first frame, scheduled after it
    RunLoop::main().post([&] { note("post"); });

    app.advance(0.1);
    // The post runs at once, at 0 ms. At 50 ms the frame and a timer are both due, and the frame
    // goes first. The 75 ms timer falls between the two frames, and the frame due exactly at the
    // end of the advance is still drawn.
    EXPECT_EQ(log, (std::vector<std::string>{"post@0", "frame@50", "timer@50", "timer@75", "frame@100"}));
    EXPECT_DOUBLE_EQ(Clock::shared().now(), start + 0.1);
    // Both frames count as drawn because the probe reports a new version at each one; an unchanged
    // screen would be skipped.
    EXPECT_EQ(app.host().framesDrawn(), 2);
}

TEST(HeadlessHost, AStillScreenIsDrawnOnceAndAgainOnlyWhenItChanges) {
    ScreenDelegate delegate;
    testsupport::AppHarness::Options options;
    options.framesPerSecond = 20;
    testsupport::AppHarness app(options);
    auto root = std::make_shared<View>(Rect{0, 0, 480, 320});
    auto box = std::make_shared<View>(Rect{10, 10, 40, 40});
    box->setBackgroundColor(Color{1, 0, 0, 1});
    root->addSubview(box);
    delegate.screen = std::make_shared<CodeScreen>(root);
    ASSERT_TRUE(app.start(delegate));

    app.advance(1.0);
    // One second at 20 frames a second offers about twenty chances to draw, so a count of two or
    // less shows that unchanged frames are skipped.
    const int still = app.host().framesDrawn();
    EXPECT_LE(still, 2);  // the first frame, and the launch's if it drew one
    box->setBackgroundColor(Color{0, 0, 1, 1});
    app.advance(1.0);
    EXPECT_EQ(app.host().framesDrawn(), still + 1);
    // A snapshot draws whatever the last frame showed, and shows the change.
    const Image shot = app.snapshot();
    // The box covers points 10 to 50 on both axes, so point 25 lies well inside it; at 2 pixels a
    // point that is pixel 50.
    const int at = static_cast<int>(25 * app.window().metrics().scale);
    // Channel 2 is blue and channel 0 is red: the box must show its second colour, not the one it
    // was first drawn with.
    EXPECT_GT(shot.pixel(at, at)[2], 200);
    EXPECT_LT(shot.pixel(at, at)[0], 50);
}

TEST(HeadlessHost, ScriptedFingersReachTheViewUnderThem) {
    ScreenDelegate delegate;
    testsupport::AppHarness app(fewFrames());
    auto root = std::make_shared<View>(Rect{0, 0, 480, 320});
    // Covers screen points 100 to 300 across and 50 to 150 down. Events come in the view's own
    // points, so screen point (110, 60) is recorded as 10,10.
    auto recorder = std::make_shared<hosttest::TouchRecorder>(Rect{100, 50, 200, 100});
    root->addSubview(recorder);
    delegate.screen = std::make_shared<CodeScreen>(root);
    ASSERT_TRUE(app.start(delegate));

    app.tapAt({5, 5});  // outside it
    EXPECT_TRUE(recorder->events.empty());
    const double before = app.host().now();
    // The path of 80 by 40 points is cut into 4 moves of 20 by 10, so the view sees 30,20, then
    // 50,30, 70,40 and 90,50. The finger lifts where the last move ended, and the drag uses up its
    // 0.2 s of virtual time.
    app.host().drag({110, 60}, {190, 100}, 0.2, 4);
    EXPECT_NEAR(app.host().now() - before, 0.2, 1e-6);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"began 10,10", "moved 30,20", "moved 50,30", "moved 70,40",
                                                          "moved 90,50", "ended 90,50"}));
    recorder->events.clear();
    // The last whole point inside the recorder's right and bottom edges: (299, 149) on the screen
    // is 199,99 in the view.
    int finger = app.host().touchDown({300 - 1, 150 - 1});
    app.advance(1.0);  // held for a second
    // Lifting somewhere else gives just an "ended" at the new place, with no "moved" before it.
    app.host().touchUp(finger, {120, 70});
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"began 199,99", "ended 20,20"}));
}

TEST(AppHarness, TearsDownSoAnotherRunStartsFresh) {
    // Taken before any harness exists, to check afterwards that the process-wide objects are put
    // back.
    Clock* clockBefore = &Clock::shared();
    RunLoop* loopBefore = &RunLoop::main();
    const auto profileBefore = Profile::shared().root();
    std::filesystem::path firstProfile;
    bool leftoverFired = false;
    {
        hosttest::SampleDelegate delegate;
        testsupport::AppHarness app(fewFrames());
        ASSERT_TRUE(app.start(delegate));
        // Copied out because it is checked after the harness is gone.
        firstProfile = app.profileDir();
        EXPECT_EQ(Profile::shared().root(), firstProfile);
        EXPECT_TRUE(std::filesystem::is_directory(Profile::shared().documents()));
        // Due at 5 s, but only 3 s pass in this run, so the timer is still pending when the
        // harness is torn down.
        RunLoop::main().after(5, [&] { leftoverFired = true; });
        app.advance(3);
        EXPECT_TRUE(app.tap("alertButton"));  // an alert left up at the end
    }
    // The harness has left its scope: the shared clock, loop and profile must be the earlier ones
    // again, and the temporary profile folder must be gone from the disk.
    EXPECT_EQ(&Clock::shared(), clockBefore);
    EXPECT_EQ(&RunLoop::main(), loopBefore);
    EXPECT_EQ(Profile::shared().root(), profileBefore);
    EXPECT_FALSE(Application::shared().isRunning());
    EXPECT_EQ(Application::shared().window(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(firstProfile));

    hosttest::SampleDelegate delegate;
    testsupport::AppHarness::Options options = fewFrames();
    options.device = "pad";
    testsupport::AppHarness app(options);
    ASSERT_TRUE(app.start(delegate));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"launch", "active"}));
    // The second run begins at its own start time; the 3 s spent in the first one do not carry
    // over.
    EXPECT_DOUBLE_EQ(app.host().now(), options.startTime);
    EXPECT_EQ(app.topAlert(), nullptr);
    // Goes past the 5 s at which the first run's timer was due, so a timer that had survived the
    // teardown would fire here.
    app.advance(10);
    EXPECT_FALSE(leftoverFired);
    Image frame = app.snapshot();
    EXPECT_EQ(frame.width, 1024);
    EXPECT_EQ(frame.height, 768);
}

// The screen `vantoro` opens on today, from the game's own layouts: the variant for each
// device fills the screen with the title centred.
TEST(PlaceholderScreen, ShowsTheTitleCentredOnEveryDevice) {
    struct Case { const char* device; int width, height; };
    for (const Case& c : {Case{"phone", 960, 640}, Case{"phone4", 1136, 640}, Case{"pad", 1024, 768}}) {
        SCOPED_TRACE(c.device);
        ScreenDelegate delegate;
        delegate.screen = std::make_shared<ViewController>("PlaceholderScreen");
        testsupport::AppHarness::Options options;
        options.device = c.device;
        testsupport::AppHarness app(options);
        ASSERT_TRUE(app.start(delegate));
        app.advance(0.1);
        Image frame = app.snapshot();
        ASSERT_EQ(frame.width, c.width);
        ASSERT_EQ(frame.height, c.height);
        // Two opposite corners, each 2 pixels in from the edges (957 of 0 to 959 on the phone). A
        // layout too small for the device would miss the far one.
        for (auto [x, y] : {std::pair{2, 2}, std::pair{c.width - 3, c.height - 3}}) {
            const std::uint8_t* p = frame.pixel(x, y);
            EXPECT_NEAR(p[0], 0x2F, 2);
            EXPECT_NEAR(p[1], 0x7F, 2);
            EXPECT_NEAR(p[2], 0xD0, 2);
        }
        // The white letters' extent.
        int minX = frame.width, maxX = -1, minY = frame.height, maxY = -1;
        // The extent starts inside out, with the minimum at the image size and the maximum at -1,
        // so the first white pixel sets both ends. With no white pixel the maximum stays -1, which
        // the check after the loop catches.
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                if (const std::uint8_t* p = frame.pixel(x, y); p[0] > 240 && p[1] > 240 && p[2] > 240) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        ASSERT_GE(maxX, 0) << "no title drawn";
        // The middle of the extent may be off by 3% of the width and 5% of the height: on the
        // phone, about 29 pixels around 480 and 32 around 320.
        EXPECT_NEAR((minX + maxX) / 2.0, c.width / 2.0, c.width * 0.03);
        EXPECT_NEAR((minY + maxY) / 2.0, c.height / 2.0, c.height * 0.05);
        // On the phone the letters must span more than 240 pixels.
        EXPECT_GT(maxX - minX, c.width / 4) << "the title is large";
        app.saveSnapshot(std::string("placeholder_") + c.device);
    }
}
