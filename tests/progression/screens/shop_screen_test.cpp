// The shop screen, its outfit tiles, the unlock animation and the pause and game-over screens,
// played through the application harness with the store stand-in answering payments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "social/QVOFacebookSessionWithCache.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "app/AppDelegate.h"
#include "app/MainMenuViewController.h"
#include "app/PlayMenuViewController.h"
#include "base/screens/ViewControllersPresentationManager.h"
#include "app/WorldViewController.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/screens/PauseViewController.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "platform/device/settings.h"
#include "platform/services/social_client.h"
#include "platform/services/store.h"
#include "platform/storage/profile.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/window.h"
#include "progression/AchievementGroup.h"
#include "progression/AchievementsManager.h"
#include "progression/screens/NewBikeAnimationViewController.h"
#include "progression/OfferPenguinManager.h"
#include "progression/Records.h"
#include "progression/screens/ShopAchievementItemViewController.h"
#include "progression/screens/ShopViewController.h"
#include "progression/screens/TurningImageView.h"
#include "services/remote_config/RemoteConfig.h"
#include "support/analytics_events.h"
#include "support/cloud_process.h"
#include "support/game_reset.h"
#include "support/harness.h"
#include "support/link_opener.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

class ShopScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // The game made here (its shop, its store and the store's ledger) lives in a profile of
        // this test's own until the harness takes over: a ledger kept from an earlier test would
        // give back that test's purchases.
        if (!profileBefore_) profileBefore_ = platform::Profile::shared().root();
        setUpProfile_ = std::make_unique<testsupport::TempDir>();
        platform::Profile::setShared(setUpProfile_->path());
        testsupport::resetGame();
        RemoteConfig::sharedInstance().multiplayerEnabled = false;
    }
    void TearDown() override {
        testsupport::releaseStore();
        OfferPenguinManager::resetForTests();
        if (profileBefore_) platform::Profile::setShared(*profileBefore_);
    }
    std::optional<std::filesystem::path> profileBefore_;
    std::unique_ptr<testsupport::TempDir> setUpProfile_;
    static testsupport::AppHarness::Options opcoes() {
        testsupport::AppHarness::Options o;
        o.framesPerSecond = 20;
        return o;
    }
    static bool visivel(testsupport::AppHarness& app, const std::string& outlet) {
        platform::View* v = app.host().findView(outlet);
        return v != nullptr && v->window() != nullptr && v->isVisibleInTree();
    }
    // Drags the strip to its end, as a player does to reach the back button, and presses it
    // where it shows. False when it is not there to press.
    static bool pressBack(testsupport::AppHarness& app, ShopViewController& loja) {
        const platform::Point meio = app.window().bounds().center();
        for (int i = 0; i < 12; ++i) {
            app.host().drag({meio.x + 200, meio.y}, {meio.x - 200, meio.y}, 0.2, 8);
            app.advance(0.5);
        }
        platform::View* botao = loja.endingBackButtonView ? loja.endingBackButtonView->subviews().front().get() : nullptr;
        if (botao == nullptr || !botao->isVisibleInTree()) return false;
        const platform::Point centro = botao->convertToWindow(botao->bounds().center());
        if (!app.window().bounds().contains(centro)) return false;
        platform::View* tocado = app.window().hitTest(centro);
        if (tocado == nullptr || !tocado->isDescendantOf(botao)) return false;
        app.tapAt(centro);
        return true;
    }
    // Starts the race with a touch, then pauses it: the pause screen comes on top.
    static bool racesAndPauses(testsupport::AppHarness& app) {
        app.tapAt(app.window().bounds().center());
        if (!app.tap("pauseButton")) return false;
        app.advance(0.5);
        return true;
    }
    // Starts world 1 level `fase` waiting for its first touch, the store buying.
    ShopViewController& comeca(testsupport::AppHarness& app, int fase = 1) {
        AppDelegate& delegate = AppDelegate::shared();
        delegate.setLaunchChoice(PlayChoice{1, fase, {}});
        EXPECT_TRUE(app.start(delegate));
        platform::Store::shared().setAnswer(platform::StoreAnswer::Buy);
        platform::Store::shared().setResponseDelay(0.1);
        app.advance(0.5);
        return *delegate.controladorLoja;
    }
};

// The shop opened by taps from every screen with a shop button, as a player reaches it: it comes
// on top with its layout, tells where it was opened from, and its back button returns to the
// screen that opened it.
TEST_F(ShopScreen, TheShopOpensFromEveryScreenWithAShopButtonAndGoesBackToIt) {
    struct Case {
        const char* nome;
        bool multiplayer;  // multiplayer available, shop and achievements apart
        std::vector<const char*> caminho;  // buttons tapped from the main menu
        const char* evento;
        bool conquistas;  // opens on the achievements layout
    } casos[] = {
        {"main menu", false, {"shopButton"}, "Open Shop: First Screen", false},
        {"play menu", false, {"playButton", "shopButton"}, "Open Shop: World Screen", false},
        {"play menu's achievements", true, {"playButton", "achievementsButton"}, "Open Shop: Achievements", true},
        {"game over", false, {}, "Open Shop: Game Over", false},
    };
    for (const Case& c : casos) {
        SCOPED_TRACE(c.nome);
        SetUp();
        if (c.multiplayer) {
            RemoteConfig& rc = RemoteConfig::sharedInstance();
            rc.multiplayerEnabled = rc.multiplayerEnabledForNewUsers = true;
            rc.useSeparateAchievementsLayout = rc.displayAchievementsButtonAtWorldMenu = true;
            MultiplayerConfiguration::sharedMultiplayerConfiguration().setShouldUseMultiplayer(true);
        }
        {
            testsupport::AppHarness app(opcoes());
            AppDelegate& delegate = AppDelegate::shared();
            if (c.caminho.empty()) delegate.setLaunchChoice(PlayChoice{1, 1, {}});
            ASSERT_TRUE(app.start(delegate));
            app.advance(0.5);
            ShopViewController& loja = *delegate.controladorLoja;
            if (c.caminho.empty()) {
                // The game-over screen's shop button has no outlet: it is pressed where it shows.
                GameViewController& tela = *delegate.controladorJogo;
                app.tapAt(app.window().bounds().center());
                tela.gameOver();
                app.advance(1);
                PauseViewController& pausa = *tela.controladorPause;
                ASSERT_TRUE(pausa.isGameOverBeingDisplayed);
                platform::View* botoes = pausa.buttonsWithoutNoAdsGameOverView->isHidden()
                                             ? pausa.buttonsWithNoAdsGameOverView
                                             : pausa.buttonsWithoutNoAdsGameOverView;
                platform::View* botao = botoes->subviews().at(2).get();  // the third: the shop
                ASSERT_TRUE(botao->isVisibleInTree());
                app.tapAt(botao->convertToWindow(botao->bounds().center()));
            } else {
                ASSERT_EQ(app.window().topViewController(), delegate.controladorMainMenu);
                for (const char* botao : c.caminho) {
                    ASSERT_TRUE(app.tap(botao)) << botao;
                    app.advance(0.5);
                }
            }
            app.advance(0.5);
            ASSERT_EQ(app.window().topViewController(), &loja);
            const auto eventos = testsupport::loggedEventNames();
            EXPECT_NE(std::find(eventos.begin(), eventos.end(), c.evento), eventos.end());
            EXPECT_NE(std::find(eventos.begin(), eventos.end(), "Shop View: mostrou"), eventos.end());
            EXPECT_EQ(loja.isDisplayingAchievementsLayout, c.conquistas);
            EXPECT_EQ(visivel(app, "superPenguinButton"), !c.conquistas);
            EXPECT_EQ(visivel(app, "achievementPenguinsView"), c.conquistas);
            platform::ViewController* abridor = loja.presentingViewController();
            ASSERT_TRUE(pressBack(app, loja));
            app.advance(1);
            EXPECT_EQ(app.window().topViewController(), abridor);
            EXPECT_NE(abridor, &loja);
        }
        TearDown();
    }
}

TEST_F(ShopScreen, TheShopOpensFromThePauseScreenAndItsSuperPenguinRacesTheLevel) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app);
    GameViewController& tela = *AppDelegate::shared().controladorJogo;
    ASSERT_TRUE(racesAndPauses(app));
    ASSERT_TRUE(app.tap("shopButton"));
    app.advance(0.5);
    ASSERT_EQ(app.window().topViewController(), &loja);
    EXPECT_TRUE(visivel(app, "superPenguinButton"));
    EXPECT_FALSE(visivel(app, "superPenguinSwitch"));
    app.saveSnapshot("shop");

    ASSERT_TRUE(app.tap("superPenguinButton"));
    app.advance(1);
    ASSERT_TRUE(loja.comprouSuperPenguin);
    EXPECT_TRUE(visivel(app, "superPenguinSwitch"));
    EXPECT_FALSE(visivel(app, "superPenguinButton"));
    // Any purchase removes the ads: the no-ads card says so instead of going blank, and only its
    // buy button goes.
    ASSERT_TRUE(loja.comprouNoAds);
    EXPECT_FALSE(loja.noAdsView->isHidden());
    EXPECT_FALSE(loja.noAdsLabel2->isHidden());
    EXPECT_EQ(loja.noAdsLabel2->text(), "Ads are off.\nThank you!");
    EXPECT_TRUE(loja.noAdsButton->isHidden());
    // The bought penguin is in use; its switch takes it off and puts it on again.
    EXPECT_TRUE(loja.superPenguinSwitch->isOn());
    EXPECT_EQ(loja.getCurrentlyUsedPenguin(), kPenguinSuper);
    ASSERT_TRUE(app.tap("superPenguinSwitch"));
    EXPECT_EQ(loja.getCurrentlyUsedPenguin(), kPenguinClassic);
    ASSERT_TRUE(app.tap("superPenguinSwitch"));
    EXPECT_TRUE(loja.superPenguinSwitch->isOn());
    EXPECT_EQ(loja.getCurrentlyUsedPenguin(), kPenguinSuper);

    // Back to the pause screen, restart: the level is raced with the super penguin.
    ASSERT_TRUE(pressBack(app, loja));
    app.advance(0.5);
    EXPECT_EQ(app.window().topViewController(), tela.controladorPause.get());
    tela.controladorPause->restart();
    app.advance(0.5);
    EXPECT_EQ(gameCore().tipoDoPinguimDoUsuario, kPenguinSuper);
}

// A signed-in player's name and picture come from the social cache to the status card.
TEST_F(ShopScreen, TheStatusCardShowsTheSignedInPlayersPicture) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app);
    const std::string anna = "100000000000002";
    const std::string graph = platform::Settings::shared().string("socialGraphURL");
    platform::Settings::shared().setString("socialGraphURL", "http://127.0.0.1:1/graph");  // nothing is fetched
    platform::Image retrato;
    retrato.width = retrato.height = 100;
    retrato.pixels.assign(100 * 100 * 4, 200);
    QVOFacebookCache::instance().insertUserInDatabaseById(anna, "Anna");
    QVOFacebookCache::instance().insertUserImageInDatabaseById(anna, &retrato);
    QVOFacebookSessionWithCache::instance().setLoggedUserId(anna);
    platform::SocialToken token;
    token.accessToken = "kept-token";
    token.expirationDate = app.host().now() + 3600;
    ASSERT_TRUE(platform::SocialClient::shared().importToken(token));
    ASSERT_TRUE(platform::SocialClient::shared().openActiveSession({}, false, nullptr));
    loja.loadViewIfNeeded();
    ASSERT_TRUE(loja.imgPlayerStatus);
    EXPECT_FALSE(loja.imgPlayerStatus->picture());
    loja.viewWillAppear(false);
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return loja.imgPlayerStatus->picture() != nullptr; }));
    EXPECT_EQ(loja.imgPlayerStatus->picture()->width, 100);
    platform::SocialClient::shared().closeActiveSession(true);
    loja.viewWillAppear(false);
    EXPECT_FALSE(loja.imgPlayerStatus->picture()) << "signed out: the default avatar";
    platform::Settings::shared().setString("socialGraphURL", graph);
}

TEST_F(ShopScreen, TilesShowTheirFaceByTheStateOfTheirGroup) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app);
    AchievementsManager& conquistas = AchievementsManager::sharedAchievementsManager();
    loja.loadViewIfNeeded();
    ASSERT_EQ(loja.achievementItensDictionary.size(), 9u);
    // An owned outfit: its group opens and its tile shows the use switch.
    loja.comprouZombiePenguin = true;  // the Ninja group's outfit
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
    EXPECT_FALSE(facil.lblPrice->isHidden());
    EXPECT_TRUE(facil.useSwitch->isHidden());
    EXPECT_FALSE(facil.lblAchievement[0]->isHidden());

    // The last group waits for earlier ones: the locked face with the penguins still to win.
    auto& fantasma = *loja.achievementItensDictionary.at("kAchivGroupGhostBike");
    EXPECT_FALSE(conquistas.getAchievementGroup("kAchivGroupGhostBike")->isActive());
    EXPECT_FALSE(fantasma.viewBikeLocked->isHidden());
    EXPECT_TRUE(fantasma.useSwitch->isHidden());
    EXPECT_FLOAT_EQ(fantasma.shopImage->alpha(), 0.6f);
    EXPECT_EQ(fantasma.lblLockedTextLine2->text().rfind("penguin", 0), 0u);

    // Unlock-now on the tile buys the outfit through the shop.
    facil.pressedUnlock();
    app.advance(1);
    EXPECT_TRUE(loja.comprouSoldierPenguin);
    EXPECT_FALSE(facil.useSwitch->isHidden());
}

// The cards tell the store's prices: the penguin cards' buy buttons, the outfit tiles'
// unlock-now line and the line under each fish and star pack's button, as the store formats
// them; without a price from the store (offline, nothing kept) the buttons say "Unlock" and the
// tiles and packs "---", and a price that comes while the screen is loaded shows at once.
TEST_F(ShopScreen, CardsShowTheStoresPricesAndStandInsWithoutThem) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app);
    loja.loadViewIfNeeded();
    app.advance(0.5);
    const auto preco = [](const char* id) { return platform::Store::shared().product(id)->formattedPrice(); };
    auto& facil = *loja.achievementItensDictionary.at("kAchivGroupEasyBike");
    struct Cartao {
        platform::Label* rotulo;
        const char* produto;
        const char* semPreco;
    };
    std::vector<Cartao> cartoes = {{loja.superPenguinLabel, "dedozedezoz.superPenguin", "Unlock"},
                                   {loja.penguinGirlLabel, "dedozedezoz.penguinGirl", "Unlock"},
                                   {loja.kidsModeLabel, "dedozedezoz.kidsMode", "Unlock"},
                                   {loja.magicPenguinLabel, "dedozedezoz.magicPenguin", "Unlock"},
                                   {facil.lblPrice, "dedozedezoz.soldierPenguin", "---"}};
    for (const auto& [rotulo, produto] : {std::pair{"fishes3PriceLabel", "dedozedezoz.fishes3"},
                                          std::pair{"fishes15PriceLabel", "dedozedezoz.fishes15"},
                                          std::pair{"fishes50PriceLabel", "dedozedezoz.fishes50"},
                                          std::pair{"starPriceLabel", "dedozedezoz.star"},
                                          std::pair{"stars5PriceLabel", "dedozedezoz.stars5"},
                                          std::pair{"stars30PriceLabel", "dedozedezoz.stars30"}})
        cartoes.push_back({loja.productView<platform::Label>(rotulo), produto, "---"});
    for (const auto& c : cartoes) {
        SCOPED_TRACE(c.produto);
        ASSERT_NE(c.rotulo, nullptr);
        EXPECT_EQ(c.rotulo->text(), preco(c.produto));
        EXPECT_TRUE(c.rotulo->isVisibleInTree());
    }
    EXPECT_EQ(preco("dedozedezoz.soldierPenguin"), "$0.99");
    EXPECT_EQ(preco("dedozedezoz.fishes15"), "$2.99");

    loja.dictionaryOfPrices.clear();
    platform::Store::shared().setOffline(true);
    loja.requestProductData();
    app.advance(0.5);
    loja.update();
    for (const auto& c : cartoes) EXPECT_EQ(c.rotulo->text(), c.semPreco) << c.produto;

    platform::Store::shared().setOffline(false);
    loja.requestProductData();
    app.advance(0.5);
    for (const auto& c : cartoes) EXPECT_EQ(c.rotulo->text(), preco(c.produto)) << c.produto;
}

// The stars card counts the stars bought (the shop's bonus stars, which open worlds along with
// the earned ones) and says so: a player with 2 stars earned and none bought reads "Bought: 0",
// and after buying 5 "Bought: 5", with 7 stars in all.
TEST_F(ShopScreen, TheStarsCardSaysItCountsTheStarsBought) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app);
    Records& records = *AppDelegate::shared().recordsJogo;
    records.setNEstrelas(2, 1, 1);
    loja.loadViewIfNeeded();
    loja.update();
    ASSERT_EQ(records.nEstrelas(), 2);
    ASSERT_NE(loja.starsLabel, nullptr);
    // The line as it reads: the labels on the count's row, left to right.
    const auto linha = [&] {
        std::vector<platform::Label*> rotulos;
        for (const auto& v : loja.starView->subviews())
            if (auto* l = dynamic_cast<platform::Label*>(v.get());
                l && !l->isHidden() && std::abs(l->frame().midY() - loja.starsLabel->frame().midY()) < 1)
                rotulos.push_back(l);
        std::sort(rotulos.begin(), rotulos.end(), [](auto* a, auto* b) { return a->frame().minX() < b->frame().minX(); });
        std::string texto;
        for (platform::Label* l : rotulos) texto += (texto.empty() ? "" : " ") + l->text();
        return texto;
    };
    EXPECT_EQ(linha(), "Bought: 0");
    loja.buy5Stars();
    app.advance(1);
    EXPECT_EQ(loja.estrelasBonus, 5);
    EXPECT_EQ(linha(), "Bought: 5");
    EXPECT_EQ(records.nEstrelas(), 7);
}

// The like button of the tile that has the like achievement opens the maker's page through the
// desktop's opener, as every link of the game, and counts the achievement once the browser took
// the page; with no browser (the opener fails) it counts nothing.
TEST_F(ShopScreen, TheLikeButtonOpensTheMakersPageThroughTheOpenerAndCountsOnlyAPageOpened) {
    testsupport::AppHarness app(opcoes());
    testsupport::LogCapture log;
    ShopViewController& loja = comeca(app);
    loja.loadViewIfNeeded();
    loja.update();
    auto& retro = *loja.achievementItensDictionary.at("kAchivGroupRetroBike");
    ASSERT_NE(retro.btnLike1, nullptr);
    ASSERT_FALSE(retro.btnLike1->isHidden());
    AchievementsManager& conquistas = AchievementsManager::sharedAchievementsManager();
    const auto curtir = conquistas.getAchievementGroup("kAchivGroupRetroBike")->getAchievement("kAchivLikeKivoraPage");
    ASSERT_NE(curtir, nullptr);
    conquistas.getAchievementGroup("kAchivGroupRetroBike")->setActive(true);
    // The opener ends on its own: the game is run until it has heard of it (a real-time wait).
    const auto espera = [&](const std::function<bool()>& feito) { return testsupport::advanceUntil(app, feito); };
    for (int status : {1, 0}) {
        SCOPED_TRACE(status);
        testsupport::LinkOpener opener(status);
        log.clear();
        const int antes = curtir->getNumber();
        retro.btnLike1->sendActions(platform::ControlEvent::TouchUpInside);
        ASSERT_TRUE(opener.waitForLinks(1));
        EXPECT_EQ(opener.links(), std::vector<std::string>{platform::Settings::shared().string("makerPageURL")});
        if (status == 0) {
            EXPECT_TRUE(espera([&] { return curtir->getNumber() == antes + 1; }));
        } else {
            ASSERT_TRUE(espera([&] { return log.contains("the maker's page was not opened"); }));
            EXPECT_EQ(curtir->getNumber(), antes) << "no page, no like";
        }
        app.advance(3.5);  // the tile refreshes itself
    }
}

TEST_F(ShopScreen, ACompletedGroupShowsTheUnlockAnimationAndUseItPutsTheOutfitOn) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app);
    loja.hasCompletedAchievementGroup("kAchivGroupPoliceBike");
    EXPECT_TRUE(loja.comprouVikingPenguin);
    EXPECT_NE(loja.getCurrentlyUsedPenguin(), kPenguinViking);
    ASSERT_TRUE(loja.unlockAnimation);
    std::shared_ptr<NewBikeAnimationViewController> novo = loja.unlockAnimation;
    EXPECT_TRUE(loja.isDoingAnimation);
    // A second group completing meanwhile waits for the first animation.
    loja.hasCompletedAchievementGroup("kAchivGroupSilverBike");
    EXPECT_EQ(loja.pendingAnimationList.size(), 1u);

    app.advance(1.0);
    EXPECT_FLOAT_EQ(novo->viewWithInformation->alpha(), 0);
    app.saveSnapshot("unlock_rays");  // the rays turning over the new-outfit screen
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
    EXPECT_NE(loja.getCurrentlyUsedPenguin(), kPenguinViking);

    // "Use it" puts the new outfit in use.
    std::shared_ptr<NewBikeAnimationViewController> segundo = loja.unlockAnimation;
    app.advance(3.5);
    segundo->pressedUseIt();
    app.advance(1);
    EXPECT_FALSE(loja.isDoingAnimation);
    EXPECT_EQ(loja.getCurrentlyUsedPenguin(), kPenguinFirefighter);
}

// The brightness a ray adds to the screen, read on a circle of radius `r` points about its
// centre, one sample a degree (angles grow clockwise on the screen): the screen drawn with the
// ray less the screen drawn without it, at the same moment.
std::vector<double> rayProfile(testsupport::AppHarness& app, TurningImageView* ray, float r) {
    ray->setHidden(true);
    const platform::Image without = app.snapshot();
    ray->setHidden(false);
    const platform::Image with = app.snapshot();
    ray->setHidden(true);
    const float k = static_cast<float>(with.width) / app.window().bounds().size.width;
    const platform::Point c = ray->convertToWindow(ray->bounds().center());
    std::vector<double> profile(360);
    for (int a = 0; a < 360; ++a) {
        const double t = a * std::numbers::pi / 180;
        const int x = static_cast<int>(std::lround((c.x + r * std::cos(t)) * k));
        const int y = static_cast<int>(std::lround((c.y + r * std::sin(t)) * k));
        for (int ch = 0; ch < 3; ++ch) profile[a] += std::abs(with.pixel(x, y)[ch] - without.pixel(x, y)[ch]);
    }
    return profile;
}

// The turn, in whole degrees within half a period either way, that carries profile `a` onto `b`.
int turnBetween(const std::vector<double>& a, const std::vector<double>& b, int period) {
    int best = 0;
    double bestScore = -1;
    for (int s = -period / 2; s < period / 2; ++s) {
        double score = 0;
        for (int d = 0; d < 360; ++d) score += b[d] * a[(d - s + 360) % 360];
        if (score > bestScore) bestScore = score, best = s;
    }
    return best;
}

// The rays turn as they grow: each ray drawn alone at two moments of the manual clock, a tick
// apart, shows its wedges turned by the ray's own turn of those ticks, the first ray clockwise and
// the second the other way.
TEST_F(ShopScreen, TheUnlockRaysTurnOnTheClock) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app);
    loja.hasCompletedAchievementGroup("kAchivGroupPoliceBike");
    ASSERT_TRUE(loja.unlockAnimation && loja.unlockAnimation->rays);
    std::shared_ptr<UnlockAnimationViewController> raios = loja.unlockAnimation->rays;
    TurningImageView* cada[2] = {raios->lightRay1, raios->lightRay2};
    const int periodo[2] = {45, 30};  // 8 and 12 lit wedges
    for (platform::ImageView* v : {static_cast<platform::ImageView*>(raios->lightRay1),
                                   static_cast<platform::ImageView*>(raios->lightRay2),
                                   static_cast<platform::ImageView*>(raios->lightRay3), raios->blurBack,
                                   raios->centralImage})
        v->setHidden(true);
    app.advance(0.26);
    std::vector<double> antes[2];
    double giroAntes[2];
    for (int i = 0; i < 2; ++i) {
        giroAntes[i] = raios->rotation[i];
        antes[i] = rayProfile(app, cada[i], 25);
    }
    app.advance(0.05);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i + 1);
        const double passo = (raios->rotation[i] - giroAntes[i]) * 180 / std::numbers::pi;
        ASSERT_NEAR(std::abs(passo), 9, 0.01);  // a tick of 9 degrees
        const std::vector<double> depois = rayProfile(app, cada[i], 25);
        EXPECT_GT(*std::max_element(depois.begin(), depois.end()), 60);  // the ray is drawn
        EXPECT_NEAR(turnBetween(antes[i], depois, periodo[i]), passo, 2);
    }
    EXPECT_LT(raios->rotation[1], 0);
    EXPECT_GT(raios->rotation[0], 0);
    for (TurningImageView* v : {raios->lightRay1, raios->lightRay2, raios->lightRay3}) v->setHidden(false);
}

TEST_F(ShopScreen, AnUnlockWaitingWhenTheShopAppearsIsStillGranted) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app);
    loja.hasCompletedAchievementGroup("kAchivGroupPoliceBike");
    loja.hasCompletedAchievementGroup("kAchivGroupSilverBike");
    ASSERT_EQ(loja.pendingAnimationList.size(), 1u);
    loja.unlockAnimation->pressedUseIt();  // opens the shop, which drops the waiting animation
    app.advance(1);
    EXPECT_TRUE(loja.comprouFirefighterPenguin);
    EXPECT_TRUE(loja.pendingAnimationList.empty());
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
    struct Case {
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
    for (const Case& c : casos) {
        loja.comprouNoAds = c.semAnuncios;
        RemoteConfig::sharedInstance().multiplayerEnabled = c.multiplayer;
        RemoteConfig::sharedInstance().displayMultiplayerButtonAtPauseScreen = true;
        MultiplayerConfiguration::sharedMultiplayerConfiguration().setShouldUseMultiplayer(c.multiplayer);
        gameCore().isMultiplayer = c.corrida;
        pausa.updateLayout();
        for (platform::View* PauseViewController::*v :
             {&PauseViewController::buttonsWithNoAdsView, &PauseViewController::buttonsWithoutNoAdsView,
              &PauseViewController::buttonsWithMultiplayerAndNoAdsView,
              &PauseViewController::buttonsWithMultiplayeWithoutNoAdsView, &PauseViewController::multiplayerButtonsView})
            EXPECT_EQ(!(pausa.*v)->isHidden(), v == c.esperado)
                << c.semAnuncios << c.multiplayer << c.corrida;
        EXPECT_FALSE(pausa.buttonsWithoutNoAdsGameOverView->isHidden());
        EXPECT_TRUE(pausa.buttonsWithNoAdsGameOverView->isHidden());
    }
    gameCore().isMultiplayer = false;
}

TEST_F(ShopScreen, TheGameOverOfferWalksTheUnboughtModes) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app);
    PauseViewController& pausa = *AppDelegate::shared().controladorJogo->controladorPause;
    pausa.loadViewIfNeeded();
    loja.comprouKidsMode = loja.comprouSuperPenguin = true;
    const char* esperado[] = {"dedozedezoz.magicPenguin", nullptr, "dedozedezoz.magicPenguin", nullptr};
    for (const char* e : esperado) {
        pausa.updateRecommendedPenguin();
        const RecommendedPenguinInfo* oferta = pausa.getCurrentlyRecommendedPenguin();
        EXPECT_EQ(oferta ? oferta->penguinProductId : std::string("none"), e ? e : "none");
    }
    // All three bought: never an offer.
    loja.comprouMagicPenguin = true;
    for (int i = 0; i < 3; ++i) {
        pausa.updateRecommendedPenguin();
        EXPECT_EQ(pausa.getCurrentlyRecommendedPenguin(), nullptr);
    }
}

TEST_F(ShopScreen, TheRecommendedPenguinBoughtOnTheGameOverScreenRestartsTheLevelWithIt) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app);
    GameViewController& tela = *AppDelegate::shared().controladorJogo;
    RemoteConfig::sharedInstance().isRecommendedPenguinEnabled = true;
    app.tapAt(app.window().bounds().center());
    tela.gameOver();
    app.advance(1);
    PauseViewController& pausa = *tela.controladorPause;
    ASSERT_TRUE(pausa.isGameOverBeingDisplayed);
    ASSERT_NE(pausa.getCurrentlyRecommendedPenguin(), nullptr);
    EXPECT_EQ(pausa.getCurrentlyRecommendedPenguin()->penguinProductId, "dedozedezoz.kidsMode");
    EXPECT_TRUE(visivel(app, "recommendedPenguinView"));
    app.saveSnapshot("game_over_offer");

    ASSERT_TRUE(app.tap("recommendedPenguinUnlockButton"));
    app.advance(1);
    EXPECT_TRUE(loja.comprouKidsMode);
    EXPECT_EQ(loja.getCurrentlyUsedPenguin(), kPenguinKidsMode);
    EXPECT_TRUE(pausa.recommendedPenguinUnlockButton->isHidden());
    EXPECT_FALSE(loja.isRegistered(&pausa));
    pausa.restart();
    app.advance(0.5);
    EXPECT_EQ(gameCore().tipoDoPinguimDoUsuario, kPenguinKidsMode);
}

// The offer a minute after a purchase comes up over whatever screen is there, here the pause
// screen: a click on MENU that it took as it came up goes on to the world screen once the
// player says no thanks.
TEST_F(ShopScreen, AClickOnMenuTakenByTheOfferGoesOnAfterNoThanks) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app);
    GameViewController& tela = *AppDelegate::shared().controladorJogo;
    ASSERT_TRUE(racesAndPauses(app));
    loja.buyProduct("dedozedezoz.superPenguin", 4);
    app.advance(1);
    ASSERT_TRUE(loja.comprouSuperPenguin);
    ASSERT_EQ(app.window().topViewController(), tela.controladorPause.get());
    // MENU of the button set on show.
    std::function<platform::Button*(platform::View&)> menu = [&](platform::View& v) -> platform::Button* {
        auto* b = dynamic_cast<platform::Button*>(&v);
        if (b && b->isVisibleInTree() && b->backgroundImage(platform::ControlState::Normal) == "btn_menu.png") return b;
        for (const auto& child : v.subviews())
            if (platform::Button* found = menu(*child)) return found;
        return nullptr;
    };
    platform::Button* botao = menu(*tela.controladorPause->view());
    ASSERT_NE(botao, nullptr);
    const platform::Point noMenu = botao->convertToWindow(botao->bounds().center());
    for (int i = 0; i < 70 && app.topAlert() == nullptr; ++i) app.advance(1);
    ASSERT_NE(app.topAlert(), nullptr);
    EXPECT_EQ(app.topAlert()->title(), "Unlock Kids Mode!");

    // The player clicked MENU as the offer came up: the host hands the click over once the offer
    // is shown, stamped with the moment the button went down.
    app.window().touchBegan(1, noMenu, app.topAlert()->shownAt() - 0.05);
    app.window().touchEnded(1, noMenu);
    app.advance(0.5);
    EXPECT_EQ(app.window().topViewController(), tela.controladorPause.get()) << "the offer took the click";
    ASSERT_TRUE(app.answerAlert(1));  // "No Thanks"
    app.advance(1);
    EXPECT_EQ(app.window().topAlert(), nullptr);
    EXPECT_EQ(app.window().topViewController(), static_cast<platform::ViewController*>(AppDelegate::shared().controladorMundo()))
        << "MENU went on";
    EXPECT_EQ(gameCore().gameState, kGameStateSemFase);
    EXPECT_FALSE(loja.comprouKidsMode);
}

// --- The penguin offer on the game screen ----------------------------------------------------------------

TEST_F(ShopScreen, ThePenguinOfferAppearsAfterFailuresAndItsPurchaseRacesTheLevel) {
    testsupport::AppHarness app(opcoes());
    ShopViewController& loja = comeca(app, 7);
    GameViewController& tela = *AppDelegate::shared().controladorJogo;
    RemoteConfig::sharedInstance().useRecommendedPenguinBanner = 1;
    for (int i = 0; i < 4; ++i) OfferPenguinManager::getInstance().failedLevel(7, 1);
    // Back to waiting for a touch after a run: the offer slides in.
    app.tapAt(app.window().bounds().center());
    app.advance(0.5);
    tela.retry();
    app.advance(0.5);
    ASSERT_TRUE(tela.offerController);
    EXPECT_EQ(tela.offerController->productToOfferId, "dedozedezoz.superPenguin");
    EXPECT_TRUE(visivel(app, "btnGetIt"));
    ASSERT_TRUE(app.tap("btnGetIt"));
    app.advance(1);
    EXPECT_TRUE(loja.comprouSuperPenguin);
    EXPECT_EQ(loja.getCurrentlyUsedPenguin(), kPenguinSuper);
    tela.retry();
    app.advance(0.5);
    EXPECT_EQ(gameCore().tipoDoPinguimDoUsuario, kPenguinSuper);
}

}  // namespace
