// The multiplayer home screen on the headless host: matches stored in the local database and
// delivered by a synchronisation become rows (names, counts, the row look by place, the button
// by the match state, pending uploads), the band of the synchronisation, the guest's name
// (checked in guestManager.plist by plistlib), the opponents' names and pictures from the social
// network, the buttons and Esc; on the phone, the four-inch phone and the pad, photographed.
#include "screens_fixture.h"

#include <map>

#include "gamecore/game_state.h"
#include "progression/screens/ShopViewController.h"
#include "social/GuestManager.h"
#include "platform/gfx/snapshot.h"
#include "support/card_layout.h"
#include "support/python.h"

namespace {

class HomeScreen : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        GameLevelManager::sharedGameLevelManager().setCurrentUser(User(kEu, "Ana Lima"));
    }
    // The home screen of a Facebook player (login 0) or a guest (1), shown.
    MultiplayerInitialViewController& casa(int login) {
        auto screen = std::make_shared<MultiplayerInitialViewController>();
        screen->setLoginType(login);
        mostra(screen);
        return *screen;
    }
    // The row on show at `row` (nullptr when it is not).
    MultiplayerInitialCell* linha(MultiplayerInitialViewController& casa, int row) {
        return dynamic_cast<MultiplayerInitialCell*>(casa.gameTable->cellForRow({0, row}));
    }
    static std::string fundo(const MultiplayerInitialCell& c) { return c.outlets().imgBackground->imageName(); }
};

TEST_F(HomeScreen, StoredMatchesBecomeRowsWithNamesCountsPlacesAndTheirButtons) {
    abre();
    auto aguardando = partida("12", "Bruno", 1, 0, 2);
    pendente(aguardando->getGameId());
    sincronizaCom({partida("11", "Carla Souza", 0, 3, 1, 6), aguardando, partida("13", "Davi", 1)});
    auto& tela = casa(MultiplayerInitialViewController::kLoginFacebook);
    assenta();  // the pending-upload answers
    ASSERT_EQ(tela.gameTable->numberOfRows(0), 3);
    std::map<std::string, MultiplayerInitialCell*> porNome;
    for (int i = 0; i < 3; ++i) {
        auto* c = linha(tela, i);
        ASSERT_NE(c, nullptr) << i;
        porNome[c->outlets().lblFriendName->text()] = c;
    }
    EXPECT_EQ(fundo(*linha(tela, 0)), "PDMulti_barra-topo.png");
    EXPECT_EQ(fundo(*linha(tela, 1)), "PDMulti_barra-meio.png");
    EXPECT_EQ(fundo(*linha(tela, 2)), "PDMulti_barra-final.png");
    // Wins, losses and ties (turn 6, 3 + 1 won: one tie); the player's move: play.
    const auto& carla = porNome.at("Carla S.")->outlets();
    EXPECT_EQ(carla.lblWins->text() + carla.lblLost->text() + carla.lblTies->text(), "311");
    EXPECT_FALSE(carla.btnplay->isHidden());
    EXPECT_EQ(carla.btnplay->image(platform::ControlState::Normal), "PDMulti_bt-play.png");
    EXPECT_TRUE(carla.btnDelete->isHidden()) << "no friends list yet: no row is random";
    // The opponent's move with an upload still pending: no button, "Pending upload".
    const auto& bruno = porNome.at("Bruno")->outlets();
    EXPECT_TRUE(bruno.btnplay->isHidden());
    EXPECT_EQ(bruno.lblGameStatusFirstLine->text() + " " + bruno.lblGameStatusSecondLine->text(), "Pending upload");
    // Without one: the poke button and "Waiting their move".
    const auto& davi = porNome.at("Davi")->outlets();
    EXPECT_FALSE(davi.btnplay->isHidden());
    EXPECT_EQ(davi.btnplay->image(platform::ControlState::Normal), "PDMulti_bt-poke.png");
    EXPECT_EQ(davi.lblGameStatusFirstLine->text() + " " + davi.lblGameStatusSecondLine->text(), "Waiting their move");
    // The footer names the player; the first-game panel stays hidden.
    EXPECT_FALSE(tela.viewTableFooter->isHidden());
    EXPECT_EQ(tela.lblLoggedAs->text(), "Logged as: Ana L. (Facebook)");
    EXPECT_TRUE(tela.createNewGameView->isHidden());
    // Read back: the rows' light backgrounds stand over the screen's backdrop, left of the buttons.
    const platform::Image foto = host->snapshot();
    guarda("multiplayer_home_rows");
    const platform::Rect tabela = tela.gameTable->frame();
    for (int i = 0; i < 3; ++i) {
        const auto cor = mediaEm(foto, {tabela.minX() + 200, tabela.minY() + 60.0f * i + 8, 40, 12});
        EXPECT_GT(cor[0] + cor[1] + cor[2], 3 * 200.0) << "row " << i << " is drawn";
    }
}

TEST_F(HomeScreen, ASingleMatchIsTheOnlyRowAndPlayOrPokeActOnIt) {
    abre();
    sincronizaCom({partida("11", "Carla", 0)});
    auto& tela = entra(MultiplayerInitialViewController::kLoginFacebook);
    ASSERT_EQ(tela.gameTable->numberOfRows(0), 1);
    auto* c = linha(tela, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(fundo(*c), "PDMulti_player-unico.png");
    // Play: the match becomes the current one and its race starts in the game core.
    c->goPlayMenu();
    ASSERT_NE(GameLevelManager::sharedGameLevelManager().getCurrentGame(), nullptr);
    EXPECT_EQ(GameLevelManager::sharedGameLevelManager().getCurrentGame()->getGameId(), MultiplayerUtils::getTableItemKey(kEu, "11"));
    EXPECT_TRUE(gameCore().isMultiplayer);

    // The opponent's move: a poke, after which the button goes for the day.
    GameLevelManager::sharedGameLevelManager().setCurrentGame(nullptr);
    GameLevelManager::sharedGameLevelManager().replaceGame(partida("11", "Carla", 1));
    tela.updateTable();
    assenta();
    c = linha(tela, 0);
    ASSERT_NE(c, nullptr);
    ASSERT_FALSE(c->outlets().btnplay->isHidden());
    ASSERT_TRUE(toca(c->outlets().btnplay));
    EXPECT_TRUE(c->outlets().btnplay->isHidden());
    EXPECT_FALSE(c->game()->canShowPoke());
    EXPECT_EQ(GameLevelManager::sharedGameLevelManager().getCurrentGame(), nullptr) << "a poke opens nothing";
}

TEST_F(HomeScreen, BeforeTheFirstSynchronisationNoRowsAndNewGamesAndTheRankingWait) {
    abre();
    GameLevelManager::sharedGameLevelManager().replaceGame(partida("11", "Carla", 0));
    ZulFacebookManager::resetForTests();
    auto& tela = entra(MultiplayerInitialViewController::kLoginGuest);
    MultiplayerFlowManager& fluxo = MultiplayerFlowManager::sharedFlowManager();
    EXPECT_EQ(tela.gameTable->numberOfRows(0), 0);
    EXPECT_TRUE(tela.createNewGameView->isHidden());
    tela.createGame();
    ASSERT_NE(host->topAlert(), nullptr);
    EXPECT_EQ(host->topAlert()->title() + " / " + host->topAlert()->message(),
              "Updating Games / Please wait while games are being updated.");
    host->answerAlert(0);
    tela.createFacebookGame();
    ASSERT_NE(host->topAlert(), nullptr);
    host->answerAlert(0);
    // Neither the new-game pop-up nor the friends list came.
    EXPECT_EQ(fluxo.randomFacebookSelectionViewController, nullptr);
    EXPECT_EQ(naFrente(), &tela);
    // After a synchronisation without matches: the first-game panel, and new games go on. (The
    // flow made the guest the current player, who has no id here: nothing was synchronised.)
    GameLevelManager::sharedGameLevelManager().setCurrentUser(User(kEu, "Ana Lima"));
    GameLevelManager::sharedGameLevelManager().clearAllGames();
    sincronizaCom({});
    tela.update();
    EXPECT_FALSE(tela.createNewGameView->isHidden());
    EXPECT_TRUE(tela.viewTableFooter->isHidden());
    tela.createGame();
    ASSERT_NE(fluxo.randomFacebookSelectionViewController, nullptr);
    EXPECT_TRUE(fluxo.randomFacebookSelectionViewController->isShown()) << "the new-game pop-up";
    EXPECT_EQ(host->topAlert(), nullptr);
}

TEST_F(HomeScreen, TheBandCountsUpdatesAndEveryFourthMessageIsTheHint) {
    abre();
    auto& tela = casa(MultiplayerInitialViewController::kLoginGuest);
    EXPECT_TRUE(tela.loadingView->isHidden());
    const struct {
        int feitos, total;
        const char* texto;
    } casos[] = {{0, 0, "Updating Games"},   {4, 9, "Updated 4 of 9"}, {8, 9, "Updated 8 of 9"},
                 {0, -1, "Updating Games"},  {9, 9, "Updated 9 of 9"}, {1, 2, "You can play while updating games"},
                 {2, 2, "Updated 2 of 2"}};
    for (const auto& caso : casos) {
        tela.showUpdatingGamesByGamesUpdated(caso.feitos, caso.total);
        EXPECT_FALSE(tela.loadingView->isHidden());
        EXPECT_EQ(tela.lblUpdatingGames->text(), caso.texto) << caso.feitos << " of " << caso.total;
    }
    tela.hideUpdatingGames();
    EXPECT_TRUE(tela.loadingView->isHidden());
}

TEST_F(HomeScreen, AGuestChangesTheNameShownWithinTwentyLettersOfAllowedCharacters) {
    abre();
    GuestManager::sharedGuestManager().logIn();
    const std::string convidado = GuestManager::guestIdOfThisDevice();
    GameLevelManager::sharedGameLevelManager().setCurrentUser(User(convidado, "Guest_7"));
    sincronizaCom({partida("b77", "Guest_9", 0, 0, 0, 1, convidado)});
    auto& tela = casa(MultiplayerInitialViewController::kLoginGuest);
    EXPECT_EQ(tela.lblLoggedAs->text(), "Guest_7 (Guest) - click here to change username");
    EXPECT_EQ(tela.lblFacebookFirstLine->text() + " " + tela.lblFacebookSecondLine->text(), "Log in to facebook");
    ASSERT_TRUE(toca(tela.btnChangeUserName));
    // The name comes back from the text-entry pop-up as the screen's own answer.
    // Not allowed characters: an alert, nothing changes; nothing typed: nothing at all.
    for (const char* mau : {"Ana; DROP", "Zoë"}) {
        tela.handleText(mau);
        ASSERT_NE(host->topAlert(), nullptr) << mau;
        EXPECT_EQ(host->topAlert()->title(), "Invalid characters");
        host->answerAlert(0);
    }
    tela.handleText("");
    EXPECT_EQ(host->topAlert(), nullptr);
    EXPECT_EQ(GameLevelManager::sharedGameLevelManager().currentUser()->getName(), "Guest_7");
    // 25 letters in one word keep their first 20.
    tela.handleText("Abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(GameLevelManager::sharedGameLevelManager().currentUser()->getName(), "Abcdefghijklmnopqrst");
    EXPECT_EQ(tela.lblLoggedAs->text(), "Abcdefghijklmnopqrst (Guest) - click here to change username");
    const auto lido = testsupport::runPython(
        "import plistlib,sys; print(plistlib.load(open(sys.argv[1],'rb'))['userName'])", {GuestManager::filePath().string()});
    EXPECT_EQ(lido.exitCode, 0) << lido.output;
    EXPECT_EQ(lido.output, "Abcdefghijklmnopqrst\n");
    // A guest sees the delete button on every row.
    auto* c = linha(tela, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->outlets().btnDelete->isHidden());
}

TEST_F(HomeScreen, SocialNamesReplaceOpponentsNamesAndOnlyNonFriendsCanBeDeleted) {
    abre();
    sincronizaCom({partida("100000000000002", "Anna", 0), partida("100000000000004", "Ben", 0), partida("b55", "Guest_5", 0)});
    auto& tela = casa(MultiplayerInitialViewController::kLoginFacebook);
    // The social network's answers: names of the two social ids (never the guest's), then friends.
    tela.handleReceivedSeveralUsersInformation({{"100000000000002", {"100000000000002", "Anna Maria Costa"}},
                                                {"100000000000004", {"100000000000004", "Ben"}}});
    tela.handleReceivedCurrentUserFriends({{"100000000000004", {"100000000000004", "Ben"}}});
    assenta();
    std::map<std::string, const MultiplayerInitialCell::Outlets*> porNome;
    for (int i = 0; i < tela.gameTable->numberOfRows(0); ++i)
        if (auto* c = linha(tela, i)) porNome[c->outlets().lblFriendName->text()] = &c->outlets();
    ASSERT_EQ(porNome.count("Anna C."), 1u) << "the social name, in the game's short form";
    EXPECT_FALSE(porNome.at("Anna C.")->btnDelete->isHidden()) << "not a friend with the game";
    EXPECT_TRUE(porNome.at("Ben")->btnDelete->isHidden()) << "a friend";
    EXPECT_FALSE(porNome.at("Guest_5")->btnDelete->isHidden());
    EXPECT_EQ(tela.opponentsInfo().count("b55"), 0u);
    // Deleting asks first; "Yes" drops the match.
    auto* anna = const_cast<MultiplayerInitialCell::Outlets*>(porNome.at("Anna C."));
    ASSERT_TRUE(toca(anna->btnDelete));
    ASSERT_NE(host->topAlert(), nullptr);
    EXPECT_EQ(host->topAlert()->message(), "Are you sure you want to delete your game with Anna C. ?");
    host->answerAlert(1);
    assenta();
    EXPECT_EQ(GameLevelManager::sharedGameLevelManager().gameList().size(), 2u);
}

TEST_F(HomeScreen, ButtonsAndEscLeadWhereTheyShould) {
    abre();
    sincronizaCom({partida("11", "Carla", 0)});
    auto& tela = entra(MultiplayerInitialViewController::kLoginFacebook);
    MultiplayerFlowManager& fluxo = MultiplayerFlowManager::sharedFlowManager();
    // The shop comes over the multiplayer screens, and goes.
    tela.goShop();
    host->advance(0.5);
    ASSERT_NE(AppDelegate::shared().controladorLoja, nullptr);
    EXPECT_EQ(fluxo.navigationController->presentedViewController(),
              static_cast<platform::ViewController*>(AppDelegate::shared().controladorLoja));
    fluxo.navigationController->dismiss(false);
    host->advance(0.5);
    // Esc on the home screen leaves multiplayer.
    ASSERT_TRUE(fluxo.isInMultiplayerMode);
    EXPECT_TRUE(host->pressBack());
    EXPECT_FALSE(fluxo.isInMultiplayerMode);
}

// Each device's layout: the rows lie in the table, the footer's line and the rows' labels fit,
// and the screen is kept as a picture.
TEST_F(HomeScreen, EachDevicesLayoutShowsTheRowsWhole) {
    for (auto [aparelho, nome] : {std::pair{platform::DeviceKind::Phone, "phone"}, {platform::DeviceKind::Phone4, "phone4"},
                                  {platform::DeviceKind::Pad, "pad"}}) {
        SCOPED_TRACE(nome);
        if (host) host->window().setRootViewController(nullptr);
        tela.reset();
        host.reset();
        GameLevelManager::resetForTests();
        GameSyncronizer::clearSynchronizedGameDataAtLeastOneTime();
        abre(aparelho);
        // A player of his own on each device: the matches of the others stay in the database.
        const std::string eu = std::string("9") + std::to_string(static_cast<int>(aparelho));
        GameLevelManager::sharedGameLevelManager().setCurrentUser(User(eu, "Ana Lima"));
        sincronizaCom({partida("21", "Carla Souza", 0, 12, 10, 30, eu), partida("22", "Bruno", 1, 0, 0, 1, eu)});
        auto& tela = casa(MultiplayerInitialViewController::kLoginFacebook);
        assenta();
        ASSERT_EQ(tela.gameTable->numberOfRows(0), 2);
        const platform::Rect tabela = tela.gameTable->bounds();
        std::vector<platform::View*> vistas{tela.lblLoggedAs};
        for (int i = 0; i < 2; ++i) {
            auto* c = linha(tela, i);
            ASSERT_NE(c, nullptr);
            EXPECT_LE(c->frame().maxX(), tabela.maxX() + 0.5f);
            vistas.push_back(c);
        }
        EXPECT_TRUE(testsupport::labelsCutShort(vistas).empty()) << testsupport::join(testsupport::labelsCutShort(vistas));
        guarda(std::string("multiplayer_home_") + nome);
    }
}

}  // namespace
