// View animations on the run loop's virtual clock.
#include <gtest/gtest.h>

#include "platform/ui/animation.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using platform::animate;
using platform::Rect;
using platform::View;

// Checks that an animation sets a view's model values at once while its presentation values catch
// up as the test advances the run loop. Completion blocks record when they ran and whether the
// animation finished, so the timing is exact and needs no real waiting.
class AnimationTest : public UiTest {
protected:
    std::shared_ptr<View> view = std::make_shared<View>(Rect{0, 0, 100, 50});
};

TEST_F(AnimationTest, MovesLinearlyAndCompletesAtItsEnd) {
    std::vector<std::pair<double, bool>> done;
    animate(2.0, [&] {
        view->setFrame({200, 100, 100, 50});
        view->setAlpha(0);
    }, [&](bool finished) { done.emplace_back(clock.now(), finished); });

    EXPECT_EQ(view->frame(), (Rect{200, 100, 100, 50}));  // the model jumps to the end at once
    EXPECT_EQ(view->presentationFrame(), (Rect{0, 0, 100, 50}));
    loop.advance(0.5);
    // A quarter of the two seconds has passed: x is 200 * 0.25 = 50, y is 100 * 0.25 = 25, and
    // alpha is 1 - 0.25 = 0.75.
    EXPECT_EQ(view->presentationFrame(), (Rect{50, 25, 100, 50}));
    EXPECT_FLOAT_EQ(view->presentationAlpha(), 0.75f);
    // Brings the total to 1.99 s, just short of the end.
    loop.advance(1.49);
    EXPECT_TRUE(done.empty());
    loop.advance(0.01);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_DOUBLE_EQ(done[0].first, 1002.0);
    EXPECT_TRUE(done[0].second);
    EXPECT_EQ(view->presentationFrame(), view->frame());
}

TEST_F(AnimationTest, DelayHoldsTheStartAndTheCompletion) {
    double doneAt = 0;
    animate(1.0, [&] { view->setAlpha(0.5f); }, [&](bool) { doneAt = clock.now(); }, 0.5);
    loop.advance(0.5);
    EXPECT_FLOAT_EQ(view->presentationAlpha(), 1.f);
    loop.advance(0.5);
    // One second in, less the 0.5 s delay, is half of the fade from 1 to 0.5.
    EXPECT_FLOAT_EQ(view->presentationAlpha(), 0.75f);
    loop.advance(0.5);
    EXPECT_DOUBLE_EQ(doneAt, 1001.5);
}

TEST_F(AnimationTest, ALaterChangeTakesOverFromWhereTheViewIsShown) {
    std::vector<bool> finished;
    animate(1.0, [&] { view->setFrame({100, 0, 100, 50}); }, [&](bool f) { finished.push_back(f); });
    loop.advance(0.5);
    animate(1.0, [&] { view->setFrame({0, 0, 100, 50}); }, [&](bool f) { finished.push_back(f); });
    EXPECT_EQ(view->presentationFrame().origin.x, 50);
    loop.advance(0.5);
    // Halfway from the 50 shown at the takeover, not from the first animation's target of 100.
    EXPECT_EQ(view->presentationFrame().origin.x, 25);
    loop.advance(0.5);
    // The replaced animation still gets its completion call, with false.
    EXPECT_EQ(finished, (std::vector<bool>{false, true}));
}

TEST_F(AnimationTest, ZeroDurationCompletesOnTheNextTurnNotInsideTheCall) {
    bool done = false;
    animate(0, [&] { view->setCenter({10, 10}); }, [&](bool) { done = true; });
    EXPECT_FALSE(done);
    // Centre (10, 10) less half of 100 by 50 gives the origin (-40, -15).
    EXPECT_EQ(view->presentationFrame(), (Rect{-40, -15, 100, 50}));
    loop.runOnce();
    EXPECT_TRUE(done);
}

}  // namespace
}  // namespace uitest
