// The game screen driven as a player would: the level chosen at launch opens over the menus, a finger held on
// the surface dives the penguin to the finish and the level-cleared overlay comes up; a race
// left alone runs out of time into the game-over screen; pause and resume; every device
// profile lays the screen out at its size; and the same race in a real window, with
// screenshots in <build>/screenshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "Multiplayer/MultiplayerConfiguration.h"
#include "app/AppDelegate.h"
#include "base/screens/ViewControllersPresentationManager.h"
#include "services/remote_config/RemoteConfig.h"
#include "gamecore/EAGLView.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/screens/PauseViewController.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/device/device_profile.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/image.h"
#include "platform/gfx/snapshot.h"
#include "platform/host/device_screen.h"
#include "platform/host/window_host.h"
#include "platform/net/reachability.h"
#include "platform/storage/profile.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "platform/ui/image_view.h"
#include "progression/screens/AchievementsAlertViewController.h"
#include "progression/AchievementsManager.h"
#include "progression/screens/NewBikeAnimationViewController.h"
#include "progression/screens/ShopViewController.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"
#include "support/game_reset.h"
#include "support/harness.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace {

class GameScreen : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::resetGame();
        // Multiplayer is closed: the screens show their single-player buttons.
        RemoteConfig::sharedInstance().multiplayerEnabled = false;
    }

    static testsupport::AppHarness::Options opcoes(const std::string& aparelho = "phone") {
        testsupport::AppHarness::Options o;
        o.device = aparelho;
        o.framesPerSecond = 20;  // fewer, cheaper frames: the race is the same
        return o;
    }

    static bool visivel(testsupport::AppHarness& app, const std::string& outlet) {
        platform::View* v = app.host().findView(outlet);
        return v != nullptr && v->window() != nullptr && v->isVisibleInTree();
    }

    static std::string texto(testsupport::AppHarness& app, const std::string& outlet) {
        auto* label = dynamic_cast<platform::Label*>(app.host().findView(outlet));
        return label ? label->text() : std::string("<no label " + outlet + ">");
    }

    // Holds virtual time until `pronto` answers YES or `limite` seconds have passed.
    template <class F> static bool espera(testsupport::AppHarness& app, double limite, F pronto) {
        for (double t = 0; t < limite && !pronto(); t += 0.25) app.advance(0.25);
        return pronto();
    }

    static platform::Point centro(testsupport::AppHarness& app) { return app.window().bounds().center(); }
};

TEST_F(GameScreen, HoldingTheFingerDivesToTheFinishAndTheLevelClearedOverlayShows) {
    AppDelegate& delegate = AppDelegate::shared();
    delegate.setLaunchChoice(PlayChoice{1, 1, {}});
    testsupport::AppHarness app(opcoes());
    ASSERT_TRUE(app.start(delegate));
    GameViewController& tela = *delegate.controladorJogo;
    app.advance(0.5);

    // Waiting for the first touch, the frame loop running.
    EXPECT_EQ(AppDelegate::shared().controladorJogo, &tela);
    EXPECT_TRUE(tela.isAnimating());
    EXPECT_EQ(gameCore().gameState, kGameStateEsperando);
    EXPECT_TRUE(visivel(app, "waitingText"));
    EXPECT_EQ(texto(app, "waitingText"), "Touch to start!");
    EXPECT_FALSE(visivel(app, "fimDaFaseView"));
    EXPECT_GT(tela.glView()->framesPresented(), 0);

    // The first touch starts the clock; the held finger dives.
    const int dedo = app.host().touchDown(centro(app));
    EXPECT_EQ(gameCore().gameState, kGameStateRodando);
    EXPECT_TRUE(gameCore().tocandoTela);
    EXPECT_FALSE(visivel(app, "waitingText"));
    app.advance(3);
    const float xDepoisDeTres = gameCore().sPinguim.x;
    EXPECT_GT(xDepoisDeTres, 0.0f);

    ASSERT_TRUE(espera(app, 90, [&] { return static_cast<bool>(tela.fimDaFaseViewVisible); }));
    app.host().touchUp(dedo, centro(app));
    EXPECT_FALSE(gameCore().tocandoTela);

    // The overlay with the level, the time and its buttons.
    EXPECT_TRUE(visivel(app, "fimDaFaseView"));
    EXPECT_EQ(texto(app, "levelCleard"), "Level 1");
    EXPECT_EQ(texto(app, "yourTime").rfind("Your time: ", 0), 0u) << texto(app, "yourTime");
    EXPECT_TRUE(visivel(app, "levelClearedButtonsWithNoAdsView"));
    EXPECT_TRUE(visivel(app, "estrelaA"));
    EXPECT_TRUE(visivel(app, "botaoNext"));
    // The star line one second later.
    app.advance(1.1);
    EXPECT_TRUE(visivel(app, "nextStar"));
    EXPECT_FALSE(texto(app, "nextStar").empty());

    // Next starts the following level, waiting for a touch.
    ASSERT_TRUE(app.tap("botaoNext"));
    EXPECT_EQ(GameLogic::getLevel(), 2);
    EXPECT_EQ(gameCore().gameState, kGameStateEsperando);
    EXPECT_FALSE(visivel(app, "fimDaFaseView"));
    EXPECT_TRUE(visivel(app, "waitingText"));
}

// Two achievements completed in a row show two banners over the game screen, one after the
// other: each slides in from the top edge in 1.5 s, stays 3 s, slides out in 0.6 s, and lets
// the player's finger through to the game.
TEST_F(GameScreen, TwoCompletionsShowTwoBannersOneAfterTheOtherOverTheGame) {
    RemoteConfig::sharedInstance().multiplayerEnabled = true;
    AppDelegate& delegate = AppDelegate::shared();
    delegate.setLaunchChoice(PlayChoice{1, 1, {}});
    testsupport::AppHarness app(opcoes());
    ASSERT_TRUE(app.start(delegate));
    app.advance(0.5);
    const platform::Image semBanner = app.snapshot();
    AchievementsManager& conquistas = AchievementsManager::sharedAchievementsManager();
    conquistas.getPendingAchievement("kAchivGetStars").at(0)->setNumber(12);
    conquistas.getPendingAchievement("kAchivGet24StarsInDesert").at(0)->setNumber(24);
    const double t0 = platform::Clock::shared().now();
    const double entra = AchievementsAlertViewController::kAntesDeEntrar + AchievementsAlertViewController::kEntrada;
    const double fica = entra + AchievementsAlertViewController::kPermanencia;
    const double sai = fica + AchievementsAlertViewController::kSaida;  // 5.13 s a banner
    auto ate = [&](double t) { app.advance(t0 + t - platform::Clock::shared().now()); };
    auto faixa = [&]() -> platform::View* {
        const auto& vistas = app.window().subviews();
        return vistas.size() == 1 ? vistas[0].get() : nullptr;
    };
    const float largura = app.window().bounds().size.width;
    const float escala = app.window().metrics().scale;
    // Banner pixels: the dark strip at the top centre, with yellow letters, over the sky.
    auto confereBanner = [&](const std::string& nome) {
        const platform::Image foto = app.snapshot();
        EXPECT_FALSE(app.saveSnapshot(nome).empty());
        const int cx = static_cast<int>(largura / 2 * escala);
        const int alto = static_cast<int>(faixa()->frame().size.height * escala);
        const std::uint8_t* p = foto.pixel(cx + static_cast<int>(165 * escala), alto / 2);
        const std::uint8_t* ceu = semBanner.pixel(cx + static_cast<int>(165 * escala), alto / 2);
        EXPECT_LT(p[2], 120);
        EXPECT_GT(ceu[2], 180);
        int amarelos = 0;
        for (int y = 0; y < alto; ++y)
            for (int x = cx - static_cast<int>(140 * escala); x < cx + static_cast<int>(150 * escala); ++x) {
                const std::uint8_t* q = foto.pixel(x, y);
                amarelos += q[0] > 200 && q[1] > 170 && q[2] < 150;
            }
        EXPECT_GT(amarelos, 100);
        // Below the strip the game shows as before.
        const std::uint8_t* baixo = foto.pixel(cx, alto + 20);
        const std::uint8_t* antes = semBanner.pixel(cx, alto + 20);
        EXPECT_NEAR(baixo[2], antes[2], 12);
    };

    // The first banner, slid in, flush with the top edge, across the middle of the width.
    // The outfit these stars win is announced over the game; the player closes it at once.
    app.advance(0.1);
    for (int i = 0; i < 3 && delegate.controladorLoja->unlockAnimation; ++i) {
        delegate.controladorLoja->unlockAnimation->dismissCurrentView();
        app.advance(0.05);
    }
    ate(entra + 0.1);
    ASSERT_NE(faixa(), nullptr);
    const float h = faixa()->frame().size.height;
    EXPECT_EQ(faixa()->presentationFrame().origin.y, 0.0f);
    EXPECT_EQ(faixa()->center().x, largura / 2);
    EXPECT_EQ(texto(app, "lblAchievementText"), "Get 12 stars");
    EXPECT_EQ(conquistas.achievementsToShow(), std::deque<std::string>{"Get 24 stars in Antarctic"});
    confereBanner("achievement_banner_first");
    // The finger goes through to the game: the first touch starts the race.
    EXPECT_EQ(gameCore().gameState, kGameStateEsperando);
    app.tapAt({largura / 2, h / 2});
    EXPECT_EQ(gameCore().gameState, kGameStateRodando);
    // Still there at the end of its three seconds, then on its way out.
    ate(fica - 0.05);
    EXPECT_EQ(faixa()->presentationFrame().origin.y, 0.0f);
    ate(fica + 0.3);
    EXPECT_LT(faixa()->presentationFrame().origin.y, 0.0f);
    EXPECT_EQ(texto(app, "lblAchievementText"), "Get 12 stars");

    // The second one starts when the first has gone.
    ate(sai + 0.05);
    ASSERT_NE(faixa(), nullptr);
    EXPECT_EQ(texto(app, "lblAchievementText"), "Get 24 stars in Antarctic");
    EXPECT_LT(faixa()->presentationFrame().origin.y, -h * 0.9f);
    EXPECT_TRUE(conquistas.achievementsToShow().empty());
    ate(sai + entra + 0.1);
    EXPECT_EQ(faixa()->presentationFrame().origin.y, 0.0f);
    confereBanner("achievement_banner_second");
    ate(sai + fica - 0.05);
    EXPECT_EQ(faixa()->presentationFrame().origin.y, 0.0f);

    ate(2 * sai + 0.05);
    EXPECT_TRUE(app.window().subviews().empty());
    EXPECT_FALSE(conquistas.isCurrentlyShowingAnAchivementOnScreen());
    RemoteConfig::sharedInstance().multiplayerEnabled = false;
}

// A watched turn on the game screen: both runs replay, the result overlay shows the names,
// times, win counts and the players' pictures; its replay button starts the replay again, the
// skip button ends it, and next leaves to the multiplayer flow.
TEST_F(GameScreen, AReplayShowsTheResultOverlayAndItsButtonsWork) {
    AppDelegate& delegate = AppDelegate::shared();
    delegate.setLaunchChoice(PlayChoice{1, 1, {}});
    testsupport::AppHarness app(opcoes());
    ASSERT_TRUE(app.start(delegate));
    app.advance(0.3);
    MultiplayerFlowManager::resetForTests();
    std::vector<RaceFrame> minha(kTamanhoDaCorrida), outra(kTamanhoDaCorrida);
    for (int k = 0; k < kTamanhoDaCorrida; ++k) {
        minha[k] = {0.6f + 0.4f * k, 1.6f, 4.0f, 0.0f, 0.0f, 0};
        outra[k] = {0.6f + 0.3f * k, 1.8f, 3.0f, 0.0f, 0.0f, 0};
    }
    auto foto = std::make_shared<platform::Image>();
    foto->width = foto->height = 8;
    for (int i = 0; i < 64; ++i) foto->pixels.insert(foto->pixels.end(), {20, 200, 40, 255});
    ASSERT_TRUE(GameLogic::carregaWatchMultiplayerFase(2, 1, minha.data(), outra.data(), 1.5f, 2.5f, "Ana", "Rui", 0, 5,
                                                       foto, nullptr, 7, 4, "", ""));
    app.advance(0.2);
    EXPECT_EQ(texto(app, "waitingText"), "Watching result");
    EXPECT_TRUE(visivel(app, "skipWatchButton"));
    EXPECT_FALSE(visivel(app, "pauseButton"));
    // The ghosts stand still until a touch, and the line under the title asks for one.
    EXPECT_TRUE(visivel(app, "bestTimeInitialText"));
    EXPECT_EQ(texto(app, "bestTimeInitialText"), "Touch to watch!");
    app.saveSnapshot("multiplayer_replay_waiting");
    app.tapAt(centro(app));
    app.advance(0.1);
    EXPECT_FALSE(visivel(app, "bestTimeInitialText"));
    ASSERT_TRUE(espera(app, 5, [&] { return gameCore().jaTerminou; }));
    app.advance(0.2);
    EXPECT_TRUE(visivel(app, "fimDaFaseMultiplayerView"));
    EXPECT_EQ(texto(app, "multiplayerClearedText"), "You win!");
    EXPECT_EQ(texto(app, "meuNome"), "Ana");
    EXPECT_EQ(texto(app, "meuTempo"), "1.50s");
    EXPECT_EQ(texto(app, "tempoAdversario"), "2.50s");
    EXPECT_EQ(texto(app, "lblMyWinCount"), "7");
    EXPECT_EQ(texto(app, "lblOtherWinCount"), "4");
    EXPECT_TRUE(visivel(app, "myTrofeu"));
    EXPECT_FALSE(visivel(app, "otherTrofeu"));
    EXPECT_FALSE(visivel(app, "skipWatchButton"));
    // The player's picture over the avatar, the opponent's avatar as it is.
    auto* minhaImagem = dynamic_cast<platform::ImageView*>(app.host().findView("myImage"));
    auto* outraImagem = dynamic_cast<platform::ImageView*>(app.host().findView("otherImage"));
    ASSERT_TRUE(minhaImagem && outraImagem);
    EXPECT_EQ(minhaImagem->picture(), foto);
    EXPECT_EQ(outraImagem->picture(), nullptr);
    const platform::Image tela = app.snapshot();
    app.saveSnapshot("multiplayer_result_replay");
    const float escala = app.window().metrics().scale;
    const platform::Point meio = minhaImagem->convertToWindow(minhaImagem->bounds().center());
    const std::uint8_t* p = tela.pixel(static_cast<int>(meio.x * escala), static_cast<int>(meio.y * escala));
    EXPECT_EQ(std::vector<int>({p[0], p[1], p[2]}), std::vector<int>({20, 200, 40}));
    EXPECT_EQ(MultiplayerFlowManager::sharedFlowManager().replaysTerminados, 1);
    // Losing the focus leaves the result as it is: no pause screen over it, its buttons still
    // there and the frames going again once the game is back.
    GameViewController& jogo = *delegate.controladorJogo;
    app.application().resignActive();
    app.advance(0.3);
    EXPECT_NE(app.window().topViewController(), jogo.controladorPause.get());
    app.application().becomeActive();
    app.advance(0.3);
    EXPECT_EQ(app.window().topViewController(), &jogo);
    EXPECT_TRUE(visivel(app, "fimDaFaseMultiplayerView"));
    EXPECT_TRUE(jogo.isAnimating());

    // Replay again, skip, next.
    ASSERT_TRUE(app.tap("btnReplayVideo"));
    EXPECT_FALSE(visivel(app, "fimDaFaseMultiplayerView"));
    EXPECT_EQ(gameCore().gameState, kGameStateEsperando);
    EXPECT_EQ(texto(app, "bestTimeInitialText"), "Touch to watch!");
    EXPECT_TRUE(visivel(app, "bestTimeInitialText"));
    app.tapAt(centro(app));
    app.advance(0.3);
    // Paused (Esc) and resumed, it stands still again and says so again.
    EXPECT_TRUE(app.host().pressBack());
    app.advance(0.5);
    ASSERT_TRUE(GameLogic::isPaused());
    jogo.controladorPause->resumeGame();
    app.advance(0.5);
    EXPECT_EQ(gameCore().gameState, kGameStateEsperando);
    EXPECT_TRUE(visivel(app, "waitingText"));
    EXPECT_TRUE(visivel(app, "bestTimeInitialText"));
    app.tapAt(centro(app));
    app.advance(0.1);
    ASSERT_TRUE(app.tap("skipWatchButton"));
    EXPECT_TRUE(visivel(app, "fimDaFaseMultiplayerView"));
    EXPECT_EQ(MultiplayerFlowManager::sharedFlowManager().replaysTerminados, 2);
    ASSERT_TRUE(app.tap("btnNextMultiplayer"));
    EXPECT_EQ(gameCore().gameState, kGameStateSemFase);
    EXPECT_EQ(MultiplayerFlowManager::sharedFlowManager().resultadosVistos, 1);
}

TEST_F(GameScreen, ARaceLeftAloneRunsOutOfTimeIntoTheGameOverScreen) {
    AppDelegate& delegate = AppDelegate::shared();
    delegate.setLaunchChoice(PlayChoice{2, 5, {}});  // a level with a short time limit
    testsupport::AppHarness app(opcoes());
    ASSERT_TRUE(app.start(delegate));
    GameViewController& tela = *delegate.controladorJogo;
    app.advance(0.2);
    app.tapAt(centro(app));  // starts the clock; no finger after that
    EXPECT_EQ(gameCore().gameState, kGameStateRodando);

    ASSERT_TRUE(espera(app, 40, [&] { return tela.showingGameOver; }));
    app.advance(0.5);
    PauseViewController& pausa = *tela.controladorPause;
    EXPECT_EQ(app.window().topViewController(), &pausa);
    EXPECT_TRUE(pausa.isGameOverBeingDisplayed);
    EXPECT_TRUE(visivel(app, "gameOverView"));
    EXPECT_EQ(texto(app, "percentClearedLabel").rfind("You've cleared\n", 0), 0u);
    EXPECT_NE(texto(app, "percentClearedLabel").find("of level 5"), std::string::npos);
    EXPECT_FALSE(GameLogic::isPlaying());
    EXPECT_FALSE(tela.isAnimating());  // covered: no frames run

    // Restart from the game-over screen: the level waits for a touch again.
    pausa.restart();
    app.advance(0.5);
    EXPECT_EQ(app.window().topViewController(), &tela);
    EXPECT_FALSE(pausa.isGameOverBeingDisplayed);
    EXPECT_TRUE(tela.isAnimating());
    EXPECT_EQ(gameCore().gameState, kGameStateEsperando);
    EXPECT_TRUE(visivel(app, "waitingText"));
}

TEST_F(GameScreen, PauseCoversTheLevelAndResumingLeavesItWaitingForATouch) {
    AppDelegate& delegate = AppDelegate::shared();
    delegate.setLaunchChoice(PlayChoice{1, 1, {}});
    testsupport::AppHarness app(opcoes());
    ASSERT_TRUE(app.start(delegate));
    GameViewController& tela = *delegate.controladorJogo;
    app.advance(0.2);
    app.tapAt(centro(app));
    app.advance(2);
    const double tempoAntes = gameCore().tempoSoFar;

    // A second start makes no second display link.
    platform::DisplayLink* link = tela.displayLink();
    tela.startAnimation();
    EXPECT_EQ(tela.displayLink(), link);
    // An interval below 1 is ignored.
    tela.setAnimationFrameInterval(0);
    EXPECT_EQ(tela.animationFrameInterval, 1);

    ASSERT_TRUE(app.tap("pauseButton"));
    app.advance(0.5);
    EXPECT_EQ(app.window().topViewController(), tela.controladorPause.get());
    EXPECT_TRUE(GameLogic::isPaused());
    EXPECT_FALSE(tela.isAnimating());
    EXPECT_TRUE(visivel(app, "buttonsWithNoAdsView"));
    EXPECT_FALSE(visivel(app, "gameOverView"));
    // Pausing again while paused changes nothing.
    tela.pause();
    EXPECT_TRUE(GameLogic::isPaused());

    app.advance(5);  // paused time does not count
    tela.controladorPause->resumeGame();
    app.advance(0.5);
    EXPECT_EQ(app.window().topViewController(), &tela);
    EXPECT_TRUE(tela.isAnimating());
    EXPECT_EQ(gameCore().gameState, kGameStateEsperando);
    EXPECT_TRUE(visivel(app, "waitingText"));
    EXPECT_NEAR(gameCore().tempoSoFar, tempoAntes, 0.1);
}

TEST_F(GameScreen, LevelEndButtonsFollowTheAdRemoval) {
    AppDelegate& delegate = AppDelegate::shared();
    delegate.setLaunchChoice(PlayChoice{1, 1, {}});
    testsupport::AppHarness app(opcoes());
    ASSERT_TRUE(app.start(delegate));
    app.advance(0.5);
    GameViewController& tela = *delegate.controladorJogo;
    tela.setLevelClearedScreenButtons();
    EXPECT_FALSE(tela.levelClearedButtonsWithNoAdsView->isHidden());
    EXPECT_TRUE(tela.levelClearedButtonsWithoutNoAdsView->isHidden());

    AppDelegate::shared().controladorLoja->comprouNoAds = true;
    tela.handleOnShopTransactionCompleted("zadovivuvur.avOde", true);
    EXPECT_TRUE(tela.levelClearedButtonsWithNoAdsView->isHidden());
    EXPECT_FALSE(tela.levelClearedButtonsWithoutNoAdsView->isHidden());
    EXPECT_FALSE(tela.noAdsButtonVisible);
    EXPECT_TRUE(tela.noAdsButton->isHidden());
}

// A lives purchase shows the new count of lives at once; a purchase of anything else leaves it.
TEST_F(GameScreen, ALivesPurchaseShowsTheNewCountOfLives) {
    AppDelegate& delegate = AppDelegate::shared();
    delegate.setLaunchChoice(PlayChoice{1, 1, {}});
    testsupport::AppHarness app(opcoes());
    ASSERT_TRUE(app.start(delegate));
    app.advance(0.5);
    GameViewController& screen = *delegate.controladorJogo;
    ShopViewController& shop = *delegate.controladorLoja;
    struct Case {
        const char* productId;
        bool lives;
    } cases[] = {{"rozidirezid.azuduDezur", true}, {"dedozedezoz.livesMedium", true}, {"dedozedezoz.livesBig", true},
                 {"dedozedezoz.fishes3", false},   {"dedozedezoz.stars5", false},    {"dedozedezoz.sahara", false}};
    for (const Case& c : cases) {
        screen.lblLivesRemaining->setText("-");
        shop.livesRemaining = 7;
        screen.handleOnShopTransactionCompleted(c.productId, true);
        EXPECT_EQ(screen.lblLivesRemaining->text(), c.lives ? "7" : "-") << c.productId;
    }
}

// The penguin offer may go while it still slides in, when the screen pauses or the next offer
// takes its place: what is left of its entrance touches nothing that went with it.
TEST_F(GameScreen, APenguinOfferThatGoesWhileItSlidesInLeavesNothingBehind) {
    AppDelegate& delegate = AppDelegate::shared();
    delegate.setLaunchChoice(PlayChoice{1, 1, {}});
    testsupport::AppHarness app(opcoes());
    ASSERT_TRUE(app.start(delegate));
    app.advance(0.5);
    GameViewController& screen = *delegate.controladorJogo;
    // The offer comes on any level, without failures first.
    RemoteConfig& settings = RemoteConfig::sharedInstance();
    settings.useRecommendedPenguinBanner = 1;
    settings.offerMinLevelToShowOffer = settings.offerMinWorldToShowOffer = 0;
    settings.offerMinTimesToDieBeforeShowOffer = settings.offerMinTimesToDieConsecutivelyBeforeShowOffer = 0;

    screen.offerProductOnGameplay();
    ASSERT_TRUE(screen.offerController);
    app.advance(0.1);
    screen.pause();
    EXPECT_FALSE(screen.offerController);
    app.advance(0.5);
    screen.controladorPause->resumeGame();
    app.advance(0.5);

    screen.offerProductOnGameplay();
    ASSERT_TRUE(screen.offerController);
    app.advance(0.1);
    screen.offerProductOnGameplay();
    ASSERT_TRUE(screen.offerController);
    app.advance(0.5);
    EXPECT_EQ(screen.offerController->view()->superview(), screen.view());
    EXPECT_TRUE(screen.offerController->view()->userInteractionEnabled);
}

struct Device {
    const char* nome;
    float largura, altura;    // points
    int pixelsX, pixelsY;     // the GL surface
    float margemDoPause;      // the pause button's distance from the right edge
};

void PrintTo(const Device& a, std::ostream* os) { *os << a.nome; }

class GameScreenOnEveryDevice : public GameScreen, public ::testing::WithParamInterface<Device> {
protected:
    // World 2 level 1 on the device, half a second in, waiting for the first touch.
    void SetUp() override {
        GameScreen::SetUp();
        AppDelegate& delegate = AppDelegate::shared();
        delegate.setLaunchChoice(PlayChoice{2, 1, {}});
        harness = std::make_unique<testsupport::AppHarness>(opcoes(GetParam().nome));
        ASSERT_TRUE(harness->start(delegate));
        harness->advance(0.5);
    }
    void TearDown() override {
        harness.reset();
        GameScreen::TearDown();
    }
    std::unique_ptr<testsupport::AppHarness> harness;
};

TEST_P(GameScreenOnEveryDevice, TheScreenAndItsSurfaceFitTheDevice) {
    const Device a = GetParam();
    testsupport::AppHarness& app = *harness;
    GameViewController& tela = *AppDelegate::shared().controladorJogo;
    EAGLView& gl = *tela.glView();
    EXPECT_EQ(gl.frame().size.width, a.largura);
    EXPECT_EQ(gl.frame().size.height, a.altura);
    EXPECT_EQ(gl.framebufferWidth(), a.pixelsX);
    EXPECT_EQ(gl.framebufferHeight(), a.pixelsY);
    EXPECT_EQ(a.largura - tela.pauseButton->frame().maxX(), a.margemDoPause);
    EXPECT_TRUE(visivel(app, "waitingText"));

    // The window shows the surface's frame under the labels: the snapshot has the window's
    // pixels, and the surface is not the plain black of an empty frame: over a grid of points
    // most are lit, in several colours (sky, hills, penguin).
    const platform::Image foto = app.snapshot();
    ASSERT_EQ(foto.width, a.pixelsX);
    ASSERT_EQ(foto.height, a.pixelsY);
    int acesos = 0;
    std::set<std::uint32_t> cores;
    for (int gy = 0; gy < 16; ++gy)
        for (int gx = 0; gx < 16; ++gx) {
            const std::uint8_t* p = foto.pixel((2 * gx + 1) * foto.width / 32, (2 * gy + 1) * foto.height / 32);
            if (p[0] > 24 || p[1] > 24 || p[2] > 24) ++acesos;
            cores.insert(static_cast<std::uint32_t>(p[0] >> 4 << 8 | p[1] >> 4 << 4 | p[2] >> 4));
        }
    EXPECT_GT(acesos, 200) << a.nome;
    EXPECT_GE(cores.size(), 4u) << a.nome;
    EXPECT_FALSE(app.saveSnapshot(std::string("game_screen_waiting_") + a.nome).empty());
}

// With the views over it hidden, the window shows the surface's frame pixel for pixel: each
// pixel of the picture is the frame's own, not a mix of its neighbours.
TEST_P(GameScreenOnEveryDevice, TheWindowShowsTheSurfacesFramePixelForPixel) {
    const Device a = GetParam();
    testsupport::AppHarness& app = *harness;
    GameViewController& tela = *AppDelegate::shared().controladorJogo;
    EAGLView& gl = *tela.glView();
    for (const auto& v : tela.view()->subviews())
        if (v.get() != &gl && !gl.isDescendantOf(v.get())) v->setHidden(true);
    const platform::Image janela = app.snapshot();

    ASSERT_TRUE(gl.setFramebuffer());
    const platform::Image quadro = platform::snapshot(
        platform::Drawable{gl.defaultFramebuffer(), gl.colorRenderbuffer(), gl.framebufferWidth(), gl.framebufferHeight()});
    ASSERT_TRUE(gl.context()->bindDrawable());
    ASSERT_EQ(janela.width, quadro.width);
    ASSERT_EQ(janela.height, quadro.height);
    int diferentes = 0;
    for (size_t i = 0; i < janela.pixels.size(); ++i) diferentes += janela.pixels[i] != quadro.pixels[i] ? 1 : 0;
    EXPECT_EQ(diferentes, 0) << a.nome;
}

INSTANTIATE_TEST_SUITE_P(Devices, GameScreenOnEveryDevice,
                         ::testing::Values(Device{"phone", 480, 320, 960, 640, 8},
                                           Device{"phone4", 568, 320, 1136, 640, 8},
                                           Device{"pad", 1024, 768, 1024, 768, 16}),
                         [](const auto& info) { return std::string(info.param.nome); });

// The race in a real window, on virtual time so that it runs as fast as the headless one: the
// finger goes down on the surface and stays down, a screenshot is taken during the race and one
// after the finish. Answers 0, or the number of the step that went wrong (told on stderr).
int corridaNaJanela(const std::filesystem::path& pasta) {
    auto falha = [](int passo, const char* porque) {
        std::fprintf(stderr, "window race, step %d: %s\n", passo, porque);
        return passo;
    };
    testsupport::TempDir perfil;
    platform::Profile::setShared(perfil.path());
    platform::Profile::shared().ensureFolders();
    platform::Reachability::shared().setReachable(false);  // the activation's downloads go nowhere
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::make(platform::DeviceKind::Phone));
    platform::ManualClock relogio(platform::HeadlessHost::kDefaultStartTime);
    platform::RunLoop loop(relogio);
    platform::Clock::setShared(&relogio);
    platform::RunLoop::setMain(&loop);
    loop.adoptCurrentThread();

    AppDelegate& delegate = AppDelegate::shared();
    delegate.setLaunchChoice(PlayChoice{1, 1, {}});
    auto host = platform::WindowHost::open("Vantoro game screen test",
                                           platform::screenMetricsFor(platform::DeviceProfile::current()));
    if (!host) return falha(1, "no window");
    const double quadrosPorSegundo = 5;  // each frame goes to the X server as a whole picture
    host->setFramesPerSecond(quadrosPorSegundo);
    if (!host->launch(delegate)) return falha(2, "the launch failed");
    GameViewController& tela = *delegate.controladorJogo;
    // 20 steps a second (a tick every third of the display's) are plenty for two pictures; the
    // link ticks with the window's frames.
    GameViewController::frequenciaDaTela = 3 * quadrosPorSegundo;
    tela.setAnimationFrameInterval(3);
    auto passo = [&](double s) {
        host->pumpOnce(0);
        loop.advance(s);
    };
    for (int i = 0; i < 4; ++i) passo(0.1);
    const platform::Point meio = host->window().bounds().center();
    host->window().touchBegan(7, meio);  // a finger held down for the whole race
    for (int i = 0; i < 40; ++i) passo(0.1);
    if (gameCore().gameState != kGameStateRodando) return falha(3, "the race did not start");
    if (!platform::savePng(host->snapshot(), pasta / "game_screen_window_racing.png")) return falha(4, "no PNG");
    for (int i = 0; i < 900 && !tela.fimDaFaseViewVisible; ++i) passo(0.1);
    host->window().touchEnded(7, meio);
    if (!tela.fimDaFaseViewVisible) return falha(5, "the level-cleared overlay did not show");
    for (int i = 0; i < 15; ++i) passo(0.1);
    if (!platform::savePng(host->snapshot(), pasta / "game_screen_window_finished.png")) return falha(6, "no PNG");
    return 0;
}

// The window race runs in a child process of its own: the window's GL driver, unloaded when the
// window closes, can leave a stale thread-local slot behind that the leak checker's scan at
// the end of a program crashes on. The child ends without that scan; its sanitizer errors still
// fail it.
TEST_F(GameScreen, ARaceInTheWindowIsPhotographedDuringTheRaceAndAfterTheFinish) {
    static auto* display = new testsupport::XvfbDisplay();  // one display a program: SDL keeps it
    ASSERT_TRUE(display->available()) << "no X display (Xvfb is one of ./dev's packages): " << display->error();
    const std::filesystem::path pasta = std::filesystem::path(std::getenv("VANTORO_BINARY_DIR")) / "screenshots";
    std::filesystem::create_directories(pasta);
    std::filesystem::remove(pasta / "game_screen_window_racing.png");
    std::filesystem::remove(pasta / "game_screen_window_finished.png");

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(corridaNaJanela(pasta)), ::testing::ExitedWithCode(0), "");

    const platform::Image corrida = platform::loadPng(pasta / "game_screen_window_racing.png");
    const platform::Image fim = platform::loadPng(pasta / "game_screen_window_finished.png");
    ASSERT_EQ(corrida.width, 960);
    ASSERT_EQ(fim.width, 960);
    ASSERT_EQ(fim.height, 640);
    // The race shows its scene, mostly sky and snow-blue hills: blue well above red over the
    // whole picture (a scene that failed to reach the window leaves it white).
    double vermelho = 0, azul = 0;
    for (int y = 0; y < corrida.height; y += 4)
        for (int x = 0; x < corrida.width; x += 4) {
            vermelho += corrida.pixel(x, y)[0];
            azul += corrida.pixel(x, y)[2];
        }
    const double pontos = (corrida.height / 4.0) * (corrida.width / 4.0);
    EXPECT_GT((azul - vermelho) / pontos, 40.0);
    // The overlay panel's dark blue, left of its stars (points 80, 98 on this phone), over the
    // scene after the finish.
    const std::uint8_t* p = fim.pixel(160, 196);
    EXPECT_LT(p[0], 70);
    EXPECT_GT(p[2], p[0]);
}

}  // namespace
