// The daily bonus and the bonus round in the whole game: the streak over activations on
// consecutive days of the headless clock (the first bonus at the first start of a profile that a
// headless race made), and the day cards, the wheel and the discount shop photographed headless
// and in a real window under Xvfb (<build>/screenshots/).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/shell_fixture.h"

#include "base/screens/VantoroViewController.h"
#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/device/device_profile.h"
#include "platform/device/settings.h"
#include "platform/gfx/image.h"
#include "platform/gfx/snapshot.h"
#include "platform/host/device_screen.h"
#include "platform/host/window_host.h"
#include "platform/net/reachability.h"
#include "platform/storage/profile.h"
#include "progression/screens/BonusRoundShopViewController.h"
#include "progression/screens/BonusRoundToViewManager.h"
#include "progression/screens/BonusRoundViewController.h"
#include "progression/screens/DailyBonusManager.h"
#include "progression/screens/DailyBonusViewController.h"
#include "progression/screens/ShopViewController.h"
#include "support/python.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace {

// The three screens, each photographed by `foto` once it is up; `passo` moves virtual time.
struct Scenes {
    std::function<void(double)> passo;
    std::function<bool(const std::string&)> foto;
    platform::Window* janela = nullptr;

    // Answers 0 or the number of the step that went wrong.
    int mostra() {
        // 1. The day cards for streak day 7 (today is card 2).
        RemoteConfig::sharedInstance().useDailyBonusCustomPopup = 1;
        DailyBonusManager::sharedInstance().displayDailyBonus(8, 7);
        passo(0.5);
        if (!DailyBonusManager::sharedInstance().controller) return 1;
        if (!foto("daily_bonus_cards")) return 2;
        DailyBonusManager::sharedInstance().controller->day2Card->collectButtonWasPressed();
        passo(2.0);
        // 2. The wheel over the screen on top, stopped half a second into a turn: 50 percent.
        auto* base = dynamic_cast<VantoroViewController*>(janela->topViewController());
        if (base == nullptr) return 3;
        if (!BonusRoundToViewManager::showBonusRoundOnTopOfController(base, 8, 8)) return 4;
        passo(0.5);
        auto* roda = dynamic_cast<BonusRoundViewController*>(base->presentedViewController());
        if (roda == nullptr) return 5;
        roda->pressedSpin();
        passo(2.5);
        roda->pressedSpin();
        passo(1.95);  // resting, the highlight on after its seventh toggle
        if (!foto("bonus_round_wheel")) return 6;
        // 3. The discount shop after the congratulations.
        passo(3.0);
        if (dynamic_cast<BonusRoundShopViewController*>(roda->presentedViewController()) == nullptr) return 7;
        if (!foto("bonus_round_shop")) return 8;
        return 0;
    }
};

// Mean colour of a rectangle of pixels.
struct Color {
    double r = 0, g = 0, b = 0;
};
Color media(const platform::Image& foto, int x0, int y0, int w, int h) {
    Color c;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const std::uint8_t* p = foto.pixel(x, y);
            c.r += p[0];
            c.g += p[1];
            c.b += p[2];
        }
    const double n = static_cast<double>(w) * h;
    return {c.r / n, c.g / n, c.b / n};
}

class BonusScreens : public shelltest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        DailyBonusManager::resetForTests();
    }
    void TearDown() override {
        DailyBonusManager::resetForTests();
        ShellTest::TearDown();
    }
    int peixes() { return delegate().controladorLoja->estoqueDePeixes; }
    // The game goes to the background, `dias` days pass, and it comes back.
    void voltaDepoisDe(int dias) {
        app.application().enterBackground();
        app.host().clock().advance(dias * 86400.0);
        app.application().becomeActive();
        app.advance(1.0);
    }
};

TEST_F(BonusScreens, ActivationsOnConsecutiveDaysGiveTwoThreeFourFish) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(1.0);
    const int inicio = peixes();
    EXPECT_EQ(app.topAlert(), nullptr);  // the first run of a new player gives nothing
    int esperado = inicio;
    for (auto [dias, ganho] : {std::pair{1, 2}, {1, 3}, {1, 4}, {2, 2}}) {
        voltaDepoisDe(dias);
        esperado += ganho;
        EXPECT_EQ(peixes(), esperado) << "after " << dias << " day(s)";
        ASSERT_NE(app.topAlert(), nullptr);
        EXPECT_EQ(app.topAlert()->message(), "You just won " + std::to_string(ganho) +
                                                 " super fishes!\n Come back tomorrow for an even bigger prize!");
        EXPECT_TRUE(app.answerAlert(0));
        app.advance(0.5);
    }
    // Coming back the same day grants nothing.
    voltaDepoisDe(0);
    EXPECT_EQ(peixes(), esperado);
    EXPECT_EQ(app.topAlert(), nullptr);
}

// A profile that a headless race made (the built program, a process of its own) has had its run
// after installation: its first start of the game gives the first bonus, 2 fish.
TEST_F(BonusScreens, TheFirstStartAfterAHeadlessRaceGivesTheFirstBonus) {
    const std::string vantoro = std::string(std::getenv("VANTORO_BINARY_DIR")) + "/vantoro";
    const auto corrida = testsupport::runCommand(
        {vantoro, "--data-dir", app.profileDir().string(), "race", "--world", "1", "--level", "1", "--touches", "hold"});
    ASSERT_EQ(corrida.exitCode, 0) << corrida.output;
    ASSERT_TRUE(app.start(delegate()));
    app.advance(1.0);
    EXPECT_FALSE(delegate().isNewUserOpeningApp);
    ASSERT_NE(app.topAlert(), nullptr);
    EXPECT_EQ(app.topAlert()->message(), "You just won 2 super fishes!\n Come back tomorrow for an even bigger prize!");
}

TEST_F(BonusScreens, DayCardsWheelAndDiscountShopHeadless) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(1.0);
    platform::Image cartas, roda, loja;
    Scenes cenas;
    cenas.janela = &app.window();
    cenas.passo = [&](double s) { app.advance(s); };
    cenas.foto = [&](const std::string& nome) {
        platform::Image foto = app.snapshot();
        (nome == "daily_bonus_cards" ? cartas : nome == "bonus_round_wheel" ? roda : loja) = foto;
        return !app.saveSnapshot(nome).empty();
    };
    ASSERT_EQ(cenas.mostra(), 0);
    // Phone at scale 2. Beside the fish, today's card (x 109..193 points) is warm, the next one
    // (x 199..283) cool.
    const Color hoje = media(cartas, 2 * 113, 2 * 150, 2 * 8, 2 * 40);
    const Color amanha = media(cartas, 2 * 203, 2 * 150, 2 * 8, 2 * 40);
    EXPECT_GT(hoje.r, hoje.b + 30);
    EXPECT_GT(amanha.b, amanha.r);
    // The fifth card's stars keep clear of its title ("Day 5"): no star yellow under the middle
    // of the title's line (x 400..442, y 114..134 points).
    int amarelos = 0;
    for (int y = 2 * 114; y < 2 * 134; ++y)
        for (int x = 2 * 400; x < 2 * 442; ++x) {
            const std::uint8_t* p = cartas.pixel(x, y);
            amarelos += p[0] > 220 && p[1] > 200 && p[2] < 100;
        }
    EXPECT_EQ(amarelos, 0);
    // The wheel rests on 50 percent: the yellow highlight of the top sector under the pointer.
    const Color destaque = media(roda, 2 * 160, 2 * 67, 2 * 6, 2 * 6);
    EXPECT_GT(destaque.r, 200);
    EXPECT_GT(destaque.g, 170);
    EXPECT_LT(destaque.b, destaque.r - 60);
    // The discount shop's blue panel, once the white cover has faded.
    const Color painel = media(loja, 2 * 16, 2 * 150, 2 * 8, 2 * 20);
    EXPECT_GT(painel.b, painel.r + 40);
}

// The same screens in a real window on virtual time, in a child process of their own (see
// the game screen's window test for why). Answers 0 or the failed step.
int cenasNaJanela(const std::filesystem::path& pasta) {
    testsupport::TempDir perfil;
    platform::Profile::setShared(perfil.path());
    platform::Profile::shared().ensureFolders();
    platform::Reachability::shared().setReachable(false);
    platform::Settings::shared().setString("analyticsServerDomain", "");
    platform::Settings::shared().setString("analyticsServiceURL", "");
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::make(platform::DeviceKind::Phone));
    platform::ManualClock relogio(platform::HeadlessHost::kDefaultStartTime);
    platform::RunLoop loop(relogio);
    platform::Clock::setShared(&relogio);
    platform::RunLoop::setMain(&loop);
    loop.adoptCurrentThread();
    auto host = platform::WindowHost::open("Vantoro bonus screens test",
                                           platform::screenMetricsFor(platform::DeviceProfile::current()));
    if (!host) return 101;
    host->setFramesPerSecond(5);
    if (!host->launch(AppDelegate::shared())) return 102;
    Scenes cenas;
    cenas.janela = &host->window();
    cenas.passo = [&](double s) {
        for (double t = 0; t < s; t += 0.1) {
            host->pumpOnce(0);
            loop.advance(0.1);
        }
    };
    cenas.foto = [&](const std::string& nome) {
        return platform::savePng(host->snapshot(), pasta / ("window_" + nome + ".png"));
    };
    cenas.passo(1.0);
    return cenas.mostra();
}

TEST_F(BonusScreens, DayCardsWheelAndDiscountShopInAWindow) {
    static auto* display = new testsupport::XvfbDisplay();  // one display a program: SDL keeps it
    ASSERT_TRUE(display->available()) << "no X display (Xvfb is one of ./dev's packages): " << display->error();
    const std::filesystem::path pasta = std::filesystem::path(std::getenv("VANTORO_BINARY_DIR")) / "screenshots";
    std::filesystem::create_directories(pasta);
    const char* nomes[] = {"daily_bonus_cards", "bonus_round_wheel", "bonus_round_shop"};
    for (const char* n : nomes) std::filesystem::remove(pasta / ("window_" + std::string(n) + ".png"));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(cenasNaJanela(pasta)), ::testing::ExitedWithCode(0), "");
    for (const char* n : nomes) {
        const platform::Image foto = platform::loadPng(pasta / ("window_" + std::string(n) + ".png"));
        EXPECT_EQ(foto.width, 960) << n;
        EXPECT_EQ(foto.height, 640) << n;
    }
}

}  // namespace
