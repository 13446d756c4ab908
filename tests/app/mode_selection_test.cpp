// The mode selection between the world screen and the game screen (with the remote switch on):
// the four buttons laid out from the penguin in use, a playable choice starting the level at
// once, an unbought mode bought first with the "Loading" label and spinner, presses refused for
// 10 s, a failed purchase or the 120 s time-out putting the buttons back, and a completed
// purchase starting the level in that mode.
#include <functional>

#include "shell_fixture.h"

#include "app/MainMenuViewController.h"
#include "app/ModeSelectionViewController.h"
#include "app/PlayMenuViewController.h"
#include "app/WorldViewController.h"
#include "gamecore/screens/GameViewController.h"
#include "platform/services/store.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "progression/screens/ShopViewController.h"

namespace {

using shelltest::ShellTest;
using ModeButton = ModeSelectionViewController::ModeButton;

class ModeSelection : public ShellTest {
protected:
    ModeSelection() : ShellTest(drawnAt(2)) {}  // waits of minutes, few pixels read
    void SetUp() override {
        ShellTest::SetUp();
        RemoteConfig::sharedInstance().isModeSelectionEnabled = true;
        RemoteConfig::sharedInstance().showModeSelectionLocks = true;
    }
    ModeSelectionViewController& screen() { return *delegate().modeSelectionViewController; }
    ShopViewController& shop() { return *delegate().controladorLoja; }
    WorldViewController& world() { return *delegate().controladorMundo(); }
    platform::ViewController* top() { return app.window().topViewController(); }
    void press(const std::string& name) {
        ASSERT_TRUE(app.tap(name)) << "no button " << name << " on " << top()->layoutOwnerName();
        app.advance(0.5);
    }
    // Opens world 1 and presses level `fase` (opened for the test) with `penguin` in use.
    void openFor(int fase, PenguinType penguin) {
        ASSERT_TRUE(app.start(delegate()));
        app.advance(0.2);
        delegate().recordsJogo->setUnlocked(true, fase, 1);
        shop().usePenguin(penguin);
        press("playButton");
        press("world1Button");
        press("fase" + std::to_string(fase) + "Button");
        ASSERT_EQ(top(), &screen());
    }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (platform::Label* l : screen().buttonLabel) out.push_back(l ? l->text() : "<none>");
        return out;
    }
};

TEST_F(ModeSelection, TheButtonsFollowThePenguinInUse) {
    struct Case {
        PenguinType inUse;
        std::vector<std::string> labels;  // big, left, right, middle
        const char* bigImage;
    };
    const std::string girl = ShopState::getPenguinName(kPenguinGirl);
    const Case cases[] = {
        {kPenguinMagic, {"Magic Dozivuz", "Classic Mode", "Kids Mode", "Super Dozivuz"}, "choose_big_magic.png"},
        {kPenguinSuper, {"Super Dozivuz", "Kids Mode", "Magic Dozivuz", "Classic Mode"}, "choose_big_super.png"},
        {kPenguinKidsMode, {"Kids Mode", "Classic Mode", "Magic Dozivuz", "Super Dozivuz"}, "choose_big_kids.png"},
        {kPenguinGirl, {girl, "Kids Mode", "Magic Dozivuz", "Super Dozivuz"}, "choose_big_V02_pinguinette.png"},
        {kPenguinClassic, {"Classic Mode", "Kids Mode", "Magic Dozivuz", "Super Dozivuz"}, "choose_big_pinguim.png"},
    };
    openFor(2, kPenguinClassic);
    EXPECT_FALSE(app.saveSnapshot("menus_mode_selection").empty());
    for (const Case& c : cases) {
        shop().usePenguin(c.inUse);
        screen().viewWillAppear(false);
        EXPECT_EQ(labels(), c.labels) << c.inUse;
        EXPECT_EQ(screen().buttonImageView[ModeButton::kBig]->imageName(), c.bigImage) << c.inUse;
    }
    // Unbought paid modes carry their lock and buy mark; with the locks switched off only the
    // marks stay, centred in their areas.
    for (int b : {ModeButton::kLeft, ModeButton::kRight, ModeButton::kMiddle}) {
        EXPECT_FALSE(screen().buttonLock[b]->isHidden());
        EXPECT_FALSE(screen().unlockButton[b]->isHidden());
    }
    RemoteConfig::sharedInstance().showModeSelectionLocks = false;
    screen().updateButtonsAndLabels();
    for (int b : {ModeButton::kLeft, ModeButton::kRight, ModeButton::kMiddle}) {
        EXPECT_TRUE(screen().buttonLock[b]->isHidden());
        EXPECT_FALSE(screen().unlockButton[b]->isHidden());
        EXPECT_FLOAT_EQ(screen().unlockButton[b]->frame().midX(), screen().buttonView[b]->frame().midX());
    }
}

TEST_F(ModeSelection, APlayableChoiceStartsTheLevelInThatMode) {
    openFor(3, kPenguinMagic);  // the magic penguin was bought once
    shop().comprouMagicPenguin = true;
    screen().viewWillAppear(false);
    press("smallerLeftButton");  // classic mode
    ASSERT_EQ(top(), delegate().controladorJogo);
    EXPECT_EQ(shop().getCurrentlyUsedPenguin(), kPenguinClassic);
    EXPECT_EQ(GameLogic::getLevel(), 3);
    EXPECT_EQ(gameCore().gameState, kGameStateEsperando);
    // The level's menu goes back past the mode selection to the world screen.
    delegate().controladorJogo->menu();
    app.advance(0.5);
    EXPECT_EQ(top(), &world());
}

TEST_F(ModeSelection, AFailedPurchasePutsTheButtonsBack) {
    openFor(2, kPenguinClassic);
    platform::Store::shared().setResponseDelay(1e9);  // a store that does not answer yet
    // The super penguin on the middle button, not bought: it takes the big button while the
    // purchase runs, under the spinner and the "Loading" label.
    press("smallerMiddleButton");
    EXPECT_EQ(top(), &screen());
    EXPECT_TRUE(screen().waitingForShop);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Super Dozivuz", "Kids Mode", "Magic Dozivuz", "Classic Mode"}));
    EXPECT_TRUE(screen().activityIndicator->isAnimating());
    EXPECT_FALSE(screen().loadingLabel->isHidden());
    EXPECT_TRUE(shop().isRegistered(&screen()));
    const auto idle = [&] {
        EXPECT_FALSE(screen().waitingForShop);
        EXPECT_EQ(labels(), (std::vector<std::string>{"Classic Mode", "Kids Mode", "Magic Dozivuz", "Super Dozivuz"}));
        EXPECT_FALSE(screen().activityIndicator->isAnimating());
        EXPECT_TRUE(screen().loadingLabel->isHidden());
        EXPECT_TRUE(screen().buttonsEnabled);
        EXPECT_FALSE(shop().isRegistered(&screen()));
        EXPECT_EQ(shop().getCurrentlyUsedPenguin(), kPenguinClassic);
        EXPECT_EQ(app.topAlert(), nullptr) << (app.topAlert() ? app.topAlert()->title() + ": " + app.topAlert()->message() : "");
        EXPECT_EQ(top(), &screen());
    };
    // Failed or cancelled: the buttons go back, no alert.
    shop().transactionFinishedWithSuccess(false, "dedozedezoz.superPenguin");
    idle();
    // The player cancels at the store.
    platform::Store::shared().setResponseDelay(0.3);
    platform::Store::shared().setAnswer(platform::StoreAnswer::Cancel);
    press("smallerMiddleButton");
    app.advance(1);
    idle();
}

TEST_F(ModeSelection, AWaitRefusesPressesForTenSecondsAndGivesUpAfterTwoMinutes) {
    openFor(2, kPenguinClassic);
    platform::Store::shared().setResponseDelay(1e9);  // a store that never answers
    press("smallerLeftButton");                // kids mode
    EXPECT_TRUE(screen().waitingForShop);
    EXPECT_EQ(screen().productRequired, "dedozedezoz.kidsMode");
    EXPECT_TRUE(screen().activityIndicator->isAnimating());
    EXPECT_FALSE(screen().loadingLabel->isHidden());
    EXPECT_EQ(labels()[ModeButton::kBig], "Kids Mode");

    // The label counts its dots every half second (the press was 0.5 s ago).
    std::vector<std::string> seen = {screen().loadingLabel->text()};
    for (int i = 0; i < 4; ++i) {
        app.advance(0.5);
        seen.push_back(screen().loadingLabel->text());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Loading.", "Loading..", "Loading...", "Loading", "Loading."}));

    // A press within 10 s is ignored: nothing changes, nothing starts.
    press("biggerButton");
    EXPECT_EQ(top(), &screen());
    EXPECT_EQ(screen().productRequired, "dedozedezoz.kidsMode");
    app.advance(7);
    EXPECT_TRUE(screen().buttonsEnabled);

    // Two minutes after the request: the connection alert, the buttons as they were.
    app.advance(110);
    ASSERT_NE(app.topAlert(), nullptr);
    EXPECT_EQ(app.topAlert()->title(), "Failed to connect");
    EXPECT_EQ(app.topAlert()->message(), "Unable to connect to the Appstore.");
    EXPECT_FALSE(screen().waitingForShop);
    EXPECT_EQ(labels()[ModeButton::kBig], "Classic Mode");
    EXPECT_FALSE(screen().activityIndicator->isAnimating());
    EXPECT_TRUE(screen().loadingLabel->isHidden());
    EXPECT_FALSE(shop().isRegistered(&screen()));
    EXPECT_TRUE(app.answerAlert(0));
}

TEST_F(ModeSelection, ACompletedPurchaseStartsTheLevelInTheBoughtMode) {
    openFor(4, kPenguinClassic);
    platform::Store::shared().setResponseDelay(1e9);  // the test answers for the store
    press("smallerRightButton");  // magic penguin
    ASSERT_TRUE(screen().waitingForShop);
    // An answer about another product changes nothing.
    shop().transactionFinishedWithSuccess(true, "dedozedezoz.livesBig");
    EXPECT_TRUE(screen().waitingForShop);
    // The store grants it and answers.
    shop().comprouMagicPenguin = true;
    shop().transactionFinishedWithSuccess(true, "dedozedezoz.magicPenguin");
    app.advance(0.5);
    EXPECT_EQ(top(), delegate().controladorJogo);
    EXPECT_EQ(shop().getCurrentlyUsedPenguin(), kPenguinMagic);
    EXPECT_EQ(GameLogic::getLevel(), 4);
    EXPECT_FALSE(screen().waitingForShop);
    EXPECT_FALSE(shop().isRegistered(&screen()));
}

TEST_F(ModeSelection, LevelOneOfWorldOneNeverPassesThroughIt) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.2);
    press("playButton");
    press("world1Button");
    press("fase1Button");
    press("helpPlayButton");
    EXPECT_EQ(top(), delegate().controladorJogo);
}

}  // namespace

namespace {

// The shop's purchase listeners: one registered twice hears of a purchase twice; a deregistered
// one, or one deregistered by another while they are told, hears nothing more.
TEST(ShopListeners, AListenerIsToldAsOftenAsItRegisteredUntilItLeaves) {
    struct Listener : ShopEventListener {
        std::vector<std::string> heard;
        std::function<void()> onHearing;
        void handleOnShopTransactionCompleted(const std::string& productId, bool withSuccess) override {
            heard.push_back(productId + (withSuccess ? " YES" : " NO"));
            if (onHearing) onHearing();
        }
    };
    ShopViewController shop;
    Listener a, b;
    shop.registerShopEventListener(&a);
    shop.registerShopEventListener(&a);
    shop.registerShopEventListener(&b);
    shop.registerShopEventListener(nullptr);
    shop.transactionFinishedWithSuccess(true, "dedozedezoz.sahara");
    EXPECT_EQ(a.heard, (std::vector<std::string>{"dedozedezoz.sahara YES", "dedozedezoz.sahara YES"}));
    EXPECT_EQ(b.heard, std::vector<std::string>{"dedozedezoz.sahara YES"});

    a.onHearing = [&] { shop.deregisterShopEventListener(&b); };
    shop.transactionFinishedWithSuccess(false, "zadovivuvur.avOde");
    EXPECT_EQ(a.heard.size(), 4u);
    EXPECT_EQ(b.heard.size(), 1u) << "b left before its turn";
    shop.deregisterShopEventListener(&a);  // every registration at once
    shop.transactionFinishedWithSuccess(true, "dedozedezoz.brazil");
    EXPECT_EQ(a.heard.size(), 4u);
}

}  // namespace
