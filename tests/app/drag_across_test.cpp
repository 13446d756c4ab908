// Drag-across-buttons scrolling on the headless host: a finger that taps a button in a
// MyScrollView fires it, a finger that drags the content scrolls without firing it, and a
// finger that is still a tap when it lifts over a button while the content is being dragged
// (by another finger) fires it once. The tap rule itself as a table of recorded finger paths.
#include <gtest/gtest.h>

#include "base/MyScrollView.h"
#include "platform/host/application.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "support/harness.h"

namespace {

using platform::Point;
using platform::Rect;

// One screen: a scroll view twice as tall as the window holding a clickable view with a button,
// a parent holding a clickable view with a button and a button of its own, and a hidden one.
class ScrollScreen : public platform::ViewController {
public:
    std::shared_ptr<MyScrollView> scroll;
    std::shared_ptr<platform::Button> button, nested, direct, hidden;
    int fired = 0, nestedFired = 0, directFired = 0;

    void loadView() override {
        auto root = std::make_shared<platform::View>(Rect{0, 0, 480, 320});
        scroll = MyScrollView::make({0, 0, 480, 320});
        scroll->setContentSize({480, 640});
        auto clickable = std::make_shared<MyClickableView>(Rect{40, 40, 200, 100});
        button = make({0, 0, 200, 100}, fired);
        clickable->addSubview(button);
        auto parent = std::make_shared<MyClickableViewParent>(Rect{260, 40, 200, 240});
        auto inner = std::make_shared<MyClickableView>(Rect{0, 0, 200, 100});
        nested = make({0, 0, 200, 100}, nestedFired);
        inner->addSubview(nested);
        direct = make({0, 140, 200, 100}, directFired);
        parent->addSubview(inner);
        parent->addSubview(direct);
        auto shy = std::make_shared<MyClickableView>(Rect{40, 180, 200, 100});
        shy->setHidden(true);
        hidden = make({0, 0, 200, 100}, fired);
        shy->addSubview(hidden);
        for (auto& v : {std::static_pointer_cast<platform::View>(clickable), std::static_pointer_cast<platform::View>(parent),
                        std::static_pointer_cast<platform::View>(shy)})
            scroll->addSubview(v);
        root->addSubview(scroll);
        setView(root);
    }

private:
    static std::shared_ptr<platform::Button> make(Rect frame, int& counter) {
        auto b = std::make_shared<platform::Button>(frame);
        b->addAction(platform::ControlEvent::TouchUpInside, [&counter](platform::Control&) { ++counter; });
        return b;
    }
};

class ScrollDelegate : public platform::ApplicationDelegate {
public:
    std::shared_ptr<ScrollScreen> screen = std::make_shared<ScrollScreen>();
    bool didFinishLaunching(platform::Application& app, const platform::ApplicationLaunchOptions&) override {
        app.window()->setRootViewController(screen);
        return true;
    }
};

class DragAcross : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(app.start(delegate));
        app.advance(0.1);
    }
    ScrollScreen& screen() { return *delegate.screen; }
    MyDragGestureRecognizer& observer() { return *screen().scroll->dragObserver(); }
    platform::HeadlessHost& host() { return app.host(); }
    // Moves a finger that is down to `to` in a few steps.
    void moveTo(int finger, Point from, Point to) {
        for (int i = 1; i <= 5; ++i) {
            app.advance(0.02);
            const float f = i / 5.f;
            host().touchMove(finger, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        }
    }

    ScrollDelegate delegate;  // outlives the harness
    testsupport::AppHarness app;
};

TEST_F(DragAcross, ATapFiresTheButtonAndADragScrollsWithoutFiringIt) {
    const Point onButton{140, 90};
    // A tap: pressed while down, fired once on lifting, nothing left followed.
    const int finger = host().touchDown(onButton);
    EXPECT_TRUE(screen().button->isHighlighted());
    EXPECT_EQ(observer().buttonsBeingTracked().size(), 1u);
    host().touchUp(finger, onButton);
    EXPECT_EQ(screen().fired, 1);
    EXPECT_FALSE(screen().button->isHighlighted());
    EXPECT_TRUE(observer().buttonsBeingTracked().empty());
    EXPECT_EQ(observer().fingersFollowed(), 0u);

    // A finger held long without moving is still a tap.
    const int still = host().touchDown(onButton);
    app.advance(3);
    host().touchUp(still, onButton);
    EXPECT_EQ(screen().fired, 2);

    // A drag that starts on the button scrolls the content and fires nothing, even when it
    // ends back over the button.
    const int dragging = host().touchDown(onButton);
    moveTo(dragging, onButton, {140, 30});
    EXPECT_TRUE(screen().scroll->isDragging());
    EXPECT_GT(screen().scroll->contentOffset().y, 40);
    moveTo(dragging, {140, 30}, {140, 60});
    host().touchUp(dragging, {140, 60});
    EXPECT_EQ(screen().fired, 2);
    EXPECT_FALSE(screen().button->isHighlighted());
    EXPECT_TRUE(observer().buttonsBeingTracked().empty());
    EXPECT_FALSE(screen().scroll->isDragging());
}

TEST_F(DragAcross, AStillFingerLiftedWhileAnotherDragsTheContentFiresItsButtonOnce) {
    const Point empty{140, 250}, onButton{140, 90};
    const int dragger = host().touchDown(empty);
    moveTo(dragger, empty, {140, 230});
    ASSERT_TRUE(screen().scroll->isDragging());
    const float offset = screen().scroll->contentOffset().y;

    // A second finger taps the button (where it now is) while the first drags.
    const Point buttonNow{onButton.x, onButton.y - offset};
    const int tapper = host().touchDown(buttonNow);
    host().touchUp(tapper, buttonNow);
    EXPECT_EQ(screen().fired, 1);

    // One that moves before lifting does not fire.
    const int mover = host().touchDown(buttonNow);
    moveTo(mover, buttonNow, {buttonNow.x + 20, buttonNow.y});
    host().touchUp(mover, {buttonNow.x + 20, buttonNow.y});
    EXPECT_EQ(screen().fired, 1);
    host().touchUp(dragger, {140, 230});
    EXPECT_TRUE(observer().buttonsBeingTracked().empty());
}

TEST_F(DragAcross, OnlyVisibleButtonsOfClickableViewsAreFollowed) {
    // A button in a clickable view inside a parent is followed and fires.
    int finger = host().touchDown({360, 90});
    EXPECT_EQ(observer().buttonsBeingTracked().size(), 1u);
    host().touchUp(finger, {360, 90});
    EXPECT_EQ(screen().nestedFired, 1);
    // A button placed straight in the parent is not followed (it still fires by itself).
    finger = host().touchDown({360, 230});
    EXPECT_TRUE(observer().buttonsBeingTracked().empty());
    host().touchUp(finger, {360, 230});
    EXPECT_EQ(screen().directFired, 1);
    // A hidden clickable view's button is never pressed.
    finger = host().touchDown({140, 230});
    EXPECT_TRUE(observer().buttonsBeingTracked().empty());
    EXPECT_FALSE(screen().hidden->isHighlighted());
    host().touchUp(finger, {140, 230});
}

// --- The tap rule ----------------------------------------------------------------------------------

struct Path {
    const char* name;
    std::vector<std::pair<double, Point>> points;  // seconds after the finger went down, screen point
    bool tap;
};

class TapRule : public ::testing::TestWithParam<Path> {};

TEST_P(TapRule, DecidesFromTheFingersPath) {
    const Path& path = GetParam();
    ToucheInfo info;
    const double start = 757382400.0;  // absolute times as the clock gives them
    for (const auto& [t, p] : path.points) info.addPoint(p, start + t);
    EXPECT_EQ(info.isTap(), path.tap);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TapRule,
    ::testing::Values(
        Path{"Still", {{0, {100, 100}}}, true},
        Path{"HeldStillForSeconds", {{0, {100, 100}}, {2.5, {100, 100}}, {6.0, {100, 100}}}, true},
        Path{"Trembling", {{0, {100, 100}}, {0.05, {103, 98}}, {0.1, {96, 104}}, {0.2, {101, 106}}}, true},
        Path{"AlmostTheRadius", {{0, {100, 100}}, {0.1, {107.9f, 100}}}, true},
        Path{"JustPastTheRadius", {{0, {100, 100}}, {0.1, {108.1f, 100}}}, false},
        Path{"AQuickFlick", {{0, {100, 100}}, {0.02, {130, 100}}}, false},
        Path{"ADragThatComesBack", {{0, {100, 100}}, {0.1, {100, 140}}, {0.2, {100, 100}}}, false},
        Path{"ASlowDrift", {{0, {100, 100}}, {1, {103, 100}}, {2, {106, 100}}, {3, {109, 100}}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TapRecord, KeepsTheLastFifteenPoints) {
    ToucheInfo info;
    for (int i = 0; i < 21; ++i) info.addPoint({static_cast<float>(i), 0}, i * 0.01);
    ASSERT_EQ(info.arrayOfPoints().size(), 15u);
    EXPECT_EQ(info.arrayOfPoints().front().point.x, 6);
    EXPECT_EQ(info.arrayOfPoints().back().point.x, 20);
    EXPECT_DOUBLE_EQ(info.arrayOfPoints().back().time, 0.2 + 0.5);
}

}  // namespace
