// Screens: life cycle, modal presentation and dismissal (one screen and a chain of two),
// refusals, the navigation stack, and what the window draws of screens under others.
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/navigation_controller.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using platform::NavigationController;
using Journal = std::vector<std::string>;

// Drives screens through a window and a loop whose time the tests advance by hand, and checks the
// order of the appearance calls that each JournalScreen writes into a shared journal. Presenting
// and dismissing make the "will" calls at once; the "did" calls and completions wait for the next
// turn of the loop, or for the end of a 0.3 second slide when animated. Tests start with the root
// already shown and the journal empty, so they expect only the calls they cause. The later tests
// count taps and recorded fills instead of calls.
class PresentationTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        root = std::make_shared<JournalScreen>("root", journal);
        window->setRootViewController(root);
        // The root's didAppear arrives on this turn. Clearing the journal without it would leave
        // that call to show up in a test's own expectations.
        loop.runOnce();
        journal.clear();
    }
    std::shared_ptr<JournalScreen> screen(const std::string& name) { return std::make_shared<JournalScreen>(name, journal); }

    // One list for all the screens, so that the order of calls between two screens can be checked
    // as well as the order within one.
    Journal journal;
    std::shared_ptr<JournalScreen> root;
};

TEST_F(PresentationTest, RootScreenLoadsAndAppears) {
    // A journal and a window of its own, since SetUp has already shown the root in the shared ones
    // and thrown its calls away.
    Journal fresh;
    auto first = std::make_shared<JournalScreen>("first", fresh);
    platform::Window other;
    other.setRootViewController(first);
    // Loading and willAppear happen inside setRootViewController; didAppear needs a turn of the
    // loop even though nothing is animated.
    EXPECT_EQ(fresh, (Journal{"first.load", "first.willAppear"}));
    loop.runOnce();
    EXPECT_EQ(fresh, (Journal{"first.load", "first.willAppear", "first.didAppear"}));
    EXPECT_EQ(first->view()->frame(), other.bounds());
}

TEST_F(PresentationTest, AnimatedPresentationCompletesAfterTheSlide) {
    auto shop = screen("shop");
    int completions = 0;
    root->present(shop, true, [&] {
        // Written into the same journal as the screens' calls, which lets the test see that the
        // completion comes after both "did" calls.
        journal.push_back("completion");
        ++completions;
    });
    EXPECT_EQ(journal, (Journal{"shop.load", "root.willDisappear", "shop.willAppear"}));
    // The links between the two screens, and the window's top screen, change as soon as present is
    // called, not when the slide ends.
    EXPECT_EQ(root->presentedViewController(), shop.get());
    EXPECT_EQ(shop->presentingViewController(), root.get());
    EXPECT_EQ(window->topViewController(), shop.get());

    loop.advance(0.15);  // half way: the screen is sliding up from the bottom
    EXPECT_EQ(completions, 0);
    // The window is 320 high, so half way through the 0.3 seconds the view has 160 still to climb.
    // presentationFrame gives the place during the animation.
    EXPECT_NEAR(shop->view()->presentationFrame().origin.y, 160, 0.5);
    loop.advance(0.15);
    EXPECT_EQ(journal, (Journal{"shop.load", "root.willDisappear", "shop.willAppear", "root.didDisappear",
                                "shop.didAppear", "completion"}));
    EXPECT_EQ(shop->view()->presentationFrame(), window->bounds());
}

TEST_F(PresentationTest, UnanimatedPresentationCompletesOnTheNextTurnOfTheLoop) {
    auto shop = screen("shop");
    bool done = false;
    root->present(shop, false, [&] { done = true; });
    EXPECT_FALSE(done);  // never inside the call that asked
    loop.runOnce();
    EXPECT_TRUE(done);
    EXPECT_EQ(journal.back(), "shop.didAppear");
}

TEST_F(PresentationTest, DismissingTheBottomOfAChainOfTwoDismissesBoth) {
    auto menu = screen("menu"), world = screen("world");
    std::vector<std::string> completions;
    root->present(menu, true, [&] { completions.push_back("menu shown"); });
    // Lets the first slide finish, so that menu is fully shown before it presents a screen itself.
    loop.advance(0.3);
    menu->present(world, true, [&] { completions.push_back("world shown"); });
    loop.advance(0.3);
    EXPECT_EQ(window->topViewController(), world.get());
    journal.clear();

    // Asked of root, at the bottom of the chain, so everything above it goes: world, and menu with
    // it.
    root->dismiss(true, [&] { completions.push_back("dismissed"); });
    // Only the top screen leaves visibly; the one in between had already disappeared.
    EXPECT_EQ(journal, (Journal{"world.willDisappear", "root.willAppear"}));
    // The whole chain is unlinked at once, while world is still sliding out.
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(menu->presentedViewController(), nullptr);
    EXPECT_EQ(world->presentingViewController(), nullptr);
    EXPECT_EQ(window->topViewController(), root.get());
    // Just short of the 0.3 second slide, so there are still only the two earlier completions; the
    // last hundredth of a second brings the third.
    loop.advance(0.29);
    EXPECT_EQ(completions.size(), 2u);
    loop.advance(0.01);
    EXPECT_EQ(journal, (Journal{"world.willDisappear", "root.willAppear", "world.didDisappear", "root.didAppear"}));
    EXPECT_EQ(completions, (std::vector<std::string>{"menu shown", "world shown", "dismissed"}));
}

TEST_F(PresentationTest, APresentedScreenDismissesItselfThroughItsPresenter) {
    auto menu = screen("menu"), world = screen("world");
    root->present(menu, false);
    loop.runOnce();
    menu->present(world, false);
    loop.runOnce();
    journal.clear();

    // world presents nothing itself, so the call takes world away. Only menu, directly under it,
    // appears again; root stays covered and gets no calls.
    world->dismiss(false);
    loop.runOnce();
    EXPECT_EQ(journal, (Journal{"world.willDisappear", "menu.willAppear", "world.didDisappear", "menu.didAppear"}));
    EXPECT_EQ(window->topViewController(), menu.get());
}

TEST_F(PresentationTest, RefusedPresentationsLogAndNeverComplete) {
    auto first = screen("first"), second = screen("second");
    root->present(first, false);
    bool ran = false;
    root->present(second, false, [&] { ran = true; });  // root already presents a screen
    first->present(root, false, [&] { ran = true; });   // root is already on screen
    // Much longer than a 0.3 second slide, so a completion that was merely late would have run by
    // now.
    loop.advance(1);
    EXPECT_FALSE(ran);
    EXPECT_EQ(window->topViewController(), first.get());
    EXPECT_TRUE(logged("cannot present"));
}

TEST_F(PresentationTest, DismissThenPresentInOneTurnShowsTheNewScreen) {
    auto login = screen("login"), flow = screen("flow");
    root->present(login, false);
    loop.runOnce();
    // No turn of the loop follows before the next present. That one is accepted because dismiss
    // clears root's presented screen at once; otherwise it would be refused as in the test above.
    root->dismiss(false);
    root->present(flow, true);
    loop.advance(0.3);
    EXPECT_EQ(window->topViewController(), flow.get());
    // The last entry is the new screen's, so the calls still owed to login do not arrive after it.
    EXPECT_EQ(journal.back(), "flow.didAppear");
}

TEST_F(PresentationTest, NavigationStackGivesAppearanceCallsToItsTopScreen) {
    auto list = screen("list");
    // The navigation controller is a plain one that writes nothing to the journal, so the entries
    // below come from the screens it holds.
    auto nav = std::make_shared<NavigationController>(list);
    root->present(nav, false);
    loop.runOnce();
    // Presenting the controller loads list and gives it the appearance calls, in the same order as
    // for a screen presented directly.
    EXPECT_EQ(journal, (Journal{"list.load", "root.willDisappear", "list.willAppear", "root.didDisappear", "list.didAppear"}));
    journal.clear();

    auto detail = screen("detail"), more = screen("more");
    nav->push(detail, true);
    EXPECT_EQ(list->navigationController(), nav.get());
    // The animated push needs the full slide before the next push; the one without animation below
    // needs only a turn of the loop.
    loop.advance(0.3);
    nav->push(more, false);
    loop.runOnce();
    EXPECT_EQ(nav->topViewController(), more.get());
    EXPECT_EQ(journal, (Journal{"detail.load", "list.willDisappear", "detail.willAppear", "list.didDisappear",
                                "detail.didAppear", "more.load", "detail.willDisappear", "more.willAppear",
                                "detail.didDisappear", "more.didAppear"}));
    // Three screens are on the stack, but only the top one's view is kept in the controller's
    // view.
    EXPECT_EQ(nav->view()->subviews().size(), 1u);
    journal.clear();

    auto popped = nav->popToRoot(false);
    loop.runOnce();
    EXPECT_EQ(popped.size(), 2u);
    EXPECT_EQ(nav->topViewController(), list.get());
    // detail is popped too but gets no calls, since it had already disappeared when more covered
    // it.
    EXPECT_EQ(journal, (Journal{"more.willDisappear", "list.willAppear", "more.didDisappear", "list.didAppear"}));
    EXPECT_EQ(nav->pop(false), nullptr);  // the root stays
}

// A screen whose whole view is a button that counts its taps.
class TapScreen : public platform::ViewController {
public:
    int taps = 0;
    // The button becomes the view itself and fills the screen, so a tap in the middle of the
    // window reaches whichever TapScreen is on top.
    void loadView() override {
        auto button = std::make_shared<platform::Button>(platform::ScreenMetrics::current().bounds());
        button->addAction(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { ++taps; });
        setView(button);
    }
};

// While a screen slides in or out (presented, dismissed, pushed or popped, animated), a finger
// that goes down is dropped, whatever lies under it: the screen on its way in, or the one it
// leaves; once the slide is over, a tap lands. A screen changed without an animation takes taps
// at once.
TEST_F(PresentationTest, TouchesDuringAScreensTransitionAreDropped) {
    auto under = std::make_shared<TapScreen>(), over = std::make_shared<TapScreen>();
    window->setRootViewController(under);
    loop.runOnce();
    const platform::Point middle = window->bounds().center();
    // Five taps through the slide, a twentieth of a second apart, then the slide's end.
    const auto tapThroughTheSlide = [&] {
        // The taps fall at 0, 0.05, 0.10, 0.15 and 0.20 seconds, all within the 0.3 second slide.
        // The loop ends the round at 0.25, and the further 0.1 brings it to 0.35, past the end.
        for (int i = 0; i < 5; ++i) {
            window->tap(middle, 10 + i);
            loop.advance(0.05);
        }
        loop.advance(0.1);
    };
    under->present(over, true);
    tapThroughTheSlide();
    // The sum of both counters, so that a tap landing on either screen would be noticed.
    EXPECT_EQ(under->taps + over->taps, 0) << "presented";
    window->tap(middle);
    EXPECT_EQ(over->taps, 1);
    under->dismiss(true);
    tapThroughTheSlide();
    // Still 1, from the tap that landed before the dismissal; the five during the slide added
    // nothing.
    EXPECT_EQ(under->taps + over->taps, 1) << "dismissed";
    window->tap(middle);
    EXPECT_EQ(under->taps, 1);

    // New screens, so the counters start again from zero for the navigation controller.
    auto list = std::make_shared<TapScreen>(), detail = std::make_shared<TapScreen>();
    auto nav = std::make_shared<NavigationController>(list);
    window->setRootViewController(nav);
    loop.runOnce();
    nav->push(detail, true);
    tapThroughTheSlide();
    EXPECT_EQ(list->taps + detail->taps, 0) << "pushed";
    window->tap(middle);
    EXPECT_EQ(detail->taps, 1);
    nav->pop(true);
    tapThroughTheSlide();
    EXPECT_EQ(list->taps + detail->taps, 1) << "popped";
    window->tap(middle);
    EXPECT_EQ(list->taps, 1);

    auto plain = std::make_shared<TapScreen>();
    nav->present(plain, false);
    // Sent straight after present, with no turn of the loop between, so the new screen takes
    // touches even before its didAppear.
    window->tap(middle);
    EXPECT_EQ(plain->taps, 1) << "presented without an animation";
}

// A canvas that keeps the colours filled, in order, and draws nothing.
class FillJournal final : public platform::Canvas {
public:
    std::vector<float> reds;  // each fill's red, which tells the views below apart
    // Only red is kept, so the rectangle and the alpha of a fill leave no trace in the journal.
    void fillRect(const platform::Rect&, platform::Color color) override { reds.push_back(color.r); }
    void drawImage(const std::string&, const platform::Rect&) override {}
    void drawPicture(const std::shared_ptr<const platform::Image>&, const platform::Rect&) override {}
    std::optional<platform::Size> imageSize(const std::string&) override { return std::nullopt; }
    void drawText(const std::string&, const platform::TextStyle&, const platform::Rect&) override {}
    platform::Size measureText(const std::string&, const platform::TextStyle&, float) override { return {}; }
    // Movement, alpha and clipping are ignored from here down. The journal therefore shows which
    // fills the window asked for and in what order, not what would be visible of them.
    void save() override {}
    void restore() override {}
    void translate(float, float) override {}
    void rotate(float) override {}
    void multiplyAlpha(float) override {}
    void clipTo(const platform::Rect&) override {}
};

TEST_F(PresentationTest, AScreenHidingTheWholeWindowLeavesTheScreensUnderItUndrawn) {
    using platform::Color;
    // Four different reds, one for each background, so that a recorded fill names its view. They
    // are passed on unchanged, which lets the floats be compared exactly.
    constexpr float kWindow = 0.1f, kRoot = 0.2f, kTop = 0.3f, kPanel = 0.4f;
    window->backgroundColor = {kWindow, 0, 0, 1};
    root->view()->setBackgroundColor({kRoot, 0, 0, 1});
    // The root screen, opaque, hides the window's own background in every case.
    const std::vector<float> all{kRoot, kTop, kPanel}, topOnly{kTop, kPanel}, panelOnly{kPanel};
    struct Case {
        const char* name;
        // Called once the top screen's view and its panel have opaque backgrounds and the panel
        // its small frame, so each case states only what it changes.
        std::function<void(platform::View& top, platform::View& panel)> set;
        std::vector<float> fills;
    };
    // The root is skipped only when something fully opaque covers the whole window: a background
    // at alpha 0.5 or a view at 0.99 is enough to have it drawn again.
    const Case cases[] = {
        {"opaque screen over all", [](auto&, auto&) {}, topOnly},
        {"half-transparent background", [](auto& top, auto&) { top.setBackgroundColor({kTop, 0, 0, 0.5f}); }, all},
        {"screen faded a little", [](auto& top, auto&) { top.setAlpha(0.99f); }, all},
        {"clear screen, opaque panel over all",
         [](auto& top, auto& panel) {
             // A clear background is not filled at all, so kTop is missing from the fills expected
             // in this case and the two after it.
             top.setBackgroundColor(Color::clear());
             panel.setFrame({0, 0, 480, 320});
         },
         panelOnly},
        {"clear screen, panel short of the bottom",
         [](auto& top, auto& panel) {
             top.setBackgroundColor(Color::clear());
             // One point short of the window's 320, which leaves a strip where the root shows
             // through, so the root has to be drawn.
             panel.setFrame({0, 0, 480, 319});
         },
         std::vector<float>{kRoot, kPanel}},
        {"clear screen, hidden panel over all",
         [](auto& top, auto& panel) {
             top.setBackgroundColor(Color::clear());
             panel.setFrame({0, 0, 480, 320});
             // A hidden panel neither covers the root nor is filled itself, so only the root's
             // colour is left.
             panel.setHidden(true);
         },
         std::vector<float>{kRoot}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen for each case, so that no change made by one case carries over to the next.
        auto top = screen("top");
        top->view()->setBackgroundColor({kTop, 0, 0, 1});
        auto panel = std::make_shared<platform::View>(platform::Rect{10, 10, 100, 100});
        panel->setBackgroundColor({kPanel, 0, 0, 1});
        top->view()->addSubview(panel);
        c.set(*top->view(), *panel);
        root->present(top, false);
        // Completes the presentation. While a screen is still sliding in, what lies under it is
        // drawn as well, as the end of this test shows.
        loop.runOnce();
        FillJournal canvas;
        window->draw(canvas);
        EXPECT_EQ(canvas.reds, c.fills);
        // Without this, root would still be presenting a screen and would refuse the next case's.
        root->dismiss(false);
        loop.runOnce();
    }

    // A screen sliding in shows what is under it until it covers the window.
    auto top = screen("top");
    top->view()->setBackgroundColor({kTop, 0, 0, 1});
    root->present(top, true);
    loop.advance(0.15);
    FillJournal sliding;
    window->draw(sliding);
    // Fills come from back to front: the root first, then the screen half way up over it.
    EXPECT_EQ(sliding.reds, (std::vector<float>{kRoot, kTop}));
    loop.advance(0.15);
    FillJournal shown;
    window->draw(shown);
    EXPECT_EQ(shown.reds, (std::vector<float>{kTop}));
    // Without a screen over the whole window, its background is drawn.
    root->view()->setBackgroundColor({kRoot, 0, 0, 0.5f});
    top->dismiss(false);
    loop.runOnce();
    FillJournal bare;
    window->draw(bare);
    // The root's background now has alpha 0.5 and no longer hides the window's, so the window's
    // colour is filled first and the root's over it.
    EXPECT_EQ(bare.reds, (std::vector<float>{kWindow, kRoot}));
}

}  // namespace
}  // namespace uitest
