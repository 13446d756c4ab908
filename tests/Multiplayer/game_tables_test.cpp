// The match and player tables and the push queue against a real vantoro-cloud: a match item
// written and read back by query and batch read (250 matches, more than one answer holds), the
// turn condition of match writes as a table, comment updates, the opponent sets, device tokens,
// counters, and push requests read back from the queue as JSON.
#include "Multiplayer/DynamoDao.h"
#include "Multiplayer/DynamoGameSessionDao.h"
#include "Multiplayer/DynamoUserDao.h"
#include "Multiplayer/MultiplayerGameState.h"
#include "Multiplayer/SQSUtilities.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "app/PushNotificationManager.h"
#include "cloud_fixture.h"
#include "platform/cloud/cloud_errors.h"
#include "platform/data/json.h"

#include <set>

namespace {

using V = platform::CloudAttributeValue;

// Builds a match between eu and outro: turn 2 with a run on both sides, turn 3 with only the
// creator's run. The runs have 300, 280 and 200 points, so a reader that swaps the turns or the
// sides shows up as a wrong size after the round trip.
std::shared_ptr<MultiplayerGame> partida(const std::string& eu, const std::string& outro) {
    auto anterior = std::make_shared<GameTurn>(2, 4, 2, 41.25f, 38.5f, eu, 3, 5);
    anterior->creatorPoints = corridaDe(300);
    anterior->oponnentPoints = corridaDe(280, 1.5f);
    auto atual = std::make_shared<GameTurn>(3, 7, 1, 28.5f, 0.0f, outro, 2, 0);
    atual->creatorPoints = corridaDe(200);
    atual->creatorComments = "vai!";
    return std::make_shared<MultiplayerGame>(MultiplayerUtils::getTableItemKey(eu, outro), User(eu, "Ana Maria"),
                                             User(outro, "Bia"), anterior, atual, true, 1, 0, true, 1, 1);
}

// A stored match item with just the turn numbers and runs that the condition reads.
std::map<std::string, std::string> turnos(const std::string& id, int ltn, std::optional<int> ctn, bool ltRun, bool ctRun) {
    // The text "null" marks a side without a run, and the opponent's side of the lower turn is
    // always left that way. Only the creator's run varies between the cases.
    std::map<std::string, std::string> item{{"id", id}, {"ltn", std::to_string(ltn)},
                                            {"ltcd", ltRun ? "H4sI" : "null"}, {"ltod", "null"}};
    // Without ctn the item has no second turn at all, so ctRun is ignored. turnos("a", 1,
    // std::nullopt, true, false) gives just id, ltn, ltcd and ltod, the shape the first-turn cases
    // use.
    if (ctn) {
        item["ctn"] = std::to_string(*ctn);
        item["ctcd"] = ctRun ? "H4sI" : "null";
        item["ctod"] = "null";
    }
    return item;
}

// Takes the item by value, so it can wrap a turnos() result inside the case table. Two items alike
// in turn and runs can then differ only in their creator.
std::map<std::string, std::string> criadoPor(std::map<std::string, std::string> item, const std::string& criador) {
    item["cru"] = criador;
    return item;
}
// Makes the attribute absent, which the condition has to treat separately from one that holds the
// text "null".
std::map<std::string, std::string> semCorridaDoOponente(std::map<std::string, std::string> item) {
    item.erase("ltod");  // as a new match's first item is written
    return item;
}

class GameTables : public CloudTest {
protected:
    // The push requests stay on their queue, where these tests read them.
    GameTables() : CloudTest({"--no-push-relay"}) {}

    static std::string md5(const std::string& id) { return *MultiplayerUtils::md5FromString(id); }
    // Borrows the request class only to turn plain strings into typed attributes; the request
    // itself is never executed, so its id and md5 can stay empty.
    static platform::CloudItem comoItem(const std::map<std::string, std::string>& atributos) {
        return GenericDynamoRequest("", "", 0, atributos, 0).getDynamoPropertiesDictionary();
    }
    // Gives "none" both for a missing item and for an item without ltn, so the result can be
    // compared as plain text without checking for existence first.
    static std::string ltn(const std::string& id) {
        auto item = DynamoGameSessionDao::selectWithGameId(id);
        return item && item->contains("ltn") ? *item->at("ltn").s : "none";
    }
};

TEST_F(GameTables, AMatchItemIsWrittenAndReadBackByQueryAndBatchRead) {
    const auto jogo = partida("111", "222");
    GenericDynamoRequest pedido(jogo->gameId, md5(jogo->gameId), GenericDynamoRequest::kPutUnconditional,
                                SerializedClassesHelper::createDictionaryFromGame(*jogo), 0);
    ASSERT_TRUE(DynamoDao::execute(pedido, "111", nullptr, nullptr));

    const auto item = DynamoGameSessionDao::selectWithGameId(jogo->gameId);
    ASSERT_TRUE(item);
    // Compares the stored item as a whole with what the request sends, so a lost, added or retyped
    // attribute fails here before anything is deserialized.
    EXPECT_EQ(*item, pedido.getDynamoPropertiesDictionary()) << "every attribute came back";
    // The second argument is the player from whose side the match is read: for "111" the other
    // user is Bia. Turn 3 has to come back as biggerTurn and turn 2 as minorTurn.
    const auto lido = SerializedClassesHelper::deserializeGame(*item, "111");
    EXPECT_EQ(lido->biggerTurn->creatorPoints.size(), 200u);
    EXPECT_EQ(lido->minorTurn->oponnentPoints.size(), 280u);
    EXPECT_EQ(lido->biggerTurn->creatorComments, "vai!");
    EXPECT_EQ(lido->getOtherUser().getName(), "Bia");

    const auto turno = DynamoGameSessionDao::selectTurnWithGameId(jogo->gameId);
    ASSERT_TRUE(turno);
    // The turn query returns ctn alone, not the runs. Its value is 3, the number of the higher of
    // the two turns.
    EXPECT_EQ(*turno, (platform::CloudItem{{"ctn", V::string("3")}}));
    EXPECT_TRUE(DynamoGameSessionDao::checkIfGameExists(jogo->gameId));

    // The list holds opponent ids, not match ids; each is paired with "111" to find its match. An
    // opponent without a match is left out and does not fail the whole read.
    const auto lote = DynamoGameSessionDao::selectGamesFromGameList({"222", "333"}, "111");
    ASSERT_TRUE(lote);
    ASSERT_EQ(lote->size(), 1u) << "333 has no match";
    EXPECT_EQ(lote->front(), *item);
    EXPECT_FALSE(DynamoGameSessionDao::selectGamesFromGameList({"333"}, "111")) << "an empty answer is nothing";
    EXPECT_FALSE(DynamoGameSessionDao::selectWithGameId("9_9"));
    EXPECT_GT(DynamoGameSessionDao::totalConsumedWriteCapacityUnitsOnSession(), 0.0f);
}

// Each case stores one item, then writes another with the condition on. A roll writes ltn 5 and
// ctn 6 with no run in turn 6, and passes only over a stored ltn of 4. Adding the run to turn 6
// writes the same numbers, but passes over a stored ltn of 5.
TEST_F(GameTables, MatchWritesCarryTheTurnConditionTable) {
    struct Case {
        const char* nome;
        // No value means the match was never stored, so the conditional write meets an empty
        // place.
        std::optional<std::map<std::string, std::string>> guardado;  // what the cloud holds
        std::map<std::string, std::string> escrito;
        // 0 means the write went through, 3 that the condition refused it.
        int resultado;
    } casos[] = {
        {"roll onto a new turn", turnos("a", 4, 5, true, true), turnos("a", 5, 6, true, false), 0},
        {"roll, opponent moved", turnos("a", 5, 6, true, false), turnos("a", 5, 6, true, false), 3},
        {"run added to the turn", turnos("a", 5, 6, true, false), turnos("a", 5, 6, true, true), 0},
        {"run added, opponent moved", turnos("a", 4, 5, true, true), turnos("a", 5, 6, true, true), 3},
        {"first roll keeps turn 1", turnos("a", 1, std::nullopt, true, false), turnos("a", 1, 2, true, false), 0},
        {"new match", std::nullopt, turnos("a", 1, std::nullopt, false, false), 0},
        {"new match over an existing one", turnos("a", 3, 4, true, true), turnos("a", 1, std::nullopt, false, false), 3},
        {"first race", turnos("a", 1, std::nullopt, false, false), turnos("a", 1, std::nullopt, true, false), 0},
        {"first race, never stored", std::nullopt, turnos("a", 1, std::nullopt, true, false), 0},
        {"first race over a later turn", turnos("a", 2, 3, true, false), turnos("a", 1, std::nullopt, true, false), 3},
        // Two players who created the match at once: neither first turn replaces the other.
        {"first race over the other creator's", criadoPor(turnos("a", 1, std::nullopt, true, false), "222"),
         criadoPor(turnos("a", 1, std::nullopt, true, false), "111"), 3},
        {"first race of the same creator", criadoPor(turnos("a", 1, std::nullopt, false, false), "111"),
         criadoPor(turnos("a", 1, std::nullopt, true, false), "111"), 0},
        {"new match item without the opponent's run", criadoPor(turnos("a", 1, std::nullopt, true, false), "222"),
         semCorridaDoOponente(turnos("a", 1, std::nullopt, false, false)), 3},
    };
    int n = 0;
    for (auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Every case gets its own id, t0, t1 and so on, replacing the "a" or other id in the
        // table. Otherwise an item left by one case would decide the condition of the next.
        const std::string id = "t" + std::to_string(n++);
        if (caso.guardado) {
            (*caso.guardado)["id"] = id;
            // The starting item is stored with the condition off, because the condition would
            // refuse many of these states as a first write.
            ASSERT_EQ(DynamoGameSessionDao::put(id, md5(id), comoItem(*caso.guardado), "", false, false), 0);
        }
        caso.escrito["id"] = id;
        EXPECT_EQ(DynamoGameSessionDao::put(id, md5(id), comoItem(caso.escrito), "", true, false), caso.resultado);
        // A refused write must also leave the stored item alone. In "run added, opponent moved"
        // the cloud holds ltn 4 and the write carries 5, so 4 has to remain.
        EXPECT_EQ(ltn(id), caso.resultado == 0 ? caso.escrito["ltn"] : caso.guardado ? (*caso.guardado)["ltn"] : "none");
        // Without the condition the write always goes through.
        EXPECT_EQ(DynamoGameSessionDao::put(id, md5(id), comoItem(caso.escrito), "", false, false), 0);
    }
    // The table shows this same item, ltn 5 and ctn 6 without a run, passing over a stored ltn of
    // 4. With the second argument true the expected value becomes 5, the item's own ltn.
    EXPECT_TRUE(DynamoGameSessionDao::condicaoDoPut(comoItem(turnos("x", 5, 6, true, false)), true).at("ltn").value ==
                V::string("5"))
        << "replacing the last run expects the turn itself";
}

TEST_F(GameTables, CommentUpdatesExpectTheirTurn) {
    ASSERT_EQ(DynamoGameSessionDao::put("c", md5("c"), comoItem(turnos("c", 4, 5, true, false)), "", false, false), 0);
    GenericDynamoRequest velho("c", md5("c"), GenericDynamoRequest::kComments,
                               ItemAttributes{{"ltn", "3"}, {"ltccm", "old turn"}}, 0);
    // The ltn in a comment request is the turn it expects to find. The cloud holds 4 and this one
    // says 3, so it is refused; the 3 compared here is the result code, not the turn.
    EXPECT_EQ(DynamoGameSessionDao::update("c", md5("c"), velho.getDynamoPropertiesDictionaryToUpdate()), 3);
    // The right turn, together with an empty comment for ctocm: an empty text must not make the
    // whole update fail.
    GenericDynamoRequest certo("c", md5("c"), GenericDynamoRequest::kComments,
                               ItemAttributes{{"ltn", "4"}, {"ltccm", "boa!"}, {"ctocm", ""}}, 0);
    EXPECT_EQ(DynamoGameSessionDao::update("c", md5("c"), certo.getDynamoPropertiesDictionaryToUpdate()), 0);
    EXPECT_EQ(*DynamoGameSessionDao::selectWithGameId("c")->at("ltccm").s, "boa!");
    EXPECT_EQ(DynamoGameSessionDao::deleteItem("c", md5("c")), 0);
    EXPECT_FALSE(DynamoGameSessionDao::selectWithGameId("c"));
}

TEST_F(GameTables, ABatchReadOf250MatchesReturnsEveryOne) {
    // Items of about 12 KB: more than 1 MB for a hundred, so answers come back with unprocessed keys.
    auto db = AmazonClientManager::ddb();
    std::vector<std::string> oponentes;
    // Runs from 2 to 251, which gives 250 opponents and skips "1", the player himself.
    for (int i = 2; i < 252; ++i) {
        const std::string outro = std::to_string(i);
        const std::string id = MultiplayerUtils::getTableItemKey("1", outro);
        // Written straight through the client with only the attributes this test needs. The id
        // must come from getTableItemKey, since the batch read builds its keys from the opponent
        // list in the same way.
        db->putItem(DynamoGameSessionDao::kTabela,
                    {{"id", V::string(id)}, {"md5", V::string(md5(id))}, {"ltcd", V::string(std::string(12000, 'r'))}});
        oponentes.push_back(outro);
    }
    const auto lote = DynamoGameSessionDao::selectGamesFromGameList(oponentes, "1");
    ASSERT_TRUE(lote);
    // Counts distinct ids, so a match returned twice while unprocessed keys are asked for again
    // cannot hide one that is missing.
    std::set<std::string> ids;
    for (const auto& item : *lote) ids.insert(*item.at("id").s);
    EXPECT_EQ(ids.size(), 250u);
}

TEST_F(GameTables, OpponentSetsTokensAndCounters) {
    EXPECT_EQ(DynamoUserDao::associateOpponent("10", "20"), 0);
    EXPECT_EQ(DynamoUserDao::associateOpponent("10", "30"), 0);
    // Adding the same opponent again succeeds and changes nothing, as the list below still holds
    // 20 once.
    EXPECT_EQ(DynamoUserDao::associateOpponent("10", "20"), 0);
    auto ops = DynamoUserDao::findOpponentIds("10");
    ASSERT_TRUE(ops);
    // The ids come from a set, whose order means nothing, so they are sorted before the
    // comparison.
    std::sort(ops->begin(), ops->end());
    EXPECT_EQ(*ops, (std::vector<std::string>{"20", "30"}));
    EXPECT_EQ(DynamoUserDao::diassociateBaseId("10", "20"), 0);
    EXPECT_EQ(DynamoUserDao::findOpponentIds("10"), std::vector<std::string>{"30"});
    EXPECT_EQ(DynamoUserDao::associateOpponent("10", "10"), 2) << "a player is not his own opponent";
    EXPECT_EQ(DynamoUserDao::findOpponentIds("10"), std::vector<std::string>{"30"});
    // Asking about an unknown player must not create him either; checkIfUserExists still says no
    // two lines below.
    EXPECT_EQ(DynamoUserDao::findOpponentIds("nobody"), std::vector<std::string>{}) << "empty, not nothing";
    EXPECT_TRUE(DynamoUserDao::checkIfUserExists("10"));
    EXPECT_FALSE(DynamoUserDao::checkIfUserExists("nobody"));

    // Device tokens, also under the country's own set.
    auto dispositivo = platform::DeviceProfile::current();
    dispositivo.countryCode = "US";
    platform::DeviceProfile::setCurrent(dispositivo);
    PushNotificationManager push;
    // Must come before the token is stored: with "all" in the list, the country set dts_US is
    // filled beside dts.
    push.setValues(platform::Json{{"specific_country_codes_to_send_push", {"all"}}}, "PushNotifications");
    const std::string token(64, 'a');
    // The blank and the tab around the token must be trimmed, because the sets below hold the bare
    // 64 characters.
    DynamoUserDao::associateFacebookId("10", " " + token + "\t");
    // An upper-case token and lengths of 63 and 65 are refused. They are also passed to
    // associateFacebookId, so the exact set comparison below proves that none was stored.
    for (const std::string& ruim : {std::string(64, 'A'), std::string(63, 'a'), std::string(65, 'a')}) {
        EXPECT_FALSE(DynamoUserDao::validateDeviceToken(ruim));
        DynamoUserDao::associateFacebookId("10", ruim);
    }
    auto item = AmazonClientManager::ddb()->query(DynamoUserDao::kTabela, V::string("10"));
    ASSERT_EQ(item.items.size(), 1u);
    EXPECT_EQ(item.items[0].at("dts"), V::stringSet({token}));
    EXPECT_EQ(item.items[0].at("dts_US"), V::stringSet({token}));
    DynamoUserDao::disassociateFacebookId("10", token);
    item = AmazonClientManager::ddb()->query(DynamoUserDao::kTabela, V::string("10"));
    // DynamoDB keeps no empty sets, so removing the last token removes the attribute itself. Code
    // that reads dts must expect it to be absent.
    EXPECT_FALSE(item.items[0].contains("dts"));
    push.setValues(platform::Json::object(), "PushNotifications");
    EXPECT_FALSE(MultiplayerGameState::countryCodeForPush()) << "a section without the list files under no country";

    // Counters and the ranking value.
    EXPECT_EQ(DynamoUserDao::getPoorPlayerIndicator("10"), 0);
    DynamoUserDao::increasePoorPlayerCount("10");
    DynamoUserDao::increasePoorPlayerCount("10");
    EXPECT_EQ(DynamoUserDao::getPoorPlayerIndicator("10"), 2);
    DynamoUserDao::increaseValue(5, "lose3", "10");
    DynamoUserDao::increaseValue(-2, "lose3", "10");
    // 5 and then -2 are added to a counter that did not exist, giving 3. A counter never written
    // reads as -1, unlike the poor-player count, which starts at 0.
    EXPECT_EQ(DynamoUserDao::getIndicator("lose3", "10"), 3);
    EXPECT_EQ(DynamoUserDao::getIndicator("other", "10"), -1);
    // Two kinds of missing value: -1 for a player who exists without a ranking, -2 for an unknown
    // player. The list version further down leaves the unknown player out instead.
    EXPECT_EQ(DynamoUserDao::getGeneralRankingValueForFacebookId("10"), -1);
    EXPECT_EQ(DynamoUserDao::getGeneralRankingValueForFacebookId("nobody"), -2);
    DynamoUserDao::setGeneralRankingValue(42, "10");
    DynamoUserDao::setGeneralRankingValue(7, "20");
    EXPECT_EQ(DynamoUserDao::getGeneralRankingValueForFacebookId("10"), 42);
    EXPECT_EQ(DynamoUserDao::getGeneralRankingValueForListOfUsers({"10", "20", "nobody"}),
              (std::map<std::string, int>{{"10", 42}, {"20", 7}}));
    EXPECT_TRUE(avisos().empty());
}

TEST_F(GameTables, PushRequestsReachTheQueueAsJson) {
    const User ana("100", "Ana"), bia("200", std::nullopt);
    // The types map to nudge, challenge, newuser and, for 5, challenge again. The expected output
    // below relies on this order of sending.
    for (int tipo : {0, 1, 2, 5}) {
        const auto mensagem = SQSUtilities::mensagemDePush(&ana, &bia, tipo);
        ASSERT_TRUE(mensagem);
        SQSUtilities::sendPushNotification(*mensagem);
    }
    // Without a recipient there is no message at all, so these two calls add nothing to the queue.
    EXPECT_FALSE(SQSUtilities::mensagemDePush(&ana, nullptr, 1));
    EXPECT_FALSE(SQSUtilities::mensagemDePush(&ana, &*std::make_unique<User>("", "X"), 1)) << "no recipient id";

    // Python parses twice, first the list of messages and then the JSON text in each Body. Sorting
    // the pairs makes the output independent of the key order.
    const auto lido = testsupport::runPython(R"PY(
import json, sys
for m in json.loads(sys.argv[1]):
    body = json.loads(m['Body'])
    print(sorted(body.items()))
)PY",
                                             {cloud.command({"queue", SQSUtilities::kFilaDePush})});
    // The part common to all four bodies: fu is the recipient's id, and fn is filled although bia
    // was built without a name.
    const std::string comum = "('fn', 'Zuziza Varoz'), ('fu', '200'), ";
    EXPECT_EQ(lido.output, "[" + comum + "('mt', 'nudge'), ('sn', 'Ana')]\n[" + comum +
                               "('mt', 'challenge'), ('sn', 'Ana')]\n[" + comum + "('mt', 'newuser'), ('sn', 'Ana')]\n[" +
                               comum + "('mt', 'challenge'), ('sn', 'Ana')]\n");
    // Only the cloud's push relay takes them off: the game's own credentials may not.
    auto sqs = AmazonClientManager::sqs();
    const auto url = AmazonClientManager::queueUrl(SQSUtilities::kFilaDePush);
    // The refusal must arrive as an exception; a receive that returns normally is itself the
    // failure, even with no message in the answer.
    try {
        sqs->receiveMessage(url);
        ADD_FAILURE() << "a device received a push request";
    } catch (const platform::CloudServiceError& e) {
        EXPECT_EQ(e.errorName(), "AccessDenied");
    }
    // Still four: neither listing the queue nor the refused receive took a message away.
    EXPECT_EQ(platform::parseJson(cloud.command({"queue", SQSUtilities::kFilaDePush}))->size(), 4u);
}

}  // namespace
