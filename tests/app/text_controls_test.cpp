// The outlined text controls, drawn headless and read back as pixels: an LMLabel's outline pass
// lies 1 point lower (so 2 points heavier under the letters than above) unless asked to be even, its gradient runs from the first colour
// at the bottom to the second at the top; an LMButton shows its caption through an outlined
// label made from its layout title, which a later title change does not touch.
#include <gtest/gtest.h>

#include "base/LMButton.h"
#include "base/LMLabel.h"
#include "base/layout_types.h"
#include "platform/host/application.h"
#include "platform/ui/layout_loader.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "support/harness.h"

namespace {

using platform::Color;
using platform::Rect;

class LabelScreen : public platform::ViewController {
public:
    std::shared_ptr<LMLabel> heavyBottom, even, gradient;
    void loadView() override {
        auto root = std::make_shared<platform::View>(Rect{0, 0, 480, 320});
        root->setBackgroundColor(Color::rgb(128, 128, 128));
        auto make = [&](Rect frame, float size) {
            auto label = std::make_shared<LMLabel>(frame);
            label->setText("I");
            label->setFont("DejaVuSans-Bold", size);
            label->setTextColor(Color::white());
            label->setAlignment(platform::TextAlignment::Center);
            label->setOutlineColor(Color::black());
            root->addSubview(label);
            return label;
        };
        heavyBottom = make({20, 20, 100, 100}, 60);
        even = make({140, 20, 100, 100}, 60);
        even->drawThickerOutlineBottom = true;
        gradient = make({260, 20, 100, 140}, 100);
        gradient->drawGradient = true;
        gradient->setGradientColors({1, 0, 0, 1, 0, 0, 1, 1});  // red at the bottom, blue at the top
        setView(root);
    }
};

class LabelDelegate : public platform::ApplicationDelegate {
public:
    std::shared_ptr<LabelScreen> screen = std::make_shared<LabelScreen>();
    bool didFinishLaunching(platform::Application& app, const platform::ApplicationLaunchOptions&) override {
        app.window()->setRootViewController(screen);
        return true;
    }
};

enum class Kind { Background, Outline, Fill };

Kind kindOf(const std::uint8_t* p) {
    if (p[0] < 60 && p[1] < 60 && p[2] < 60) return Kind::Outline;
    if (p[0] > 200 || p[2] > 200 || (p[0] > 150 && p[1] < 100)) return Kind::Fill;  // white, or the gradient's blue/red
    return Kind::Background;
}

// The outline's thickness above and below the letter down the column through its middle, in
// pixels: the column of the label's frame (pixels) with the most filled pixels.
std::pair<int, int> outlineAboveAndBelow(const platform::Image& image, Rect framePx) {
    int bestX = 0, bestCount = -1;
    for (int x = static_cast<int>(framePx.minX()); x < static_cast<int>(framePx.maxX()); ++x) {
        int count = 0;
        for (int y = static_cast<int>(framePx.minY()); y < static_cast<int>(framePx.maxY()); ++y)
            count += kindOf(image.pixel(x, y)) == Kind::Fill;
        if (count > bestCount) bestCount = count, bestX = x;
    }
    int firstFill = -1, lastFill = -1;
    for (int y = static_cast<int>(framePx.minY()); y < static_cast<int>(framePx.maxY()); ++y)
        if (kindOf(image.pixel(bestX, y)) == Kind::Fill) {
            if (firstFill < 0) firstFill = y;
            lastFill = y;
        }
    // The dark pixels in the few rows beyond each end of the letter (an edge pixel between fill
    // and outline is a blend of both and counts as neither).
    int above = 0, below = 0;
    for (int d = 1; d <= 8; ++d) {
        above += firstFill - d >= 0 && kindOf(image.pixel(bestX, firstFill - d)) == Kind::Outline;
        below += lastFill + d < image.height && kindOf(image.pixel(bestX, lastFill + d)) == Kind::Outline;
    }
    return {above, below};
}

TEST(TextControls, TheOutlineIsHeavierUnderTheLettersUnlessEvenIsAskedFor) {
    LabelDelegate delegate;
    testsupport::AppHarness app;  // a phone: two pixels a point
    ASSERT_TRUE(app.start(delegate));
    app.advance(0.1);
    const platform::Image shot = app.snapshot();
    app.saveSnapshot("menus_text_controls");

    const auto [heavyAbove, heavyBelow] = outlineAboveAndBelow(shot, {40, 40, 200, 200});
    EXPECT_GE(heavyAbove, 0);
    // Moved 1 point (2 pixels) down: 2 points (4 pixels, give or take an edge pixel) heavier below.
    EXPECT_NEAR(heavyBelow - heavyAbove, 4, 1) << heavyAbove << " above, " << heavyBelow << " below";
    const auto [evenAbove, evenBelow] = outlineAboveAndBelow(shot, {280, 40, 200, 200});
    EXPECT_GE(evenAbove, 2);  // 1.5 points outside the letters
    EXPECT_LE(std::abs(evenBelow - evenAbove), 1) << evenAbove << " above, " << evenBelow << " below";
}

TEST(TextControls, TheGradientRunsFromTheFirstColourAtTheBottomToTheSecondAtTheTop) {
    LabelDelegate delegate;
    testsupport::AppHarness app;
    ASSERT_TRUE(app.start(delegate));
    app.advance(0.1);
    const platform::Image shot = app.snapshot();
    // The filled pixels of the letter's middle column, top to bottom.
    const int x = 310 * 2;
    auto colourful = [](const std::uint8_t* p) { return std::abs(p[0] - p[2]) > 60 || p[1] > 200; };
    std::vector<const std::uint8_t*> fill;
    for (int y = 40; y < 320; ++y)
        if (colourful(shot.pixel(x, y))) fill.push_back(shot.pixel(x, y));
    ASSERT_GT(fill.size(), 60u);
    const std::uint8_t* top = fill.front();
    const std::uint8_t* bottom = fill.back();
    EXPECT_GT(top[2], 150);
    EXPECT_LT(top[0], 100);
    EXPECT_GT(bottom[0], 150);
    EXPECT_LT(bottom[2], 100);
}

TEST(TextControls, AButtonShowsItsLayoutTitleThroughAnOutlinedLabel) {
    registerShellLayoutTypes();
    auto layout = platform::parseLayout(
        R"({"view": {"type": "LMButton", "frame": [0, 0, 120, 40], "title": "GO",
            "font": {"name": "DejaVuSans-Bold", "size": 20},
            "attributes": {"outlineColor": "#FF0000", "drawThickerOutlineBottom": "true"}}})",
        nullptr);
    ASSERT_TRUE(layout.has_value());
    auto* button = dynamic_cast<LMButton*>(layout->view.get());
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->titleWithOutline, nullptr);
    EXPECT_EQ(button->titleWithOutline->superview(), button);
    EXPECT_EQ(button->titleWithOutline->text(), "GO");
    EXPECT_EQ(button->titleWithOutline->style.fontSize, 20);
    EXPECT_EQ(button->titleWithOutline->outlineColor(), (Color{1, 0, 0, 1}));
    EXPECT_TRUE(button->titleWithOutline->drawOutline);
    EXPECT_TRUE(button->titleWithOutline->drawThickerOutlineBottom);
    EXPECT_EQ(button->titleLabel()->superview(), nullptr);  // its own title label is gone

    button->setTitle("STOP");
    EXPECT_EQ(button->titleWithOutline->text(), "GO");
}

}  // namespace
