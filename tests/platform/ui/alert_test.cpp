// Alerts: order of buttons, answers by index and by finger, stacking, and blocking the screen.
#include <gtest/gtest.h>

#include "platform/ui/alert.h"
#include "platform/device/device_profile.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/text_rasterizer.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using namespace platform;

class Answers : public AlertDelegate {
public:
    void alertButtonClicked(Alert& alert, int index) override { clicked.emplace_back(alert.title(), index); }
    void alertDidDismiss(Alert& alert, int index) override { dismissed.emplace_back(alert.title(), index); }
    std::vector<std::pair<std::string, int>> clicked, dismissed;
};

Button* buttonTitled(View& root, const std::string& title) {
    if (auto* b = dynamic_cast<Button*>(&root); b && b->currentTitle() == title) return b;
    for (const auto& child : root.subviews())
        if (Button* found = buttonTitled(*child, title)) return found;
    return nullptr;
}

class AlertTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        screen = std::make_shared<ViewController>();
        window->setRootViewController(screen);
        behind = std::make_shared<Button>(window->bounds());
        behind->addAction(ControlEvent::TouchUpInside, [this](Control&) { ++behindFired; });
        screen->view()->addSubview(behind);
    }
    Answers answers;
    std::shared_ptr<ViewController> screen;
    std::shared_ptr<Button> behind;
    int behindFired = 0;
};

TEST_F(AlertTest, ButtonsAreIndexedCancelFirstAndAnsweredByIndex) {
    auto alert = Alert::make("This world is locked", "You need 30 stars.", &answers, "OK", {"Get it now"});
    EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"OK", "Get it now"}));
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    alert->show();
    ASSERT_EQ(window->topAlert(), alert.get());

    EXPECT_FALSE(alert->clickButton(2));
    EXPECT_TRUE(alert->clickButton(1));
    EXPECT_EQ(answers.clicked, (std::vector<std::pair<std::string, int>>{{"This world is locked", 1}}));
    EXPECT_EQ(window->topAlert(), nullptr);
    EXPECT_TRUE(answers.dismissed.empty());  // told after the press, on the run loop
    loop.runOnce();
    EXPECT_EQ(answers.dismissed, (std::vector<std::pair<std::string, int>>{{"This world is locked", 1}}));
    EXPECT_FALSE(alert->clickButton(0));  // no longer on show
}

TEST_F(AlertTest, WithoutACancelButtonTheOthersStartAtZero) {
    auto alert = Alert::make("Wrong Version", "Please upgrade.", nullptr, "", {"Ok"});
    EXPECT_EQ(alert->cancelButtonIndex(), -1);
    EXPECT_EQ(alert->numberOfButtons(), 1);
    alert->show();
    EXPECT_TRUE(alert->clickButton(0));  // no delegate: just goes away
    EXPECT_EQ(window->alertCount(), 0u);
}

TEST_F(AlertTest, AnAlertBlocksTheScreenAndAnswersAFinger) {
    auto alert = Alert::make("Failed to connect", "Unable to connect to the store.", &answers, "Cancel", {"Retry"});
    alert->show();
    window->tap({5, 5});  // the screen's button is under the alert's backdrop
    EXPECT_EQ(behindFired, 0);
    EXPECT_EQ(window->topAlert(), alert.get());

    Button* retry = buttonTitled(*alert->view(), "Retry");
    ASSERT_NE(retry, nullptr);
    window->tap(retry->convertToWindow(retry->bounds().center()));
    EXPECT_EQ(answers.clicked, (std::vector<std::pair<std::string, int>>{{"Failed to connect", 1}}));
    window->tap({5, 5});
    EXPECT_EQ(behindFired, 1);
}

// A click that began before the alert came up is the screen's, never the alert's: a finger that
// went down on the screen's button (or a click the host stamps with an earlier time) presses no
// button of an alert that popped up under it. The back button presses the declining button, which
// an alert may name when its cancel button accepts.
TEST_F(AlertTest, ClicksFromBeforeItAppearedAndTheBackButtonNeverAcceptIt) {
    auto offer = Alert::make("Unlock Super Dozivuz!", "...", &answers, "Get it!", {"No Thanks"});
    // The finger is down on the screen's button when the offer comes up; it lifts over "Get it!".
    window->touchBegan(1, {5, 5});
    clock.advance(0.2);
    offer->show();
    Button* getIt = buttonTitled(*offer->view(), "Get it!");
    ASSERT_NE(getIt, nullptr);
    const Point onGetIt = getIt->convertToWindow(getIt->bounds().center());
    window->touchEnded(1, onGetIt);
    EXPECT_TRUE(answers.clicked.empty());
    // A click the host saw going down a moment before the offer appeared, handed over after it.
    clock.advance(0.2);
    window->touchBegan(2, onGetIt, clock.now() - 0.3);
    window->touchEnded(2, onGetIt);
    EXPECT_TRUE(answers.clicked.empty());
    EXPECT_EQ(window->topAlert(), offer.get());
    // The back button says no thanks.
    offer->setBackButtonIndex(1);
    EXPECT_TRUE(window->backAction());
    EXPECT_EQ(answers.clicked, (std::vector<std::pair<std::string, int>>{{"Unlock Super Dozivuz!", 1}}));
    // A click that begins on a shown alert presses it.
    auto again = Alert::make("Unlock Super Dozivuz!", "...", &answers, "Get it!", {"No Thanks"});
    again->show();
    Button* getItAgain = buttonTitled(*again->view(), "Get it!");
    window->tap(getItAgain->convertToWindow(getItAgain->bounds().center()));
    EXPECT_EQ(answers.clicked.back(), (std::pair<std::string, int>{"Unlock Super Dozivuz!", 0}));
}

// An offer that comes up on its own keeps the click it took from the screen under it as it came
// up (a click that went down a moment before it appeared, handed over after, landing beside its
// box or on its texts): declined with "No Thanks" or the back button, the click goes on to the
// button it was meant for; accepted, or declined once that button has gone, it goes nowhere; an
// alert that does not pass clicks on keeps none. A click that begins once the offer is up is the
// offer's, wherever it lands: declining it presses nothing behind.
TEST_F(AlertTest, ADeclinedOfferLetsTheClickItTookGoOn) {
    enum class Answer { NoThanks, Back, GetIt };
    const struct {
        const char* name;
        bool passesOn;
        bool onTheBox;
        bool onceUp;  // the click begins after the offer came up
        bool buttonGone;
        Answer answer;
        int fired;
    } cases[] = {
        {"no thanks", true, false, false, false, Answer::NoThanks, 1},
        {"back button", true, false, false, false, Answer::Back, 1},
        {"get it", true, false, false, false, Answer::GetIt, 0},
        {"an alert that keeps no click", false, false, false, false, Answer::NoThanks, 0},
        {"the click it took, on the box's text", true, true, false, false, Answer::NoThanks, 1},
        {"a click on the box's text once it is up", true, true, true, false, Answer::NoThanks, 0},
        {"a click beside the box once it is up", true, false, true, false, Answer::Back, 0},
        {"the button has gone", true, false, false, true, Answer::NoThanks, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        behindFired = 0;
        if (!behind->superview()) screen->view()->addSubview(behind);
        auto offer = Alert::make("Unlock Kids Mode!", "...", &answers, "Get it!", {"No Thanks"});
        offer->setBackButtonIndex(1);
        offer->setPassesClickOnWhenDeclined(c.passesOn);
        clock.advance(0.5);
        offer->show();
        Point at{5, 5};
        if (c.onTheBox) {
            View* title = offer->view()->subviews().front()->subviews().front().get();
            at = title->convertToWindow(title->bounds().center());
            ASSERT_EQ(dynamic_cast<Button*>(window->hitTest(at)), nullptr);
        }
        // The host hands the click over once the offer is up; it went down before, or after.
        clock.advance(0.1);
        window->touchBegan(1, at, c.onceUp ? clock.now() : clock.now() - 0.2);
        window->touchEnded(1, at);
        EXPECT_EQ(behindFired, 0) << "the alert takes the click";
        // Meanwhile another button may have taken the place of the one the click was meant for.
        int otherFired = 0;
        auto other = std::make_shared<Button>(window->bounds());
        other->addAction(ControlEvent::TouchUpInside, [&](Control&) { ++otherFired; });
        if (c.buttonGone) {
            behind->removeFromSuperview();
            screen->view()->addSubview(other);
        }
        if (c.answer == Answer::Back) EXPECT_TRUE(window->backAction());
        else EXPECT_TRUE(offer->clickButton(c.answer == Answer::GetIt ? 0 : 1));
        loop.runOnce();
        EXPECT_EQ(behindFired, c.fired);
        EXPECT_EQ(otherFired, 0);
        EXPECT_EQ(window->topAlert(), nullptr);
        other->removeFromSuperview();
    }
}

TEST_F(AlertTest, TheLastShownIsOnTopAndTheEarlierOneComesBack) {
    auto first = Alert::make("First", "", &answers, "OK");
    auto second = Alert::make("Second", "", &answers, "OK");
    first->show();
    second->show();
    EXPECT_EQ(window->topAlert(), second.get());
    second->clickButton(0);
    EXPECT_EQ(window->topAlert(), first.get());
    first->dismiss(0);  // from code: no "clicked" call
    EXPECT_EQ(window->topAlert(), nullptr);
    EXPECT_EQ(answers.clicked.size(), 1u);
}

// Every alert fits the window of every device the game runs as, whatever its message holds: the
// box lies inside the window, each text inside the box and drawn whole within its label (a
// message too long for the smallest screen is set smaller, then ends in "..."), and each button
// inside the box, pressed by a finger on it. Messages of one to eight long paragraphs (the
// damaged-profile alert joins one for each file), with one, two and three buttons.
TEST_F(AlertTest, EveryAlertFitsTheWindowOfEveryDeviceWithItsButtonsReachable) {
    const std::string paragraph =
        "Your progress was damaged and no good copy was left: world 1 level 2's best time, the count of Win 250 "
        "games and 5 more went back to their defaults; everything else was kept.";
    const std::vector<std::vector<std::string>> buttonSets{{"OK"}, {"No", "Yes"}, {"Cancel", "One", "Two"}};
    for (const platform::DeviceKind kind : {platform::DeviceKind::Phone, platform::DeviceKind::Phone4, platform::DeviceKind::Pad}) {
        const platform::DeviceProfile device = platform::DeviceProfile::make(kind);
        const ScreenMetrics metrics{device.idiom == platform::DeviceIdiom::Pad ? Idiom::Pad : Idiom::Phone,
                                    {device.landscapePoints.width, device.landscapePoints.height}, device.scale};
        ScreenMetrics::setCurrent(metrics);
        window = std::make_unique<Window>(metrics);
        window->setRootViewController(std::make_shared<ViewController>());
        const Rect bounds = window->bounds();
        for (int paragraphs = 1; paragraphs <= 8; ++paragraphs) {
            std::string message;
            for (int p = 0; p < paragraphs; ++p) message += (p ? "\n\n" : "") + paragraph;
            for (const auto& buttons : buttonSets) {
                SCOPED_TRACE(device.name + ", " + std::to_string(paragraphs) + " paragraphs, " +
                             std::to_string(buttons.size()) + " buttons");
                std::vector<std::string> others(buttons.begin() + 1, buttons.end());
                auto alert = Alert::make("Your saved game", message, &answers, buttons[0], others);
                alert->show();
                ASSERT_EQ(window->topAlert(), alert.get());
                const View& box = *alert->view()->subviews().at(0);
                const Rect frame = box.frame();
                EXPECT_TRUE(bounds.contains(frame)) << "the box lies inside the window";
                std::vector<Button*> found;
                for (const auto& child : box.subviews()) {
                    const Rect f = child->frame();
                    EXPECT_TRUE(box.bounds().contains(f)) << "each text and button lies inside the box";
                    if (auto* label = dynamic_cast<Label*>(child.get())) {
                        const float drawn = TextRasterizer::shared().measure(label->text(), label->style, metrics.scale, f.size.width).height;
                        EXPECT_LE(drawn, f.size.height + 0.5f) << label->text();
                    }
                    if (auto* button = dynamic_cast<Button*>(child.get())) found.push_back(button);
                }
                ASSERT_EQ(found.size(), buttons.size());
                // The last button, pressed by a finger where it is drawn.
                answers.clicked.clear();
                Button* last = found.back();
                window->tap(last->convertToWindow(last->bounds().center()));
                ASSERT_EQ(answers.clicked.size(), 1u);
                EXPECT_EQ(answers.clicked[0].second, last->tag);
                EXPECT_EQ(window->topAlert(), nullptr);
                loop.advance(1);
            }
        }
    }
}

}  // namespace
}  // namespace uitest
