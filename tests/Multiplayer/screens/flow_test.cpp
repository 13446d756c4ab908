// The multiplayer flow in the running game (headless host, manual clock) against a real
// vantoro-cloud: the login choice by A/B group, the screens built once, Esc out of every
// multiplayer screen, the loading overlay's count on every road, alerts during a race, game links
// checked before anything acts on them, the game-link screen (clipboard, mail and text-message
// links handed to the desktop's opener, a friend's link), the hand-over of a turn to the game
// core and back, a race's result saying "Race sent" only once the cloud has its turn (and that
// it is saved while the cloud is away), and a turn the computer cannot store never shown as sent;
// a game link to a player with a match going on leads to that match; no shop offer over a
// multiplayer screen; a turn's result told by one rule on both computers, raced and watched (equal
// times and their neighbours), and a race that closes its turn saying under its result what
// became of the turn. Screens are kept in <build>/screenshots/flow_*.png.
#include <algorithm>
#include <functional>

#include "Multiplayer/AmazonClientManager.h"
#include "Multiplayer/screens/ChooseLoginTypeViewController.h"
#include "Multiplayer/AmazonKeyChainWrapper.h"
#include "Multiplayer/DynamoGameSessionDao.h"
#include "Multiplayer/DynamoUserDao.h"
#include "Multiplayer/GenericDynamoRequest.h"
#include "Multiplayer/MultiplayerLocalDB.h"
#include "social/GuestManager.h"
#include "Multiplayer/screens/LinkToCreateGameViewController.h"
#include "Multiplayer/MultiplayerDBManager.h"
#include "Multiplayer/screens/MultiplayerPopUps.h"
#include "Multiplayer/RandomGameManager.h"
#include "Multiplayer/screens/MultiplayerInitialCell.h"
#include "Multiplayer/screens/MultiplayerInitialViewController.h"
#include "Multiplayer/screens/RankingViewController.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "Multiplayer/screens/ZulFacebookUsersListViewController.h"
#include "app/MainMenuViewController.h"
#include "app/shell_fixture.h"
#include "base/ZulSecureUDID.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/screens/PauseViewController.h"
#include "gamecore/turn_result.h"
#include "platform/data/json.h"
#include "platform/device/settings.h"
#include "platform/core/bundle.h"
#include "platform/net/http_client.h"
#include "platform/net/url.h"
#include "platform/services/pasteboard.h"
#include "platform/services/store.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_loader.h"
#include "platform/ui/text_field.h"
#include "progression/AchievementsManager.h"
#include "progression/screens/ShopViewController.h"
#include "services/remote_config/ZoraduvAROverEvedeza.h"
#include "support/cloud_process.h"
#include "support/game_reset.h"
#include "support/link_opener.h"
#include "support/log_capture.h"
#include "support/python.h"
#include "support/social_road.h"
#include "support/wait_until.h"

namespace {

using shelltest::ShellTest;

testsupport::AppHarness::Options opcoes() {
    testsupport::AppHarness::Options o;
    o.fileServerURL = testsupport::CloudProcess::shared().url();
    o.framesPerSecond = 30;
    // The cloud checks signing times against its own clock: virtual time starts now.
    o.startTime = platform::SystemClock().now();
    return o;
}

// A run of `n` samples whose x counts up from `x0`.
RacePoints amostras(int n, float x0) {
    RacePoints c;
    for (int i = 0; i < n; ++i) c.emplace_back(x0 + static_cast<float>(i), 5.0f, 1.0f, -1.0f, 12.5f, i % 4);
    return c;
}

class Flow : public ShellTest {
protected:
    Flow() : ShellTest(opcoes()) {}
    void SetUp() override {
        ASSERT_TRUE(testsupport::CloudProcess::shared().running());
        ShellTest::SetUp();
        for (const char* chave : kChaves) {
            anteriores.push_back(platform::Settings::shared().string(chave));
            platform::Settings::shared().setString(chave, testsupport::CloudProcess::shared().url());
        }
        platform::Settings::shared().setString("shortLinkServiceURL", testsupport::CloudProcess::shared().url() + "/");
        platform::Settings::shared().setString("socialOpener", "/bin/true");
        // The cloud's client over the addresses above, the A/B tests, the random games and the
        // multiplayer database of this test's profile, not the one of the test before. Each
        // test's profile is a device of its own, with a guest of its own: the games of another
        // test's guest stay in the shared cloud, out of this one's list.
        testsupport::resetGame({.parts = testsupport::GamePart::Cloud | testsupport::GamePart::ABTests |
                                         testsupport::GamePart::Social | testsupport::GamePart::MultiplayerGames |
                                         testsupport::GamePart::MultiplayerStore,
                                .newDevice = true});
        RemoteConfig::sharedInstance().multiplayerEnabled = true;
        RemoteConfig::sharedInstance().multiplayerEnabledForNewUsers = true;
        ASSERT_TRUE(app.start(delegate()));
        app.advance(0.05);
    }
    void TearDown() override {
        ShellTest::TearDown();
        AmazonClientManager::resetForTests();
        for (size_t i = 0; i < anteriores.size(); ++i) platform::Settings::shared().setString(kChaves[i], anteriores[i]);
        if (redeSocialAntes) platform::Settings::shared().setString("socialGraphURL", *redeSocialAntes);
    }

    static MultiplayerFlowManager& fluxo() { return MultiplayerFlowManager::sharedFlowManager(); }
    static GameLevelManager& jogos() { return GameLevelManager::sharedGameLevelManager(); }
    MainMenuViewController& menu() { return *delegate().controladorMainMenu; }
    // The player drawn into `grupo` (each call a newer version of the test, so it draws again).
    void grupoDeLogin(int grupo) {
        ZoraduvAROverEvedeza& ab = ZoraduvAROverEvedeza::sharedABTestManager();
        ab.setNewUserOfApp(true);
        ab.processGroupForTest(ChooseLoginTypeViewController::kTesteDeLogin, 1000 + ++versaoDoTeste, true,
                               platform::Json{{std::to_string(grupo), 100}});
        ASSERT_EQ(ab.getTestForTestKey(ChooseLoginTypeViewController::kTesteDeLogin), grupo);
    }
    int versaoDoTeste = 0;
    // In multiplayer as a guest, by the main menu's button; the home screen in front.
    void entraComoConvidado() {
        ZoraduvAROverEvedeza::sharedABTestManager().processGroupForTest("kABTEST_unlockMultiplayer", 1000, true,
                                                                       platform::Json{{"1", 100}});
        ASSERT_TRUE(MultiplayerUtils::isMultiplayerModeAvailable());
        ASSERT_TRUE(delegate().recordsJogo && delegate().recordsJogo->isMultiplayerUnlocked());
        menu().goMultiplayer();
        app.advance(0.5);
        ASSERT_TRUE(fluxo().isInMultiplayerMode);
        ASSERT_EQ(app.window().topViewController(), fluxo().navigationController.get());
        ASSERT_EQ(fluxo().frontScreen(), fluxo().rootController.get());
    }
    // Runs the game until `feito`, for what the cloud, the opener and the game's own threads do
    // in real time (their answers come on the main run loop): its virtual time runs at real
    // time's pace meanwhile, up to the tests' real-time limit.
    bool espera(const std::function<bool()>& feito) { return testsupport::advanceUntil(app, feito); }
    // The guest's record is back and its first synchronisation over.
    void esperaOJogador() {
        ASSERT_TRUE(espera([&] { return jogos().currentUser().has_value(); }));
        GameSyncronizer::waitUntilIdle();
        app.advance(0.1);
    }
    std::string ultimoAlerta() const {
        platform::Alert* a = app.topAlert();
        return a ? a->title() : std::string();
    }
    void fechaAlertas() {
        while (app.topAlert()) app.answerAlert(0);
        app.advance(0.1);
    }
    // The game's cloud services (credentials, database, queues, short links, the social
    // network's pictures) on `nuvem`, a cloud of the test's own that it may stop and start
    // again; before the player enters multiplayer.
    void usaNuvem(const testsupport::CloudProcess& nuvem) {
        for (const char* chave : {"tokenVendingHost", "cloudDatabaseEndpoint", "cloudQueueEndpoint"})
            platform::Settings::shared().setString(chave, nuvem.url());
        platform::Settings::shared().setString("shortLinkServiceURL", nuvem.url() + "/");
        if (!redeSocialAntes) redeSocialAntes = platform::Settings::shared().string("socialGraphURL");
        platform::Settings::shared().setString("socialGraphURL", nuvem.url("/graph"));
        AmazonClientManager::resetForTests();
    }
    std::optional<std::string> redeSocialAntes;
    // What the result overlay says: its title and the line under it.
    static std::string resultado() {
        const GameScreenState* tela = gameCore().controladorJogo;
        return tela ? tela->multiplayerClearedText.str() : std::string();
    }
    static std::string linhaDoResultado() {
        const GameScreenState* tela = gameCore().controladorJogo;
        return tela ? tela->multiplayerClearedDetail.str() : std::string();
    }
    // Whether the match's item in the cloud `nuvem` holds a run of the player's (its creator's).
    static bool corridaNaNuvem(testsupport::CloudProcess& nuvem, const std::string& id) {
        const auto tabelas = platform::parseJson(nuvem.command({"tables"}));
        if (tabelas)
            for (const auto& item : (*tabelas)["revarid_uvar_ivazovod_arod"])
                if (item["id"]["S"] == id) return item.contains("ltcd") && item["ltcd"]["S"] != "null";
        return false;
    }
    // The status lines of the home screen's row of the match `id` ("" when it shows no row).
    // The home list's row of match `id` as the next frame shows it (a list just reloaded lays its
    // rows out again first), or nullptr.
    MultiplayerInitialCell* celulaDaLinha(const std::string& id) {
        MultiplayerInitialViewController* casa = fluxo().rootController.get();
        if (!casa || !casa->gameTable) return nullptr;
        casa->gameTable->layoutIfNeeded();
        for (int i = 0; i < casa->gameTable->numberOfRows(0); ++i) {
            auto* c = dynamic_cast<MultiplayerInitialCell*>(casa->gameTable->cellForRow({0, i}));
            if (c && c->game() && c->game()->getGameId() == id) return c;
        }
        return nullptr;
    }
    std::string estadoDaLinha(const std::string& id) {
        MultiplayerInitialCell* c = celulaDaLinha(id);
        return c ? c->outlets().lblGameStatusFirstLine->text() + " " + c->outlets().lblGameStatusSecondLine->text() : "";
    }
    int avisosDe(const std::string& titulo) const {
        int n = 0;
        for (const auto& aviso : fluxo().popUps) n += aviso.first == titulo;
        return n;
    }
    // A new match against `outro`, whose first race (without a ghost) runs a moment, then
    // `antesDoFim`, then it is given up from the pause screen's restart: a failed run whose turn
    // is handed over. The match's id.
    std::string corridaSemFantasma(const std::string& outro, const std::function<void()>& antesDoFim = nullptr) {
        EXPECT_TRUE(jogos().createNewGameWith(outro, "Eva " + outro));
        EXPECT_TRUE(espera([&] { return fluxo().isGameScreenInFront(); }));
        app.advance(0.5);
        const auto jogo = jogos().getCurrentGame();
        EXPECT_TRUE(jogo);
        EXPECT_FALSE(gameCore().temFantasma);
        GameLogic::touchesBegan();
        app.advance(0.5);
        GameLogic::touchesEnded();
        if (antesDoFim) antesDoFim();
        GameLogic::multiplayerRetry();
        return jogo ? jogo->getGameId() : std::string();
    }
    // The link screen over the home screen of a guest, its (short) link shown.
    void abreTelaDoLink() {
        ASSERT_NO_FATAL_FAILURE(entraComoConvidado());
        esperaOJogador();
        fluxo().callShowLinkScreen();
        auto* copiar = dynamic_cast<platform::Button*>(app.window().findView("btnCopy"));
        ASSERT_NE(copiar, nullptr);
        EXPECT_FALSE(copiar->isEnabled()) << "no link yet";
        ASSERT_TRUE(espera([&] { return copiar->isEnabled(); }));
        app.advance(0.1);
    }
    std::string linkMostrado() { return dynamic_cast<platform::Label*>(app.window().findView("lblLink"))->text(); }
    // A friend's link entered as a player does: a tap on the paste field opens the text entry,
    // where it is typed (or pasted), then OK.
    void colaLink(const std::string& texto) {
        app.tap("tfdLinkPasted");
        app.advance(0.1);
        app.window().insertText(texto);
        app.tap("btnOk");
        app.advance(0.6);
    }
    // Taps the visible button titled `titulo`.
    bool tocaBotao(const std::string& titulo) {
        return tocaBotaoQue([&](platform::Button& b) { return b.title(platform::ControlState::Normal) == titulo; });
    }
    // Taps the visible button drawn with the picture `imagem` (the pause screen's buttons).
    bool tocaBotaoComImagem(const std::string& imagem) {
        return tocaBotaoQue([&](platform::Button& b) { return b.backgroundImage(platform::ControlState::Normal) == imagem; });
    }
    bool tocaBotaoQue(const std::function<bool(platform::Button&)>& eEle) {
        std::function<platform::Button*(platform::View*)> procura = [&](platform::View* v) -> platform::Button* {
            if (!v || !v->isVisibleInTree()) return nullptr;
            if (auto* b = dynamic_cast<platform::Button*>(v); b && eEle(*b)) return b;
            for (const auto& sub : v->subviews())
                if (auto* achado = procura(sub.get())) return achado;
            return nullptr;
        };
        for (platform::View* camada : app.window().layers())
            if (platform::Button* botao = procura(camada)) {
                app.tapAt(botao->convertToWindow(botao->bounds().center()));
                app.advance(0.1);
                return true;
            }
        return false;
    }
    // The short link the cloud's short-link service makes of `link` (as a friend's game makes it).
    static std::string encurta(const std::string& link) {
        platform::HttpRequest pedido;
        pedido.url = platform::Settings::shared().string("shortLinkServiceURL");
        pedido.method = "POST";
        pedido.headers.set("Content-Type", "application/json");
        pedido.body = platform::Json{{"url", link}}.dump();
        const platform::HttpResponse resposta = platform::HttpClient::shared().perform(pedido);
        EXPECT_EQ(resposta.status, 201) << resposta.body;
        return resposta.headers.value("Location");
    }
    // The match's item in the cloud (`vantoro-cloud tables`).
    static platform::Json itemNaNuvem(const std::string& id) {
        const auto tabelas = platform::parseJson(testsupport::CloudProcess::shared().command({"tables"}));
        if (tabelas)
            for (const auto& item : (*tabelas)["revarid_uvar_ivazovod_arod"])
                if (item["id"]["S"] == id) return item;
        return platform::Json();
    }
    // A short link to `link` put straight into the cloud's store: the service shortens only sound
    // game links, yet a short link (of another service, of a store written before) may lead anywhere.
    static std::string curtoGuardado(const std::string& codigo, const std::string& link) {
        const testsupport::CloudProcess& nuvem = testsupport::CloudProcess::shared();
        const auto escrito = testsupport::runSqlite((nuvem.dataDir() / "cloud.sqlite").string(),
                                                    "INSERT OR IGNORE INTO short_links (code, url, created) VALUES ('" +
                                                        codigo + "', '" + link + "', 0)");
        EXPECT_EQ(escrito.exitCode, 0) << escrito.output;
        return nuvem.url("/s/" + codigo);
    }
    bool overlayNaFrente() const {
        return fluxo().loadingScreen && fluxo().loadingScreen->isViewLoaded() &&
               fluxo().loadingScreen->view()->superview() != nullptr;
    }
    // A match against player 7 in which the player (1) races next against 7's run.
    static std::shared_ptr<MultiplayerGame> jogoContraFantasma(int fase, int mundo, int corrida) {
        auto turno = std::make_shared<GameTurn>(1, fase, mundo, 31.5f, 0.0f, "7", 2, 0);
        turno->creatorPoints = amostras(corrida, 100.0f);
        return std::make_shared<MultiplayerGame>(MultiplayerUtils::getTableItemKey("1", "7"), User("7", "Rui Costa"),
                                                 User("1", "Ana Lima"), turno, nullptr, false, 2, 1, true, 1, 1);
    }

    // The social sign-in page goes to an opener that does nothing: a login asked for waits.
    static constexpr const char* kChaves[] = {"tokenVendingHost", "cloudDatabaseEndpoint", "cloudQueueEndpoint",
                                              "shortLinkServiceURL", "socialOpener"};
    std::vector<std::string> anteriores;
};

// --- Layouts ---------------------------------------------------------------------------------------------------------

// The pictures a layout node names.
void picturesOf(const platform::Json& node, std::vector<std::string>& names) {
    if (node.is_object()) {
        for (const char* key : {"image", "backgroundImage"})
            if (auto it = node.find(key); it != node.end() && it->is_string()) names.push_back(it->get<std::string>());
        for (const auto& item : node.items()) picturesOf(item.value(), names);
    } else if (node.is_array()) {
        for (const auto& item : node) picturesOf(item, names);
    }
}

// Each pop-up's phone and pad layout binds to its screen without a complaint, names only pictures
// of the bundle and lies inside the device's screen.
TEST(FlowLayouts, EveryPopUpLayoutBindsAndFitsItsScreen) {
    using Does = std::function<std::shared_ptr<platform::ViewController>(const std::string&)>;
    const std::pair<const char*, Does> telas[] = {
        {"RandomFacebookOptionPopUpViewController", [](const std::string& n) { return std::make_shared<RandomFacebookOptionPopUpViewController>(n); }},
        {"EnterTextPopUpViewController", [](const std::string& n) { return std::make_shared<EnterTextPopUpViewController>(n, "", nullptr); }},
        {"LinkToCreateGameViewController", [](const std::string& n) { return std::make_shared<LinkToCreateGameViewController>(n); }},
        {"LoadingViewController", [](const std::string&) { return std::make_shared<LoadingViewController>(); }},
    };
    const auto pasta = std::filesystem::path(std::getenv("VANTORO_SOURCE_DIR")) / "assets" / "ui";
    const auto confere = [&](const std::string& nome, platform::LayoutOwner* dono, platform::Size tela) {
        SCOPED_TRACE(nome);
        testsupport::LogCapture log;
        auto layout = platform::loadLayoutFile(pasta / (nome + ".json"), dono);
        ASSERT_TRUE(layout && layout->view);
        EXPECT_TRUE(log.empty()) << log.all();
        EXPECT_LE(layout->view->frame().size.width, tela.width);
        EXPECT_LE(layout->view->frame().size.height, tela.height);
        std::vector<std::string> figuras;
        picturesOf(platform::parseJson(testsupport::readFile(pasta / (nome + ".json")), "layout").value(), figuras);
        for (const std::string& f : figuras)
            EXPECT_TRUE(platform::Bundle::main().pathForResource(f.substr(0, f.size() - 4), "png")) << f;
    };
    const platform::Size telefone{480, 320}, tablet{1024, 768};
    for (const auto& [nome, faz] : telas) {
        const std::string pad = std::string(nome) + (std::string(nome) == "RandomFacebookOptionPopUpViewController" ||
                                                                 std::string(nome) == "LoadingViewController"
                                                             ? "iPad"
                                                             : "Ipad");
        confere(nome, faz(nome).get(), telefone);
        confere(pad, faz(pad).get(), tablet);
    }
    auto& escolha = ChooseLoginTypeViewController::sharedChooseLoginTypeViewController();
    confere("ChooseLoginTypeViewController", &escolha, telefone);
    confere("ChooseLoginTypeViewControllerIpad", &escolha, tablet);
}

// --- Entering and leaving ------------------------------------------------------------------------------------

TEST_F(Flow, TheLoginFollowsTheABGroupAndTheLoginsPresent) {
    struct Case {
        int grupo;
        bool convidadoPresente;
        bool entraComoConvidado;  // else the social sign-in is asked for
    } casos[] = {{0, false, true}, {0, true, true}, {1, false, false}, {1, true, true}, {2, true, false}, {2, false, false}};
    for (const Case& c : casos) {
        SCOPED_TRACE(testing::Message() << "group " << c.grupo << (c.convidadoPresente ? " with" : " without") << " a guest");
        MultiplayerFlowManager::resetForTests();
        GuestManager::resetForTests();
        if (c.convidadoPresente) GuestManager::sharedGuestManager().logIn();
        else GuestManager::sharedGuestManager().logOut();
        grupoDeLogin(c.grupo);
        ChooseLoginTypeViewController::sharedChooseLoginTypeViewController().addChooseLoginToCurrentView(&menu(), &menu());
        app.advance(0.5);
        EXPECT_EQ(fluxo().isInMultiplayerMode, c.entraComoConvidado);
        // A sign-in that fails falls back to the guest, except in group 2.
        if (!c.entraComoConvidado) {
            ChooseLoginTypeViewController::sharedChooseLoginTypeViewController().handleFinishedLoginProcedureWithSuccess(false);
            app.advance(0.5);
            EXPECT_EQ(fluxo().isInMultiplayerMode, c.grupo != 2);
        }
        if (fluxo().isInMultiplayerMode) {
            EXPECT_EQ(jogos().loginType(), GameLevelManager::kLoginGuest);
            EXPECT_TRUE(GuestManager::sharedGuestManager().isCurrentlyLoggedIn());
            EXPECT_EQ(app.window().topViewController(), fluxo().navigationController.get());
            fluxo().leaveMultiplayer();
            app.advance(0.5);
        }
        EXPECT_EQ(app.window().topViewController(), &menu());
    }
}

TEST_F(Flow, ANewerRequiredVersionBuildsNothingAndLaterStartsBuildTheScreensOnce) {
    MultiplayerConfiguration::sharedMultiplayerConfiguration().setMinMultiplayerVersion(2);
    EXPECT_EQ(fluxo().tryToStartMultiplayer(GameLevelManager::kLoginGuest), 2);
    EXPECT_FALSE(fluxo().navigationController);
    EXPECT_FALSE(fluxo().isInMultiplayerMode);
    MultiplayerConfiguration::sharedMultiplayerConfiguration().setMinMultiplayerVersion(1);
    EXPECT_EQ(fluxo().tryToStartMultiplayer(GameLevelManager::kLoginGuest), 0);
    const auto* nav = fluxo().navigationController.get();
    const auto* home = fluxo().rootController.get();
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(fluxo().tryToStartMultiplayer(GameLevelManager::kLoginFacebook), 0);
    EXPECT_EQ(fluxo().navigationController.get(), nav);
    EXPECT_EQ(fluxo().rootController.get(), home);
    EXPECT_EQ(home->loginType(), GameLevelManager::kLoginFacebook);
}

TEST_F(Flow, EscClosesEachPopUpThenLeavesMultiplayer) {
    ASSERT_NO_FATAL_FAILURE(entraComoConvidado());
    // The random-or-friend pop-up, the link screen over it, and the text entry over both.
    fluxo().createNewGame();
    ASSERT_TRUE(fluxo().randomFacebookSelectionViewController->isShown());
    EXPECT_FALSE(app.saveSnapshot("flow_new_game").empty());
    app.tap("linkView");
    app.advance(0.1);
    EXPECT_FALSE(fluxo().randomFacebookSelectionViewController->isShown());
    app.tap("tfdLinkPasted");
    app.advance(0.1);
    platform::TextField* campo = dynamic_cast<platform::TextField*>(app.window().findView("popUpTextField"));
    ASSERT_NE(campo, nullptr);
    EXPECT_EQ(app.window().focusedTextField(), campo) << "the keyboard is on the field at once";
    EXPECT_EQ(dynamic_cast<platform::Label*>(app.window().findView("lblTitle"))->text(),
              LinkToCreateGameViewController::kTituloDoLink);
    EXPECT_TRUE(app.host().pressBack());  // the text entry
    EXPECT_EQ(app.window().findView("popUpTextField"), nullptr);
    EXPECT_NE(app.window().findView("btnCopy"), nullptr);
    EXPECT_TRUE(app.host().pressBack());  // the link screen
    EXPECT_EQ(app.window().findView("btnCopy"), nullptr);
    // A pushed screen backs out to the home screen; the home screen leaves multiplayer.
    fluxo().showRanking();
    app.advance(0.5);
    EXPECT_TRUE(app.host().pressBack());
    app.advance(0.5);
    EXPECT_EQ(fluxo().frontScreen(), fluxo().rootController.get());
    EXPECT_TRUE(app.host().pressBack());
    app.advance(0.5);
    EXPECT_FALSE(fluxo().isInMultiplayerMode);
    EXPECT_EQ(app.window().topViewController(), &menu());
}

TEST_F(Flow, TheRandomPopUpsBackgroundGoesHomeAndATextEntryWithoutTitleAsksForAValue) {
    ASSERT_NO_FATAL_FAILURE(entraComoConvidado());
    fluxo().showRanking();
    app.advance(0.5);
    fluxo().createNewGame();
    ASSERT_TRUE(fluxo().randomFacebookSelectionViewController->isShown());
    app.tapAt({4, app.window().bounds().size.height - 4});  // the pop-up's background
    app.advance(0.5);
    EXPECT_EQ(fluxo().frontScreen(), fluxo().rootController.get());

    struct Text : EnterTextPopUpDelegate {
        std::vector<std::string> recebidos;
        int cancelados = 0;
        void handleText(const std::string& t) override { recebidos.push_back(t); }
        void handleCancelPressed() override { ++cancelados; }
    } delegado;
    fluxo().showPopUpToEnterTextTitle("", &delegado);
    EXPECT_EQ(dynamic_cast<platform::Label*>(app.window().findView("lblTitle"))->text(), "Enter the value");
    app.window().insertText("%s%n Ana");
    app.window().returnKey();
    app.advance(0.1);
    EXPECT_EQ(delegado.recebidos, std::vector<std::string>{"%s%n Ana"});
    fluxo().showPopUpToEnterTextTitle("Enter user name:", &delegado);
    app.tap("btnCancel");
    EXPECT_EQ(delegado.cancelados, 1);
    EXPECT_EQ(app.window().findView("popUpTextField"), nullptr);
}

// --- Loading overlay and alerts ----------------------------------------------------------------------------------

TEST_F(Flow, TheLoadingOverlayGoesOnlyWhenEveryRequestHasEndedAlsoOneHeldBackDuringARace) {
    ASSERT_NO_FATAL_FAILURE(entraComoConvidado());
    fluxo().showLoading("A");
    fluxo().showLoading("B");
    EXPECT_TRUE(overlayNaFrente());
    EXPECT_EQ(fluxo().loadingScreen->lblLoading->text(), "B");
    fluxo().dismissLoading();
    EXPECT_TRUE(overlayNaFrente());
    fluxo().dismissLoading();
    EXPECT_FALSE(overlayNaFrente());
    fluxo().dismissLoading();
    EXPECT_EQ(fluxo().loadingCounter, 0);

    // A race in front: nothing shows, and an alert is dropped unless it is forced (then it pauses).
    esperaOJogador();
    jogos().setCurrentGame(jogoContraFantasma(1, 1, 30));
    fluxo().callNextControllerForCurrentGame();
    app.advance(0.5);
    ASSERT_TRUE(fluxo().isGameScreenInFront());
    fluxo().showLoading("Creating new game with Rui C.");
    EXPECT_FALSE(overlayNaFrente());
    EXPECT_EQ(fluxo().loadingCounter, 1);
    fluxo().showPopUpWithTitle("Not now", "dropped", true);
    EXPECT_EQ(app.topAlert(), nullptr);
    fluxo().showPopUpWithTitle("New game", "forced", false, true);
    EXPECT_EQ(ultimoAlerta(), "New game");
    EXPECT_EQ(gameCore().gameState, kGameStatePausado);
    app.answerAlert(0);  // its button leaves multiplayer, as the alert says
    app.advance(0.5);
    EXPECT_FALSE(fluxo().isInMultiplayerMode);

    // Back home the held-back text shows, still one request: one dismissal ends it.
    fluxo().callMainController();
    app.advance(0.5);
    EXPECT_TRUE(overlayNaFrente());
    EXPECT_EQ(fluxo().loadingScreen->lblLoading->text(), "Creating new game with Rui C.");
    EXPECT_EQ(fluxo().loadingCounter, 1);
    fluxo().dismissLoading();
    EXPECT_FALSE(overlayNaFrente());
    EXPECT_EQ(fluxo().loadingCounter, 0);
}

// --- Game links ---------------------------------------------------------------------------------------------------

TEST_F(Flow, GameLinksAreCheckedAndOnlyAnotherPlayersLinkStartsAGame) {
    ASSERT_NO_FATAL_FAILURE(entraComoConvidado());
    esperaOJogador();
    const std::string eu = jogos().currentUser()->getUserId();
    struct Case {
        std::optional<std::string> link;
        const char* alerta;
    } casos[] = {
        {std::nullopt, "Invalid new game"},
        {"vantoro://oldgame?id=123&name=Ann", "Invalid new game"},
        {"vantoro://newgame", "Invalid new game"},
        {"vantoro://newgame?id=123", "Invalid new game"},
        {"vantoro://newgame?id=1;rm%20-rf&name=Ann", "Invalid new game"},
        {"vantoro://newgame?id=" + eu + "&name=Me", "Racing against yourself?"},
    };
    for (const Case& c : casos) {
        SCOPED_TRACE(c.link.value_or("(none)"));
        fluxo().handleUrl(c.link);
        app.advance(0.6);
        EXPECT_EQ(ultimoAlerta(), c.alerta);
        fechaAlertas();
        EXPECT_TRUE(jogos().gameList().empty());
        EXPECT_EQ(fluxo().loadingCounter, 0);
    }
    // A friend's link: the game is made in the cloud and its first race starts at once.
    DynamoUserDao::setGeneralRankingValue(0, "123");  // the friend plays the game
    fluxo().handleUrl("vantoro://newgame?id=123&name=Ann%20Lee");
    ASSERT_TRUE(espera([&] { return fluxo().isGameScreenInFront(); }));
    app.advance(0.5);
    ASSERT_EQ(jogos().gameList().size(), 1u);
    EXPECT_EQ(jogos().gameList()[0]->getOtherUser().getUserId(), "123");
    EXPECT_TRUE(gameCore().isMultiplayer);
    EXPECT_FALSE(gameCore().temFantasma) << "the first race of a game has no ghost";
    EXPECT_EQ(fluxo().loadingCounter, 0);
    EXPECT_FALSE(app.saveSnapshot("flow_link_race").empty());
}

// A turn whose write this computer cannot store (the opponent's name is bytes the store cannot
// keep, as a link once let through) is never shown as sent before it is: the result says it was
// not saved, also once its first try found the cloud away, the player is told, and the write
// waits in memory until it goes out when the cloud is back; the result then says "Race sent".
TEST_F(Flow, ATurnWhoseWriteCannotBeStoredIsNotShownAsSentAndWaitsUntilItIsSent) {
    testsupport::CloudProcess nuvem;
    ASSERT_TRUE(nuvem.running());
    usaNuvem(nuvem);
    ASSERT_NO_FATAL_FAILURE(entraComoConvidado());
    esperaOJogador();
    const std::string eu = jogos().currentUser()->getUserId();
    const std::string id = corridaSemFantasma("\xED\xA0\x80\xE2\x80\xAE" "evil\xC2\x9B", [&] {
        GameSyncronizer::waitUntilIdle();  // the new match is in the cloud
        nuvem.stop();
    });
    ASSERT_TRUE(espera([&] { return !fluxo().popUps.empty(); }));
    EXPECT_EQ(fluxo().popUps.back().first, MultiplayerFlowManager::kTurnNotSavedTitle);
    ASSERT_TRUE(app.topAlert());
    EXPECT_EQ(app.topAlert()->buttonTitles(), std::vector<std::string>{"OK"});
    ASSERT_TRUE(espera([&] { return GameSyncronizer::nextResendPause() > 0; })) << "the first try is over";
    EXPECT_EQ(resultado(), GameLogic::kRaceNotSaved) << "not \"Race sent\"";
    bool turnoPendente = false;
    for (const auto& escrita : MultiplayerDBManager::sharedMultiplayerDBManager().selectAllPendingUploadsByUserId(eu))
        turnoPendente |= escrita->hashKey == id && escrita->action == GenericDynamoRequest::kPut &&
                         escrita->attributtes && escrita->attributtes->count("ltcd") &&
                         escrita->attributtes->at("ltcd") != "null";
    EXPECT_TRUE(turnoPendente) << "the turn's write waits";
    EXPECT_FALSE(app.saveSnapshot("flow_turn_not_saved").empty());

    fechaAlertas();
    ASSERT_TRUE(nuvem.start(true));  // the cloud is back: the waiting writes go out by themselves
    ASSERT_TRUE(espera([&] {
        GameSyncronizer::waitUntilIdle();
        return MultiplayerDBManager::sharedMultiplayerDBManager().selectAllPendingUploadsByUserId(eu).empty();
    }));
    const auto item = DynamoGameSessionDao::selectWithGameId(id);
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->count("ltcd"));
    EXPECT_NE(*item->at("ltcd").s, "null") << "the run reached the cloud";
    EXPECT_TRUE(espera([&] { return resultado() == GameLogic::kRaceSent; })) << resultado();
}

// A match made from the link of a signed-in player whose picture this device did not have yet,
// raced at once: the race's result shows her picture, the one the home list then shows on her
// row, not the default penguin. Against a guest, who has no picture, both show the penguin.
TEST_F(Flow, TheResultShowsTheOpponentsPictureThatTheHomeListShows) {
    testsupport::CloudProcess nuvem;
    ASSERT_TRUE(nuvem.running());
    usaNuvem(nuvem);
    ASSERT_NO_FATAL_FAILURE(entraComoConvidado());
    esperaOJogador();
    const auto naTela = [&](const std::string& outlet) {
        auto* imagem = dynamic_cast<platform::ImageView*>(app.window().findView(outlet));
        return imagem ? imagem->picture() : nullptr;
    };
    const auto daLinha = [&](const std::string& id) -> std::shared_ptr<const platform::Image> {
        MultiplayerInitialCell* c = celulaDaLinha(id);
        return c ? c->outlets().userPictureImageView->picture() : nullptr;
    };
    const auto mesmaFoto = [](const platform::Image& a, const platform::Image& b) {
        return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
    };
    DynamoUserDao::setGeneralRankingValue(0, testsupport::kAliceId);  // she plays the game
    fluxo().handleUrl(std::string("vantoro://newgame?id=") + testsupport::kAliceId + "&name=alice");
    ASSERT_TRUE(espera([&] { return fluxo().isGameScreenInFront(); }));
    app.advance(0.5);
    const std::string id = jogos().getCurrentGame()->getGameId();
    GameLogic::multiplayerRetry();
    ASSERT_TRUE(espera([&] { return naTela("otherImage") != nullptr; })) << "her picture on the result";
    const auto noResultado = naTela("otherImage");
    EXPECT_FALSE(app.saveSnapshot("flow_result_picture").empty());
    GameLogic::multiplayerNext();
    ASSERT_TRUE(espera([&] { return daLinha(id) != nullptr; })) << "her picture on the home list";
    EXPECT_TRUE(mesmaFoto(*noResultado, *daLinha(id)));

    // A guest opponent.
    const std::string doConvidado = corridaSemFantasma("b5566");
    GameSyncronizer::waitUntilIdle();
    app.advance(1);
    EXPECT_EQ(naTela("otherImage"), nullptr);
    EXPECT_EQ(dynamic_cast<platform::ImageView*>(app.window().findView("otherImage"))->imageName(),
              "PDMulti_barra-avatar.png");
    GameLogic::multiplayerNext();
    ASSERT_TRUE(espera([&] { return !estadoDaLinha(doConvidado).empty(); }));
    EXPECT_EQ(daLinha(doConvidado), nullptr);
}

// "Race sent" only once the cloud has the turn, which goes out when the race ends. With the cloud
// there, the result says so once the turn is written, and never that it was kept. With the cloud
// away, it says "Race saved" and that the turn will be sent once the game can connect, without a
// word of a connection problem while the game's credentials are good; once the cloud is back,
// the turn goes out by itself and the result says "Race sent". Left meanwhile, the home list shows
// the match as "Pending upload" until its turn is sent. Credentials that ran out while the cloud
// is away cannot be renewed: "Problem connecting" is said once, on the home screen (a race and
// its result take no such pop-up; the result says the turn is saved).
TEST_F(Flow, ARaceSaysItWasSentOnlyOnceTheCloudHasItsTurnAndThatItIsSavedWhileItWaits) {
    testsupport::CloudProcess nuvem;
    ASSERT_TRUE(nuvem.running());
    usaNuvem(nuvem);
    ASSERT_NO_FATAL_FAILURE(entraComoConvidado());
    esperaOJogador();
    const auto somePorUmTempo = [&] {
        GameSyncronizer::waitUntilIdle();  // the new match is in the cloud
        nuvem.stop();
    };
    // The titles the result shows until it says "Race sent", and whether the cloud had the turn then.
    std::vector<std::string> titulos;
    bool naNuvemQuandoEnviada = false;
    const auto enviada = [&](const std::string& id) {
        if (titulos.empty() || titulos.back() != resultado()) titulos.push_back(resultado());
        if (resultado() != GameLogic::kRaceSent) return false;
        naNuvemQuandoEnviada = corridaNaNuvem(nuvem, id);
        return true;
    };
    const auto guardada = [&] {
        return resultado() == GameLogic::kRaceSaved && linhaDoResultado() == GameLogic::kSentOnceConnected;
    };
    const auto paraCasa = [&] {
        GameLogic::multiplayerNext();
        return espera([&] { return fluxo().frontScreen() == fluxo().rootController.get(); });
    };

    // The cloud there.
    std::string id = corridaSemFantasma("201");
    ASSERT_TRUE(espera([&] { return enviada(id); }));
    EXPECT_TRUE(naNuvemQuandoEnviada);
    EXPECT_EQ(titulos.front(), GameLogic::kSendingRace);
    EXPECT_EQ(std::count(titulos.begin(), titulos.end(), GameLogic::kRaceSaved), 0) << "never kept";
    EXPECT_EQ(linhaDoResultado(), "");
    ASSERT_TRUE(paraCasa());

    // The cloud away at the end of the race, back while the result is shown.
    id = corridaSemFantasma("202", somePorUmTempo);
    ASSERT_TRUE(espera(guardada)) << resultado();
    EXPECT_FALSE(corridaNaNuvem(nuvem, id));
    EXPECT_FALSE(app.saveSnapshot("flow_race_saved").empty());
    ASSERT_TRUE(nuvem.start(true));
    titulos.clear();
    ASSERT_TRUE(espera([&] { return enviada(id); }));
    EXPECT_TRUE(naNuvemQuandoEnviada);
    EXPECT_EQ(linhaDoResultado(), "");
    EXPECT_EQ(avisosDe("Problem connecting"), 0) << "the credentials were good";
    ASSERT_TRUE(paraCasa());

    // The cloud away, the result left: the home list tells of the turn until it is sent.
    id = corridaSemFantasma("203", somePorUmTempo);
    ASSERT_TRUE(espera(guardada)) << resultado();
    ASSERT_TRUE(paraCasa());
    EXPECT_TRUE(espera([&] { return estadoDaLinha(id) == "Pending upload"; })) << estadoDaLinha(id);
    ASSERT_TRUE(nuvem.start(true));
    EXPECT_TRUE(espera([&] { return estadoDaLinha(id) == "Waiting their move"; })) << estadoDaLinha(id);
    EXPECT_TRUE(corridaNaNuvem(nuvem, id));
    EXPECT_EQ(avisosDe("Problem connecting"), 0);

    // The cloud away and the credentials run out: the turn waits, and the game says so once.
    ASSERT_TRUE(paraCasa());
    id = corridaSemFantasma("204", [&] {
        somePorUmTempo();
        AmazonKeyChainWrapper::storeValueInKeyChain("1000", AmazonKeyChainWrapper::itemName("AWSExpirationDate"));
    });
    ASSERT_TRUE(espera(guardada)) << resultado();
    EXPECT_EQ(avisosDe("Problem connecting"), 0) << "not over the result";
    ASSERT_TRUE(paraCasa());
    ASSERT_TRUE(espera([&] { return avisosDe("Problem connecting") == 1; }));
    const int problemas = AmazonClientManager::problemCount();
    ASSERT_TRUE(espera([&] { return AmazonClientManager::problemCount() >= problemas + 2; })) << "two more tries";
    EXPECT_EQ(avisosDe("Problem connecting"), 1);
    // Each synchronisation reloads the list: the row shows its status again once the local
    // database has answered whether its turn waits.
    EXPECT_TRUE(espera([&] { return estadoDaLinha(id) == "Pending upload"; })) << estadoDaLinha(id);
    fechaAlertas();
    ASSERT_TRUE(nuvem.start(true));
    EXPECT_TRUE(espera([&] { return estadoDaLinha(id) == "Waiting their move"; })) << estadoDaLinha(id);
    EXPECT_TRUE(corridaNaNuvem(nuvem, id));
    EXPECT_EQ(avisosDe("Problem connecting"), 1);
}

TEST_F(Flow, TheLinkScreenCopiesMailsOrSaysThereIsNoMailProgramOpensAFriendsLinkAndSendsNoTextMessage) {
    testsupport::LinkOpener opener;
    ASSERT_NO_FATAL_FAILURE(abreTelaDoLink());
    const std::string link = linkMostrado();
    EXPECT_EQ(link.rfind("http", 0), 0u) << "the short link: " << link;
    EXPECT_FALSE(dynamic_cast<platform::Button*>(app.window().findView("btnFacebook"))->isEnabled()) << "a guest";
    EXPECT_FALSE(app.saveSnapshot("flow_link_screen").empty());

    app.tap("btnCopy");
    EXPECT_EQ(platform::Pasteboard::string(platform::Pasteboard::kGeneral), link);
    // The mail goes to the desktop's mail program; the invitation counts once its opener ended
    // well (toward the mail achievement, its group opened).
    MultiplayerConfiguration& configuracao = MultiplayerConfiguration::sharedMultiplayerConfiguration();
    AchievementsManager::sharedAchievementsManager().getAchievementGroup("kAchivGroupCreateGameBike")->setActive(true);
    ASSERT_FALSE(AchievementsManager::sharedAchievementsManager().getPendingAchievement("kAchivCreateGameWithEmail").empty());
    app.tap("btnEmail");
    ASSERT_TRUE(opener.waitForLinks(1));
    bool contado = false;  // taking the count spends it
    EXPECT_TRUE(espera([&] { return contado = contado || configuracao.hasPendingEmailAchievementCount(); }));
    const auto abertos = opener.links();
    ASSERT_EQ(abertos[0].rfind("mailto:", 0), 0u);
    const auto mail = platform::parseQuery(abertos[0].substr(abertos[0].find('?') + 1));
    ASSERT_TRUE(mail);
    EXPECT_EQ(platform::queryValue(*mail, "subject"), "Let's play vantoro!");
    EXPECT_EQ(platform::queryValue(*mail, "body"), "Click on the link to play vantoro with me: " + link);
    {
        // No mail program: the player is told, and nothing counts.
        testsupport::LinkOpener semCorreio(1);
        app.tap("btnEmail");
        ASSERT_TRUE(semCorreio.waitForLinks(1));
        ASSERT_TRUE(espera([&] { return log.contains("opener ended with status 1"); }));
        EXPECT_FALSE(configuracao.hasPendingEmailAchievementCount()) << "no mail program took it";
        ASSERT_TRUE(espera([&] { return app.topAlert() != nullptr; }));
        EXPECT_EQ(ultimoAlerta(), "No mail program");
        EXPECT_FALSE(app.saveSnapshot("flow_link_no_mail_program").empty());
        fechaAlertas();
    }
    app.tap("btnSMS");
    EXPECT_EQ(ultimoAlerta(), "Device not set");
    fechaAlertas();
    EXPECT_EQ(opener.links().size(), 1u);

    // A friend's link, typed into the text entry: too short; a bare address that leads to no game
    // (to the browser, "http://" in front, its case kept); the player's own game link (refused).
    const std::string pagina = testsupport::CloudProcess::shared().url().substr(7) + "/NoSuch/AbCdEf";
    colaLink("abc.de/x");
    EXPECT_EQ(ultimoAlerta(), "Not a valid link");
    fechaAlertas();
    colaLink(pagina);
    // The page's answer comes on the game's main loop, which runs until the browser has it.
    ASSERT_TRUE(espera([&] { return opener.links().size() >= 2; }));
    EXPECT_EQ(opener.links()[1], "http://" + pagina);
    colaLink(GameLevelManager::gameLinkFor(jogos().currentUser()->getUserId(), "Me"));
    EXPECT_EQ(ultimoAlerta(), "Racing against yourself?");
    fechaAlertas();
    // No game against himself (games of this guest made by other tests may come with a
    // synchronisation from the shared cloud).
    GameSyncronizer::waitUntilIdle();
    for (const auto& jogo : jogos().gameList())
        EXPECT_NE(jogo->getOtherUser().getUserId(), jogos().currentUser()->getUserId());
    EXPECT_TRUE(app.host().pressBack());
    EXPECT_EQ(app.window().findView("btnCopy"), nullptr);
}

// A friend's short link leads through the short-link service's redirect to the game link it
// stands for; only a sound game link is taken in the end (not a malformed one, not the social
// service's sign-in answer), a code the service never gave opens in the browser, and the friend's
// short link pasted into the paste field (with what the chat added to it) starts the game with
// Play: made in the cloud, its first race at once.
TEST_F(Flow, AFriendsShortLinkLeadsThroughItsRedirectToItsGameAndOnlyASoundGameLinkIsTaken) {
    testsupport::LinkOpener opener;
    ASSERT_NO_FATAL_FAILURE(abreTelaDoLink());
    struct Case {
        std::string link;
        const char* alerta;
    } casos[] = {
        {encurta("vantoro://newgame?id=1;rm%20-rf&name=Ann"), "Not a valid link"},
        {curtoGuardado("SignIn1", "vantoro://authorize?code=abc&state=not-ours"), "Not a valid link"},
        {testsupport::CloudProcess::shared().url() + "/s/Zz9Zz9", ""},
    };
    for (const Case& c : casos) {
        SCOPED_TRACE(c.link);
        ASSERT_EQ(c.link.rfind("http://", 0), 0u);
        colaLink(c.link);
        if (*c.alerta) {
            ASSERT_TRUE(espera([&] { return app.topAlert() != nullptr; }));
            EXPECT_EQ(ultimoAlerta(), c.alerta);
            fechaAlertas();
        } else {
            ASSERT_TRUE(espera([&] { return !opener.links().empty(); }));
            EXPECT_EQ(opener.links()[0], c.link);
        }
        EXPECT_TRUE(jogos().gameList().empty());
    }
    EXPECT_EQ(opener.links().size(), 1u);
    EXPECT_TRUE(log.contains("not a game link the game takes"));

    DynamoUserDao::setGeneralRankingValue(0, "123");  // the friend plays the game
    const std::string curto = encurta("vantoro://newgame?id=123&name=Ann%20Lee");
    auto* campo = dynamic_cast<platform::TextField*>(app.window().findView("tfdLinkPasted"));
    ASSERT_NE(campo, nullptr);
    // A bare address, as pasted from a chat, with what the chat added to it: a slash, a query, a
    // fragment.
    campo->setText(curto.substr(7) + "/?fbclid=IwAR0abc&utm_source=chat#from-chat");
    ASSERT_TRUE(tocaBotao("Play"));
    ASSERT_TRUE(espera([&] { return fluxo().isGameScreenInFront(); }));
    app.advance(0.5);
    ASSERT_EQ(jogos().gameList().size(), 1u);
    EXPECT_EQ(jogos().gameList()[0]->getOtherUser().getUserId(), "123");
    EXPECT_EQ(jogos().gameList()[0]->getOtherUser().getName(), "Ann L.");
    EXPECT_TRUE(gameCore().isMultiplayer);
    EXPECT_EQ(opener.links().size(), 1u) << "no browser for a short link";
}

// --- The turn hand-over -------------------------------------------------------------------------------------------

TEST_F(Flow, ARaceGetsTheOpponentsRunAsItsGhostAndTheRunComesBackAsSamples) {
    ASSERT_NO_FATAL_FAILURE(entraComoConvidado());
    esperaOJogador();
    // A run of the opponent's, then a shorter one: the buffer keeps what the first left beyond it.
    auto jogo = jogoContraFantasma(3, 2, 40);
    ASSERT_EQ(jogo->getCurrentState(), 0);
    jogos().setCurrentGame(jogo);
    fluxo().callNextControllerForCurrentGame();
    app.advance(0.5);
    ASSERT_TRUE(fluxo().isGameScreenInFront());
    EXPECT_TRUE(gameCore().isMultiplayer);
    EXPECT_TRUE(gameCore().temFantasma);
    EXPECT_EQ(gameCore().faseAtual, 3);
    EXPECT_EQ(gameCore().mundoAtual, 2);
    EXPECT_FLOAT_EQ(corridaDoAdversario[39].x, 139.0f);
    EXPECT_EQ(corridaDoAdversario[39].flags, 3);
    EXPECT_FALSE(app.saveSnapshot("flow_ghost_race").empty());

    // Losing the focus pauses the race as in single player.
    app.application().resignActive();
    app.advance(0.1);
    EXPECT_EQ(gameCore().gameState, kGameStatePausado);
    app.application().becomeActive();
    app.advance(0.5);

    // The core's run comes back as samples: |vectorSize| of them, never more than the run holds
    // (no match open, so nothing goes to the cloud).
    jogos().setCurrentGame(nullptr);
    RaceFrame corrida[kTamanhoDaCorrida];
    for (int i = 0; i < kTamanhoDaCorrida; ++i) corrida[i] = RaceFrame{float(i), 1, 2, 3, 4, i % 8};
    for (auto [tamanho, esperado] : {std::pair{-25, 25}, {0, 0}, {5000, kTamanhoDaCorrida}}) {
        SCOPED_TRACE(tamanho);
        fluxo().finishedRaceWithBestTime(-12.5f, corrida, tamanho, 1, nullptr, false);
        ASSERT_TRUE(fluxo().ultimaCorrida);
        EXPECT_EQ(fluxo().ultimaCorrida->corrida.size(), static_cast<size_t>(esperado));
    }
    app.advance(0.1);

    // An empty opponent run: no ghost, time 0, and the buffer as the last copy left it.
    jogos().setCurrentGame(jogoContraFantasma(1, 1, 0));
    fluxo().callGameController();
    app.advance(0.5);
    EXPECT_FALSE(gameCore().temFantasma);
    EXPECT_FLOAT_EQ(corridaDoAdversario[39].x, 139.0f);

    // World 6 level 1 is past this client: home and the update alert, after the copy.
    fluxo().callMainController();
    app.advance(0.5);
    jogos().setCurrentGame(jogoContraFantasma(1, 6, 3));
    fluxo().callNextControllerForCurrentGame();
    app.advance(0.5);
    EXPECT_EQ(ultimoAlerta(), "Update Vantoro");
    EXPECT_EQ(fluxo().frontScreen(), fluxo().rootController.get());
    EXPECT_FALSE(jogos().getCurrentGame());
    EXPECT_FLOAT_EQ(corridaDoAdversario[0].x, 100.0f);
    EXPECT_FLOAT_EQ(corridaDoAdversario[39].x, 139.0f);
}

TEST_F(Flow, AFinishedTurnIsReplayedWithBothRunsAndOtherStatesGoHome) {
    ASSERT_NO_FATAL_FAILURE(entraComoConvidado());
    esperaOJogador();
    // Turn 1 opened by the player and finished by the opponent, who then raced turn 2.
    auto primeiro = std::make_shared<GameTurn>(1, 2, 1, 20.0f, 22.0f, "1", 0, 3);
    primeiro->creatorPoints = amostras(30, 10.0f);
    primeiro->oponnentPoints = amostras(20, 500.0f);
    auto segundo = std::make_shared<GameTurn>(2, 4, 1, 0.0f, 25.0f, "7", 0, 3);
    segundo->oponnentPoints = amostras(12, 900.0f);
    auto jogo = std::make_shared<MultiplayerGame>(MultiplayerUtils::getTableItemKey("1", "7"), User("1", "Ana Lima"),
                                                  User("7", "Rui Costa"), primeiro, segundo, true, 0, 1, true, 1, 1);
    ASSERT_EQ(jogo->getCurrentState(), 2);
    jogos().setCurrentGame(jogo);
    fluxo().callNextControllerForCurrentGame();
    app.advance(0.5);
    ASSERT_TRUE(fluxo().isGameScreenInFront());
    EXPECT_TRUE(gameCore().isWatching);
    EXPECT_FLOAT_EQ(minhaCorrida[29].x, 39.0f);
    EXPECT_FLOAT_EQ(corridaDoAdversario[19].x, 519.0f);
    fluxo().finishedShowingRace();
    EXPECT_TRUE(jogo->sawVideozinho);
    EXPECT_EQ(jogo->getCurrentState(), 0) << "now the player races turn 2";

    // Waiting for the opponent: home. Outside multiplayer: the alert that leads there.
    fluxo().callMainController();
    app.advance(0.5);
    auto meuTurno = std::make_shared<GameTurn>(1, 2, 1, 30.0f, 0.0f, "1", 0, 0);
    meuTurno->creatorPoints = amostras(5, 0.0f);
    auto espera = std::make_shared<MultiplayerGame>(MultiplayerUtils::getTableItemKey("1", "8"), User("1", "Ana Lima"),
                                                    User("8", "Eva Luz"), meuTurno, nullptr, true, 0, 0, true, 1, 1);
    ASSERT_EQ(espera->getCurrentState(), 1);
    jogos().setCurrentGame(espera);
    fluxo().callNextControllerForCurrentGame();
    EXPECT_EQ(fluxo().frontScreen(), fluxo().rootController.get());
    EXPECT_FALSE(jogos().getCurrentGame());
    fluxo().leaveMultiplayer();
    app.advance(0.5);
    jogos().setCurrentGame(jogoContraFantasma(1, 1, 3));
    fluxo().callNextControllerForCurrentGame();
    EXPECT_EQ(ultimoAlerta(), "Go to multiplayer");
    EXPECT_FALSE(jogos().getCurrentGame());
}

// A game started from the link screen closes it: after the race, NEXT shows the match on the
// home screen, not the friend's link in the link screen.
TEST_F(Flow, AGameStartedFromTheLinkScreenLeadsAfterItsRaceToTheMatchOnTheHomeScreen) {
    ASSERT_NO_FATAL_FAILURE(abreTelaDoLink());
    DynamoUserDao::setGeneralRankingValue(0, "125");  // the friend plays the game
    colaLink("vantoro://newgame?id=125&name=Eva%20Mar");
    ASSERT_TRUE(espera([&] { return fluxo().isGameScreenInFront(); }));
    app.advance(0.5);
    // The race given up from the pause screen (RESTART) ends as a failed run: "Race sent".
    ASSERT_TRUE(app.tap("pauseButton"));
    app.advance(0.5);
    ASSERT_TRUE(tocaBotaoComImagem("btn_retry.png"));
    app.advance(0.5);
    ASSERT_TRUE(gameCore().jaTerminou);
    ASSERT_TRUE(app.tap("btnNextMultiplayer"));
    ASSERT_TRUE(espera([&] { return fluxo().frontScreen() == fluxo().rootController.get(); }));
    app.advance(0.5);
    EXPECT_EQ(app.window().findView("tfdLinkPasted"), nullptr) << "the link screen is closed";
    EXPECT_EQ(app.window().findView("btnCopy"), nullptr);
    ASSERT_EQ(jogos().gameList().size(), 1u);
    EXPECT_EQ(jogos().gameList()[0]->getOtherUser().getUserId(), "125");
    EXPECT_EQ(jogos().gameList()[0]->getCurrentState(), 1) << "the friend's move now";
    EXPECT_FALSE(app.saveSnapshot("flow_home_after_link_race").empty());
    // The link screen opens again without the friend's link.
    fluxo().callShowLinkScreen();
    app.advance(0.1);
    auto* campo = dynamic_cast<platform::TextField*>(app.window().findView("tfdLinkPasted"));
    ASSERT_NE(campo, nullptr);
    EXPECT_EQ(campo->text(), "");
}

// Esc before the first touch pauses a multiplayer race as it pauses a single-player level, also
// when it comes while the game screen is still coming in; RESUME leaves it waiting for a touch.
TEST_F(Flow, EscBeforeTheFirstTouchPausesARaceAsItPausesALevel) {
    GameViewController& tela = *delegate().controladorJogo;
    const auto pausado = [&] {
        return app.window().topViewController() == tela.controladorPause.get() && gameCore().gameState == kGameStatePausado;
    };
    const auto retoma = [&] {
        tela.controladorPause->resumeGame();
        app.advance(0.5);
        EXPECT_EQ(gameCore().gameState, kGameStateEsperando);
    };
    // World 1 level 1 (its help first), Esc as it opens, then once it is in.
    for (const char* b : {"playButton", "world1Button", "fase1Button"}) {
        ASSERT_TRUE(app.tap(b)) << b;
        app.advance(0.5);
    }
    ASSERT_TRUE(app.tap("helpPlayButton"));
    EXPECT_TRUE(app.host().pressBack());
    app.advance(0.5);
    EXPECT_TRUE(pausado()) << "a level that was opening";
    retoma();
    EXPECT_TRUE(app.host().pressBack());
    app.advance(0.5);
    EXPECT_TRUE(pausado()) << "a level";
    ASSERT_TRUE(tocaBotaoComImagem("btn_menu.png"));
    app.advance(0.5);
    for (int i = 0; i < 3 && app.window().topViewController() != &menu(); ++i) {
        app.host().pressBack();
        app.advance(0.5);
    }
    ASSERT_EQ(app.window().topViewController(), &menu());

    // A race opened from the home screen, the same.
    ASSERT_NO_FATAL_FAILURE(entraComoConvidado());
    esperaOJogador();
    jogos().setCurrentGame(jogoContraFantasma(1, 1, 30));
    fluxo().callNextControllerForCurrentGame();
    ASSERT_TRUE(fluxo().isGameScreenInFront());
    EXPECT_TRUE(app.host().pressBack());
    app.advance(0.5);
    EXPECT_TRUE(pausado()) << "a race that was opening";
    EXPECT_FALSE(app.saveSnapshot("flow_race_paused_by_esc").empty());
    retoma();
    EXPECT_TRUE(app.host().pressBack());
    app.advance(0.5);
    EXPECT_TRUE(pausado()) << "a race";
    retoma();
    const float antes = gameCore().sPinguim.x;
    const int dedo = app.host().touchDown(app.window().bounds().center());
    app.advance(1);
    app.host().touchUp(dedo, app.window().bounds().center());
    EXPECT_EQ(gameCore().gameState, kGameStateRodando);
    EXPECT_GT(gameCore().sPinguim.x, antes) << "the race plays on";
}

// --- The social sign-in without a browser -------------------------------------------------------------------------

// A guest's Ranking and Log in on a desktop where no browser opens: the alert says that no browser
// could be opened for the sign-in page (never the phone's settings), and the log tells only what
// happened.
TEST_F(Flow, ASignInWithoutABrowserSaysSoAndPointsToNoPhoneSettings) {
    ASSERT_NO_FATAL_FAILURE(entraComoConvidado());
    esperaOJogador();
    platform::Settings::shared().setString("socialOpener", "/bin/false");
    for (const char* botao : {"goRanking", "createFacebookGame"}) {
        SCOPED_TRACE(botao);
        log.clear();
        if (std::string(botao) == "goRanking") fluxo().rootController->goRanking();
        else fluxo().rootController->createFacebookGame();
        ASSERT_TRUE(espera([&] { return app.topAlert() != nullptr; }));
        platform::Alert* alerta = app.topAlert();
        EXPECT_EQ(alerta->title(), "Facebook");
        EXPECT_NE(alerta->message().find("No web browser could be opened for the sign-in page"), std::string::npos)
            << alerta->message();
        EXPECT_EQ(alerta->message().find("iOS"), std::string::npos) << alerta->message();
        EXPECT_EQ(alerta->message().find("Settings"), std::string::npos) << alerta->message();
        EXPECT_EQ(alerta->buttonTitles(), std::vector<std::string>{"OK"}) << "the game's own alerts say OK";
        if (std::string(botao) == "goRanking") EXPECT_FALSE(app.saveSnapshot("flow_sign_in_without_browser").empty());
        EXPECT_TRUE(log.contains("social: the sign-in failed (No web browser could be opened for the sign-in page.)"));
        EXPECT_FALSE(log.contains("opened in the browser"));
        EXPECT_FALSE(log.contains("the browser took the sign-in page"));
        fechaAlertas();  // and the guest's own "still playing as a guest"
        EXPECT_FALSE(ZulFacebookManager::getInstance().checkIfUserIsCurrentlyLoggedIn());
    }
}

// --- Leaving a race -------------------------------------------------------------------------------------------

// MENU on the pause screen of a race leaves it for the multiplayer home screen: the race ends
// unfinished, nothing of it is handed over or sent to the cloud, and the match is still the
// player's move, raced again from its row.
TEST_F(Flow, MenuOnThePauseScreenOfARaceGoesHomeWithTheMatchStillThePlayersMove) {
    ASSERT_NO_FATAL_FAILURE(entraComoConvidado());
    esperaOJogador();
    DynamoUserDao::setGeneralRankingValue(0, "124");  // the friend plays the game
    fluxo().handleUrl("vantoro://newgame?id=124&name=Ivo%20Reis");
    ASSERT_TRUE(espera([&] { return fluxo().isGameScreenInFront(); }));
    app.advance(0.5);
    ASSERT_EQ(jogos().gameList().size(), 1u);
    const std::shared_ptr<MultiplayerGame> jogo = jogos().gameList()[0];
    ASSERT_EQ(jogo->getCurrentState(), 0);
    // The new match reaches the cloud on the synchroniser's queue (again after a pause when the
    // cloud did not take it at once).
    ASSERT_TRUE(espera([&] { return !itemNaNuvem(jogo->getGameId()).is_null(); }));
    GameSyncronizer::waitUntilIdle();
    app.advance(0.5);
    const platform::Json naNuvem = itemNaNuvem(jogo->getGameId());

    // A second of the race, then the pause screen's MENU.
    const platform::Point meio = app.window().bounds().center();
    const int dedo = app.host().touchDown(meio);
    app.advance(1);
    app.host().touchUp(dedo, meio);
    ASSERT_EQ(gameCore().gameState, kGameStateRodando);
    ASSERT_TRUE(app.tap("pauseButton"));
    app.advance(0.5);
    ASSERT_EQ(app.window().topViewController(), delegate().controladorJogo->controladorPause.get());
    ASSERT_TRUE(tocaBotaoComImagem("btn_menu.png"));
    app.advance(0.5);
    EXPECT_EQ(app.window().topViewController(), fluxo().navigationController.get());
    EXPECT_EQ(fluxo().frontScreen(), fluxo().rootController.get());
    EXPECT_EQ(gameCore().gameState, kGameStateSemFase);
    EXPECT_FALSE(app.saveSnapshot("flow_race_left_by_menu").empty());

    EXPECT_EQ(fluxo().corridasEntregues, 0) << "no run handed over";
    EXPECT_FALSE(jogos().getCurrentGame());
    EXPECT_EQ(jogo->getCurrentState(), 0);
    EXPECT_TRUE(jogo->getMyPoints().empty());
    GameSyncronizer::waitUntilIdle();
    app.advance(0.5);
    EXPECT_EQ(itemNaNuvem(jogo->getGameId()), naNuvem) << "nothing sent";

    // Its row races it again.
    jogos().setCurrentGame(jogo);
    jogos().recoverAllInformationFromCurrentGame(false);
    app.advance(0.5);
    EXPECT_TRUE(fluxo().isGameScreenInFront());
    EXPECT_EQ(gameCore().gameState, kGameStateEsperando);
}

// --- A game link to a player with a match going on ------------------------------------------------------------

// Gives up the race in front (RESTART on its pause screen): a failed run, its result shown ("Race
// sent"); NEXT then leads home, the match the friend's move.
void desisteDaCorrida(testsupport::AppHarness& app, const std::function<bool(const std::string&)>& tocaImagem) {
    ASSERT_TRUE(app.tap("pauseButton"));
    app.advance(0.5);
    ASSERT_TRUE(tocaImagem("btn_retry.png"));
    app.advance(0.5);
    ASSERT_TRUE(gameCore().jaTerminou);
}

// A friend's link when the player already has a match with the friend leads to that match, the
// way it comes: pasted into the link screen (the game link, the short link) or opened from
// outside (as `vantoro open` hands it to the game), over the home screen or another screen.
// The player's move: its race opens. The friend's move: the home screen shows it (the link
// screen closed) with a line saying the match is already going on. A match only the cloud holds
// yet: the same line, and a synchronisation brings its row. No second match is ever made.
TEST_F(Flow, AGameLinkToAPlayerWithAMatchGoingOnLeadsToThatMatch) {
    ASSERT_NO_FATAL_FAILURE(abreTelaDoLink());
    DynamoUserDao::setGeneralRankingValue(0, "126");  // the friend plays the game
    const std::string link = "vantoro://newgame?id=126&name=Lia%20Sol";
    const auto tocaImagem = [&](const std::string& imagem) { return tocaBotaoComImagem(imagem); };
    const auto naCorrida = [&] { return fluxo().isGameScreenInFront() && gameCore().isMultiplayer; };
    const auto umaPartida = [&] {
        const GameList lista = jogos().gameList();
        return lista.size() == 1 && lista[0]->getOtherUser().getUserId() == "126";
    };
    colaLink(link);
    ASSERT_TRUE(espera(naCorrida)) << "the new match's first race";
    app.advance(0.5);
    ASSERT_TRUE(umaPartida());
    const std::string id = jogos().gameList()[0]->getGameId();
    // MENU on the pause screen: home, the match still the player's move.
    ASSERT_TRUE(app.tap("pauseButton"));
    app.advance(0.5);
    ASSERT_TRUE(tocaBotaoComImagem("btn_menu.png"));
    app.advance(0.5);
    ASSERT_EQ(fluxo().frontScreen(), fluxo().rootController.get());

    // The player's move: the link, pasted or opened from outside, opens its race again.
    for (const bool deFora : {false, true}) {
        SCOPED_TRACE(deFora ? "opened from outside" : "pasted");
        if (deFora) {
            ASSERT_TRUE(delegate().openURL(app.application(), link, "vantoro open"));
            app.advance(0.6);
        } else {
            fluxo().callShowLinkScreen();
            app.advance(0.1);
            colaLink(link);
        }
        ASSERT_TRUE(espera(naCorrida));
        app.advance(0.5);
        EXPECT_EQ(ultimoAlerta(), "");
        EXPECT_TRUE(umaPartida());
        if (deFora) break;
        ASSERT_TRUE(app.tap("pauseButton"));
        app.advance(0.5);
        ASSERT_TRUE(tocaBotaoComImagem("btn_menu.png"));
        app.advance(0.5);
    }
    ASSERT_NO_FATAL_FAILURE(desisteDaCorrida(app, tocaImagem));
    ASSERT_TRUE(app.tap("btnNextMultiplayer"));
    ASSERT_TRUE(espera([&] { return fluxo().frontScreen() == fluxo().rootController.get(); }));
    app.advance(0.5);
    ASSERT_EQ(jogos().gameList()[0]->getCurrentState(), 1) << "the friend's move";

    // The friend's move: every way of the link shows the match on the home screen, with the line.
    struct Case {
        const char* como;
        std::function<void()> abre;
    } casos[] = {
        {"the game link pasted into the link screen",
         [&] {
             fluxo().callShowLinkScreen();
             app.advance(0.1);
             colaLink(link);
         }},
        {"the short link pasted into the link screen",
         [&] {
             fluxo().callShowLinkScreen();
             app.advance(0.1);
             colaLink(encurta(link));
         }},
        {"opened from outside over the home screen", [&] { delegate().openURL(app.application(), link, "vantoro open"); }},
        {"opened from outside over the ranking",
         [&] {
             fluxo().showRanking();
             app.advance(0.5);
             delegate().openURL(app.application(), link, "vantoro open");
         }},
    };
    for (const Case& c : casos) {
        SCOPED_TRACE(c.como);
        c.abre();
        ASSERT_TRUE(espera([&] { return app.topAlert() != nullptr; }));
        EXPECT_EQ(ultimoAlerta(), MultiplayerFlowManager::kMatchGoingOnTitle);
        EXPECT_EQ(app.topAlert()->message(), "A match with Lia S. is already going on.");
        EXPECT_EQ(app.topAlert()->buttonTitles(), std::vector<std::string>{"OK"});
        EXPECT_EQ(fluxo().frontScreen(), fluxo().rootController.get());
        EXPECT_EQ(app.window().findView("tfdLinkPasted"), nullptr) << "the link screen is closed";
        EXPECT_EQ(fluxo().loadingCounter, 0);
        EXPECT_TRUE(umaPartida());
        if (std::string(c.como).find("short") != std::string::npos) EXPECT_FALSE(app.saveSnapshot("flow_link_match_going_on").empty());
        fechaAlertas();
    }

    // A match the list does not hold (only the cloud has it): the line, and its row comes back.
    jogos().clearAllGames();
    delegate().openURL(app.application(), link, "vantoro open");
    ASSERT_TRUE(espera([&] { return app.topAlert() != nullptr; }));
    EXPECT_EQ(ultimoAlerta(), MultiplayerFlowManager::kMatchGoingOnTitle);
    EXPECT_EQ(app.topAlert()->message(), "A match with Lia Sol is already going on.");
    EXPECT_EQ(app.topAlert()->buttonTitles(), std::vector<std::string>{"OK"});
    fechaAlertas();
    EXPECT_TRUE(espera([&] { return umaPartida() && !jogos().isSyncing(); }));
    EXPECT_EQ(jogos().gameList()[0]->getGameId(), id) << "the same match";
}

// --- Shop offers ----------------------------------------------------------------------------------------------

// The offer the shop makes a minute after a purchase never comes up over a multiplayer screen:
// the home screen, the new-game pop-up, the link screen and its text entry, the ranking, a race
// waiting for its first touch, its pause screen and its result, the shop opened from
// multiplayer. It waits for the end of the next level played alone, as during a race. On the
// main menu it comes up as ever.
TEST_F(Flow, NoShopOfferComesUpOverAMultiplayerScreen) {
    ShopViewController& loja = *delegate().controladorLoja;
    platform::Store::shared().setAnswer(platform::StoreAnswer::Buy);
    struct StoreBack {
        ShopViewController& loja;
        ~StoreBack() {
            loja.setStore(nullptr);
            platform::Store::resetShared();
        }
    } devolve{loja};
    ASSERT_NO_FATAL_FAILURE(entraComoConvidado());
    esperaOJogador();
    DynamoUserDao::setGeneralRankingValue(0, "127");  // the friend plays the game
    const auto volta = [&](int vezes) {
        for (int i = 0; i < vezes; ++i) {
            app.host().pressBack();
            app.advance(0.5);
        }
    };
    const auto corre = [&] {
        const GameList lista = jogos().gameList();
        if (lista.empty()) {
            fluxo().handleUrl("vantoro://newgame?id=127&name=Rui%20Mar");
        } else {
            jogos().setCurrentGame(lista[0]);
            jogos().recoverAllInformationFromCurrentGame(false);
        }
        ASSERT_TRUE(espera([&] { return fluxo().isGameScreenInFront(); }));
        app.advance(0.5);
        ASSERT_EQ(gameCore().gameState, kGameStateEsperando);
    };
    const auto pausa = [&] {
        ASSERT_TRUE(app.tap("pauseButton"));
        app.advance(0.5);
    };
    const auto menuDaPausa = [&] { tocaBotaoComImagem("btn_menu.png"); };
    struct Case {
        const char* tela;
        std::function<void()> abre, fecha;
    } casos[] = {
        {"the home screen", [] {}, [] {}},
        {"the new-game pop-up", [&] { fluxo().createNewGame(); }, [&] { volta(1); }},
        {"the link screen", [&] { fluxo().callShowLinkScreen(); }, [&] { volta(1); }},
        {"the link screen's text entry",
         [&] {
             fluxo().callShowLinkScreen();
             app.advance(0.1);
             app.tap("tfdLinkPasted");
         },
         [&] { volta(2); }},
        {"the ranking", [&] { fluxo().showRanking(); }, [&] { volta(1); }},
        {"a race waiting for its first touch", corre,
         [&] {
             pausa();
             menuDaPausa();
         }},
        {"a race's pause screen",
         [&] {
             corre();
             pausa();
         },
         menuDaPausa},
        {"a race's result",
         [&] {
             corre();
             ASSERT_NO_FATAL_FAILURE(desisteDaCorrida(app, [&](const std::string& i) { return tocaBotaoComImagem(i); }));
         },
         [&] { app.tap("btnNextMultiplayer"); }},
        {"the shop opened from multiplayer", [&] { fluxo().showShop(); }, [&] { volta(1); }},
    };
    for (const Case& c : casos) {
        SCOPED_TRACE(c.tela);
        ASSERT_NO_FATAL_FAILURE(c.abre());
        app.advance(0.5);
        const int peixes = loja.estoqueDePeixes;
        loja.buy3Fishes();
        app.advance(2);
        ASSERT_EQ(loja.estoqueDePeixes, peixes + 3) << "bought";
        for (int segundos = 0; segundos < 65; ++segundos) {
            app.advance(1);
            ASSERT_EQ(ultimoAlerta(), "");
            ASSERT_FALSE(loja.controller && loja.controller->isOnScreen());
        }
        EXPECT_NE(loja.waitingToOffer, "nada") << "the offer waits for a level's end";
        loja.waitingToOffer = "nada";
        c.fecha();
        ASSERT_TRUE(espera([&] { return fluxo().frontScreen() == fluxo().rootController.get(); }));
        app.advance(0.5);
        EXPECT_EQ(app.window().findView("btnCopy"), nullptr);
    }
    // Outside multiplayer the offer comes a minute after the purchase.
    fluxo().leaveMultiplayer();
    app.advance(1);
    ASSERT_EQ(app.window().topViewController(), &menu());
    loja.buy3Fishes();
    for (int segundos = 0; segundos < 65 && !app.topAlert(); ++segundos) app.advance(1);
    ASSERT_NE(app.topAlert(), nullptr);
    EXPECT_NE(loja.kProdutoOferecido, "nada");
    EXPECT_EQ(loja.waitingToOffer, "nada");
    fechaAlertas();
}

// --- MULTIPLAYER from a paused level --------------------------------------------------------------------------

// A row of the login table, tried from the pause screen of a level.
struct PauseLoginRow {
    const char* nome;
    int grupo;
    bool convidado;      // a guest logged in before
    bool conectado;      // signed in to the social service before
    const char* pagina;  // what happens on the sign-in page: "accept", "cancel", "fail" (it cannot be opened)
    const char* fim;     // "guest" or "social": the multiplayer home with that login; "level": the paused level
};

class PauseLogin : public Flow, public testing::WithParamInterface<PauseLoginRow> {
protected:
    GameViewController& jogo() { return *delegate().controladorJogo; }
    void pressiona(const std::string& outlet) {
        ASSERT_TRUE(app.tap(outlet)) << outlet;
        app.advance(0.5);
    }
};

// MULTIPLAYER on the pause screen ends the level only when multiplayer starts: a sign-in that is
// cancelled or fails leaves the pause screen over the level, which plays on after RESUME.
TEST_P(PauseLogin, MultiplayerFromThePauseScreenEndsInMultiplayerOrOnTheLevelThatPlaysOn) {
    const PauseLoginRow& c = GetParam();
    testsupport::SocialRoad road(testsupport::CloudProcess::shared(), app.profileDir(), nullptr);
    road.pickAccount(testsupport::kAliceId);
    ZoraduvAROverEvedeza::sharedABTestManager().processGroupForTest("kABTEST_unlockMultiplayer", 1000, true,
                                                                   platform::Json{{"1", 100}});
    ZulFacebookManager& facebook = ZulFacebookManager::getInstance();
    if (c.conectado) {
        facebook.performLoginForced(true);
        ASSERT_TRUE(espera([&] { return facebook.checkIfUserIsCurrentlyLoggedIn(); }));
    }
    if (c.convidado) GuestManager::sharedGuestManager().logIn();
    grupoDeLogin(c.grupo);
    if (std::string(c.pagina) == "cancel") road.answer("cancel");
    if (std::string(c.pagina) == "fail") platform::Settings::shared().setString("socialOpener", "/bin/false");

    // World 1, level 1 (its help first), paused.
    pressiona("playButton");
    pressiona("world1Button");
    pressiona("fase1Button");
    pressiona("helpPlayButton");
    ASSERT_EQ(app.window().topViewController(), &jogo());
    pressiona("pauseButton");
    PauseViewController& pausa = *jogo().controladorPause;
    ASSERT_EQ(app.window().topViewController(), &pausa);
    pressiona("btnMultiplayer");

    if (std::string(c.fim) == "level") {
        ASSERT_TRUE(espera([&] { return log.contains("social: the sign-in failed"); }));
        app.advance(0.5);
        fechaAlertas();  // a sign-in that could not be opened says so
        EXPECT_FALSE(fluxo().isInMultiplayerMode);
        EXPECT_EQ(app.window().topViewController(), &pausa);
        EXPECT_EQ(gameCore().gameState, kGameStatePausado);
        pausa.resumeGame();
        app.advance(0.5);
        const float antes = gameCore().sPinguim.x;
        const int dedo = app.host().touchDown(app.window().bounds().center());
        app.advance(1);
        app.host().touchUp(dedo, app.window().bounds().center());
        EXPECT_EQ(gameCore().gameState, kGameStateRodando);
        EXPECT_GT(gameCore().sPinguim.x, antes) << "the level plays on";
        return;
    }
    ASSERT_TRUE(espera([&] { return fluxo().isInMultiplayerMode; }));
    app.advance(0.5);
    EXPECT_EQ(app.window().topViewController(), fluxo().navigationController.get());
    EXPECT_EQ(jogos().loginType(), std::string(c.fim) == "social" ? GameLevelManager::kLoginFacebook : GameLevelManager::kLoginGuest);
    EXPECT_EQ(facebook.checkIfUserIsCurrentlyLoggedIn(), std::string(c.fim) == "social");
    EXPECT_EQ(gameCore().gameState, kGameStateSemFase) << "the level ended";
}

INSTANTIATE_TEST_SUITE_P(
    EveryRowOfTheLoginTable, PauseLogin,
    testing::Values(PauseLoginRow{"Group0Nobody", 0, false, false, "", "guest"},
                    PauseLoginRow{"Group0Guest", 0, true, false, "", "guest"},
                    PauseLoginRow{"Group0SignedIn", 0, false, true, "", "social"},
                    PauseLoginRow{"Group1Guest", 1, true, false, "", "guest"},
                    PauseLoginRow{"Group1SignInCancelled", 1, false, false, "cancel", "guest"},
                    PauseLoginRow{"Group1SignsIn", 1, false, false, "accept", "social"},
                    PauseLoginRow{"Group2GuestSignInCancelled", 2, true, false, "cancel", "level"},
                    PauseLoginRow{"Group2SignInFailed", 2, false, false, "fail", "level"},
                    PauseLoginRow{"Group2SignsIn", 2, false, false, "accept", "social"}),
    [](const testing::TestParamInfo<PauseLoginRow>& info) { return std::string(info.param.nome); });

// --- A turn's result, on both sides -----------------------------------------------------------------------------

// The other player of a match, played by the test as the other computer plays: it reads the match
// from the cloud as its player sees it, ends its races there (the win rule, the roll) and writes
// the match back. And the player's own races ended at a given time.
class Turns : public Flow {
protected:
    static constexpr const char* kOutro = "301";

    // A new match that the other player created against the player: turn 1, level 2 of world 1.
    static std::shared_ptr<MultiplayerGame> partidaDoOutro(const User& eu) {
        auto turno = std::make_shared<GameTurn>(1, 2, 1, 0.0f, 0.0f, kOutro, 0, 0);
        return std::make_shared<MultiplayerGame>(MultiplayerUtils::getTableItemKey(kOutro, eu.getUserId()),
                                                 User(kOutro, "Rui Mota"), eu, turno, nullptr, true, 0, 0, true, 1, 0);
    }
    // The other player's race of its turn, as its computer ends it: the win rule, then the roll.
    static void oOutroCorre(MultiplayerGame& jogo, float tempo) {
        jogo.finishedRace(tempo, amostras(quadrosDaCorrida(tempo), 0.0f), 2, std::nullopt, false);
        jogo.adjustGameWithGameList({}, 1000);
    }
    // The other computer writes the match as it sees it; the two players are each other's opponents.
    static void escreveComoOOutro(const MultiplayerGame& jogo) {
        const std::string chave = *MultiplayerUtils::md5FromString(jogo.gameId);
        const auto item = GenericDynamoRequest(jogo.gameId, chave, 0, SerializedClassesHelper::createDictionaryFromGame(jogo), 0)
                              .getDynamoPropertiesDictionary();
        ASSERT_EQ(DynamoGameSessionDao::putWithExpected(jogo.gameId, chave, item, {}), 0);
        ASSERT_EQ(DynamoUserDao::associateOpponent(jogo.creatorUser.getUserId(), jogo.oponnentUser.getUserId()), 0);
        ASSERT_EQ(DynamoUserDao::associateOpponent(jogo.oponnentUser.getUserId(), jogo.creatorUser.getUserId()), 0);
    }
    // The match as the other computer reads it from the cloud.
    static std::shared_ptr<MultiplayerGame> comoOOutroVe(const std::string& id) {
        const auto item = DynamoGameSessionDao::selectWithGameId(id);
        return item ? SerializedClassesHelper::deserializeGame(*item, kOutro) : nullptr;
    }
    // The player synchronises; the row of match `id` shows `estado` (0 a race, 2 a turn to watch)
    // and its button is pressed.
    void jogaDaLinha(const std::string& id, int estado) {
        jogos().trySyncAllGames();
        ASSERT_TRUE(espera([&] {
            MultiplayerInitialCell* c = celulaDaLinha(id);
            return c && !jogos().isSyncing() && c->game()->getCurrentState() == estado &&
                   c->outlets().btnplay->isVisibleInTree();
        })) << estadoDaLinha(id);
        platform::Button* botao = celulaDaLinha(id)->outlets().btnplay;
        app.tapAt(botao->convertToWindow(botao->bounds().center()));
        ASSERT_TRUE(espera([&] { return fluxo().isGameScreenInFront() && gameCore().isWatching == (estado == 2); }));
        app.advance(0.5);
    }
    // The race in front, begun with a touch, ends at race time |tempo| (negative: it fails, as when
    // its time runs out).
    void terminaACorrida(float tempo) {
        GameLogic::touchesBegan();
        app.advance(0.2);
        gameCore().tempoSoFar = std::fabs(tempo);
        if (tempo < 0.0f) {
            gameOver();
        } else {
            fimDaFase();
        }
        app.advance(0.1);
    }
    // The result overlay: title | my trophy, time, score : the other's score, time, trophy.
    static std::string painel() {
        const GameScreenState* t = gameCore().controladorJogo;
        if (!t || !t->fimDaFaseMultiplayerViewVisible) return "(no result)";
        return t->multiplayerClearedText.str() + " | " + (t->myTrofeuVisible ? "trophy " : "") + t->meuTempo.str() + " " +
               t->lblMyWinCount.str() + " : " + t->lblOtherWinCount.str() + " " + t->tempoAdversario.str() +
               (t->otherTrofeuVisible ? " trophy" : "");
    }
    // The wins, losses and ties of the home list's row of match `id`.
    std::string contagemDaLinha(const std::string& id) {
        MultiplayerInitialCell* c = celulaDaLinha(id);
        if (!c) return "(no row)";
        const auto& o = c->outlets();
        return o.lblWins->text() + " " + o.lblLost->text() + " " + o.lblTies->text();
    }
};

// A turn raced first in `primeiro` seconds, then in `segundo` (negative: a failed run), the winner
// by the rule, and the times as both result overlays show them.
struct TurnResultRow {
    const char* nome;
    float primeiro, segundo;
    TurnWinner vencedor;
    const char* mostraPrimeiro;
    const char* mostraSegundo;
};

class TurnResult : public Turns, public testing::WithParamInterface<TurnResultRow> {
protected:
    // The overlay of the player who raced the turn first (`primeiro`) or second, with its score.
    std::string esperado(bool primeiro, int meus, int deles) const {
        const TurnResultRow& c = GetParam();
        const TurnWinner eu = primeiro ? TurnWinner::FirstRacer : TurnWinner::SecondRacer;
        const bool ganhei = c.vencedor == eu, perdi = c.vencedor != eu && c.vencedor != TurnWinner::Nobody;
        return std::string(ganhei ? "You win!" : perdi ? "You lose!" : "It is a tie!") + " | " + (ganhei ? "trophy " : "") +
               (primeiro ? c.mostraPrimeiro : c.mostraSegundo) + " " + std::to_string(meus) + " : " + std::to_string(deles) +
               " " + (primeiro ? c.mostraSegundo : c.mostraPrimeiro) + (perdi ? " trophy" : "");
    }
};

// Every place that tells a turn's result follows the one rule, on both computers: the player races
// turn 1 second against the other's ghost (his result overlay), opens turn 2 and races it first;
// the other's computer watches turn 1 (its overlay, shown by this game from the match as that
// computer reads it), races turn 2 second with the same times and opens turn 3; the player's home
// list counts both turns as the other's computer does, and he watches turn 2 (his overlay).
TEST_P(TurnResult, IsToldByOneRuleOnBothComputersRacedAndWatched) {
    const TurnResultRow& c = GetParam();
    const int primeiroGanha = c.vencedor == TurnWinner::FirstRacer, segundoGanha = c.vencedor == TurnWinner::SecondRacer;
    ASSERT_NO_FATAL_FAILURE(entraComoConvidado());
    esperaOJogador();
    auto doOutro = partidaDoOutro(*jogos().currentUser());
    const std::string id = doOutro->getGameId();
    oOutroCorre(*doOutro, c.primeiro);
    ASSERT_NO_FATAL_FAILURE(escreveComoOOutro(*doOutro));

    // Turn 1, raced second: the player's result.
    ASSERT_NO_FATAL_FAILURE(jogaDaLinha(id, 0));
    EXPECT_TRUE(gameCore().temFantasma);
    terminaACorrida(c.segundo);
    EXPECT_EQ(painel(), esperado(false, segundoGanha, primeiroGanha)) << "the player raced turn 1 second";
    EXPECT_TRUE(espera([&] { return linhaDoResultado() == GameLogic::kRaceSent; })) << linhaDoResultado();
    EXPECT_FALSE(app.saveSnapshot(std::string("flow_turn_result_") + c.nome + "_raced").empty());
    // Turn 2 opens at once, without a ghost: raced first.
    GameLogic::multiplayerNext();
    ASSERT_TRUE(espera([&] {
        return gameCore().isMultiplayer && !gameCore().jaTerminou && gameCore().gameState == kGameStateEsperando;
    }));
    EXPECT_FALSE(gameCore().temFantasma);
    terminaACorrida(c.primeiro);
    ASSERT_TRUE(espera([&] { return resultado() == GameLogic::kRaceSent; })) << resultado();
    GameLogic::multiplayerNext();
    ASSERT_TRUE(espera([&] { return fluxo().frontScreen() == fluxo().rootController.get(); }));

    // The other's computer watches turn 1, which it raced first.
    auto visto = comoOOutroVe(id);
    ASSERT_TRUE(visto);
    ASSERT_EQ(visto->getCurrentState(), 2);
    jogos().setCurrentGame(visto);
    fluxo().callNextControllerForCurrentGame();
    ASSERT_TRUE(espera([&] { return fluxo().isGameScreenInFront() && gameCore().isWatching; }));
    app.advance(0.5);
    GameLogic::skipWatch();
    app.advance(0.1);
    EXPECT_EQ(painel(), esperado(true, primeiroGanha, segundoGanha)) << "the other watched turn 1, raced first";
    GameLogic::termina();
    fluxo().callMainController();
    app.advance(0.5);
    // It races turn 2 second, with the same times, then turn 3 at once.
    oOutroCorre(*visto, c.segundo);
    oOutroCorre(*visto, 12.5f);
    ASSERT_NO_FATAL_FAILURE(escreveComoOOutro(*visto));

    // The player's home list counts both turns as the other's computer does; he watches turn 2.
    const int vitorias = c.vencedor != TurnWinner::Nobody, empates = c.vencedor == TurnWinner::Nobody ? 2 : 0;
    const std::string contagem = std::to_string(vitorias) + " " + std::to_string(vitorias) + " " + std::to_string(empates);
    EXPECT_EQ(std::to_string(visto->getMyWins()) + " " + std::to_string(visto->getOpponnentWins()) + " " +
                  std::to_string(visto->getTies()),
              contagem);
    jogos().trySyncAllGames();
    ASSERT_TRUE(espera([&] {
        return !jogos().isSyncing() && celulaDaLinha(id) && celulaDaLinha(id)->game()->getCurrentState() == 2;
    }));
    EXPECT_EQ(contagemDaLinha(id), contagem);
    ASSERT_NO_FATAL_FAILURE(jogaDaLinha(id, 2));
    GameLogic::skipWatch();
    app.advance(0.1);
    EXPECT_EQ(painel(), esperado(true, vitorias, vitorias)) << "the player watched turn 2, raced first";
    EXPECT_FALSE(app.saveSnapshot(std::string("flow_turn_result_") + c.nome + "_watched").empty());
}

INSTANTIATE_TEST_SUITE_P(
    EqualTimesAndTheirNeighbours, TurnResult,
    testing::Values(
        TurnResultRow{"EqualTimes", 10.92f, 10.92f, TurnWinner::SecondRacer, "10.92s", "10.92s"},
        // The same frame, after clocks that started apart: equal as the match keeps them.
        TurnResultRow{"EqualToTheFrame", 10.9166651f, 10.9166679f, TurnWinner::SecondRacer, "10.92s", "10.92s"},
        // The first time reaches the second computer as "10.916", as the second is kept too.
        TurnResultRow{"SecondFasterByAHairEqualAsKept", 10.9164f, 10.9163f, TurnWinner::SecondRacer, "10.92s", "10.92s"},
        TurnResultRow{"SecondFasterByAThousandth", 10.917f, 10.916f, TurnWinner::SecondRacer, "10.92s", "10.92s"},
        TurnResultRow{"FirstFasterByAThousandth", 10.916f, 10.917f, TurnWinner::FirstRacer, "10.92s", "10.92s"},
        TurnResultRow{"BothFailedTimeUp", -30.0f, -30.0f, TurnWinner::Nobody, "Fail", "Fail"},
        TurnResultRow{"BothFailedGivenUp", -4.5f, -2.0f, TurnWinner::Nobody, "Fail", "Fail"},
        TurnResultRow{"FirstFailedWithTheShorterTime", -3.0f, 10.92f, TurnWinner::SecondRacer, "Fail", "10.92s"},
        TurnResultRow{"SecondFailedWithTheShorterTime", 10.92f, -3.0f, TurnWinner::FirstRacer, "10.92s", "Fail"}),
    [](const testing::TestParamInfo<TurnResultRow>& info) { return std::string(info.param.nome); });

// A race that closes its turn with the cloud away keeps its result as the title and says on the
// line under it that the turn is saved and will be sent once the game can connect, as a race that
// opens a turn does; once the cloud is back, that the turn was sent. The cloud then has the run.
TEST_F(Turns, ARaceThatClosesItsTurnWithTheCloudAwaySaysUnderItsResultThatTheTurnWaits) {
    testsupport::CloudProcess nuvem;
    ASSERT_TRUE(nuvem.running());
    usaNuvem(nuvem);
    ASSERT_NO_FATAL_FAILURE(entraComoConvidado());
    esperaOJogador();
    auto doOutro = partidaDoOutro(*jogos().currentUser());
    const std::string id = doOutro->getGameId();
    oOutroCorre(*doOutro, 20.0f);
    ASSERT_NO_FATAL_FAILURE(escreveComoOOutro(*doOutro));
    ASSERT_NO_FATAL_FAILURE(jogaDaLinha(id, 0));
    GameSyncronizer::waitUntilIdle();
    nuvem.stop();
    terminaACorrida(12.0f);
    EXPECT_EQ(resultado(), "You win!");
    EXPECT_TRUE(espera([&] {
        return linhaDoResultado() == std::string(GameLogic::kRaceSaved) + ". " + GameLogic::kSentOnceConnected;
    })) << linhaDoResultado();
    EXPECT_EQ(resultado(), "You win!") << "the result stays";
    EXPECT_FALSE(app.saveSnapshot("flow_closing_race_saved").empty());
    ASSERT_TRUE(nuvem.start(true));
    EXPECT_TRUE(espera([&] { return linhaDoResultado() == GameLogic::kRaceSent; })) << linhaDoResultado();
    EXPECT_EQ(resultado(), "You win!");
    const auto item = DynamoGameSessionDao::selectWithGameId(id);
    ASSERT_TRUE(item && item->count("ltod"));
    EXPECT_NE(*item->at("ltod").s, "null") << "the player's run reached the cloud";
}

}  // namespace

