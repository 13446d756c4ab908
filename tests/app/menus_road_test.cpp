// The single-player road through the menus on the headless host, by taps on outlets as a player
// would press the buttons: a new player starts on the main menu, opens the play menu, world 1,
// level 1 (the help view first), races it to the finish, goes on to level 2 and back to the
// world screen, which shows the new stars and the opened level. A locked world shows its
// pop-up and its purchase; Esc is the back button of the screen on top; the options' switches
// change the stored flags and what plays; quick taps while a screen slides in are dropped. Screens are kept in <build>/screenshots/menus_*.png.
#include "shell_fixture.h"

#include "app/MainMenuViewController.h"
#include "app/ModeSelectionViewController.h"
#include "app/OptionsViewController.h"
#include "app/PlayMenuViewController.h"
#include "app/WorldViewController.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/screens/PauseViewController.h"
#include "platform/services/store.h"
#include "platform/audio/music_player.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/switch_control.h"
#include "progression/screens/ShopViewController.h"
#include "support/analytics_events.h"
#include "support/python.h"

namespace {

using shelltest::ShellTest;

// The window and the game screen at 20 frames a second: the races run on fewer, cheaper frames.
class Menus : public ShellTest {
protected:
    Menus() : ShellTest(drawnAt(20)) {}

    MainMenuViewController& mainMenu() { return *delegate().controladorMainMenu; }
    PlayMenuViewController& playMenu() { return *mainMenu().controladorPlayMenu; }
    WorldViewController& world() { return *playMenu().controladorMundo; }
    GameViewController& game() { return *delegate().controladorJogo; }
    platform::ViewController* top() { return app.window().topViewController(); }

    // Taps the button of outlet `name` and lets the screen change run to its end.
    void press(const std::string& name) {
        ASSERT_TRUE(app.tap(name)) << "no button " << name << " to press on " << top()->layoutOwnerName();
        app.advance(0.5);
    }
    bool shown(const std::string& outlet) {
        platform::View* v = app.host().findView(outlet);
        return v != nullptr && v->window() != nullptr && v->isVisibleInTree();
    }
    std::string text(const std::string& outlet) {
        auto* label = dynamic_cast<platform::Label*>(app.host().findView(outlet));
        return label ? label->text() : "<no label " + outlet + ">";
    }
    std::string image(const std::string& outlet) {
        auto* view = dynamic_cast<platform::ImageView*>(app.host().findView(outlet));
        return view ? view->imageName() : "<no image " + outlet + ">";
    }
    // The last event the game logged (kept in the harness's profile).
    static std::string lastEvent() {
        const auto names = testsupport::loggedEventNames();
        return names.empty() ? std::string() : names.back();
    }

    // Holds the finger down from the first touch to the level-cleared overlay.
    void raceToTheFinish() {
        const platform::Point middle = app.window().bounds().center();
        const int finger = app.host().touchDown(middle);
        for (double t = 0; t < 120 && !game().fimDaFaseViewVisible; t += 0.25) app.advance(0.25);
        app.host().touchUp(finger, middle);
        ASSERT_TRUE(game().fimDaFaseViewVisible) << "the level was not cleared";
    }
};

// Quick taps on PLAY, one after another while the play menu slides in: only the first counts,
// the others are dropped with the slide (none lands on a world of the play menu on its way in,
// none opens a world or its locked pop-up); once the play menu is in, a tap opens a world.
TEST_F(Menus, QuickTapsOnPlayWhileThePlayMenuSlidesInAreDropped) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.5);
    ASSERT_EQ(top(), &mainMenu());
    platform::View* play = app.host().findView("playButton");
    const platform::Point where = play->convertToWindow(play->bounds().center());
    for (int i = 0; i < 12; ++i) {
        app.tapAt(where);
        app.advance(0.02);
    }
    app.advance(1);
    EXPECT_EQ(top(), &playMenu()) << top()->layoutOwnerName();
    EXPECT_EQ(app.topAlert(), nullptr) << app.topAlert()->title();
    press("world1Button");
    EXPECT_EQ(top(), &world());
}

TEST_F(Menus, ANewPlayerGoesFromTheMainMenuThroughALevelAndBackToTheWorldScreen) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.5);
    ASSERT_EQ(top(), &mainMenu());
    EXPECT_TRUE(delegate().isNewUserOpeningApp);
    EXPECT_TRUE(shown("playButton"));
    EXPECT_TRUE(shown("buttonsWhenMultiplayerIsDisabledView"));  // multiplayer is not available
    EXPECT_FALSE(shown("buttonsWhenMultiplayerIsEnabledView"));
    EXPECT_FALSE(app.saveSnapshot("menus_main_menu").empty());

    // The play menu: world 1 open with no stars, the others locked.
    press("playButton");
    ASSERT_EQ(top(), &playMenu());
    EXPECT_EQ(text("label1"), "0/24");
    EXPECT_TRUE(shown("lock2"));
    EXPECT_TRUE(playMenu().lock[8] && !playMenu().lock[8]->isHidden());
    EXPECT_FALSE(app.saveSnapshot("menus_play_menu").empty());

    // World 1: its name and total, no stars, only level 1 open.
    press("world1Button");
    ASSERT_EQ(top(), &world());
    EXPECT_EQ(world().mundo(), 1);
    EXPECT_EQ(text("worldLabel"), "Antarctic");
    EXPECT_EQ(text("starsInCurrentWorldLabel"), "0/24");
    EXPECT_TRUE(shown("shortWorldNameView"));
    EXPECT_FALSE(shown("longWorldNameView"));
    EXPECT_EQ(image("estrela1A"), "estrela2.png");
    EXPECT_TRUE(shown("lock2"));
    EXPECT_FALSE(app.saveSnapshot("menus_world_screen").empty());

    // A locked level's button does nothing.
    press("fase2Button");
    EXPECT_EQ(top(), &world());

    // Level 1 of world 1: the help view first, then the level waits for its first touch.
    press("fase1Button");
    ASSERT_EQ(top(), &world());
    EXPECT_TRUE(shown("helpView"));
    EXPECT_EQ(gameCore().gameState, kGameStateSemFase);
    EXPECT_FALSE(app.saveSnapshot("menus_help_view").empty());
    press("helpPlayButton");
    ASSERT_EQ(top(), &game());
    EXPECT_FALSE(world().isShowingHelp());
    EXPECT_EQ(GameLogic::getWorld(), 1);
    EXPECT_EQ(GameLogic::getLevel(), 1);
    EXPECT_EQ(gameCore().gameState, kGameStateEsperando);

    // Raced with the finger to the finish: cleared with stars, level 2 opened and saved.
    raceToTheFinish();
    app.advance(1.1);
    const int stars = delegate().recordsJogo->nEstrelasFase(1, 1);
    EXPECT_GE(stars, 1);
    EXPECT_TRUE(delegate().recordsJogo->isUnlockedFase(2, 1));
    EXPECT_EQ(text("levelCleard"), "Level 1");
    EXPECT_FALSE(app.saveSnapshot("menus_level_cleared").empty());

    // Next: level 2 waits for its touch.
    press("botaoNext");
    EXPECT_EQ(top(), &game());
    EXPECT_EQ(GameLogic::getLevel(), 2);
    EXPECT_EQ(world().fase(), 2);
    EXPECT_EQ(gameCore().gameState, kGameStateEsperando);

    // Pause, then menu: back to the world screen with the new stars and level 2 open.
    press("pauseButton");
    ASSERT_EQ(top(), game().controladorPause.get());
    press("menuButton");
    ASSERT_EQ(top(), &world());
    EXPECT_EQ(gameCore().gameState, kGameStateSemFase);
    EXPECT_EQ(image("estrela1A"), "estrela1.png");
    EXPECT_EQ(image("estrela1B"), stars >= 2 ? "estrela1.png" : "estrela2.png");
    EXPECT_EQ(image("estrela1C"), stars >= 3 ? "estrela1.png" : "estrela2.png");
    EXPECT_EQ(image("estrela2A"), "estrela2.png");
    EXPECT_FALSE(shown("lock2"));
    EXPECT_TRUE(shown("lock3"));
    EXPECT_EQ(text("starsInCurrentWorldLabel"), std::to_string(stars) + "/24");
    EXPECT_FALSE(app.saveSnapshot("menus_world_screen_after_level").empty());

    // Back, back: the play menu counts the stars, then the main menu.
    press("backButton");
    ASSERT_EQ(top(), &playMenu());
    EXPECT_EQ(text("label1"), std::to_string(stars) + "/24");
    press("backButton");
    EXPECT_EQ(top(), &mainMenu());
}

TEST_F(Menus, TheLevelEndButtonsGoBackToTheWorldScreen) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.2);
    delegate().recordsJogo->setUnlocked(true, 8, 1);
    press("playButton");
    press("world1Button");
    press("fase8Button");
    ASSERT_EQ(top(), &game());
    EXPECT_EQ(GameLogic::getLevel(), 8);
    // Next after level 8 leaves the levels of the world: back to its level selection.
    game().next();
    app.advance(0.5);
    EXPECT_EQ(top(), &world());
    EXPECT_EQ(gameCore().gameState, kGameStateSemFase);

    // The level-cleared overlay's menu button does the same.
    press("fase1Button");
    press("helpPlayButton");
    raceToTheFinish();
    app.advance(0.5);
    press("menuButton");
    EXPECT_EQ(top(), &world());
    EXPECT_EQ(gameCore().gameState, kGameStateSemFase);
}

TEST_F(Menus, ALockedWorldTellsTheStarsNeededAndOffersItsPurchase) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.2);
    Records& records = *delegate().recordsJogo;
    records.setNEstrelas(3, 1, 1);
    records.setNEstrelas(2, 2, 1);
    press("playButton");
    const int need = records.needNEstrelasToUnlockMundo(2);
    ASSERT_GT(need, 5);

    press("world2Button");
    EXPECT_EQ(top(), &playMenu());  // not opened
    platform::Alert* alert = app.topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "This world is locked");
    EXPECT_EQ(alert->message(), "You need " + std::to_string(need) +
                                    " stars to unlock this world. You have 5 stars.\nEarn more stars by clearing levels "
                                    "with a faster time.");
    EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"OK", "Get it now"}));
    EXPECT_EQ(lastEvent(), "Tentou entrar no mundo 2 travado");
    EXPECT_FALSE(app.saveSnapshot("menus_locked_world").empty());

    // "OK" closes it; the event names the other button, as the game's reports expect.
    ASSERT_TRUE(app.answerAlert(0));
    EXPECT_EQ(lastEvent(), "Mundo travado - clicou <Unlock $0.99> ");

    // "Get it now" starts the world's purchase with the spinner over the world; the player
    // cancels at the store, so the spinner stops and the lock stays.
    platform::Store::shared().setAnswer(platform::StoreAnswer::Cancel);
    press("world2Button");
    ASSERT_TRUE(app.answerAlert(1));
    EXPECT_EQ(lastEvent(), "Mundo travado - clicou <OK> ");
    EXPECT_TRUE(playMenu().activityIndicator->isAnimating());
    app.advance(1);
    EXPECT_FALSE(playMenu().activityIndicator->isAnimating());
    EXPECT_FALSE(playMenu().lock[2]->isHidden());

    // Once bought the lock goes at once and the world opens, stars or not.
    delegate().controladorLoja->comprouSahara = true;
    delegate().controladorLoja->transactionFinishedWithSuccess(true, "dedozedezoz.sahara");
    EXPECT_TRUE(playMenu().lock[2]->isHidden());
    press("world2Button");
    ASSERT_EQ(top(), &world());
    EXPECT_EQ(world().mundo(), 2);
    EXPECT_EQ(text("worldLabel"), "Sahara");
}

// Worlds 7 and 8 open only by stars: their pop-up offers no purchase that would do nothing. One
// star is "1 star".
TEST_F(Menus, WorldsSevenAndEightOfferNoPurchaseAndOneStarIsOneStar) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.2);
    delegate().recordsJogo->setNEstrelas(1, 1, 1);
    press("playButton");
    for (int mundo : {7, 8}) {
        SCOPED_TRACE(mundo);
        press("world" + std::to_string(mundo) + "Button");
        platform::Alert* alert = app.topAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"OK"}));
        EXPECT_NE(alert->message().find("You have 1 star.\n"), std::string::npos) << alert->message();
        const size_t compras = platform::Store::shared().ledger().size();
        ASSERT_TRUE(app.answerAlert(0));
        app.advance(1);
        EXPECT_EQ(platform::Store::shared().ledger().size(), compras);
    }
    // A world the store sells keeps its offer.
    press("world2Button");
    ASSERT_NE(app.topAlert(), nullptr);
    EXPECT_EQ(app.topAlert()->buttonTitles(), (std::vector<std::string>{"OK", "Get it now"}));
}

TEST_F(Menus, EscIsTheBackButtonOfTheScreenOnTop) {
    delegate().setLaunchChoice(PlayChoice{1, 3, {}});
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.5);
    ASSERT_EQ(top(), &game());
    // In a level: pause; again: back to the level, which waits for a touch.
    EXPECT_TRUE(app.host().pressBack());
    app.advance(0.5);
    EXPECT_EQ(top(), game().controladorPause.get());
    EXPECT_TRUE(app.host().pressBack());
    app.advance(0.5);
    EXPECT_EQ(top(), &game());
    EXPECT_EQ(gameCore().gameState, kGameStateEsperando);
    // Pause, then Esc in the game-over form goes to the world screen.
    game().gameOver();
    app.advance(0.5);
    ASSERT_TRUE(game().controladorPause->isGameOverBeingDisplayed);
    EXPECT_TRUE(app.host().pressBack());
    app.advance(0.5);
    EXPECT_EQ(top(), &world());
    // The help view first, then the world screen, the play menu, and the main menu keeps it.
    press("fase1Button");
    ASSERT_TRUE(world().isShowingHelp());
    EXPECT_TRUE(app.host().pressBack());
    EXPECT_FALSE(world().isShowingHelp());
    EXPECT_EQ(top(), &world());
    EXPECT_TRUE(app.host().pressBack());
    app.advance(0.5);
    EXPECT_EQ(top(), &playMenu());
    // An alert takes Esc as its cancel button.
    press("world3Button");
    ASSERT_NE(app.topAlert(), nullptr);
    EXPECT_TRUE(app.host().pressBack());
    EXPECT_EQ(app.topAlert(), nullptr);
    EXPECT_EQ(lastEvent(), "Mundo travado - clicou <Unlock $0.99> ");
    EXPECT_TRUE(app.host().pressBack());
    app.advance(0.5);
    EXPECT_EQ(top(), &mainMenu());
    EXPECT_FALSE(app.host().pressBack());
    EXPECT_EQ(top(), &mainMenu());
}

TEST_F(Menus, TheOptionsSwitchesChangeTheStoredFlagsAndWhatPlays) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.2);
    ASSERT_NE(delegate().audioPlayer, nullptr) << "the main menu hands its music over";
    EXPECT_TRUE(delegate().audioPlayer->isPlaying());
    press("optionsButton");
    OptionsViewController& options = *mainMenu().controladorOptions;
    ASSERT_EQ(top(), &options);
    EXPECT_TRUE(options.musicSwitch->isOn());
    EXPECT_TRUE(options.soundFXSwitch->isOn());
    EXPECT_FALSE(shown("reset"));
    EXPECT_TRUE(shown("helpButton"));  // multiplayer is not offered: no account area
    EXPECT_FALSE(shown("viewFacebookLogin"));
    EXPECT_FALSE(app.saveSnapshot("menus_options").empty());

    // Music off stops the menu music at once; sound off.
    sounds.clear();
    press("musicSwitch");
    press("soundFXSwitch");
    EXPECT_FALSE(delegate().playMusic);
    EXPECT_FALSE(delegate().playSoundFX);
    EXPECT_FALSE(options.musicSwitch->isOn());
    EXPECT_EQ(sounds, std::vector<std::string>{"music musicaMenu.mp3 stop"});

    // Kept in the progress file at its next save (the game losing the focus).
    app.application().resignActive();
    const auto flags = testsupport::runPython(
        "import plistlib,sys\nd=plistlib.load(open(sys.argv[1],'rb'))\nprint(d[1], d[2])",
        {(app.profileDir() / "Documents" / "nometres.plist").string()});
    EXPECT_EQ(flags.output, "False False\n");
    app.application().becomeActive();
    app.advance(0.2);

    // A level played with both off sounds nothing.
    press("backButton");
    press("playButton");
    press("world1Button");
    sounds.clear();
    press("fase1Button");
    press("helpPlayButton");
    raceToTheFinish();
    EXPECT_TRUE(sounds.empty()) << sounds.front();

    // Music on again plays it again.
    press("menuButton");
    press("backButton");
    press("backButton");
    press("optionsButton");
    sounds.clear();
    press("musicSwitch");
    EXPECT_TRUE(delegate().playMusic);
    EXPECT_EQ(sounds, std::vector<std::string>{"music musicaMenu.mp3 play"});

    // Help and unlock, and back.
    press("helpButton");
    EXPECT_EQ(top(), options.controladorHelp.get());
    EXPECT_FALSE(app.saveSnapshot("menus_help").empty());
    press("backButton");
    press("unlockButton");
    EXPECT_EQ(top(), options.controladorUnlock.get());
    EXPECT_FALSE(app.saveSnapshot("menus_unlock").empty());
    press("backButton");
    EXPECT_EQ(top(), &options);
}

}  // namespace
