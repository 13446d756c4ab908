// The games manager's list on its own (no cloud: the device is offline): display order and the
// game-list limit, matches delivered by a synchronisation, the progress of a synchronisation on
// the home screen, the poor-player count of a failed first race, logout, and the wins total and
// turn achievements.
#include "multiplayer_fixture.h"
#include "support/python.h"
#include "progression/Achievement.h"

namespace {

class GamesManager : public MultiplayerTest {
protected:
    void SetUp() override {
        MultiplayerTest::SetUp();
        jogos().setCurrentUser(User("1", "Ana Lima"));
    }
    static GameLevelManager& jogos() { return GameLevelManager::sharedGameLevelManager(); }
    // The pending achievements counting the player's multiplayer wins, from a fresh table.
    static std::vector<std::shared_ptr<Achievement>> conquistasDeVitorias() {
        return AchievementsManager::sharedAchievementsManager().getPendingAchievement("kAchivMultiplayerWins");
    }

    // An iPod: the limit is 100 (the other devices' 400 works the same).
    static void ipod() {
        auto aparelho = platform::DeviceProfile::current();
        aparelho.model = "iPod5,1";
        platform::DeviceProfile::setCurrent(aparelho);
    }
    // A match against `outro` in `estado` (0 the player races, 1 the opponent races) with
    // `vitorias` wins in all.
    static std::shared_ptr<MultiplayerGame> jogo(int outro, int estado, int vitorias = 0) {
        const std::string id = std::to_string(outro);
        auto turno = std::make_shared<GameTurn>(1, 2, 1, 0.0f, 0.0f, "1", 0, 0);
        if (estado == 1) turno->creatorPoints = corridaDe(5);  // raced: the opponent's move
        return std::make_shared<MultiplayerGame>(MultiplayerUtils::getTableItemKey("1", id), User("1", "Ana"), User(id, "X"),
                                                 turno, nullptr, true, vitorias, 0, true, 1, 0);
    }
    static void amigos(const std::vector<int>& ids) {
        ZulFacebookUsers lista;
        for (int id : ids) lista[std::to_string(id)] = {std::to_string(id), "F"};
        jogos().handleReceivedCurrentUserFriends(lista);
    }
    size_t alertasDeLimite() {
        loop.runOnce();
        size_t n = 0;
        for (const auto& [titulo, mensagem] : fluxo.popUps) n += titulo == "Max number of games";
        return n;
    }
};

TEST_F(GamesManager, TheListShowsThePlayersMoveWithFriendsFirstMostWinsFirst) {
    amigos({11, 13});
    for (auto [outro, estado, vitorias] : {std::tuple{10, 1, 9}, {11, 1, 2}, {12, 0, 1}, {13, 0, 3}, {14, 0, 5}, {15, 1, 0}})
        jogos().replaceGame(jogo(outro, estado, vitorias));
    jogos().sortGameList();
    std::vector<std::string> ordem;
    for (const auto& j : jogos().gameList()) ordem.push_back(j->getOtherUser().getUserId());
    // (a) move + friend, (b) move, (c) friend, (d) the rest; more wins first in each.
    EXPECT_EQ(ordem, (std::vector<std::string>{"13", "14", "12", "11", "10", "15"}));
}

TEST_F(GamesManager, TheListStaysWithinTheLimitAlertsNearItAndRefusesNewMatchesAtIt) {
    ipod();
    ASSERT_EQ(GameLevelManager::gameListLimit(), 100);
    struct Case {
        int jogos;
        bool alerta;
        bool cria;
    } casos[] = {{98, false, true}, {99, true, true}, {100, true, false}, {101, true, true}, {120, true, true}};
    for (const Case& caso : casos) {
        SCOPED_TRACE(caso.jogos);
        GameLevelManager::resetForTests();
        fluxo.clear();
        jogos().setCurrentUser(User("1", "Ana"));
        for (int i = 0; i < caso.jogos; ++i) jogos().replaceGame(jogo(100 + i, i % 2));
        jogos().sortGameList();
        // Above the limit the display order keeps one below it.
        EXPECT_EQ(jogos().gameList().size(), static_cast<size_t>(caso.jogos > 100 ? 99 : caso.jogos));
        jogos().checkIfMaxGamesAchieved();
        EXPECT_EQ(alertasDeLimite(), caso.alerta ? 1u : 0u);
        EXPECT_EQ(jogos().createNewGameWith("999", "Novo"), caso.cria);
        EXPECT_LE(jogos().gameList().size(), 100u);
    }
}

TEST_F(GamesManager, DeliveredMatchesAreAlwaysShownAboveTheLimitThePlayersMoveTakesAWaitingPlace) {
    ipod();
    for (int i = 0; i < 100; ++i) jogos().replaceGame(jogo(100 + i, i == 5 ? 1 : 0));
    auto aberto = jogos().gameList()[3];
    jogos().setCurrentGame(aberto);
    jogos().replaceGame(jogo(103, 1));
    EXPECT_EQ(jogos().gameList()[3], aberto) << "the open match stays";
    jogos().setCurrentGame(nullptr);
    jogos().replaceGame(jogo(104, 0));  // a copy is replaced, at the end of the list
    EXPECT_EQ(jogos().gameList().back()->getOtherUser().getUserId(), "104");
    ASSERT_EQ(jogos().gameList().size(), 100u);
    jogos().replaceGame(jogo(300, 1));  // a new match at the limit is shown all the same
    EXPECT_EQ(jogos().gameList().size(), 101u);
    EXPECT_EQ(jogos().gameList().back()->getOtherUser().getUserId(), "300");
    jogos().replaceGame(jogo(301, 0));  // above it, the player's move takes the first waiting match's place
    EXPECT_EQ(jogos().gameList().size(), 101u);
    for (const auto& j : jogos().gameList()) EXPECT_NE(j->getOtherUser().getUserId(), "105");
    EXPECT_EQ(jogos().gameList().back()->getOtherUser().getUserId(), "301");
    jogos().replaceGame(jogo(302, 0));  // and again: now all 101 are the player's move
    EXPECT_EQ(jogos().gameList().size(), 101u);
    jogos().sortGameList();
    EXPECT_EQ(jogos().gameList().size(), 99u) << "the display order cuts the list to one below the limit";
}

TEST_F(GamesManager, ProgressRebuildsTheHomeScreenOnlyAtTheStartAndTheEnd) {
    for (auto [feitos, refaz] : {std::pair{199, true}, {996, true}, {200, false}, {995, false}}) {
        SCOPED_TRACE(feitos);
        fluxo.clear();
        jogos().handleUpdateInterface(feitos, 1000, "1");
        while (loop.runOnce() > 0) {
        }
        EXPECT_EQ(fluxo.lastLoadingOnMainScreen, (std::pair{feitos, 1000}));
        EXPECT_EQ(fluxo.refreshesOfMainScreen > 0, refaz);
    }
    fluxo.clear();
    jogos().handleUpdateInterface(5, 10, "someone else");
    while (loop.runOnce() > 0) {
    }
    EXPECT_EQ(fluxo.lastLoadingOnMainScreen, (std::pair{0, 0}));
}

TEST_F(GamesManager, AFailedFirstRaceOfATurnRaisesThePoorPlayerLevel) {
    struct Case {
        float tempo;
        bool correuAntes;  // the opponent has a run in the turn
        int nivel;
    } casos[] = {{-1.0f, false, 1}, {0.0f, false, 0}, {-1.0f, true, 0}};
    for (const Case& caso : casos) {
        SCOPED_TRACE(caso.tempo);
        std::filesystem::remove(PoorPlayerIndicatorManager::filePath());
        PoorPlayerIndicatorManager::resetForTests();
        auto j = jogo(7, 0);
        if (caso.correuAntes) j->minorTurn->oponnentPoints = corridaDe(10);
        jogos().replaceGame(j);
        jogos().setCurrentGame(j);
        jogos().finishedRace(caso.tempo, corridaDe(12), 0, std::nullopt, false);
        EXPECT_EQ(PoorPlayerIndicatorManager::sharedPoorPlayerIndicatorManager().getCachedPoorPlayerIndicator("1"), caso.nivel);
        // Saved where an independent reader finds it.
        const auto lido = testsupport::runPython(
            "import plistlib, sys, os\n"
            "f = sys.argv[1]\n"
            "print(plistlib.load(open(f, 'rb'))['poorPlayerIndicatorDictionary'] if os.path.exists(f) else 'no file')",
            {PoorPlayerIndicatorManager::filePath().string()});
        EXPECT_EQ(lido.output, caso.nivel ? "{'1': 1}\n" : "no file\n");
        GameSyncronizer::waitUntilIdle();
        jogos().setCurrentGame(nullptr);
    }
}

TEST_F(GamesManager, LogoutKeepsOnlyTheOpenMatchsOpponentAndClearsTheCountingAchievements) {
    auto aberto = jogo(7, 0);
    jogos().replaceGame(aberto);
    jogos().replaceGame(jogo(8, 0));
    jogos().setCurrentGame(aberto);
    AchievementsManager::sharedAchievementsManager().initialize();
    ASSERT_FALSE(conquistasDeVitorias().empty());
    for (const auto& a : conquistasDeVitorias()) a->setNumber(3);
    jogos().logout();
    EXPECT_FALSE(jogos().currentUser());
    ASSERT_EQ(jogos().gameList().size(), 1u);
    EXPECT_EQ(jogos().gameList()[0], aberto);
    for (const auto& a : conquistasDeVitorias()) EXPECT_EQ(a->getNumber(), 0);
    EXPECT_TRUE(jogos().hasPlayedMultiplayer()) << "not synchronised in this run yet";
}

TEST_F(GamesManager, TheWinsTotalIsTheLargerCountPlusTheErasedWins) {
    AchievementsManager::sharedAchievementsManager().initialize();
    ASSERT_FALSE(conquistasDeVitorias().empty());
    jogos().replaceGame(jogo(7, 0, 1));
    jogos().replaceGame(jogo(8, 0, 1));  // 2 in the list
    PoorPlayerIndicatorManager::sharedPoorPlayerIndicatorManager().handleIndicatorKey("werased", 1, "1");
    struct Case {
        int sincronizadas, total;  // the last synchronisation's count; the list's 2 or it, plus 1 erased
    } casos[] = {{3, 4}, {1, 3}};
    for (const Case& caso : casos) {
        jogos().handleTotalWins(caso.sincronizadas);
        jogos().updateWinnings();
        for (const auto& a : conquistasDeVitorias()) EXPECT_EQ(a->getNumber(), caso.total) << caso.sincronizadas;
    }
}

TEST_F(GamesManager, ATurnIsWonByTheFasterFinishedRun) {
    struct Case {
        float meu, outro;
        bool venceu;
    } casos[] = {{41.2f, 41.2f, false}, {41.2f, -3.0f, true}, {-3.0f, 41.2f, false}, {-3.0f, -3.0f, false},
                 {30.0f, 41.2f, true}, {50.0f, 41.2f, false}};
    for (const Case& c : casos) {
        auto j = jogo(7, 0);
        j->minorTurn->creatorTime = c.meu;
        j->minorTurn->oponnentTime = c.outro;
        EXPECT_EQ(jogos().checkIfHasWonMinorTurn(*j), c.venceu) << c.meu << " against " << c.outro;
    }
}

}  // namespace
