// Guest accounts: the made-up and Game Center names and the guest file (read back by plistlib),
// and the move of a guest's games to a player who signs in, against a real vantoro-cloud: the
// whole road through the sign-in page, an account that already has games, and a move killed at
// each step of its cloud writes and run again after a restart, with no game lost.
#include "social_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "Multiplayer/DynamoGameSessionDao.h"
#include "Multiplayer/DynamoUserDao.h"
#include "Multiplayer/screens/GuestToFacebookHelper.h"
#include "Multiplayer/MultiplayerDBManager.h"
#include "Multiplayer/MultiplayerLocalDB.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "base/ZulSecureUDID.h"
#include "platform/storage/property_list.h"
#include "support/game_reset.h"
#include "support/python.h"

namespace {

using SocialGuest = SocialTest;

std::string storedName() {
    const auto r = testsupport::runPython("import plistlib, sys; print(plistlib.load(open(sys.argv[1], 'rb'))['userName'])",
                                          {GuestManager::filePath().string()});
    return r.exitCode == 0 ? r.output.substr(0, r.output.size() - 1) : "(no file)";
}

TEST_F(SocialGuest, AMadeUpNameIsWrittenOnlyWhenTheGuestLogsIn) {
    GuestManager& guest = GuestManager::sharedGuestManager();
    EXPECT_FALSE(guest.isCurrentlyLoggedIn());
    const std::string name = guest.getGuestName();
    ASSERT_TRUE(name.starts_with("Guest_"));
    EXPECT_LT(std::stoul(name.substr(6)), 99999u);
    EXPECT_FALSE(std::filesystem::exists(GuestManager::filePath()));
    EXPECT_TRUE(guest.logIn());
    EXPECT_EQ(guest.getGuestId(), "b" + ZulSecureUDID::identifier());
    EXPECT_EQ(storedName(), name);
    guest.setGuestName(std::nullopt);
    EXPECT_EQ(guest.getGuestName(), name);
    guest.setGuestName("Tux the Fast");
    EXPECT_EQ(storedName(), "Tux the Fast");
    // A relaunch: nobody is logged in, the name comes back.
    const auto guestId = guest.getGuestId();
    GuestManager::resetForTests();
    EXPECT_FALSE(GuestManager::sharedGuestManager().isCurrentlyLoggedIn());
    EXPECT_EQ(GuestManager::sharedGuestManager().getGuestName(), "Tux the Fast");
    GuestManager::sharedGuestManager().logIn();
    EXPECT_EQ(GuestManager::sharedGuestManager().getGuestId(), guestId) << "the same id on every launch";
}

TEST_F(SocialGuest, AGameCenterNameReplacesAMadeUpOneAtTheNextSave) {
    platform::writePropertyListFile(GuestManager::filePath(), platform::Value(platform::Value::Dict{{"userName", "Guest_42"}}));
    GuestManager::gameCenterName() = "Gamer Tux";
    GuestManager& guest = GuestManager::sharedGuestManager();
    EXPECT_EQ(guest.getGuestName(), "Gamer Tux");
    EXPECT_EQ(storedName(), "Guest_42") << "loading does not save";
    guest.logIn();
    EXPECT_EQ(storedName(), "Gamer Tux");
    // A made-up name still in memory when a Game Center name appears: replaced by the next read.
    GuestManager::gameCenterName().reset();
    guest.setGuestName("Guest_7");
    GuestManager::gameCenterName() = "Later Name";
    EXPECT_EQ(guest.getGuestName(), "Later Name");
    EXPECT_EQ(storedName(), "Later Name");
}

// --- The move ---------------------------------------------------------------------------------------------

RacePoints samples(int n, float start = 0.0f) {
    RacePoints run;
    for (int i = 0; i < n; ++i) run.emplace_back(start + static_cast<float>(i), 0.5f, 3.0f, -1.0f, 12.0f, 1);
    return run;
}

std::shared_ptr<MultiplayerGame> gameOf(const std::string& guest, const std::string& opponent, int turn) {
    auto previous = std::make_shared<GameTurn>(turn - 1, 4, 2, 41.25f, 38.5f, guest, 3, 5);
    previous->creatorPoints = samples(120);
    previous->oponnentPoints = samples(110, 1.5f);
    auto current = std::make_shared<GameTurn>(turn, 7, 1, 28.5f, 0.0f, opponent, 2, 0);
    current->creatorPoints = samples(90);
    return std::make_shared<MultiplayerGame>(MultiplayerUtils::getTableItemKey(guest, opponent), User(guest, "Guest_1"),
                                             User(opponent, "Rival"), previous, current, true, 1, 0, true, 1, 1);
}

class SocialGuestMove : public SocialCloudTest {
protected:
    const std::vector<std::string> opponents{"100000000000003", "100000000000005", "bA1B2-other-guest"};

    // The guest's games in the cloud, as a guest who played them left them.
    void guestPlayed(const std::string& guest) {
        int turn = 2;
        for (const auto& opponent : opponents) {
            const auto game = gameOf(guest, opponent, turn++);
            const std::string id = game->getGameId();
            ASSERT_EQ(DynamoGameSessionDao::put(id, *MultiplayerUtils::md5FromString(id),
                                                GenericDynamoRequest("", "", 3, SerializedClassesHelper::createDictionaryFromGame(*game), 0)
                                                    .getDynamoPropertiesDictionary(),
                                                "", false, false),
                      0);
            DynamoUserDao::bidirecionalAssociateOpponent(guest, opponent);
        }
    }

    // Every game of the guest is the player's now, turn for turn, and the guest has none.
    void expectMoved(const std::string& guest, const std::string& player) {
        const auto ops = DynamoUserDao::findOpponentIds(player);
        ASSERT_TRUE(ops);
        EXPECT_EQ(std::set<std::string>(ops->begin(), ops->end()), std::set<std::string>(opponents.begin(), opponents.end()));
        EXPECT_TRUE(DynamoUserDao::findOpponentIds(guest)->empty());
        int turn = 2;
        for (const auto& opponent : opponents) {
            EXPECT_FALSE(DynamoGameSessionDao::selectWithGameId(MultiplayerUtils::getTableItemKey(guest, opponent))) << opponent;
            const auto item = DynamoGameSessionDao::selectWithGameId(MultiplayerUtils::getTableItemKey(player, opponent));
            ASSERT_TRUE(item) << opponent;
            const auto game = SerializedClassesHelper::deserializeGame(*item, player);
            ASSERT_TRUE(game && game->biggerTurn);
            EXPECT_EQ(game->biggerTurn->turn, turn++);
            EXPECT_EQ(game->creatorUser.getUserId(), player);
            EXPECT_EQ(game->minorTurn->creatorPoints.size(), 120u);
            const auto ops2 = DynamoUserDao::findOpponentIds(opponent);
            ASSERT_TRUE(ops2);
            EXPECT_NE(std::find(ops2->begin(), ops2->end(), player), ops2->end());
            EXPECT_EQ(std::find(ops2->begin(), ops2->end(), guest), ops2->end());
        }
        EXPECT_TRUE(MultiplayerDBManager::sharedMultiplayerDBManager().selectAllPendingUploadsByUserId(player).empty());
    }
};

TEST_F(SocialGuestMove, AGuestWhoSignsInTakesHisGamesToTheSignedInAccount) {
    GuestManager& guest = GuestManager::sharedGuestManager();
    guest.logIn();
    const std::string guestId = *guest.getGuestId();
    guestPlayed(guestId);
    MultiplayerFlowManager& flow = MultiplayerFlowManager::sharedFlowManager();
    road->pickAccount("Ben");
    GuestToFacebookHelper::sharedGuestToFacebookHelper().migrateGuestAccountToFacebook();
    // The overlay goes up for the login, once more for the games, and all the way down at the end.
    ASSERT_TRUE(pump([&] { return flow.loadingTexts.size() == 2 && flow.loadingCounter == 0; }));
    EXPECT_EQ(flow.loadingTexts, (std::vector<std::string>{"Checking with facebook", "Retrieving games"}));
    for (const auto& [title, message] : flow.popUps) EXPECT_NE(title, "Problem") << message;
    EXPECT_EQ(GuestToFacebookHelper::sharedGuestToFacebookHelper().userToMigrate->facebookId, testsupport::kBenId);
    expectMoved(guestId, testsupport::kBenId);

    // The account now has games: the guest's later games stay where they are.
    DynamoUserDao::bidirecionalAssociateOpponent(guestId, "100000000000009");
    GuestToFacebookHelper::sharedGuestToFacebookHelper().migrateGuestAccountToFacebook();
    ASSERT_TRUE(pump([&] { return flow.loadingTexts.size() == 4 && flow.loadingCounter == 0; }));
    EXPECT_EQ(DynamoUserDao::findOpponentIds(guestId)->size(), 1u);
    EXPECT_EQ(DynamoUserDao::findOpponentIds(testsupport::kBenId)->size(), opponents.size());
}

TEST_F(SocialGuestMove, ACancelledSignInLogsTheGuestInAgain) {
    GuestManager& guest = GuestManager::sharedGuestManager();
    guest.logOut();
    MultiplayerFlowManager& flow = MultiplayerFlowManager::sharedFlowManager();
    road->answer("cancel");
    GuestToFacebookHelper::sharedGuestToFacebookHelper().migrateGuestAccountToFacebook();
    ASSERT_TRUE(pump([&] { return flow.loadingTexts.size() == 1 && flow.loadingCounter == 0; }));
    EXPECT_TRUE(guest.isCurrentlyLoggedIn());
    EXPECT_EQ(guest.getGuestId(), GuestManager::guestIdOfThisDevice());
}

// A move killed before each of its cloud writes in turn, then run again after the restart: every
// game ends with the player, none lost, none left with the guest.
TEST_F(SocialGuestMove, AMoveKilledHalfWayFinishesAfterARestartWithNoGameLost) {
    // Three games: put and two links each, then two unlinks and a delete each: 18 writes.
    for (int killAt : {1, 3, 4, 10, 12, 18}) {
        SCOPED_TRACE(killAt);
        const std::string guestId = "bKILLED-" + std::to_string(killAt);
        const std::string playerId = std::to_string(200000000000000 + killAt);
        guestPlayed(guestId);
        MultiplayerLocalDB::resetForTests();  // the child opens the store itself
        const pid_t child = fork();
        if (child == 0) {
            int writes = 0;
            GameSyncronizer::setWriteProbe([&](int) {
                if (++writes == killAt) raise(SIGKILL);
            });
            GameSyncronizer::moveGuestGames(User(guestId, "Guest_9"), User(playerId, "Player"));
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        // The restart: the store opened afresh, the move asked for again.
        testsupport::resetGame({.parts = testsupport::GamePart::MultiplayerStore | testsupport::GamePart::Cloud});
        ASSERT_TRUE(GameSyncronizer::moveGuestGames(User(guestId, "Guest_9"), User(playerId, "Player")));
        expectMoved(guestId, playerId);
    }
}

}  // namespace
