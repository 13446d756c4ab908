// The ranking lists against a real vantoro-cloud, on the manual clock: one fetch per list per
// 60 s counted from the end of the last one, the cached list at once to every requester, the
// fresh one to the latest requester; rows sorted by value then name; players without a value
// left out; the player's own value written; the friends list and the opponent's cached wins of a
// guest (no Facebook session).
#include <condition_variable>

#include "Multiplayer/GameThreadManager.h"
#include "sync_fixture.h"

namespace {

class List : public RankingManagerDelegate {
public:
    void handleReceiveGeneralRankingList(const std::vector<RankingUnit>& list) override {
        std::vector<std::string> linha;
        for (const auto& r : list) linha.push_back(r.name + " " + std::to_string(r.value));
        recebidas.push_back(linha);
    }
    std::vector<std::vector<std::string>> recebidas;
};

class Ranking : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        DynamoUserDao::setGeneralRankingValue(7, "100");
        DynamoUserDao::setGeneralRankingValue(7, "200");
        DynamoUserDao::setGeneralRankingValue(12, "300");
        DynamoUserDao::setGeneralRankingValue(-1, "400");
        ranking().setAllUserPlayingGames(std::vector<User>{User("100", "Ann Lee"), User("200", "bob"), User("300", "Cid"),
                                                           User("400", "Dan"), User("500", "Eve")});
    }
    static RankingManager& ranking() { return RankingManager::sharedRankingManager(); }
};

TEST_F(Ranking, TheListIsFetchedAtMostOnceAMinuteSortedByValueThenName) {
    List tela;
    ranking().requestGeneralRankingList(&tela, kEu, RankingManager::kAllGamesUsers);
    ASSERT_EQ(tela.recebidas.size(), 1u);
    EXPECT_TRUE(tela.recebidas[0].empty()) << "the cached list, empty before the first fetch";
    assenta();
    ASSERT_EQ(tela.recebidas.size(), 2u);
    // 400 has a negative value and 500 no item: left out.
    EXPECT_EQ(tela.recebidas[1], (std::vector<std::string>{"Cid 12", "Ann L. 7", "bob 7"}));

    DynamoUserDao::setGeneralRankingValue(20, "200");
    relogio.advance(60);  // 60 s after the fetch ended: still the kept list
    ranking().requestGeneralRankingList(&tela, kEu, RankingManager::kAllGamesUsers);
    assenta();
    ASSERT_EQ(tela.recebidas.size(), 3u);
    EXPECT_EQ(tela.recebidas[2], tela.recebidas[1]) << "no fetch";
    relogio.advance(1);
    ranking().requestGeneralRankingList(&tela, kEu, RankingManager::kAllGamesUsers);
    assenta();
    ASSERT_EQ(tela.recebidas.size(), 5u);
    EXPECT_EQ(tela.recebidas[4].front(), "bob 20");
}

TEST_F(Ranking, TheLatestRequesterWhileAFetchRunsGetsTheFreshList) {
    // The general queue is held while both request, so the fetch cannot end in between.
    std::mutex trava;
    std::condition_variable sinal;
    bool solta = false;
    GameThreadManager::sharedGameThreadManager().addBlock(
        [&] {
            std::unique_lock espera(trava);
            sinal.wait(espera, [&] { return solta; });
        },
        GameSyncronizer::kOperationQueueId);
    List primeira, segunda;
    ranking().requestGeneralRankingList(&primeira, kEu, RankingManager::kAllGamesUsers);
    ranking().requestGeneralRankingList(&segunda, kEu, RankingManager::kAllGamesUsers);
    {
        std::lock_guard guarda(trava);
        solta = true;
    }
    sinal.notify_all();
    assenta();
    EXPECT_EQ(primeira.recebidas.size(), 1u) << "only the cached list";
    ASSERT_EQ(segunda.recebidas.size(), 2u);
    EXPECT_EQ(segunda.recebidas[1].size(), 3u);
}

TEST_F(Ranking, TheFriendsListNeedsAFacebookSessionSoAGuestsOpponentsAnswerMinusOne) {
    List tela;
    ranking().requestGeneralRankingList(&tela, kEu, RankingManager::kFriends);
    assenta();
    EXPECT_EQ(tela.recebidas.size(), 1u) << "a guest's friends list is never fetched";
    ranking().requestGeneralRankingList(nullptr, kEu, RankingManager::kAllGamesUsers);
    assenta();
    EXPECT_EQ(ranking().getCachedPlayerWins("300", kEu), -1) << "in the all-games list, not a friend";
}

TEST_F(Ranking, ThePlayersOwnValueIsWrittenToTheCloud) {
    ranking().updateRankingForId(kEu, 42);
    assenta();
    EXPECT_EQ(DynamoUserDao::getGeneralRankingValueForFacebookId(kEu), 42);
}

}  // namespace
