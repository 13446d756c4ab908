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
#include "app/ViewControllersPresentationManager.h"
#include "services/remote_config/RemoteConfig.h"
#include "gamecore/EAGLView.h"
#include "gamecore/GameViewController.h"
#include "gamecore/PauseViewController.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/device/device_profile.h"
#include "platform/gfx/image.h"
#include "platform/host/device_screen.h"
#include "platform/host/window_host.h"
#include "platform/net/reachability.h"
#include "platform/storage/profile.h"
#include "progression/ShopViewController.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"
#include "support/harness.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace {

class GameScreen : public ::testing::Test {
protected:
    void SetUp() override {
        resetGameCore();
        AppDelegate::resetForTests();
        RemoteConfig::resetForTests();
        ViewControllersPresentationManager::resetForTests();
        GameLogic::setLevelTable(nullptr);
        // Multiplayer is closed: the screens show their single-player buttons.
        MultiplayerConfiguration::resetForTests();
        RemoteConfig::sharedInstance().multiplayerEnabled = false;
    }

    static testsupport::AppHarness::Options opcoes(const std::string& aparelho = "phone") {
        testsupport::AppHarness::Options o;
        o.device = aparelho;
        o.framesPerSecond = 20;  // the window is drawn less often than the game runs: cheaper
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

struct Aparelho {
    const char* nome;
    float largura, altura;    // points
    int pixelsX, pixelsY;     // the GL surface
    float margemDoPause;      // the pause button's distance from the right edge
};

void PrintTo(const Aparelho& a, std::ostream* os) { *os << a.nome; }

class GameScreenOnEveryDevice : public GameScreen, public ::testing::WithParamInterface<Aparelho> {};

TEST_P(GameScreenOnEveryDevice, TheScreenAndItsSurfaceFitTheDevice) {
    const Aparelho a = GetParam();
    AppDelegate& delegate = AppDelegate::shared();
    delegate.setLaunchChoice(PlayChoice{2, 1, {}});
    testsupport::AppHarness app(opcoes(a.nome));
    ASSERT_TRUE(app.start(delegate));
    GameViewController& tela = *delegate.controladorJogo;
    app.advance(0.5);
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

INSTANTIATE_TEST_SUITE_P(Devices, GameScreenOnEveryDevice,
                         ::testing::Values(Aparelho{"phone", 480, 320, 960, 640, 8},
                                           Aparelho{"phone4", 568, 320, 1136, 640, 8},
                                           Aparelho{"pad", 1024, 768, 1024, 768, 16}),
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
    host->setFramesPerSecond(5);  // each frame goes to the X server as a whole picture
    if (!host->launch(delegate)) return falha(2, "the launch failed");
    GameViewController& tela = *delegate.controladorJogo;
    tela.setAnimationFrameInterval(3);  // 20 frames a second are plenty for two pictures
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
    if (!display->available()) GTEST_SKIP() << "no X display: " << display->error();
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
    // The overlay panel's dark blue, left of its stars (points 80, 98 on this phone), over the
    // scene after the finish.
    const std::uint8_t* p = fim.pixel(160, 196);
    EXPECT_LT(p[0], 70);
    EXPECT_GT(p[2], p[0]);
}

}  // namespace
