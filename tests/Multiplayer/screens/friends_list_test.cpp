// The friends list, the account panel and the wall-post dialogs against a real vantoro-cloud's
// social service (signed in through the test opener): a player with 25 friends, 22 of them with
// the game, sees them in letter sections (case-folded initials, one section a letter, names of
// one letter kept) with an index; 20 friends make one plain list; invite mode lists the friends
// without the game and a wall post that the page accepts marks the friend invited (the post is
// read back from the service); a row's button and Esc reach the parent.
#include "screens_fixture.h"

#include <set>
#include <sstream>

#include "social/GuestManager.h"
#include "social/QVOFacebookSessionWithCache.h"
#include "social/ZulFacebookUserAccountViewController.h"
#include "Multiplayer/screens/ZulFacebookUsersListViewController.h"
#include "platform/core/clock.h"
#include "platform/ui/button.h"
#include "support/card_layout.h"
#include "support/screen_check.h"
#include "support/cloud_process.h"
#include "support/social_road.h"
#include "platform/data/json.h"

namespace {

// What the list tells the screen it was opened from.
struct Parent : ZulFacebookUsersListViewControllerParent {
    void handleZulFacebookUsersListViewControllerStartedActionThatRequiresLoading() override { ++carregando; }
    void handleZulFacebookUsersListViewControllerFinishedActionThatRequiresLoading() override { --carregando; }
    void handleZulFacebookUsersListViewControllerIsReadyToBeDismissedWithSelectedUser(const std::optional<ZulFacebookUser>& user,
                                                                                      int result) override {
        resultados.emplace_back(user ? user->name.value_or("?") : "-", result);
    }
    int carregando = 0;
    std::vector<std::pair<std::string, int>> resultados;
};

const std::vector<std::string> kComOJogo = {"alice", "Anna", "avery", "B",     "Ben",  "bruno",  "Carla", "chris",
                                            "Dana",  "Eli",  "emma",  "Fatima", "Gustavo", "Hana", "ivan", "Jules",
                                            "Kai",   "Lena", "z",     "Zoe",   "\xc3\x89mile", "Omar"};
const std::vector<std::string> kSemOJogo = {"Nora", "Priya", "Quinn"};

class FriendsList : public ScreensTest {
protected:
    // The real time now in the game's seconds (the social service's sign-in is checked in it).
    static double agora() {
        return platform::SystemClock().now();
    }
    void SetUp() override {
        ScreensTest::SetUp();
        for (const char* key : {"tokenVendingHost", "cloudDatabaseEndpoint", "cloudQueueEndpoint"})
            platform::Settings::shared().setString(key, cloud.url());
        platform::Reachability::shared().setReachable(true);  // the test's own cloud
        // The player and his 25 friends.
        const std::string eu = novos({"Hostess"}, true).front();
        std::vector<std::string> amigos{"befriend", eu};
        for (const auto& id : novos(kComOJogo, true)) amigos.push_back(id);
        for (const auto& id : novos(kSemOJogo, false)) amigos.push_back(id);
        std::vector<std::string> palavras{"social"};
        palavras.insert(palavras.end(), amigos.begin(), amigos.end());
        cloud.command(palavras);
    }
    void TearDown() override {
        road.reset();
        ScreensTest::TearDown();
    }
    // Adds users to the social service; their ids.
    std::vector<std::string> novos(const std::vector<std::string>& nomes, bool jogam) {
        std::vector<std::string> palavras{"social", "add-user"};
        palavras.insert(palavras.end(), nomes.begin(), nomes.end());
        if (jogam) palavras.push_back("--game");
        std::vector<std::string> ids;
        std::istringstream linhas(cloud.command(palavras));
        for (std::string linha; std::getline(linhas, linha);)
            if (auto json = platform::parseJson(linha, "add-user")) ids.push_back((*json)["id"].get<std::string>());
        EXPECT_EQ(ids.size(), nomes.size());
        return ids;
    }
    // Signs in through the opener as the player, or as `conta` (the answers come to the host's
    // run loop).
    bool entra(const std::string& conta = "Hostess") {
        road = std::make_unique<testsupport::SocialRoad>(
            cloud, perfil.path(), [](const std::string& link) { return ZulFacebookManager::getInstance().handleOpenURL(link); });
        road->pickAccount(conta);
        auto aberta = std::make_shared<std::optional<bool>>();
        QVOFacebookSessionWithCache::instance().openSessionWithAllowLoginUI(true, {}, [aberta](bool open, const QVOError&) {
            if (!*aberta) *aberta = open;
        });
        testsupport::pumpMainLoopUntil([&] { return aberta->has_value(); });
        if (!aberta->value_or(false)) return false;
        // The current user asked for once: the signed-in player's id is then known.
        bool respondeu = false;
        QVOFacebookSessionWithCache::instance().requestCurrentUserNameAndIdWithCompletionHandler(
            [&](const std::optional<std::string>&, const std::optional<std::string>&, const QVOError&) { respondeu = true; });
        return testsupport::pumpMainLoopUntil([&] { return respondeu; });
    }
    // A list on screen (as the flow pushes it), its friends loaded.
    ZulFacebookUsersListViewController& lista(const std::optional<std::vector<std::string>>& deFora = std::nullopt) {
        auto screen = std::make_shared<ZulFacebookUsersListViewController>("Hostess");
        screen->registerParent(&pai);
        screen->setUsersThatMustNotBeDisplayed(deFora);
        mostra(screen);
        EXPECT_TRUE(testsupport::pumpMainLoopUntil([&] { return !screen->loading(); }));
        host->advance(0.1);
        return *screen;
    }
    // The id of the listed friend named `nome`.
    static std::string idDe(const ZulFacebookUsersListViewController& l, const std::string& nome) {
        for (const auto& [letra, grupo] : l.sections())
            for (const auto& u : grupo)
                if (u.name == nome) return u.facebookId;
        return {};
    }

    testsupport::CloudProcess cloud;
    std::unique_ptr<testsupport::SocialRoad> road;
    Parent pai;
};

TEST_F(FriendsList, TwentyFiveFriendsShowInLetterSectionsWithAnIndex) {
    abre(platform::DeviceKind::Phone, agora());
    ASSERT_TRUE(entra());
    auto& l = lista();
    EXPECT_EQ(pai.carregando, 0) << "the loading ended";
    ASSERT_EQ(l.sortedIds().size(), kComOJogo.size());
    // One section a letter, in the order of the sorted names; every friend in exactly one.
    const auto& letras = l.sectionLetters();
    EXPECT_EQ(std::set<std::string>(letras.begin(), letras.end()).size(), letras.size()) << "no letter twice";
    std::multiset<std::string> listados;
    for (const auto& [letra, grupo] : l.sections())
        for (const auto& u : grupo) {
            listados.insert(*u.name);
            EXPECT_EQ(ZulFacebookUsersListViewController::initialLetter(u.name), letra);
        }
    EXPECT_EQ(listados, std::multiset<std::string>(kComOJogo.begin(), kComOJogo.end()));
    auto nomes = [&](const std::string& letra) {
        std::set<std::string> s;
        for (const auto& u : l.sections().at(letra)) s.insert(*u.name);
        return s;
    };
    EXPECT_EQ(nomes("A"), (std::set<std::string>{"alice", "Anna", "avery"}));
    EXPECT_EQ(nomes("B"), (std::set<std::string>{"B", "Ben", "bruno"}));
    EXPECT_EQ(nomes("Z"), (std::set<std::string>{"z", "Zoe"}));
    EXPECT_EQ(nomes("\xc3\x89"), (std::set<std::string>{"\xc3\x89mile"}));
    // The table: a section a letter with its header and the index of letters.
    platform::TableView& tabela = *l.usersTable;
    ASSERT_EQ(tabela.numberOfSections(), static_cast<int>(letras.size()));
    EXPECT_EQ(tabela.indexTitles(), letras);
    const int secaoA = static_cast<int>(std::find(letras.begin(), letras.end(), "A") - letras.begin());
    EXPECT_EQ(tabela.numberOfRows(secaoA), 3);
    auto cabecalho = l.viewForHeader(tabela, secaoA);
    ASSERT_EQ(cabecalho->subviews().size(), 2u);
    EXPECT_EQ(dynamic_cast<platform::ImageView&>(*cabecalho->subviews()[0]).imageName(), "sectionHeader.png");
    EXPECT_EQ(dynamic_cast<platform::Label&>(*cabecalho->subviews()[1]).text(), "A");
    // The rows on show: names and play buttons, "I am ready!".
    auto* primeira = dynamic_cast<ZulFacebookUserCell*>(tabela.cellForRow({0, 0}));
    ASSERT_NE(primeira, nullptr);
    EXPECT_EQ(primeira->outlets().statusTextLabel->text(), "I am ready!");
    EXPECT_EQ(primeira->outlets().actionImageButton->imageName(), "PDMulti_bt-play.png");
    EXPECT_EQ(primeira->outlets().facebookUserNameLabel->text(), *l.sections().at(letras[0]).front().name);
    guarda("friends_list_sections");
    // A row's button chooses that friend; Esc goes back.
    ASSERT_TRUE(toca(primeira->outlets().actionButton));
    ASSERT_EQ(pai.resultados.size(), 1u);
    EXPECT_EQ(pai.resultados[0], (std::pair{*l.sections().at(letras[0]).front().name, 2}));
    EXPECT_TRUE(host->pressBack());
    EXPECT_EQ(pai.resultados.back(), (std::pair{std::string("-"), 1}));
}

TEST_F(FriendsList, TwentyFriendsAreOnePlainListAndInvitesMarkTheFriendInvited) {
    abre(platform::DeviceKind::Phone4, agora());
    ASSERT_TRUE(entra());
    // Two friends the player has games with are left out: 20 in one list, no headers, no index.
    {
        auto& primeira = lista();
        auto& l = lista(std::vector<std::string>{idDe(primeira, "Kai"), idDe(primeira, "Omar")});
        EXPECT_EQ(l.sortedIds().size(), 20u);
        EXPECT_EQ(l.usersTable->numberOfSections(), 1);
        EXPECT_TRUE(l.usersTable->indexTitles().empty());
        EXPECT_EQ(l.usersTable->numberOfRows(0), 20);
        EXPECT_EQ(l.titleForHeader(*l.usersTable, 0), "");
    }
    // Invite mode: the request dialog first, then the friends without the game.
    auto& l = lista();
    road->answer("accept");
    size_t links = road->links().size();
    l.checkAccountInformation();
    EXPECT_TRUE(l.isInInviteMode());
    EXPECT_EQ(l.facebookSideLabel->text(), "New game");
    ASSERT_TRUE(road->waitForLinks(++links)) << "the request dialog answered";
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return !l.loading(); }));
    host->advance(0.1);
    ASSERT_EQ(l.sortedIds().size(), 3u);
    auto* nora = dynamic_cast<ZulFacebookUserCell*>(l.usersTable->cellForRow({0, 0}));
    ASSERT_NE(nora, nullptr);
    EXPECT_EQ(nora->outlets().facebookUserNameLabel->text(), "Nora");
    EXPECT_EQ(nora->outlets().statusTextLabel->text(), "Invite me!");
    EXPECT_EQ(nora->outlets().actionImageButton->imageName(), "PDMulti_invite.png");
    // A cancelled post changes nothing; an accepted one marks her invited and hides her button.
    const std::string noraId = nora->userId();
    road->answer("cancel");
    ASSERT_TRUE(toca(nora->outlets().actionButton));
    ASSERT_TRUE(road->waitForLinks(++links));
    host->advance(0.1);
    EXPECT_FALSE(ZulFacebookUsersListViewController::hasInvited(noraId));
    road->answer("accept");
    l.handleActionButtonWasPressed(noraId);
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return ZulFacebookUsersListViewController::hasInvited(noraId); }));
    host->advance(0.1);
    nora = dynamic_cast<ZulFacebookUserCell*>(l.usersTable->cellForRow({0, 0}));
    ASSERT_NE(nora, nullptr);
    EXPECT_TRUE(nora->outlets().actionButton->isHidden());
    EXPECT_TRUE(pai.resultados.empty()) << "an invitation keeps the list";
    // The post on her wall, read back from the service.
    const std::string social = cloud.command({"social", "list"});
    EXPECT_NE(social.find("Hostess wants to play Vantoro with you. Download the free app and let's race."), std::string::npos);
    EXPECT_NE(social.find("/vantoro/icone114.png"), std::string::npos);
    guarda("friends_list_invite_phone4");
}

TEST_F(FriendsList, TheAccountPanelShowsTheSignedInPlayerOrTheGuest) {
    abre(platform::DeviceKind::Phone, agora());
    struct Owner : ZulFacebookUserAccountViewControllerParentEventListener {
        void handleCancelAccountInformationExhibition() override { ++fecha; }
        void handlePerformLogout() override { ++sai; }
        int fecha = 0, sai = 0;
    } dono;
    // A guest: his name, no picture, "Ok" closes.
    GuestManager::sharedGuestManager().logIn();
    GuestManager::sharedGuestManager().setGuestName("Guest_42");
    auto painel = std::make_shared<ZulFacebookUserAccountViewController>();
    painel->setParentEventListener(&dono);
    mostra(painel);
    EXPECT_EQ(painel->userNameLabel->text(), "Guest_42");
    EXPECT_EQ(painel->facebookButtonLabel->text(), "Ok");
    painel->handleFacebookButtonWasPressed();
    EXPECT_EQ(dono.fecha, 1);
    // Signed in: the social name in its short form, its first and last word; "Logout" logs out.
    GuestManager::sharedGuestManager().logOut();
    novos({"Rosa Maria Lima"}, true);
    ASSERT_TRUE(entra("Rosa Maria Lima"));
    painel->setIsLogoutButtonEnabled(true);
    painel->updateViewController();
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return painel->userNameLabel->text() == "Rosa Lima"; }))
        << painel->userNameLabel->text();
    EXPECT_EQ(painel->facebookButtonLabel->text(), "Logout");
    // Then the player's own picture.
    EXPECT_TRUE(testsupport::pumpMainLoopUntil([&] { return painel->userImageView->picture() != nullptr; }));
    painel->handleFacebookButtonWasPressed();
    EXPECT_EQ(dono.sai, 1);
    EXPECT_TRUE(testsupport::labelsCutShort({painel->view()}).empty());
}

}  // namespace

// The social network's pictures on every device: round where the game shows them (the home
// screen's rows, the friends list, the account panel), the signed-in player's own on the account
// panel, a signed-in opponent's on a guest's home screen too; no line drawn between or beyond the
// rows' own pictures. Each screen also passes the view-tree check (support/screen_check.h).
class SocialPictures : public FriendsList {
protected:
    // The picture of `avatar` is drawn round: the corners of the view show what lies behind it,
    // the disc of the picture its colour.
    void expectRound(platform::ImageView* avatar, const std::string& where) {
        ASSERT_NE(avatar, nullptr) << where;
        ASSERT_NE(avatar->picture(), nullptr) << where << ": no social picture came";
        host->window().layoutIfNeeded();
        const platform::Image shown = host->snapshot();
        avatar->setHidden(true);
        const platform::Image behind = host->snapshot();
        avatar->setHidden(false);
        const float s = host->window().metrics().scale;
        const platform::Point o = avatar->convertToWindow({0, 0});
        const platform::Size z = avatar->bounds().size;
        const auto differ = [&](float u, float v) {
            const int x = static_cast<int>((o.x + u * z.width) * s), y = static_cast<int>((o.y + v * z.height) * s);
            int d = 0;
            for (int c = 0; c < 3; ++c) d += std::abs(shown.pixel(x, y)[c] - behind.pixel(x, y)[c]);
            return d > 24;
        };
        for (const auto& [u, v] : {std::pair{0.04f, 0.04f}, {0.96f, 0.04f}, {0.04f, 0.96f}, {0.96f, 0.96f}})
            EXPECT_FALSE(differ(u, v)) << where << ": a square corner at " << u << "," << v;
        EXPECT_TRUE(differ(0.2f, 0.5f)) << where << ": the picture does not show";
    }
    // The rows of `table` draw nothing of their own: with their contents hidden, the picture is
    // the one without the rows (no separator line between or beyond them).
    void expectNoLinesOf(platform::TableView& table, const std::string& where) {
        std::vector<platform::View*> contents;
        for (platform::TableViewCell* cell : table.visibleCells())
            for (const auto& v : cell->subviews())
                if (!v->isHidden()) contents.push_back(v.get());
        ASSERT_FALSE(contents.empty()) << where;
        for (platform::View* v : contents) v->setHidden(true);
        const platform::Image cells = host->snapshot();
        for (platform::TableViewCell* cell : table.visibleCells()) cell->setHidden(true);
        const platform::Image none = host->snapshot();
        for (platform::TableViewCell* cell : table.visibleCells()) cell->setHidden(false);
        for (platform::View* v : contents) v->setHidden(false);
        EXPECT_TRUE(testsupport::differingBox(cells, none, 8).empty()) << where << ": the table draws lines of its own";
    }
    void confere(const std::string& name) {
        guarda(name);
        const auto problems = testsupport::checkScreen(host->window());
        EXPECT_TRUE(problems.empty()) << name << ":\n" << testsupport::join(problems);
    }
    // The home screen of a player logged in as `login` with one match against alice, her row's
    // picture come.
    MultiplayerInitialCell* casaComAlice(int login, const std::string& eu) {
        GameLevelManager::sharedGameLevelManager().setCurrentUser(User(eu, "Hostess"));
        sincronizaCom({partida(testsupport::kAliceId, "alice", 0, 0, 0, 1, eu)});
        auto screen = std::make_shared<MultiplayerInitialViewController>();
        screen->setLoginType(login);
        mostra(screen);
        MultiplayerInitialCell* row = nullptr;
        testsupport::pumpMainLoopUntil([&] {
            assenta();
            row = dynamic_cast<MultiplayerInitialCell*>(screen->gameTable->cellForRow({0, 0}));
            return row && row->outlets().userPictureImageView->picture();
        });
        host->advance(0.2);
        return row;
    }
    // The matches of the last device gone, for the next.
    void esquece() {
        if (host) host->window().setRootViewController(nullptr);
        tela.reset();
        host.reset();
        GameLevelManager::resetForTests();
        GameSyncronizer::clearSynchronizedGameDataAtLeastOneTime();
    }
};

TEST_F(SocialPictures, ShowRoundWhereverTheGameShowsThemOnEveryDevice) {
    // The matches stay on this machine: only the social service is the cloud's.
    for (const char* key : {"tokenVendingHost", "cloudDatabaseEndpoint", "cloudQueueEndpoint"})
        platform::Settings::shared().setString(key, "http://127.0.0.1:1");
    for (auto [aparelho, nome] : {std::pair{platform::DeviceKind::Phone, "phone"}, {platform::DeviceKind::Phone4, "phone4"},
                                  {platform::DeviceKind::Pad, "pad"}}) {
        SCOPED_TRACE(nome);
        esquece();
        abre(aparelho, agora());
        // A guest: a signed-in opponent's row shows her picture.
        road = std::make_unique<testsupport::SocialRoad>(cloud, perfil.path(), nullptr);
        GuestManager::sharedGuestManager().logIn();
        auto* row = casaComAlice(MultiplayerInitialViewController::kLoginGuest, *GuestManager::sharedGuestManager().getGuestId());
        ASSERT_NE(row, nullptr);
        expectRound(row->outlets().userPictureImageView, std::string("guest's home ") + nome);
        GuestManager::sharedGuestManager().logOut();
        road.reset();
        esquece();
        abre(aparelho, agora());
        // Signed in: the home screen's row, the friends list, the account panel.
        ASSERT_TRUE(entra());
        const std::string eu = QVOFacebookSessionWithCache::instance().loggedUserId().value_or("");
        row = casaComAlice(MultiplayerInitialViewController::kLoginFacebook, eu);
        ASSERT_NE(row, nullptr);
        expectRound(row->outlets().userPictureImageView, std::string("home ") + nome);
        auto& casa = dynamic_cast<MultiplayerInitialViewController&>(*tela);
        expectNoLinesOf(*casa.gameTable, std::string("home ") + nome);
        confere(std::string("social_home_") + nome);

        auto& l = lista();
        ZulFacebookUserCell* amigo = nullptr;
        testsupport::pumpMainLoopUntil([&] {
            host->advance(0.1);
            amigo = dynamic_cast<ZulFacebookUserCell*>(l.usersTable->cellForRow({0, 0}));
            return amigo && amigo->outlets().facebookSquarePictureImageButton->picture();
        });
        ASSERT_NE(amigo, nullptr);
        expectRound(amigo->outlets().facebookSquarePictureImageButton, std::string("friends list ") + nome);
        expectNoLinesOf(*l.usersTable, std::string("friends list ") + nome);
        confere(std::string("social_friends_") + nome);

        auto painel = std::make_shared<ZulFacebookUserAccountViewController>();
        mostra(painel);
        testsupport::pumpMainLoopUntil([&] { return painel->userImageView->picture() != nullptr; });
        host->advance(0.2);
        expectRound(painel->userImageView, std::string("account panel ") + nome);
        confere(std::string("social_account_") + nome);
        // Its x fills its button, on the pad too.
        platform::View* fecha = nullptr;
        const std::function<void(platform::View&)> procura = [&](platform::View& v) {
            if (auto* b = dynamic_cast<platform::Button*>(&v); b && b->image(platform::ControlState::Normal) == "Button_x.png")
                fecha = b;
            for (const auto& filho : v.subviews()) procura(*filho);
        };
        procura(*painel->view());
        const auto pequeno = testsupport::picturesSmallerThanTheirButtons([this] { return host->snapshot(); }, {fecha});
        EXPECT_TRUE(pequeno.empty()) << testsupport::join(pequeno);
        QVOFacebookSessionWithCache::instance().closeSession();
        road.reset();
    }
}
