// Random opponents and the poor-player indicators. A random pick runs one at a time and ends in
// one answer to its parent (a player waiting in the social module's exchange); the indicators are
// cached in "poorPlayerIndicator.plist" (read back by Python's plistlib) and counted in the
// player table of a real vantoro-cloud; a deleted match's wins become erased wins on both sides.
#include <algorithm>

#include "Multiplayer/AmazonClientManager.h"
#include "social/ZulFacebookRandomAppUserRequestManager.h"
#include "sync_fixture.h"

namespace {

class Parent : public ZulFacebookUsersListViewControllerParent {
public:
    void handleZulFacebookUsersListViewControllerStartedActionThatRequiresLoading() override { eventos.push_back("loading"); }
    void handleZulFacebookUsersListViewControllerFinishedActionThatRequiresLoading() override { eventos.push_back("loaded"); }
    void handleZulFacebookUsersListViewControllerIsReadyToBeDismissedWithSelectedUser(const std::optional<ZulFacebookUser>& user,
                                                                                      int result) override {
        eventos.push_back((user ? user->facebookId : std::string("nobody")) + " " + std::to_string(result));
    }
    std::vector<std::string> eventos;
};

using RandomOpponents = SyncTest;

// A player waiting in the exchange (the cloud queue the social module takes random players
// from) is picked; a second pick and a new parent are ignored while the first runs.
TEST_F(RandomOpponents, APickRunsOneAtATimeAndEndsInOneAnswer) {
    RandomGameManager::resetForTests();
    auto sqs = AmazonClientManager::sqs();
    ASSERT_TRUE(sqs);
    sqs->sendMessage(AmazonClientManager::queueUrl(ZulFacebookRandomAppUserRequestManager::kQueueName), "bRIVAL");
    Parent pai, outro;
    RandomGameManager& aleatorio = RandomGameManager::sharedRandomGameManager();
    aleatorio.registerParent(&pai);
    aleatorio.setFacebooksIdsNotAllowedDuringRandomSelection(std::vector<std::string>{"1", "2"});
    aleatorio.doRandomByCurrentUser("1");
    aleatorio.doRandomByCurrentUser("1");  // ignored while the first runs
    aleatorio.registerParent(&outro);      // so is a new parent
    aleatorio.setFacebooksIdsNotAllowedDuringRandomSelection(std::nullopt);
    EXPECT_TRUE(aleatorio.isWaiting());
    EXPECT_EQ(aleatorio.excludedIds(), (std::vector<std::string>{"1", "2"}));
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return !aleatorio.isWaiting(); }));
    EXPECT_EQ(pai.eventos, (std::vector<std::string>{"loading", "bRIVAL 0", "loaded"}));
    EXPECT_TRUE(outro.eventos.empty());
    RandomGameManager::resetForTests();
}

class Indicators : public SyncTest {
protected:
    static PoorPlayerIndicatorManager& indicadores() { return PoorPlayerIndicatorManager::sharedPoorPlayerIndicatorManager(); }
    std::string arquivo() {
        return testsupport::runPython(
                   "import plistlib, sys\n"
                   "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                   "print(sorted(d['poorPlayerIndicatorDictionary'].items()), sorted(d['winsErasedIndicatorDictionary'].items()))",
                   {PoorPlayerIndicatorManager::filePath().string()})
            .output;
    }
};

TEST_F(Indicators, AFailedFirstRaceIsCountedOnTheDeviceAndInTheCloud) {
    indicadores().increasePoorPlayerCountFor(kEu);
    indicadores().increasePoorPlayerCountFor("");  // nobody
    assenta();
    EXPECT_EQ(indicadores().getCachedPoorPlayerIndicator(kEu), 1);
    EXPECT_EQ(arquivo(), "[('100', 1)] []\n");
    EXPECT_EQ(DynamoUserDao::getPoorPlayerIndicator(kEu), 1);
    // Answers from the cloud: a level above 0 replaces the cached one; 0 does not.
    indicadores().handleGotBadIndicator(2, kEu);
    indicadores().handleGotBadIndicator(0, kEu);
    EXPECT_EQ(indicadores().getCachedPoorPlayerIndicator(kEu), 2);
    EXPECT_EQ(indicadores().returnLevelOfPoorPlayerForUser(kEu), 2);
    assenta();
    EXPECT_EQ(indicadores().getCachedPoorPlayerIndicator(kEu), 1) << "the cloud's count, asked for again";
    indicadores().handleGotBadIndicator(3, kEu);
    EXPECT_EQ(indicadores().getCachedPoorPlayerIndicator(kEu), 3);
}

TEST_F(Indicators, ErasedWinsAreAskedForThenCachedAndADeletedMatchAddsItsWinsOnBothSides) {
    DynamoUserDao::increaseValue(5, "werased", "300");
    EXPECT_EQ(indicadores().getWinsErasedForUser("300"), 0) << "unknown: 0, and asked for";
    assenta();
    EXPECT_EQ(indicadores().getWinsErasedForUser("300"), 5);
    indicadores().handleIndicatorKey("werased", -1, "300");
    indicadores().handleIndicatorKey("bad", 9, "300");
    EXPECT_EQ(indicadores().getWinsErasedForUser("300"), 5) << "-1 and other keys are ignored";
    indicadores().handleIndicatorKey("werased", 0, "300");
    EXPECT_EQ(indicadores().getWinsErasedForUser("300"), 0);

    auto jogo = partida(kEu, kOutro, 2, kEu);
    jogo->creatorWins = 4;
    jogo->oponnentWins = 2;
    naNuvem(*jogo);
    jogos().replaceGame(jogo);
    jogos().deleteGame(jogo);
    assenta();
    EXPECT_EQ(DynamoUserDao::getIndicator("werased", kEu), 4);
    EXPECT_EQ(DynamoUserDao::getIndicator("werased", kOutro), 2);
    EXPECT_TRUE(jogos().gameList().empty());
    EXPECT_FALSE(daNuvem(id())->isActive);
    indicadores().save();
    EXPECT_NE(arquivo().find("('100', 4), ('200', 2)"), std::string::npos) << arquivo();
}

}  // namespace
