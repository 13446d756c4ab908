// The screen bases: the presentation guard lets one modal presentation run at a time and tells
// its caller (and the log) when it drops one; the remote switch decides whether the plain
// presentation goes through the guard; a pop-up's view fills a four-inch phone's screen, and the
// offer pop-up and the daily-bonus screen load through that adjustment.
#include "shell_fixture.h"

#include "base/screens/BaseViewController.h"
#include "app/MainMenuViewController.h"
#include "platform/device/device_profile.h"
#include "platform/host/device_screen.h"
#include "platform/ui/screen_metrics.h"
#include "progression/screens/DailyBonusViewController.h"
#include "progression/screens/PopUpPersonalizadoViewController.h"

namespace {

using shelltest::ShellTest;
using Guard = ShellTest;

std::shared_ptr<platform::ViewController> placeholder() {
    return std::make_shared<platform::ViewController>("PlaceholderScreen");
}

TEST_F(Guard, APresentationWithinTwoSecondsOfOneUnderWayIsDroppedAndReported) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.2);
    MainMenuViewController& menu = *delegate().controladorMainMenu;
    auto first = placeholder(), second = placeholder(), third = placeholder();
    ViewControllersPresentationManager& guard = ViewControllersPresentationManager::sharedInstance();

    // A request made while the first one still slides in is refused: the caller is told, the
    // log says so, nothing is shown and its completion never runs.
    bool firstDone = false, secondDone = false;
    EXPECT_TRUE(menu.presentModalViewController(first, true, [&] { firstDone = true; }));
    log.clear();
    EXPECT_FALSE(guard.presentModalViewController(second, false, first.get(), [&] { secondDone = true; }));
    EXPECT_TRUE(log.contains("presentation of PlaceholderScreen dropped")) << log.all();
    app.advance(0.5);
    EXPECT_TRUE(firstDone);
    EXPECT_FALSE(secondDone);
    EXPECT_EQ(menu.presentedViewController(), first.get());
    EXPECT_EQ(first->presentedViewController(), nullptr);

    // Once the first has completed, the next one goes through.
    EXPECT_TRUE(guard.presentModalViewController(second, false, first.get(), [&] { secondDone = true; }));
    app.advance(0.1);
    EXPECT_TRUE(secondDone);
    EXPECT_EQ(first->presentedViewController(), second.get());

    // A presentation that never completes (its presenter already presents one) shuts the guard
    // for 2 s at most: refused at 1.5 s, let through at 2.5 s.
    EXPECT_TRUE(guard.presentModalViewController(third, false, first.get()));
    app.advance(1.5);
    EXPECT_FALSE(guard.presentModalViewController(third, false, second.get()));
    app.advance(1.0);
    EXPECT_TRUE(guard.presentModalViewController(third, false, second.get()));
    app.advance(0.1);
    EXPECT_EQ(second->presentedViewController(), third.get());
}

TEST_F(Guard, TheRemoteSwitchDecidesWhetherPlainPresentationsAreGuarded) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.2);
    MainMenuViewController& menu = *delegate().controladorMainMenu;
    auto busy = placeholder(), plain = placeholder();
    // Something is under way in the guard.
    EXPECT_TRUE(ViewControllersPresentationManager::sharedInstance().presentModalViewController(placeholder(), false,
                                                                                              nullptr));
    // Switch off (the default): the plain form is never dropped; the completion form is.
    ASSERT_FALSE(RemoteConfig::sharedInstance().useViewControllerPresentManager);
    EXPECT_FALSE(menu.presentModalViewController(busy, true, [] {}));
    EXPECT_TRUE(menu.presentModalViewController(plain, true));
    app.advance(0.5);
    EXPECT_EQ(menu.presentedViewController(), plain.get());
    plain->dismiss(false);
    app.advance(0.1);
    // Switch on: the plain form goes through the guard too.
    RemoteConfig::sharedInstance().useViewControllerPresentManager = true;
    EXPECT_FALSE(menu.presentModalViewController(plain, true));
    app.advance(0.5);
    EXPECT_EQ(menu.presentedViewController(), nullptr);
    app.advance(2.0);
    EXPECT_TRUE(menu.presentModalViewController(plain, true));
}

TEST(PopUpBase, APopUpFillsAFourInchScreenAndIsLeftAloneElsewhere) {
    const platform::DeviceProfile before = platform::DeviceProfile::current();
    struct Case {
        platform::DeviceKind device;
        platform::Rect view, expected;
    } cases[] = {
        {platform::DeviceKind::Phone4, {10, 20, 320, 480}, {0, 0, 320, 568}},  // shorter: the screen's size
        {platform::DeviceKind::Phone4, {10, 20, 200, 568}, {0, 0, 200, 568}},  // as tall: only moved
        {platform::DeviceKind::Phone, {10, 20, 320, 480}, {10, 20, 320, 480}},
        {platform::DeviceKind::Pad, {10, 20, 320, 480}, {10, 20, 320, 480}},
    };
    for (const Case& c : cases) {
        platform::DeviceProfile::setCurrent(platform::DeviceProfile::make(c.device));
        platform::View view(c.view);
        BaseViewController::adjustView(&view);
        EXPECT_EQ(view.frame(), c.expected) << static_cast<int>(c.device);
    }
    platform::DeviceProfile::setCurrent(before);
}

// Loaded with no window to fit them afterwards, the offer pop-up and the daily-bonus screen show
// the pop-up base's adjustment on its own: on a four-inch phone the view, shorter than the
// screen, takes the screen's portrait size at the origin; on other phones the layout's frame.
using PopUpScreens = ShellTest;
TEST_F(PopUpScreens, TheOfferPopUpAndTheDailyBonusLoadThroughThePopUpAdjustment) {
    ASSERT_EQ(platform::Window::current(), nullptr);
    const platform::DeviceProfile deviceBefore = platform::DeviceProfile::current();
    const platform::ScreenMetrics metricsBefore = platform::ScreenMetrics::current();
    const struct {
        platform::DeviceKind device;
        platform::Rect expected;
    } cases[] = {
        {platform::DeviceKind::Phone4, {0, 0, 320, 568}},
        {platform::DeviceKind::Phone, {0, 0, 480, 320}},
    };
    for (const auto& c : cases) {
        const platform::DeviceProfile device = platform::DeviceProfile::make(c.device);
        platform::DeviceProfile::setCurrent(device);
        platform::ScreenMetrics::setCurrent(platform::screenMetricsFor(device));
        auto offer = std::make_shared<PopUpPersonalizadoViewController>("Offer", "A penguin", "GET IT",
                                                                        "dedozedezoz.superPenguin", nullptr);
        auto bonus = std::make_shared<DailyBonusViewController>(nullptr);
        EXPECT_EQ(offer->view()->frame(), c.expected) << "offer pop-up, device " << static_cast<int>(c.device);
        EXPECT_EQ(bonus->view()->frame(), c.expected) << "daily bonus, device " << static_cast<int>(c.device);
    }
    platform::ScreenMetrics::setCurrent(metricsBefore);
    platform::DeviceProfile::setCurrent(deviceBefore);
}

}  // namespace
