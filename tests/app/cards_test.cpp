// The screens a player meets lay their labels and buttons inside the cards drawn behind them, on
// every device: pause, game over (with and without the recommended penguin), the level-cleared
// results, help, unlock, every card of the shop and its achievement tiles, and the world list with
// all its worlds below its fixed buttons. Each is checked by pictures read back
// (support/card_layout.h, support/screen_check.h); the pictures are kept in <build>/screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Multiplayer/MultiplayerConfiguration.h"
#include "app/AppDelegate.h"
#include "app/MainMenuViewController.h"
#include "app/OptionsViewController.h"
#include "app/PlayMenuViewController.h"
#include "base/screens/ViewControllersPresentationManager.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/screens/PauseViewController.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "platform/core/bundle.h"
#include "platform/gfx/image.h"
#include "platform/services/leaderboard_screen.h"
#include "platform/services/leaderboard_service.h"
#include "platform/services/store.h"
#include "platform/ui/label.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/scroll_view.h"
#include "platform/ads/ad_banner_view.h"
#include "platform/ui/window.h"
#include "progression/AchievementsManager.h"
#include "progression/OfferPenguinManager.h"
#include "progression/Records.h"
#include "progression/screens/ShopAchievementItemViewController.h"
#include "progression/screens/ShopViewController.h"
#include "services/ads/BannersManager.h"
#include "services/remote_config/RemoteConfig.h"
#include "support/card_layout.h"
#include "support/game_reset.h"
#include "support/screen_check.h"
#include "support/harness.h"

namespace {

using testsupport::checkCard;
using testsupport::join;

// The screen as a player sees it: every label whole and clear of the other views, no button
// partly covered, rows of buttons without holes, the banner strip over nothing
// (support/screen_check.h). The picture is kept in <build>/screenshots/<name>.png.
void confere(testsupport::AppHarness& app, const std::string& name) {
    app.saveSnapshot(name);
    testsupport::ScreenCheckOptions opcoes;
    opcoes.draw = [&app] { return app.snapshot(); };
    const auto problems = testsupport::checkScreen(app.window(), opcoes);
    EXPECT_TRUE(problems.empty()) << name << ":\n" << join(problems);
}

// The same, with every label's letters read back against what lies behind them.
void confereLendo(testsupport::AppHarness& app, const std::string& name) {
    app.saveSnapshot(name);
    testsupport::ScreenCheckOptions opcoes;
    opcoes.draw = [&app] { return app.snapshot(); };
    const auto problems = testsupport::checkScreen(app.window(), opcoes);
    EXPECT_TRUE(problems.empty()) << name << ":\n" << join(problems);
}

// `card` is a picture like the game's other panels: opaque in the middle, its corners rounded
// (see-through), not a tinted rectangle.
void expectRoundedPanel(platform::View* card, const std::string& where) {
    const auto* picture = dynamic_cast<platform::ImageView*>(card);
    ASSERT_NE(picture, nullptr) << where << ": the card is no picture";
    const std::string& name = picture->imageName();
    const auto path = platform::Bundle::main().pathForResource(name.substr(0, name.rfind('.')), "png");
    ASSERT_TRUE(path.has_value()) << where << ": " << name;
    const platform::Image pixels = platform::loadPng(*path);
    ASSERT_FALSE(pixels.empty()) << where;
    EXPECT_EQ(pixels.pixel(pixels.width / 2, pixels.height / 2)[3], 255) << where << ": the race shows through";
    for (const auto& [x, y] : {std::pair{1, 1}, {pixels.width - 2, 1}, {1, pixels.height - 2}})
        EXPECT_EQ(pixels.pixel(x, y)[3], 0) << where << ": a square corner at " << x << "," << y;
}

// The "TIME'S UP!" ribbon at the top of the game-over card, read back from the screen: the
// topmost red pixels of the card. It is whole: a row of the card lies above it (the picture's
// edge does not cut it), its dark outline closes it at the top (a column a tenth of its width
// in from its left end meets the outline first, not the light red inside), and its top is
// rounded (its top row is narrower than the ribbon a little lower, above the letters, by its
// corners).
std::vector<std::string> ribbonProblems(testsupport::AppHarness& app, platform::View* card) {
    const platform::Image shot = app.snapshot();
    const float scale = app.window().metrics().scale;
    const platform::Point origin = card->convertToWindow({0, 0});
    const int x0 = std::max(0, static_cast<int>(std::lround(origin.x * scale)));
    const int x1 = std::min(shot.width, static_cast<int>(std::lround((origin.x + card->bounds().size.width) * scale)));
    const int y0 = std::max(0, static_cast<int>(std::lround(origin.y * scale)));
    const int y1 = std::min(shot.height, y0 + static_cast<int>(card->bounds().size.height * scale / 4));
    auto red = [&](int x, int y) {
        const std::uint8_t* p = shot.pixel(x, y);
        return p[0] >= 120 && p[0] - p[1] >= 90 && p[0] - p[2] >= 90;
    };
    int top = -1, centre = 0;
    for (int y = y0; y < y1 && top < 0; ++y) {
        int first = -1, last = -1;
        for (int x = x0; x < x1; ++x)
            if (red(x, y)) last = x, first = first < 0 ? x : first;
        if (first >= 0) top = y, centre = (first + last) / 2;
    }
    if (top < 0) return {"no red ribbon in the card's upper part"};
    // The red run through the ribbon's middle in row `y`, as [left, right].
    auto run = [&](int y) {
        int left = centre, right = centre;
        while (left > x0 && red(left - 1, y)) --left;
        while (right + 1 < x1 && red(right + 1, y)) ++right;
        return std::pair{left, right};
    };
    const auto [topLeft, topRight] = run(top);
    const int below = std::min(y1 - 1, top + static_cast<int>(std::lround(8 * scale)));
    const auto [left, right] = run(below);
    std::vector<std::string> problems;
    if (top == y0) problems.push_back("the ribbon starts at the picture's top edge: its top is cut off");
    const int column = left + (right - left) / 10;
    for (int y = y0; y <= below; ++y) {
        if (!red(column, y)) continue;
        if (shot.pixel(column, y)[0] >= 200)
            problems.push_back("the ribbon's top at x " + std::to_string(column) + " is its light inside, no outline");
        break;
    }
    const float narrower = ((right - left) - (topRight - topLeft)) / scale;
    if (narrower < 12)
        problems.push_back("the ribbon's top row is only " + std::to_string(narrower) + " points narrower than the ribbon: "
                           "its corners are square");
    return problems;
}

// The first image view under `root` that shows `image`.
platform::View* imagem(platform::View* root, const std::string& image) {
    if (root == nullptr) return nullptr;
    if (auto* v = dynamic_cast<platform::ImageView*>(root); v && v->imageName() == image) return v;
    for (const auto& c : root->subviews())
        if (platform::View* found = imagem(c.get(), image)) return found;
    return nullptr;
}

// The subviews of `card` other than `except`.
std::vector<platform::View*> conteudo(platform::View* card, const platform::View* except = nullptr) {
    std::vector<platform::View*> views;
    if (card == nullptr) return views;
    for (const auto& c : card->subviews())
        if (c.get() != except) views.push_back(c.get());
    return views;
}

class Cards : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        testsupport::resetGame();
        RemoteConfig::sharedInstance().multiplayerEnabled = false;
    }
    void TearDown() override {
        testsupport::releaseStore();
    }
    testsupport::AppHarness::Options opcoes() const {
        testsupport::AppHarness::Options o;
        o.device = GetParam();
        o.framesPerSecond = 20;
        return o;
    }
    std::string nome(const std::string& tela) const { return tela + "_" + GetParam(); }
    // The game started with multiplayer on for every player (a new profile has it still locked),
    // straight into a level when `escolha` says which.
    std::unique_ptr<testsupport::AppHarness> abreComMultiplayer(std::optional<PlayChoice> escolha = std::nullopt) {
        RemoteConfig::sharedInstance().multiplayerEnabled = true;
        RemoteConfig::sharedInstance().multiplayerEnabledForNewUsers = true;
        if (escolha) AppDelegate::shared().setLaunchChoice(*escolha);
        auto app = std::make_unique<testsupport::AppHarness>(opcoes());
        if (!app->start(AppDelegate::shared())) return nullptr;
        app->advance(0.5);
        return app;
    }
};

TEST_P(Cards, PauseGameOverAndLevelClearedKeepTheirContentsInsideTheirCards) {
    AppDelegate& delegate = AppDelegate::shared();
    delegate.setLaunchChoice(PlayChoice{1, 1, {}});
    testsupport::AppHarness app(opcoes());
    ASSERT_TRUE(app.start(delegate));
    app.advance(0.5);
    GameViewController& tela = *delegate.controladorJogo;
    PauseViewController& pausa = *tela.controladorPause;

    app.tapAt(app.window().bounds().center());
    tela.pause();
    app.advance(0.6);
    ASSERT_EQ(app.window().topViewController(), &pausa);
    platform::View* grupo = pausa.buttonsWithNoAdsView;
    EXPECT_TRUE(checkCard(app, imagem(pausa.view(), "fundo_pause.png"), {grupo}, nome("pause")).empty())
        << join(checkCard(app, imagem(pausa.view(), "fundo_pause.png"), {grupo}, nome("pause")));

    // The game over, as configured by default, then with the recommended penguin.
    for (const bool recomendado : {false, true}) {
        SCOPED_TRACE(recomendado ? "with the recommended penguin" : "plain");
        RemoteConfig::sharedInstance().isRecommendedPenguinEnabled = recomendado;
        pausa.gameOver();
        pausa.updateLayout();
        app.advance(0.6);
        platform::View* cartao = recomendado ? static_cast<platform::View*>(pausa.gameOverImageViewVersion2)
                                             : pausa.gameOverImageViewVersion1;
        std::vector<platform::View*> itens = {pausa.percentClearedLabel, pausa.buttonsWithoutNoAdsGameOverView,
                                              pausa.buttonsWithNoAdsGameOverView};
        if (recomendado) itens.push_back(pausa.recommendedPenguinView);
        const auto problemas = checkCard(app, cartao, itens, nome(recomendado ? "game_over_offer" : "game_over"));
        EXPECT_TRUE(problemas.empty()) << join(problemas);
        // The whole card is on the screen, its title not cut.
        const auto fita = ribbonProblems(app, cartao);
        EXPECT_TRUE(fita.empty()) << join(fita);
        const platform::Rect f = cartao->frame();
        EXPECT_GE(f.minY(), 0.0f);
        EXPECT_LE(f.size.width, app.window().bounds().size.width - 20);
        pausa.restart();
        app.advance(0.6);
        app.tapAt(app.window().bounds().center());
        tela.pause();
        app.advance(0.6);
    }
    pausa.resumeGame();
    app.advance(0.6);

    // The results of a cleared level: no pause or super-fish button over them.
    app.tapAt(app.window().bounds().center());
    app.advance(0.3);
    gameCore().sPinguim.x = gameCore().montanhasX[2 * gameCore().numeroDeMontanhas - 2];
    app.advance(1.5);
    ASSERT_TRUE(tela.fimDaFaseViewVisible);
    EXPECT_TRUE(tela.pauseButton->isHidden());
    EXPECT_TRUE(tela.superFishButton->isHidden());
    tela.pause();  // what a lost focus does: nothing over the results
    app.advance(0.6);
    EXPECT_EQ(app.window().topViewController(), &tela);
    // The results' card is a picture under the view that holds the results.
    platform::View* cartao = imagem(tela.fimDaFaseView, "fundo_fimdafase.png");
    ASSERT_NE(cartao, nullptr);
    const auto& vistas = tela.fimDaFaseView->subviews();
    const auto depois = std::find_if(vistas.begin(), vistas.end(), [&](const auto& v) { return v.get() == cartao; }) + 1;
    ASSERT_NE(depois, vistas.end());
    const auto problemas = checkCard(app, cartao, conteudo(depois->get()), nome("level_cleared"));
    EXPECT_TRUE(problemas.empty()) << join(problemas);
}

TEST_P(Cards, HelpAndUnlockTextsLieInsideTheirPanels) {
    AppDelegate& delegate = AppDelegate::shared();
    testsupport::AppHarness app(opcoes());
    ASSERT_TRUE(app.start(delegate));
    app.advance(0.5);
    OptionsViewController& opcoesTela = *delegate.controladorMainMenu->controladorOptions;
    delegate.controladorMainMenu->presentModalViewController(opcoesTela.shared_from_this(), false);
    app.advance(0.5);
    for (const char* qual : {"help", "unlock"}) {
        SCOPED_TRACE(qual);
        const bool ajuda = std::string(qual) == "help";
        if (ajuda) opcoesTela.goHelp();
        else opcoesTela.goUnlock();
        app.advance(0.8);
        platform::ViewController* t = app.window().topViewController();
        ASSERT_NE(t, &opcoesTela);
        platform::View* painel = imagem(t->view(), ajuda ? "help_panel.png" : "unlock_panel.png");
        ASSERT_NE(painel, nullptr);
        // The text under the picture is the panel's: the last label of the screen.
        platform::View* texto = t->view()->subviews().back().get();
        const auto problemas = checkCard(app, painel, {texto}, nome(qual));
        EXPECT_TRUE(problemas.empty()) << join(problemas);
        t->dismiss(false);
        app.advance(0.5);
    }
}

TEST_P(Cards, EveryShopCardAndTileKeepsItsContentsInside) {
    RemoteConfig::sharedInstance().multiplayerEnabled = true;  // the status card and the tiles show
    AppDelegate& delegate = AppDelegate::shared();
    delegate.setLaunchChoice(PlayChoice{1, 1, {}});
    testsupport::AppHarness app(opcoes());
    ASSERT_TRUE(app.start(delegate));
    app.advance(0.5);
    GameViewController& tela = *delegate.controladorJogo;
    ShopViewController& loja = *delegate.controladorLoja;
    app.tapAt(app.window().bounds().center());
    tela.shop();
    app.advance(0.8);
    ASSERT_EQ(app.window().topViewController(), &loja);
    // A way back shows on the first view.
    ASSERT_NE(loja.topBackButton, nullptr);
    EXPECT_TRUE(loja.topBackButton->isVisibleInTree());

    // Each card in view in turn: its background picture, and everything else it holds.
    std::vector<std::pair<std::string, platform::View*>> cartoes = {
        {"status", loja.viewStatus},           {"super", loja.superPenguinView}, {"penguinette", loja.penguinGirlView},
        {"kids", loja.kidsModeView},           {"magic", loja.magicPenguinView}, {"no_ads", loja.noAdsAllCardView},
        {"fish", loja.superFishView},          {"stars", loja.starView}};
    for (const auto& [grupo, tile] : loja.achievementItensDictionary) cartoes.push_back({"tile_" + grupo, tile->view()});
    for (const auto& [qual, cartao] : cartoes) {
        SCOPED_TRACE(qual);
        ASSERT_NE(cartao, nullptr);
        if (!cartao->isVisibleInTree()) continue;
        const float x = cartao->convertToWindow({0, 0}).x + loja.viewProdutos->contentOffset().x;
        loja.viewProdutos->setContentOffset({std::max(0.0f, x - 20), 0});
        app.advance(0.1);
        platform::View* fundo = imagem(cartao, "shop_card_bg.png");
        const auto problemas = checkCard(app, fundo, conteudo(cartao, fundo), nome("shop_" + qual));
        EXPECT_TRUE(problemas.empty()) << join(problemas);
    }
    // The end of the strip: the back button has a card's room of its own after the stars.
    const platform::Rect estrelas = loja.starView->frame();
    const float fimDasEstrelas = loja.staticProductsView->frame().minX() + estrelas.maxX();
    EXPECT_GE(loja.endingBackButtonView->frame().minX(), fimDasEstrelas);
}

// The main menu's padlock on the multiplayer button covers none of its letters.
TEST_P(Cards, TheMultiplayerPadlockCoversNoLetterOfItsButton) {
    AppDelegate& delegate = AppDelegate::shared();
    testsupport::AppHarness app(opcoes());
    ASSERT_TRUE(app.start(delegate));
    app.advance(0.5);
    MainMenuViewController& menu = *delegate.controladorMainMenu;
    menu.buttonsWhenMultiplayerIsDisabledView->setHidden(true);
    menu.buttonsWhenMultiplayerIsEnabledView->setHidden(false);
    menu.multiplayerLock->setHidden(false);
    app.advance(0.1);
    const platform::Image comCadeado = app.snapshot();
    app.saveSnapshot(nome("main_menu_padlock"));
    menu.multiplayerLock->setHidden(true);
    const platform::Image semCadeado = app.snapshot();
    const testsupport::PixelBox cadeado = testsupport::differingBox(comCadeado, semCadeado);
    ASSERT_FALSE(cadeado.empty());
    // The button's letters are white: none lies where the padlock is drawn over the button.
    const float escala = app.window().metrics().scale;
    platform::View* botao = menu.multiplayerButton;
    const platform::Point canto = botao->convertToWindow({0, 0});
    const int bx0 = std::max(cadeado.x0, static_cast<int>(canto.x * escala));
    const int by0 = std::max(cadeado.y0, static_cast<int>(canto.y * escala));
    const int bx1 = std::min(cadeado.x1, static_cast<int>((canto.x + botao->bounds().size.width) * escala));
    const int by1 = std::min(cadeado.y1, static_cast<int>((canto.y + botao->bounds().size.height) * escala));
    int letras = 0;
    for (int y = by0; y < by1; ++y)
        for (int x = bx0; x < bx1; ++x) {
            const std::uint8_t* p = semCadeado.pixel(x, y);
            letras += p[0] > 235 && p[1] > 235 && p[2] > 235;
        }
    EXPECT_EQ(letras, 0);
}

// Every screen around a race, with the banner strip of the ads and after "no ads" is bought, with
// multiplayer on and still locked: the pause and game-over cards stand above the strip; without
// the no-ads button no hole is left; the level-end padlock stands beside MULTIPLAYER and its second
// row is centred; the results' panels are rounded cards; the race's own buttons do not stick out
// from behind them; a long name on the waiting line keeps off the screen's edges.
TEST_P(Cards, EveryScreenOfARaceKeepsItsViewsApartAndClearOfTheBannerStrip) {
    const auto harness = abreComMultiplayer(PlayChoice{1, 1, {}});
    ASSERT_NE(harness, nullptr);
    testsupport::AppHarness& app = *harness;
    AppDelegate& delegate = AppDelegate::shared();
    GameViewController& tela = *delegate.controladorJogo;
    PauseViewController& pausa = *tela.controladorPause;
    const auto toca = [&] {
        app.tapAt(app.window().bounds().center());
        app.advance(0.3);
    };
    const auto cruzaAChegada = [&] {
        gameCore().sPinguim.x = gameCore().montanhasX[2 * gameCore().numeroDeMontanhas - 2];
        app.advance(1.5);
    };

    toca();
    tela.pause();
    app.advance(0.6);
    ASSERT_EQ(app.window().topViewController(), &pausa);
    ASSERT_NE(pausa.bannersManager, nullptr);
    ASSERT_FALSE(pausa.bannersManager->mustHideBanners);
    confere(app, nome("screen_pause"));
    pausa.resumeGame();
    app.advance(0.6);

    // The time runs out.
    toca();
    ::gameOver();
    app.advance(0.6);
    ASSERT_EQ(app.window().topViewController(), &pausa);
    confere(app, nome("screen_game_over"));
    RemoteConfig::sharedInstance().isRecommendedPenguinEnabled = true;
    pausa.updateLayout();
    app.advance(0.6);
    confere(app, nome("screen_game_over_offer"));
    pausa.restart();
    app.advance(0.6);

    toca();
    cruzaAChegada();
    ASSERT_TRUE(tela.fimDaFaseViewVisible);
    confere(app, nome("screen_level_cleared"));
    expectRoundedPanel(imagem(tela.fimDaFaseView, "fundo_fimdafase.png"), "level cleared");

    // "No ads" bought.
    delegate.controladorLoja->comprouNoAds = true;
    tela.setLevelClearedScreenButtons();
    app.advance(0.3);
    confere(app, nome("screen_level_cleared_no_ads"));
    tela.retry();
    app.advance(0.6);
    toca();
    tela.pause();
    app.advance(0.6);
    ASSERT_EQ(app.window().topViewController(), &pausa);
    ASSERT_TRUE(pausa.bannersManager->mustHideBanners);
    confere(app, nome("screen_pause_no_ads"));
    pausa.resumeGame();
    app.advance(0.6);

    // A multiplayer turn against a player with a long name, and its result.
    ASSERT_TRUE(GameLogic::carregaMultiplayerFase(1, 1, false, nullptr, 0, "Me", "Guest_28871", 0, nullptr, nullptr, 0,
                                                  0, "", ""));
    app.advance(0.5);
    ASSERT_TRUE(tela.waitingTextVisible);
    confere(app, nome("screen_multiplayer_waiting"));
    toca();
    cruzaAChegada();
    ASSERT_TRUE(tela.fimDaFaseMultiplayerViewVisible);
    confere(app, nome("screen_multiplayer_result"));
    expectRoundedPanel(tela.fimDaFaseMultiplayerView->subviews().front().get(), "multiplayer result");
}

// The main menu's title is a picture of its own that lies over none of the buttons.
TEST_P(Cards, TheMainMenusTitleStandsClearOfItsButtons) {
    const auto harness = abreComMultiplayer();
    ASSERT_NE(harness, nullptr);
    testsupport::AppHarness& app = *harness;
    MainMenuViewController& menu = *AppDelegate::shared().controladorMainMenu;
    ASSERT_FALSE(menu.buttonsWhenMultiplayerIsEnabledView->isHidden());
    confere(app, nome("screen_main_menu"));
    platform::View* titulo = nullptr;
    for (const auto& v : menu.view()->subviews())
        if (auto* i = dynamic_cast<platform::ImageView*>(v.get()); i && i->imageName().rfind("logo", 0) == 0) titulo = i;
    ASSERT_NE(titulo, nullptr) << "the title is no picture of its own";
    // Read back: where the title draws, no button is.
    const platform::Image comTitulo = app.snapshot();
    titulo->setHidden(true);
    const platform::Image semTitulo = app.snapshot();
    titulo->setHidden(false);
    const testsupport::PixelBox desenho = testsupport::differingBox(comTitulo, semTitulo);
    ASSERT_FALSE(desenho.empty());
    const float escala = app.window().metrics().scale;
    for (platform::Button* botao : {menu.playButton, menu.multiplayerButton}) {
        const platform::Point canto = botao->convertToWindow({0, 0});
        const platform::Size tamanho = botao->bounds().size;
        const bool encontra = desenho.x0 < (canto.x + tamanho.width) * escala && canto.x * escala < desenho.x1 &&
                              desenho.y0 < (canto.y + tamanho.height) * escala && canto.y * escala < desenho.y1;
        EXPECT_FALSE(encontra) << "the title reaches over " << botao->outletName;
    }
}

// The outfit tiles with their achievements showing: each line of a row inside its pill, the like
// button off the rows.
TEST_P(Cards, TheAchievementTilesKeepEveryRowsTextInsideItsPill) {
    const auto harness = abreComMultiplayer();
    ASSERT_NE(harness, nullptr);
    testsupport::AppHarness& app = *harness;
    AppDelegate& delegate = AppDelegate::shared();
    ShopViewController& loja = *delegate.controladorLoja;
    delegate.controladorMainMenu->presentModalViewController(loja.shared_from_this(), false);
    app.advance(0.8);
    for (const auto& [grupo, tile] : loja.achievementItensDictionary)
        if (auto g = AchievementsManager::sharedAchievementsManager().getAchievementGroup(grupo)) g->setActive(true);
    loja.update();
    app.advance(0.2);
    ASSERT_FALSE(loja.achievementItensDictionary.empty());
    for (const auto& [grupo, tile] : loja.achievementItensDictionary) {
        platform::View* cartao = tile->view();
        if (!cartao->isVisibleInTree()) continue;
        const float x = cartao->convertToWindow({0, 0}).x + loja.viewProdutos->contentOffset().x;
        loja.viewProdutos->setContentOffset({std::max(0.0f, x - 20), 0});
        app.advance(0.1);
        ASSERT_FALSE(tile->viewBikeAchievements->isHidden()) << grupo;
        confere(app, nome("screen_tile_" + grupo));
    }
}

// The leaderboard page: the best time and the reported ones each on its band beside its name
// ("Latest" on the row of the latest time), on a rounded card like the game's.
TEST_P(Cards, TheLeaderboardPageShowsEachTimeBesideItsName) {
    AppDelegate& delegate = AppDelegate::shared();
    testsupport::AppHarness app(opcoes());
    ASSERT_TRUE(app.start(delegate));
    app.advance(0.5);
    platform::LeaderboardService::shared().authenticateLocalPlayer({});
    for (const long long tempo : {45012, 44839, 46120})
        platform::LeaderboardService::shared().reportScore("dedozedezoz.mundo1", tempo, {});
    app.advance(0.5);
    delegate.recordsJogo->mostrouPopupGameCenter = true;
    delegate.recordsJogo->showLeaderboard(1, delegate.controladorMainMenu);
    app.advance(1);
    auto* pagina = dynamic_cast<platform::LeaderboardScreen*>(app.window().topViewController());
    ASSERT_NE(pagina, nullptr);
    confere(app, nome("screen_leaderboard"));
    // Each name and its time on one row, the latest first after the best.
    std::vector<platform::Label*> textos;
    std::function<void(platform::View*)> junta = [&](platform::View* v) {
        if (auto* l = dynamic_cast<platform::Label*>(v); l && !l->text().empty()) textos.push_back(l);
        for (const auto& c : v->subviews()) junta(c.get());
    };
    junta(pagina->view());
    const auto meio = [](platform::Label* l) { return l->convertToWindow({0, l->bounds().size.height / 2}).y; };
    std::vector<std::pair<std::string, std::string>> linhas;
    for (platform::Label* nome : textos) {
        if (nome->style.alignment != platform::TextAlignment::Left) continue;
        for (platform::Label* valor : textos)
            if (valor != nome && valor->style.alignment == platform::TextAlignment::Right && std::abs(meio(valor) - meio(nome)) < 1)
                linhas.emplace_back(nome->text(), valor->text());
    }
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(linhas, (Rows{{"Your best", "448.39 s"}, {"Latest", "461.20 s"}, {"Earlier", "448.39 s"}, {"Earlier", "450.12 s"}}));
    // The card behind them is a rounded panel, not a plain rectangle.
    const auto melhor = std::find_if(textos.begin(), textos.end(), [](platform::Label* l) { return l->text() == "Your best"; });
    ASSERT_NE(melhor, textos.end());
    const platform::Point canto = (*melhor)->superview()->convertToWindow({0, 0});
    platform::View* cartao = nullptr;
    for (const auto& v : pagina->view()->subviews())
        if (auto* i = dynamic_cast<platform::ImageView*>(v.get()); i && i->picture() && i->frame().contains(canto)) cartao = i;
    ASSERT_NE(cartao, nullptr);
    const auto& foto = *static_cast<platform::ImageView*>(cartao)->picture();
    EXPECT_EQ(foto.pixel(foto.width / 2, foto.height / 2)[3], 255);
    EXPECT_EQ(foto.pixel(0, 0)[3], 0);
    pagina->done();
    app.advance(1);
}

// The world list shows all eight worlds at once below its fixed buttons, their star counts
// readable; scrolled as far as it goes, no world passes under those buttons.
TEST_P(Cards, TheWorldListShowsEveryWorldBelowItsFixedButtons) {
    const auto harness = abreComMultiplayer();
    ASSERT_NE(harness, nullptr);
    testsupport::AppHarness& app = *harness;
    MainMenuViewController& menu = *AppDelegate::shared().controladorMainMenu;
    ASSERT_TRUE(app.tap("playButton"));
    app.advance(0.6);
    PlayMenuViewController& mundos = *menu.controladorPlayMenu;
    ASSERT_EQ(app.window().topViewController(), &mundos);
    confereLendo(app, nome("screen_world_list"));
    const platform::Rect tela = app.window().bounds();
    std::vector<platform::Button*> fixos;
    for (platform::Button* b : {mundos.backButton, mundos.leaderboardButton, mundos.achievementsButton,
                                mundos.multiplayerButton, mundos.shopButton})
        if (b && b->isVisibleInTree()) fixos.push_back(b);
    ASSERT_GE(fixos.size(), 3u);
    const auto naTela = [](platform::View* v) { return platform::Rect(v->convertToWindow({0, 0}), v->bounds().size); };
    platform::ScrollView& lista = *mundos.scrollView;
    const platform::Rect visivel = naTela(&lista);
    for (const platform::Point onde : {platform::Point{0, 0}, lista.maximumOffset()}) {
        lista.setContentOffset(onde);
        app.advance(0.1);
        for (int n = 1; n <= 8; ++n) {
            SCOPED_TRACE("world " + std::to_string(n) + " at offset " + std::to_string(onde.y));
            platform::Button* mundo = mundos.worldButton[n];
            ASSERT_NE(mundo, nullptr);
            const platform::Rect botao = naTela(mundo);
            const platform::Rect mostrado = botao.intersection(visivel);
            if (onde == platform::Point{0, 0}) EXPECT_TRUE(tela.contains(botao)) << "it runs past the screen's edge";
            for (platform::Button* fixo : fixos)
                EXPECT_TRUE(mostrado.intersection(naTela(fixo)).isEmpty()) << "it lies under " << fixo->outletName;
        }
    }
    lista.setContentOffset({0, 0});
}

INSTANTIATE_TEST_SUITE_P(Devices, Cards, ::testing::Values("phone", "phone4", "pad"));

}  // namespace

