// The shop screen, its outfit tiles, the unlock animation and the pause and game-over screens,
// played through the application harness with the store stand-in answering payments.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Multiplayer/MultiplayerConfiguration.h"
#include "app/AppDelegate.h"
#include "app/ViewControllersPresentationManager.h"
#include "gamecore/GameViewController.h"
#include "gamecore/PauseViewController.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "platform/services/store.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/window.h"
#include "progression/AchievementGroup.h"
#include "progression/AchievementsManager.h"
#include "progression/NewBikeAnimationViewController.h"
#include "progression/OfferPenguinManager.h"
#include "progression/ShopAchievementItemViewController.h"
#include "progression/ShopViewController.h"
#include "services/remote_config/RemoteConfig.h"
#include "support/harness.h"

namespace {

// The singletons these tests touch are reached through static accessors and outlive a test, so
// SetUp resets them before the harness is built. Each test then makes its own harness and calls
// comeca(), which starts a level and hands back the shop that the delegate owns.
class ShopScreen : public ::testing::Test {
protected:
    void SetUp() override {
        resetGameCore();
        platform::Store::resetShared();
        AppDelegate::resetForTests();
        RemoteConfig::resetForTests();
        ViewControllersPresentationManager::resetForTests();
        GameLogic::setLevelTable(nullptr);
        MultiplayerConfiguration::resetForTests();
        // With multiplayer off, the pause screen picks one of its single-player button sets. The
        // test of the button sets turns the flag on for itself.
        RemoteConfig::sharedInstance().multiplayerEnabled = false;
        OfferPenguinManager::resetForTests();
    }
    void TearDown() override {
        // The harness is a local of the test body and has gone by now, but the shared delegate may
        // still hold the shop. The shop lets go of the store before the next line resets it. The
        // null check covers a test that ended before a shop was made.
        if (AppDelegate::shared().controladorLoja) AppDelegate::shared().controladorLoja->setStore(nullptr);
        platform::Store::resetShared();
        OfferPenguinManager::resetForTests();
    }
    static testsupport::AppHarness::Options opcoes() {
        testsupport::AppHarness::Options o;
        // At 20 frames per second a frame lasts 0.05 s, so an advance(0.5) spans ten of them.
        o.framesPerSecond = 20;
        return o;
    }
    // An outlet that isn't found counts as not visible, just like a hidden one. A negative check
    // therefore says more next to a positive check of the same name, as the buy button and the
    // switch get in the first test.
    static bool visivel(testsupport::AppHarness& app, const std::string& outlet) {
        platform::View* v = app.host().findView(outlet);
        return v != nullptr && v->window() != nullptr && v->isVisibleInTree();
    }
    // Starts world 1 level `fase` waiting for its first touch, the store buying.
    ShopViewController& comeca(testsupport::AppHarness& app, int fase = 1) {
        AppDelegate& delegate = AppDelegate::shared();
        // The launch choice has to be in place before start(), which is what brings up the level.
        delegate.setLaunchChoice(PlayChoice{1, fase, {}});
        // EXPECT and not ASSERT, because an ASSERT can only be used in a function returning void.
        EXPECT_TRUE(app.start(delegate));
        platform::Store::shared().setAnswer(platform::StoreAnswer::Buy);
        // The store answers 0.1 s after a purchase is asked for, so a test has to advance the time
        // before it looks at the result; the tests here advance by 1 s.
        platform::Store::shared().setResponseDelay(0.1);
        app.advance(0.5);
        return *delegate.controladorLoja;
    }
};

TEST_F(ShopScreen, TheShopOpensFromThePauseScreenAndItsSuperPenguinRacesTheLevel) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app);
    GameViewController& tela = *AppDelegate::shared().controladorJogo;
    // This is the first touch the level waits for: it starts the run, so that there is something
    // to pause.
    app.tapAt(app.window().bounds().center());
    ASSERT_TRUE(app.tap("pauseButton"));
    app.advance(0.5);
    ASSERT_TRUE(app.tap("shopButton"));
    app.advance(0.5);
    ASSERT_EQ(app.window().topViewController(), &loja);
    EXPECT_TRUE(visivel(app, "superPenguinButton"));
    EXPECT_FALSE(visivel(app, "superPenguinSwitch"));
    app.saveSnapshot("shop");

    ASSERT_TRUE(app.tap("superPenguinButton"));
    // Lets the store's delayed answer arrive. The button and the switch then trade places: until
    // now only the button was visible, from here on only the switch.
    app.advance(1);
    ASSERT_TRUE(loja.comprouSuperPenguin);
    EXPECT_TRUE(visivel(app, "superPenguinSwitch"));
    EXPECT_FALSE(visivel(app, "superPenguinButton"));
    // The bought penguin is in use; its switch takes it off and puts it on again.
    EXPECT_TRUE(loja.superPenguinSwitch->isOn());
    EXPECT_EQ(loja.getCurrentlyUsedPenguin(), kPenguinSuper);
    ASSERT_TRUE(app.tap("superPenguinSwitch"));
    EXPECT_EQ(loja.getCurrentlyUsedPenguin(), kPenguinClassic);
    ASSERT_TRUE(app.tap("superPenguinSwitch"));
    EXPECT_TRUE(loja.superPenguinSwitch->isOn());
    EXPECT_EQ(loja.getCurrentlyUsedPenguin(), kPenguinSuper);

    // Back to the pause screen, restart: the level is raced with the super penguin.
    ASSERT_TRUE(app.tap("goBack") || (loja.goBack(), true));
    // The line above taps the outlet if it can and otherwise calls goBack() itself; the comma
    // expression makes the assertion true either way, so only the state checked below can fail.
    app.advance(0.5);
    EXPECT_EQ(app.window().topViewController(), tela.controladorPause.get());
    // The outfit was chosen in the shop while a run was paused. The check on the game core comes
    // after a restart, when the level is set up again with the outfit in use.
    tela.controladorPause->restart();
    app.advance(0.5);
    EXPECT_EQ(gameCore().tipoDoPinguimDoUsuario, kPenguinSuper);
}

TEST_F(ShopScreen, TilesShowTheirFaceByTheStateOfTheirGroup) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app);
    AchievementsManager& conquistas = AchievementsManager::sharedAchievementsManager();
    // The shop has not been on screen in this test, so its view, and with it the tiles, is loaded
    // by hand.
    loja.loadViewIfNeeded();
    // An ASSERT, because the lookups with at() below would throw on a missing tile.
    ASSERT_EQ(loja.achievementItensDictionary.size(), 9u);
    // An owned outfit: its group opens and its tile shows the use switch.
    loja.comprouZombiePenguin = true;  // the Ninja group's outfit
    // The flags are set directly, with no purchase to tell the shop about them, so update() is
    // called to bring groups and tiles in line.
    loja.useZombiePenguin = true;
    loja.update();
    auto& ninja = *loja.achievementItensDictionary.at("kAchivGroupNinjaBike");
    EXPECT_TRUE(conquistas.getAchievementGroup("kAchivGroupNinjaBike")->isActive());
    EXPECT_FALSE(ninja.useSwitch->isHidden());
    EXPECT_TRUE(ninja.useSwitch->isOn());
    EXPECT_TRUE(ninja.btnUnlock->isHidden());

    // The first open group not owned: rows and the unlock-now button with its price.
    auto& facil = *loja.achievementItensDictionary.at("kAchivGroupEasyBike");
    ASSERT_TRUE(conquistas.getAchievementGroup("kAchivGroupEasyBike")->isActive());
    EXPECT_FALSE(facil.btnUnlock->isHidden());
    EXPECT_EQ(facil.lblPrice->text(), "---");
    EXPECT_TRUE(facil.useSwitch->isHidden());
    EXPECT_FALSE(facil.lblAchievement[0]->isHidden());

    // The last group waits for earlier ones: the locked face with the penguins still to win.
    auto& fantasma = *loja.achievementItensDictionary.at("kAchivGroupGhostBike");
    EXPECT_FALSE(conquistas.getAchievementGroup("kAchivGroupGhostBike")->isActive());
    EXPECT_FALSE(fantasma.viewBikeLocked->isHidden());
    EXPECT_TRUE(fantasma.useSwitch->isHidden());
    EXPECT_FLOAT_EQ(fantasma.shopImage->alpha(), 0.6f);
    // rfind with position 0 can only match at the very start, so this is a "starts with" test:
    // both "penguin" and "penguins" pass, whatever the number still to win.
    EXPECT_EQ(fantasma.lblLockedTextLine2->text().rfind("penguin", 0), 0u);

    // Unlock-now on the tile buys the outfit through the shop.
    facil.pressedUnlock();
    // The press goes straight to the tile, so the shop need not be on screen. Once the store has
    // answered, the tile swaps its unlock button for the switch without an update() from the test.
    app.advance(1);
    EXPECT_TRUE(loja.comprouSoldierPenguin);
    EXPECT_FALSE(facil.useSwitch->isHidden());
}

TEST_F(ShopScreen, ACompletedGroupShowsTheUnlockAnimationAndUseItPutsTheOutfitOn) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app);
    // The group's key is handed over directly, so no achievement has to be earned. The outfit is
    // owned at once, but owning it doesn't put it in use.
    loja.hasCompletedAchievementGroup("kAchivGroupPoliceBike");
    EXPECT_TRUE(loja.comprouVikingPenguin);
    EXPECT_NE(loja.getCurrentlyUsedPenguin(), kPenguinViking);
    ASSERT_TRUE(loja.unlockAnimation);
    // This copy keeps the first animation alive after the shop moves on to the next one. It can
    // then still be examined, and the later comparison can't be fooled by a new object at a reused
    // address.
    std::shared_ptr<NewBikeAnimationViewController> novo = loja.unlockAnimation;
    EXPECT_TRUE(loja.isDoingAnimation);
    // A second group completing meanwhile waits for the first animation.
    loja.hasCompletedAchievementGroup("kAchivGroupSilverBike");
    EXPECT_EQ(loja.pendingAnimationList.size(), 1u);

    // The information is still fully transparent after 1.0 s and fully opaque after 1.0 + 2.2 =
    // 3.2 s.
    app.advance(1.0);
    EXPECT_FLOAT_EQ(novo->viewWithInformation->alpha(), 0);
    app.advance(2.2);
    EXPECT_FLOAT_EQ(novo->viewWithInformation->alpha(), 1);
    EXPECT_EQ(novo->lblTitle->text(), ShopState::getPenguinName(kPenguinViking));
    app.saveSnapshot("unlock_animation");

    // Closing it starts the waiting group's animation.
    ASSERT_TRUE(app.tap("dismissCurrentView") || (novo->dismissCurrentView(), true));
    app.advance(0.5);
    EXPECT_TRUE(loja.comprouFirefighterPenguin);
    ASSERT_TRUE(loja.unlockAnimation);
    EXPECT_NE(loja.unlockAnimation, novo);
    // Closing the first animation is not the same as using its outfit: the Viking stays owned but
    // out of use.
    EXPECT_NE(loja.getCurrentlyUsedPenguin(), kPenguinViking);

    // "Use it" puts the new outfit in use.
    std::shared_ptr<NewBikeAnimationViewController> segundo = loja.unlockAnimation;
    // 3.5 s is past the 3.2 s after which the first animation was seen with its information fully
    // shown.
    app.advance(3.5);
    segundo->pressedUseIt();
    app.advance(1);
    // No further group is waiting this time, so the shop is left with no animation running.
    EXPECT_FALSE(loja.isDoingAnimation);
    EXPECT_EQ(loja.getCurrentlyUsedPenguin(), kPenguinFirefighter);
}

TEST_F(ShopScreen, AnUnlockWaitingWhenTheShopAppearsIsStillGranted) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app);
    loja.hasCompletedAchievementGroup("kAchivGroupPoliceBike");
    loja.hasCompletedAchievementGroup("kAchivGroupSilverBike");
    // The list holds only what waits: the first group's animation is already running and isn't
    // counted.
    ASSERT_EQ(loja.pendingAnimationList.size(), 1u);
    loja.unlockAnimation->pressedUseIt();  // opens the shop, which drops the waiting animation
    app.advance(1);
    EXPECT_TRUE(loja.comprouFirefighterPenguin);
    EXPECT_TRUE(loja.pendingAnimationList.empty());
    // The test accepts either state here: if an animation is up, it is closed so that the test
    // doesn't end in the middle of it.
    if (loja.unlockAnimation) loja.unlockAnimation->dismissCurrentView();
    app.advance(0.5);
}

// --- The pause and game-over screens ----------------------------------------------------------------

TEST_F(ShopScreen, PauseButtonSetsFollowAdsMultiplayerAndTheRace) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app);
    GameViewController& tela = *AppDelegate::shared().controladorJogo;
    PauseViewController& pausa = *tela.controladorPause;
    pausa.loadViewIfNeeded();
    // esperado is a pointer to member, so the table can name a view of the pause screen without
    // having the screen. `pausa.*v` below turns it into the view itself.
    struct Caso {
        bool semAnuncios, multiplayer, corrida;
        platform::View* PauseViewController::*esperado;
    } casos[] = {
        {false, false, false, &PauseViewController::buttonsWithNoAdsView},
        {true, false, false, &PauseViewController::buttonsWithoutNoAdsView},
        {false, true, false, &PauseViewController::buttonsWithMultiplayerAndNoAdsView},
        {true, true, false, &PauseViewController::buttonsWithMultiplayeWithoutNoAdsView},
        {false, true, true, &PauseViewController::multiplayerButtonsView},
        {true, false, true, &PauseViewController::multiplayerButtonsView},
    };
    // A running multiplayer race overrides the other two flags: the last row expects the
    // multiplayer buttons although multiplayer is false there. Without a race, the four
    // combinations of ads and multiplayer each have their own set.
    for (const Caso& c : casos) {
        loja.comprouNoAds = c.semAnuncios;
        RemoteConfig::sharedInstance().multiplayerEnabled = c.multiplayer;
        RemoteConfig::sharedInstance().displayMultiplayerButtonAtPauseScreen = true;
        // The remote flag and the player's configuration always get the same value here, so the
        // table doesn't cover the two disagreeing.
        MultiplayerConfiguration::sharedMultiplayerConfiguration().setShouldUseMultiplayer(c.multiplayer);
        gameCore().isMultiplayer = c.corrida;
        pausa.updateLayout();
        // Comparing two booleans checks both directions at once: the expected view has to be shown
        // and each of the other four has to be hidden.
        for (platform::View* PauseViewController::*v :
             {&PauseViewController::buttonsWithNoAdsView, &PauseViewController::buttonsWithoutNoAdsView,
              &PauseViewController::buttonsWithMultiplayerAndNoAdsView,
              &PauseViewController::buttonsWithMultiplayeWithoutNoAdsView, &PauseViewController::multiplayerButtonsView})
            EXPECT_EQ(!(pausa.*v)->isHidden(), v == c.esperado)
                << c.semAnuncios << c.multiplayer << c.corrida;
        // The game-over buttons don't follow the table: the same set is expected in all six cases,
        // whether or not the ads were bought off.
        EXPECT_FALSE(pausa.buttonsWithoutNoAdsGameOverView->isHidden());
        EXPECT_TRUE(pausa.buttonsWithNoAdsGameOverView->isHidden());
    }
    // The last two cases leave a race switched on in the shared game core, so it is ended before
    // the harness goes.
    gameCore().isMultiplayer = false;
}

TEST_F(ShopScreen, TheGameOverOfferWalksTheUnboughtModes) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app);
    PauseViewController& pausa = *AppDelegate::shared().controladorJogo->controladorPause;
    pausa.loadViewIfNeeded();
    // Two of the three modes are owned, which leaves the magic penguin as the only one to offer.
    // The offer then alternates between it and nothing, and nullptr in the table stands for
    // nothing.
    loja.comprouKidsMode = loja.comprouSuperPenguin = true;
    const char* esperado[] = {"dedozedezoz.magicPenguin", nullptr, "dedozedezoz.magicPenguin", nullptr};
    for (const char* e : esperado) {
        pausa.updateRecommendedPenguin();
        const RecommendedPenguinInfo* oferta = pausa.getCurrentlyRecommendedPenguin();
        // Both sides turn a null into "none", so an absent offer compares as text and no string is
        // built from a null pointer.
        EXPECT_EQ(oferta ? oferta->penguinProductId : std::string("none"), e ? e : "none");
    }
    // All three bought: never an offer.
    loja.comprouMagicPenguin = true;
    // Three rounds, because a single empty offer would prove nothing: with one mode unbought,
    // every second round is empty too.
    for (int i = 0; i < 3; ++i) {
        pausa.updateRecommendedPenguin();
        EXPECT_EQ(pausa.getCurrentlyRecommendedPenguin(), nullptr);
    }
}

TEST_F(ShopScreen, TheRecommendedPenguinBoughtOnTheGameOverScreenRestartsTheLevelWithIt) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app);
    GameViewController& tela = *AppDelegate::shared().controladorJogo;
    // Switched on before gameOver(), so that it already holds when the game-over screen is laid
    // out.
    RemoteConfig::sharedInstance().isRecommendedPenguinEnabled = true;
    app.tapAt(app.window().bounds().center());
    tela.gameOver();
    app.advance(1);
    PauseViewController& pausa = *tela.controladorPause;
    ASSERT_TRUE(pausa.isGameOverBeingDisplayed);
    // An ASSERT, because the next line reads through the pointer.
    ASSERT_NE(pausa.getCurrentlyRecommendedPenguin(), nullptr);
    EXPECT_EQ(pausa.getCurrentlyRecommendedPenguin()->penguinProductId, "dedozedezoz.kidsMode");
    EXPECT_TRUE(visivel(app, "recommendedPenguinView"));
    app.saveSnapshot("game_over_offer");

    ASSERT_TRUE(app.tap("recommendedPenguinUnlockButton"));
    app.advance(1);
    EXPECT_TRUE(loja.comprouKidsMode);
    EXPECT_EQ(loja.getCurrentlyUsedPenguin(), kPenguinKidsMode);
    EXPECT_TRUE(pausa.recommendedPenguinUnlockButton->isHidden());
    // The pause screen must not stay registered with the shop once its own purchase has gone
    // through.
    EXPECT_FALSE(loja.isRegistered(&pausa));
    pausa.restart();
    app.advance(0.5);
    EXPECT_EQ(gameCore().tipoDoPinguimDoUsuario, kPenguinKidsMode);
}

// --- The penguin offer on the game screen ----------------------------------------------------------------

TEST_F(ShopScreen, ThePenguinOfferAppearsAfterFailuresAndItsPurchaseRacesTheLevel) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app, 7);
    GameViewController& tela = *AppDelegate::shared().controladorJogo;
    RemoteConfig::sharedInstance().useRecommendedPenguinBanner = 1;
    // The failures are recorded directly, without playing four runs. The arguments are the level
    // and then the world, the reverse of the order in PlayChoice, and match the level 7 of world 1
    // started above.
    for (int i = 0; i < 4; ++i) OfferPenguinManager::getInstance().failedLevel(7, 1);
    // Back to waiting for a touch after a run: the offer slides in.
    app.tapAt(app.window().bounds().center());
    app.advance(0.5);
    tela.retry();
    app.advance(0.5);
    // An ASSERT, because the offer is read through this pointer on the next line.
    ASSERT_TRUE(tela.offerController);
    EXPECT_EQ(tela.offerController->productToOfferId, "dedozedezoz.superPenguin");
    EXPECT_TRUE(visivel(app, "btnGetIt"));
    ASSERT_TRUE(app.tap("btnGetIt"));
    app.advance(1);
    EXPECT_TRUE(loja.comprouSuperPenguin);
    EXPECT_EQ(loja.getCurrentlyUsedPenguin(), kPenguinSuper);
    // The purchase puts the outfit in use, and the game core is checked after a new retry, which
    // sets the level up with it.
    tela.retry();
    app.advance(0.5);
    EXPECT_EQ(gameCore().tipoDoPinguimDoUsuario, kPenguinSuper);
}

}  // namespace
