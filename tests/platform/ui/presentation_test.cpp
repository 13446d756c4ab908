// Screens: life cycle, modal presentation and dismissal (one screen and a chain of two),
// refusals, and the navigation stack.
#include <gtest/gtest.h>

#include "platform/ui/navigation_controller.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using platform::NavigationController;
using Journal = std::vector<std::string>;

class PresentationTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        root = std::make_shared<JournalScreen>("root", journal);
        window->setRootViewController(root);
        loop.runOnce();
        journal.clear();
    }
    std::shared_ptr<JournalScreen> screen(const std::string& name) { return std::make_shared<JournalScreen>(name, journal); }

    Journal journal;
    std::shared_ptr<JournalScreen> root;
};

TEST_F(PresentationTest, RootScreenLoadsAndAppears) {
    Journal fresh;
    auto first = std::make_shared<JournalScreen>("first", fresh);
    platform::Window other;
    other.setRootViewController(first);
    EXPECT_EQ(fresh, (Journal{"first.load", "first.willAppear"}));
    loop.runOnce();
    EXPECT_EQ(fresh, (Journal{"first.load", "first.willAppear", "first.didAppear"}));
    EXPECT_EQ(first->view()->frame(), other.bounds());
}

TEST_F(PresentationTest, AnimatedPresentationCompletesAfterTheSlide) {
    auto shop = screen("shop");
    int completions = 0;
    root->present(shop, true, [&] {
        journal.push_back("completion");
        ++completions;
    });
    EXPECT_EQ(journal, (Journal{"shop.load", "root.willDisappear", "shop.willAppear"}));
    EXPECT_EQ(root->presentedViewController(), shop.get());
    EXPECT_EQ(shop->presentingViewController(), root.get());
    EXPECT_EQ(window->topViewController(), shop.get());

    loop.advance(0.15);  // half way: the screen is sliding up from the bottom
    EXPECT_EQ(completions, 0);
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
    loop.advance(0.3);
    menu->present(world, true, [&] { completions.push_back("world shown"); });
    loop.advance(0.3);
    EXPECT_EQ(window->topViewController(), world.get());
    journal.clear();

    root->dismiss(true, [&] { completions.push_back("dismissed"); });
    // Only the top screen leaves visibly; the one in between had already disappeared.
    EXPECT_EQ(journal, (Journal{"world.willDisappear", "root.willAppear"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(menu->presentedViewController(), nullptr);
    EXPECT_EQ(world->presentingViewController(), nullptr);
    EXPECT_EQ(window->topViewController(), root.get());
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
    loop.advance(1);
    EXPECT_FALSE(ran);
    EXPECT_EQ(window->topViewController(), first.get());
    EXPECT_TRUE(logged("cannot present"));
}

TEST_F(PresentationTest, DismissThenPresentInOneTurnShowsTheNewScreen) {
    auto login = screen("login"), flow = screen("flow");
    root->present(login, false);
    loop.runOnce();
    root->dismiss(false);
    root->present(flow, true);
    loop.advance(0.3);
    EXPECT_EQ(window->topViewController(), flow.get());
    EXPECT_EQ(journal.back(), "flow.didAppear");
}

TEST_F(PresentationTest, NavigationStackGivesAppearanceCallsToItsTopScreen) {
    auto list = screen("list");
    auto nav = std::make_shared<NavigationController>(list);
    root->present(nav, false);
    loop.runOnce();
    EXPECT_EQ(journal, (Journal{"list.load", "root.willDisappear", "list.willAppear", "root.didDisappear", "list.didAppear"}));
    journal.clear();

    auto detail = screen("detail"), more = screen("more");
    nav->push(detail, true);
    EXPECT_EQ(list->navigationController(), nav.get());
    loop.advance(0.3);
    nav->push(more, false);
    loop.runOnce();
    EXPECT_EQ(nav->topViewController(), more.get());
    EXPECT_EQ(journal, (Journal{"detail.load", "list.willDisappear", "detail.willAppear", "list.didDisappear",
                                "detail.didAppear", "more.load", "detail.willDisappear", "more.willAppear",
                                "detail.didDisappear", "more.didAppear"}));
    EXPECT_EQ(nav->view()->subviews().size(), 1u);
    journal.clear();

    auto popped = nav->popToRoot(false);
    loop.runOnce();
    EXPECT_EQ(popped.size(), 2u);
    EXPECT_EQ(nav->topViewController(), list.get());
    EXPECT_EQ(journal, (Journal{"more.willDisappear", "list.willAppear", "more.didDisappear", "list.didAppear"}));
    EXPECT_EQ(nav->pop(false), nullptr);  // the root stays
}

}  // namespace
}  // namespace uitest
