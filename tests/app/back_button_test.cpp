// Esc, the back button, on every alert and screen of the single-player road: it declines, closes
// or goes back, and never starts a payment, whatever the screen offers for sale.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Multiplayer/MultiplayerConfiguration.h"
#include "app/AppDelegate.h"
#include "app/MainMenuViewController.h"
#include "app/PlayMenuViewController.h"
#include "base/screens/ViewControllersPresentationManager.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/screens/PauseViewController.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "platform/services/leaderboard_screen.h"
#include "platform/services/store.h"
#include "platform/ui/alert.h"
#include "platform/ui/window.h"
#include "progression/screens/NewBikeAnimationViewController.h"
#include "progression/OfferPenguinManager.h"
#include "progression/Records.h"
#include "progression/screens/ShopViewController.h"
#include "services/remote_config/RemoteConfig.h"
#include "support/game_reset.h"
#include "support/harness.h"

namespace {

// gtest runs SetUp before the test body and TearDown after it, and the body also calls both by
// hand around each case. So each of them has to bear running twice in a row.
class BackButton : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::resetGame();
        RemoteConfig::sharedInstance().multiplayerEnabled = false;
    }
    // One case records failed levels in the shared OfferPenguinManager, which outlives the case;
    // without this reset they would count towards the offers of later cases.
    void TearDown() override {
        testsupport::releaseStore();
        OfferPenguinManager::resetForTests();
    }
};

// One row of the table. The lambdas receive the harness, the race screen and the shop, and a row
// leaves unnamed (auto&) those it doesn't use.
struct Case {
    const char* nome;
    int fase;  // of world 1, waiting for its first touch
    // Brings the screen or alert up over world 1 level 1, waiting for its first touch.
    std::function<void(testsupport::AppHarness&, GameViewController&, ShopViewController&)> mostra;
    // What Esc must have done (beyond starting no payment).
    std::function<bool(testsupport::AppHarness&, GameViewController&, ShopViewController&)> fez;
};

// Screens are told apart by address, so callers compare the result with the controller they expect
// on top.
platform::ViewController* topo(testsupport::AppHarness& app) { return app.window().topViewController(); }

// Every payment the store starts while it listens.
struct Payments : platform::StoreObserver {
    // Product identifiers in the order reported; a product reported twice is listed twice.
    // Transactions in states other than Purchasing leave no entry.
    std::vector<std::string> iniciados;
    void updatedTransactions(const platform::TransactionList& transactions) override {
        for (const auto& t : transactions)
            if (t->state == platform::TransactionState::Purchasing) iniciados.push_back(t->productIdentifier);
    }
};

bool semAlerta(testsupport::AppHarness& app) { return app.topAlert() == nullptr; }

// Each case gets a game of its own, shows its screen, presses Esc once and then passes three
// checks: no payment was started, no purchase question is on top, and the case's own `fez` holds.
TEST_F(BackButton, EscDeclinesClosesOrGoesBackAndNeverStartsAPayment) {
    const std::vector<Case> casos = {
        {"offer alert (its cancel button is \"Get it!\")", 1,
         [](auto&, auto&, ShopViewController& loja) {
             // This setting chooses between the two forms of the offer, 0 for the alert here and 1
             // for the pop-up in the next case, so it has to be set before offerProduct.
             RemoteConfig::sharedInstance().useCustomizedOfferPopup = 0;
             loja.offerProduct("dedozedezoz.superPenguin");
         },
         [](auto& app, auto&, auto&) { return semAlerta(app); }},
        {"offer pop-up", 1,
         [](auto&, auto&, ShopViewController& loja) {
             RemoteConfig::sharedInstance().useCustomizedOfferPopup = 1;
             loja.offerProduct("dedozedezoz.magicPenguin");
         },
         [](auto&, auto&, ShopViewController& loja) { return !loja.controller || !loja.controller->isOnScreen(); }},
        {"locked world", 1,
         [](auto&, auto&, auto&) {
             AppDelegate::shared().controladorMainMenu->controladorPlayMenu->popUpMundoLockedHave(1, 12, 2);
         },
         [](auto& app, auto&, auto&) { return semAlerta(app); }},
        {"failed purchase", 1, [](auto&, auto&, ShopViewController& loja) { loja.erro(); },
         [](auto& app, auto&, auto&) { return semAlerta(app); }},
        {"game screen", 1,
         [](auto& app, auto&, auto&) { app.tapAt(app.window().bounds().center()); },
         [](auto& app, GameViewController& tela, auto&) {
             // Both are needed: the pause screen must be on top and the game logic itself must
             // have stopped.
             return topo(app) == tela.controladorPause.get() && GameLogic::isPaused();
         }},
        {"pause screen", 1,
         [](auto& app, GameViewController& tela, auto&) {
             // A level waits for its first touch, so this tap gets the race going before it is
             // paused.
             app.tapAt(app.window().bounds().center());
             tela.pause();
         },
         [](auto& app, GameViewController& tela, auto&) { return topo(app) == &tela; }},
        {"game over with the recommended penguin", 1,
         [](auto& app, GameViewController& tela, auto&) {
             RemoteConfig::sharedInstance().isRecommendedPenguinEnabled = true;
             app.tapAt(app.window().bounds().center());
             tela.gameOver();
         },
         [](auto& app, GameViewController& tela, auto&) {
             // The game over is shown by the pause controller too, so Esc must both take that
             // controller off the top and leave the level.
             return topo(app) != tela.controladorPause.get() && gameCore().gameState == kGameStateSemFase;
         }},
        {"level cleared, with its no-ads button", 1,
         [](auto& app, GameViewController& tela, auto&) {
             app.tapAt(app.window().bounds().center());
             app.advance(0.5);
             // Skips the race by moving the penguin to the x stored at index 2n - 2, where n is
             // the number of mountains: for 10 mountains, index 18. The finish is noticed in the
             // frames that follow, four of them in 0.2 s.
             gameCore().sPinguim.x = gameCore().montanhasX[2 * gameCore().numeroDeMontanhas - 2];
             app.advance(0.2);
             // Proves the results really came up; the check after Esc looks at the game state
             // alone and could not tell.
             EXPECT_TRUE(tela.fimDaFaseViewVisible);
         },
         [](auto&, auto&, auto&) { return gameCore().gameState == kGameStateSemFase; }},
        {"shop", 1,
         [](auto& app, GameViewController& tela, auto&) {
             app.tapAt(app.window().bounds().center());
             tela.shop();
         },
         [](auto& app, GameViewController& tela, auto&) { return topo(app) == &tela; }},
        {"shop's achievements", 1,
         [](auto& app, GameViewController& tela, ShopViewController& loja) {
             app.tapAt(app.window().bounds().center());
             loja.mustDisplayAchievementsWhenAppearing = true;
             tela.shop();
         },
         [](auto& app, GameViewController& tela, auto&) { return topo(app) == &tela; }},
        {"leaderboard page", 1,
         [](auto&, GameViewController& tela, auto&) {
             AppDelegate::shared().recordsJogo->mostrouPopupGameCenter = true;
             AppDelegate::shared().recordsJogo->showLeaderboard(1, &tela);
         },
         [](auto& app, GameViewController& tela, auto&) { return topo(app) == &tela; }},
        {"new outfit", 1,
         [](auto&, auto&, ShopViewController& loja) { loja.hasCompletedAchievementGroup("kAchivGroupEasyBike"); },
         [](auto&, auto&, ShopViewController& loja) {
             // The animation must be over and the classic penguin still in use, so closing the
             // screen does not put the new outfit on.
             return !loja.isDoingAnimation && loja.getCurrentlyUsedPenguin() == kPenguinClassic;
         }},
        {"penguin offer during the race", 7,
         [](auto& app, GameViewController& tela, auto&) {
             RemoteConfig::sharedInstance().useRecommendedPenguinBanner = 1;
             // The failures are recorded for level 7 of world 1, the level this case launches, and
             // before the retry below that brings up the offer.
             for (int i = 0; i < 4; ++i) OfferPenguinManager::getInstance().failedLevel(7, 1);
             app.tapAt(app.window().bounds().center());
             app.advance(0.5);
             tela.retry();
             app.advance(0.5);
             EXPECT_TRUE(tela.offerController);
             // Starts the retried race, so Esc arrives with the offer present and must pause the
             // game.
             app.tapAt(app.window().bounds().center());
         },
         [](auto& app, GameViewController& tela, auto&) { return topo(app) == tela.controladorPause.get(); }},
    };
    for (const Case& c : casos) {
        SCOPED_TRACE(c.nome);
        SetUp();
        AppDelegate& delegate = AppDelegate::shared();
        delegate.setLaunchChoice(PlayChoice{1, c.fase, {}});
        testsupport::AppHarness::Options opcoes;
        opcoes.framesPerSecond = 20;
        testsupport::AppHarness app(opcoes);
        // A failed start ends the whole test, so the remaining cases are not run.
        ASSERT_TRUE(app.start(delegate));
        // With this answer a started payment puts up a question whose title begins with "Buy ",
        // which the check after Esc looks for.
        platform::Store::shared().setAnswer(platform::StoreAnswer::Ask);
        app.advance(0.5);
        GameViewController& tela = *delegate.controladorJogo;
        ShopViewController& loja = *delegate.controladorLoja;
        Payments pagamentos;
        platform::Store::shared().addObserver(&pagamentos);
        app.advance(0.1);
        pagamentos.iniciados.clear();  // what an earlier run left unfinished is told first
        c.mostra(app, tela, loja);
        // At 20 frames per second this is 12 frames, time for the screen to finish appearing
        // before Esc.
        app.advance(0.6);

        app.host().pressBack();
        app.advance(1.0);
        for (const std::string& produto : pagamentos.iniciados) ADD_FAILURE() << "a payment for " << produto;
        // The store is shared and outlives this loop's local observer, so it must let go of it
        // before the iteration ends.
        platform::Store::shared().removeObserver(&pagamentos);
        if (platform::Alert* alerta = app.topAlert()) {
            // rfind from position 0 tests only the start of the title: "Buy fish" gives 0 and
            // fails, while "Don't Buy fish" gives npos and passes. Other alerts may stay up.
            EXPECT_NE(alerta->title().rfind("Buy ", 0), 0u) << alerta->title();
        }
        // Must come before TearDown, since it reads the live game and its screens.
        EXPECT_TRUE(c.fez(app, tela, loja));
        TearDown();
    }
}

}  // namespace
