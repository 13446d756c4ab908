// The synchroniser and the game-session logic against a real vantoro-cloud: a full
// synchronisation in batches with its progress, wins total and end; the stored matches handed
// out first once a run; a new match's writes in order, kept while offline; the road of a turn
// from the finished race to the cloud and the challenge push; push requests; creating a match
// with an existing, an unknown and a new player; a guest's matches moved to Facebook.
#include <mutex>

#include "Multiplayer/DynamoDao.h"
#include "Multiplayer/DynamoUserDao.h"
#include "Multiplayer/SQSUtilities.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "base/SharedHook.h"
#include "platform/net/reachability.h"
#include "support/python.h"
#include "sync_fixture.h"

namespace {

// What a full synchronisation told its delegate, in order (its calls come on the queue).
class Recorder : public GameLevelManagerReceiveGameDelegate {
public:
    void handleReceiveGame(std::shared_ptr<MultiplayerGame> game, const std::string&) override { anota("game " + game->getGameId()); }
    void handleRemoveGamesWithoutOponnent(const std::vector<std::string>& ids) override {
        anota("opponents " + std::to_string(ids.size()));
    }
    void handleTotalWins(int wins) override { anota("wins " + std::to_string(wins)); }
    void handleUpdateInterface(int done, int total, const std::string&) override {
        anota("progress " + std::to_string(done) + "/" + std::to_string(total));
    }
    void handleFinishedSyncingForUserId(const std::string&) override { anota("finished"); }
    std::vector<std::string> lista() {
        std::lock_guard trava(lock_);
        return eventos_;
    }
    std::vector<std::string> sem(const char* prefixo) {
        std::vector<std::string> resto;
        for (const auto& e : lista())
            if (!e.starts_with(prefixo)) resto.push_back(e);
        return resto;
    }

private:
    void anota(std::string e) {
        std::lock_guard trava(lock_);
        eventos_.push_back(std::move(e));
    }
    std::mutex lock_;
    std::vector<std::string> eventos_;
};

class Synchroniser : public SyncTest {
protected:
    Synchroniser() : SyncTest({"--no-push-relay"}) {}

    std::vector<platform::Json> pushes() {
        std::vector<platform::Json> lista;
        const auto fila = platform::parseJson(cloud.command({"queue", SQSUtilities::kFilaDePush}));
        for (const auto& m : *fila) lista.push_back(*platform::parseJson(m["Body"].get<std::string>()));
        return lista;
    }
};

TEST(SynchroniserBatches, BatchesHoldATenthOfTheOpponentsFromFourToTwentyFive) {
    for (auto [n, tamanho] : {std::pair{0, 4}, {9, 4}, {49, 4}, {100, 10}, {249, 24}, {250, 25}, {1000, 25}})
        EXPECT_EQ(GameSyncronizer::batchSize(n), tamanho) << n;
}

TEST_F(Synchroniser, ASynchronisationComesInBatchesThenTheWinsTotalAndTheEnd) {
    int vitorias = 0;
    for (int i = 1; i <= 9; ++i) {
        const std::string outro = std::to_string(200 + i);
        auto jogo = partida(kEu, outro, 2, kEu);
        corre(*jogo, 40.0f);
        jogo->isUserCreator = false;
        corre(*jogo, i % 2 ? 45.0f : 35.0f);  // the opponent wins the even ones
        vitorias += i % 2;
        naNuvem(*jogo);
    }
    Recorder gravador;
    sincronizador().syncAllGames(kEu, &gravador);
    assenta();
    EXPECT_EQ(gravador.sem("game "),
              (std::vector<std::string>{"opponents 9", "progress 0/0", "progress 4/9", "progress 8/9", "progress 9/9",
                                        "wins " + std::to_string(vitorias), "finished", "progress 0/0"}));
    EXPECT_EQ(gravador.lista().size(), 17u) << "nine matches";
    EXPECT_TRUE(GameSyncronizer::checkIfSynchronizedGameDataAtLeastOneTime());
    EXPECT_TRUE(guardado(MultiplayerUtils::getTableItemKey(kEu, "205"))) << "each stored locally";
}

TEST_F(Synchroniser, StoredMatchesComeFirstOnceARunAndNoOpponentsEndAtOnce) {
    for (const char* outro : {"201", "202", "203"})
        MultiplayerDBManager::sharedMultiplayerDBManager().insertMultiplayerGame(*partida(kEu, outro, 1, kEu));
    Recorder primeiro;
    sincronizador().syncAllGames(kEu, &primeiro);
    assenta();
    // The cloud knows no opponents: the stored matches were shown, then dropped with them.
    EXPECT_EQ(primeiro.lista(), (std::vector<std::string>{"game 100_201", "game 100_202", "game 100_203", "progress 0/0",
                                                          "opponents 0", "progress 0/0", "finished", "progress 0/0"}));
    for (const char* outro : {"201"}) MultiplayerDBManager::sharedMultiplayerDBManager().insertMultiplayerGame(*partida(kEu, outro, 1, kEu));
    Recorder segundo;
    sincronizador().syncAllGames(kEu, &segundo);
    assenta();
    EXPECT_EQ(segundo.sem("progress"), (std::vector<std::string>{"opponents 0", "finished"})) << "straight to the cloud";
    GameSyncronizer::clearSynchronizedGameDataAtLeastOneTime();
    MultiplayerDBManager::sharedMultiplayerDBManager().insertMultiplayerGame(*partida(kEu, "201", 1, kEu));
    Recorder terceiro;
    sincronizador().syncAllGames(kEu, &terceiro);
    assenta();
    EXPECT_EQ(terceiro.lista().front(), "game 100_201") << "after a logout, first again";
}

TEST_F(Synchroniser, ANewMatchQueuesItsItemAndBothLinksInOrderAndKeepsThemOffline) {
    auto jogo = partida(kEu, kOutro, 3, kEu);
    EXPECT_FALSE(logica().createGame(*partida(kEu, kEu, 3, kEu), &sincronizador())) << "not against oneself";
    EXPECT_EQ(pendentes(), 0u);
    platform::Reachability::shared().setReachable(false);
    EXPECT_TRUE(logica().createGame(*jogo, &sincronizador()));
    const auto fila = MultiplayerDBManager::sharedMultiplayerDBManager().selectAllPendingUploadsByUserId(kEu);
    ASSERT_EQ(fila.size(), 3u);
    EXPECT_EQ(fila[0]->action, GenericDynamoRequest::kPut);
    EXPECT_EQ(fila[0]->attributtes->at("ltn"), "1");
    EXPECT_EQ(fila[1]->action, GenericDynamoRequest::kAssociate);
    EXPECT_EQ(fila[1]->hashKey + ">" + fila[1]->rangeKey, "100>200");
    EXPECT_EQ(fila[2]->hashKey + ">" + fila[2]->rangeKey, "200>100");
    EXPECT_TRUE(guardado(id())) << "stored locally all the same";
    EXPECT_EQ(logica().gameNotSyncronizedList(), (std::vector<std::string>{id(), kEu, kOutro})) << "every unsent write's key";
    // A batch read leaves out the opponent whose match has unsent writes.
    platform::Reachability::shared().setReachable(true);
    std::vector<std::string> amigos{kOutro, "300"};
    logica().getGamesOfUser(kEu, amigos);
    EXPECT_EQ(amigos, std::vector<std::string>{"300"});
    EXPECT_TRUE(logica().uploadAllGamesInDBByUserId(kEu, &sincronizador()));
    EXPECT_TRUE(logica().gameNotSyncronizedList().empty());
    EXPECT_EQ(*DynamoUserDao::findOpponentIds(kOutro), std::vector<std::string>{kEu});
    EXPECT_TRUE(daNuvem(id()));
}

TEST_F(Synchroniser, AFinishedRaceIsStoredThenSentWhenTheResultsAreLeftAndTheOpponentChallenged) {
    auto dele = partida(kOutro, kEu, 3, kOutro);
    corre(*dele, 40.0f);
    naNuvem(*dele);
    auto jogo = daNuvem(id());
    MultiplayerDBManager::sharedMultiplayerDBManager().insertMultiplayerGame(*jogo);  // as a synchronisation stores it
    jogos().replaceGame(jogo);
    jogos().setCurrentGame(jogo);
    jogos().finishedRace(38.0f, corridaDe(80), 2, std::nullopt, false);
    EXPECT_EQ(jogo->getMyWins(), 1) << "the win rule ran at once";
    ASSERT_TRUE(jogo->biggerTurn) << "and the next turn opened";
    assenta();
    EXPECT_EQ(pendentes(), 1u) << "stored, not sent";
    EXPECT_TRUE(daNuvem(id())->minorTurn->oponnentPoints.empty());
    // The player races the new turn at once, then leaves the result panel.
    jogos().finishedRace(50.0f, corridaDe(100), 2, std::nullopt, false);
    jogos().finishedViewingResults();
    assenta();
    EXPECT_EQ(pendentes(), 0u);
    const auto lido = daNuvem(id());
    EXPECT_EQ(lido->minorTurn->oponnentPoints.size(), 80u);
    EXPECT_EQ(lido->biggerTurn->oponnentPoints.size(), 100u);
    EXPECT_EQ(lido->getCurrentState(), 1);
    // One challenge: the write of turn 1 leaves the player to race turn 2, only turn 2's waits for the opponent.
    EXPECT_EQ(pushes(), (std::vector<platform::Json>{{{"fu", kOutro}, {"sn", "Ana L."}, {"fn", "Bia R."}, {"mt", "challenge"}}}));
}

// A turn's write while the cloud is away stays queued; it is tried again by itself after pauses
// that double from a second up to a minute (a few tries in ten minutes, not one a second), and
// goes out within a minute of the cloud's return without anything else asking.
TEST_F(Synchroniser, AWaitingWriteIsSentAgainWithAGrowingPauseUntilTheCloudAnswers) {
    jogadaComANuvemParada();
    fluxo.refreshesOfMainScreen = 0;  // each try ends with a refresh of the home screen
    sincronizador().syncSendAllPendingUploadsByUserId(kEu);
    assenta();
    std::vector<double> pausas;
    for (int segundo = 0; segundo < 600; ++segundo) {
        if (const double p = GameSyncronizer::nextResendPause(); pausas.empty() || p != pausas.back()) pausas.push_back(p);
        loop.advance(1);
        assenta();
    }
    EXPECT_EQ(pausas, (std::vector<double>{1, 2, 4, 8, 16, 32, 60}));
    EXPECT_GE(fluxo.refreshesOfMainScreen, 10);
    EXPECT_LE(fluxo.refreshesOfMainScreen, 16);
    EXPECT_EQ(pendentes(), 1u);
    ASSERT_TRUE(cloud.start(true));
    for (int segundo = 0; segundo < 60 && pendentes() > 0; ++segundo) {
        loop.advance(1);
        assenta();
    }
    EXPECT_EQ(pendentes(), 0u) << "sent within a minute of the cloud's return";
    EXPECT_EQ(daNuvem(id())->minorTurn->creatorPoints.size(), 120u);
    EXPECT_EQ(GameSyncronizer::nextResendPause(), 0) << "no more tries";
}

// A turn sent at once and watched: its watcher hears after each upload of the queue that it
// waits, then that it was sent, and nothing after that. A watched turn whose write the cloud
// refuses for good on its last try is given up: lost.
TEST_F(Synchroniser, AWatchedTurnIsToldAfterEachUploadThatItWaitsUntilItIsSentOrLost) {
    using TurnState = GameSyncronizer::TurnState;
    std::vector<TurnState> estados;
    const auto conta = [&](TurnState e) { estados.push_back(e); };
    jogadaComANuvemParada();
    sincronizador().syncSendTurn(kEu, id(), conta);
    assenta();
    EXPECT_EQ(estados, std::vector<TurnState>{TurnState::Waiting});
    sincronizador().syncSendAllPendingUploadsByUserId(kEu);  // the next try
    assenta();
    EXPECT_EQ(estados, (std::vector<TurnState>{TurnState::Waiting, TurnState::Waiting}));
    ASSERT_TRUE(cloud.start(true));
    sincronizador().syncSendAllPendingUploadsByUserId(kEu);
    assenta();
    EXPECT_EQ(estados, (std::vector<TurnState>{TurnState::Waiting, TurnState::Waiting, TurnState::Sent}));
    EXPECT_TRUE(daNuvem(id()));
    sincronizador().syncSendAllPendingUploadsByUserId(kEu);
    assenta();
    EXPECT_EQ(estados.size(), 3u) << "nothing once sent";

    // An item larger than the cloud takes, on the write's fourth try.
    estados.clear();
    const std::string outro = MultiplayerUtils::getTableItemKey(kEu, "300");
    GenericDynamoRequest grande(outro, *MultiplayerUtils::md5FromString(outro), GenericDynamoRequest::kPut,
                                ItemAttributes{{"ltn", "1"}, {"ltcc", std::string(70000, 'x')}}, DynamoDao::kMaisErros);
    ASSERT_TRUE(MultiplayerDBManager::sharedMultiplayerDBManager().insertPendingUpload(grande, kEu));
    sincronizador().syncSendTurn(kEu, outro, conta);
    assenta();
    EXPECT_EQ(estados, std::vector<TurnState>{TurnState::Lost});
    EXPECT_EQ(pendentes(), 0u);
}

// A watched turn whose move the cloud's match could not keep is lost, never sent: the other
// player's first run, on another level, got into the cloud first; the match is gone from the
// cloud (nothing is left to read of it).
TEST_F(Synchroniser, AWatchedTurnWhoseMoveTheCloudCouldNotKeepIsLost) {
    using TurnState = GameSyncronizer::TurnState;
    struct Case {
        const char* nome;
        const char* outro;
        bool apagada;  // the match gone from the cloud; else the other's first run is there
    } casos[] = {{"the other's first run on another level", "201", false}, {"the match gone from the cloud", "202", true}};
    for (const Case& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string jogo = MultiplayerUtils::getTableItemKey(kEu, c.outro);
        auto meu = partida(kEu, c.outro, 4, kEu);
        if (c.apagada) {
            naNuvem(*meu);
        } else {
            auto dele = partida(c.outro, kEu, 6, c.outro);
            dele->finishedRace(42.0f, corridaDe(100), 3, std::nullopt, false);
            naNuvem(*dele);
        }
        corre(*meu, 39.5f);
        ASSERT_TRUE(logica().updateGame(*meu, false));
        if (c.apagada) ASSERT_EQ(DynamoGameSessionDao::deleteItem(jogo, *MultiplayerUtils::md5FromString(jogo)), 0);
        std::vector<TurnState> estados;
        sincronizador().syncSendTurn(kEu, jogo, [&](TurnState e) { estados.push_back(e); });
        assenta();
        EXPECT_EQ(estados, std::vector<TurnState>{TurnState::Lost});
        EXPECT_EQ(pendentes(), 0u);
    }
}

// Offline with credentials that ran out, a waiting write tries again and again (here every five
// seconds, for ten minutes): the player hears "Problem connecting" once, not once every twenty
// problems; after the cloud answered again, the next outage is told again.
TEST_F(Synchroniser, AnOfflinePlayerWhoseCredentialsRanOutHearsOfItOnceAnOutageWhileAWriteWaits) {
    // The longest pause five seconds, a minute again at the end.
    struct Pauses {
        testsupport::TempDir pasta;
        explicit Pauses(int maior) { escreve(maior); }
        ~Pauses() { escreve(GameSyncronizer::kLongestResendPause); }
        void escreve(double maior) {
            testsupport::writeFile(pasta.path() / "s.json",
                                   platform::Json{{"cloudResendLongestPauseSeconds", maior}}.dump());
            EXPECT_TRUE(platform::Settings::shared().loadFile(pasta.path() / "s.json"));
        }
    } curtas(5);
    const auto expiraAsCredenciais = [] {
        AmazonKeyChainWrapper::storeValueInKeyChain("1000", AmazonKeyChainWrapper::itemName("AWSExpirationDate"));
    };
    const auto problemas = [&] {
        int n = 0;
        for (const auto& aviso : avisos()) n += aviso.first == "Problem connecting";
        return n;
    };
    jogadaComANuvemParada();
    expiraAsCredenciais();
    sincronizador().syncSendAllPendingUploadsByUserId(kEu);
    assenta();
    for (int segundo = 0; segundo < 600; ++segundo) {
        loop.advance(1);
        assenta();
    }
    EXPECT_GE(AmazonClientManager::problemCount(), 100) << "it kept trying";
    EXPECT_EQ(problemas(), 1);
    EXPECT_EQ(pendentes(), 1u);

    ASSERT_TRUE(cloud.start(true));
    for (int segundo = 0; segundo < 60 && pendentes() > 0; ++segundo) {
        loop.advance(1);
        assenta();
    }
    EXPECT_EQ(pendentes(), 0u);
    const auto jogo = daNuvem(id());
    ASSERT_TRUE(jogo);
    cloud.stop();
    expiraAsCredenciais();
    logica().updateGame(*jogo, false);  // another write waits
    sincronizador().syncSendAllPendingUploadsByUserId(kEu);
    assenta();
    EXPECT_EQ(problemas(), 2) << "a new outage";
}

// The cloud away while a match was created: the match and its first turn, raced at once, are
// written one after the other when it is back, and the opponent is challenged once.
TEST_F(Synchroniser, AMatchCreatedWhileTheCloudWasAwayChallengesTheOpponentOnceForItsFirstTurn) {
    cloud.stop();
    auto jogo = partida(kEu, kOutro, 3, kEu);
    jogos().replaceGame(jogo);
    ASSERT_TRUE(logica().createGame(*jogo, &sincronizador()));
    jogos().setCurrentGame(jogo);
    jogos().finishedRace(40.0f, corridaDe(80), 2, std::nullopt, false);
    assenta();
    ASSERT_EQ(pendentes(), 4u) << "the match, its links and the turn";
    ASSERT_TRUE(cloud.start(true));
    jogos().finishedViewingResults();
    assenta();
    EXPECT_EQ(pendentes(), 0u);
    EXPECT_EQ(daNuvem(id())->minorTurn->creatorPoints.size(), 80u);
    EXPECT_EQ(pushes(), (std::vector<platform::Json>{{{"fu", kOutro}, {"sn", "Ana L."}, {"fn", "Bia R."}, {"mt", "challenge"}}}));
}

TEST_F(Synchroniser, PushRequestsNameTheirKindAndStandInForMissingNames) {
    sincronizador().sendPush(User(kEu, ""), User(kOutro, ""), 0);
    sincronizador().sendPush(User(kEu, "Ana"), User(kOutro, "Bia"), 5);
    sincronizador().sendPush(User(kEu, "Ana"), User("", "Bia"), 1);  // no recipient: nothing
    assenta();
    EXPECT_EQ(pushes(), (std::vector<platform::Json>{
                            {{"fu", kOutro}, {"sn", "Zuziza Varoz"}, {"fn", "You"}, {"mt", "nudge"}},
                            {{"fu", kOutro}, {"sn", "Ana"}, {"fn", "Bia"}, {"mt", "challenge"}}}));
}

TEST_F(Synchroniser, CreatingAMatchWithAnExistingAnUnknownAndANewPlayer) {
    // Where the flow sends the player away from the multiplayer screens is the flow's own answer:
    // the game's flow, not the stand-in, is the models' hook here.
    MultiplayerFlowManager& fluxoDoJogo = MultiplayerFlowManager::sharedFlowManager();
    setHook<MultiplayerFlowHook>([&fluxoDoJogo]() -> MultiplayerFlowHook& { return fluxoDoJogo; });
    const auto avisos = [&] {
        loop.runOnce();
        return fluxoDoJogo.popUps;
    };
    naNuvem(*partida(kEu, kOutro, 3, kEu));
    DynamoUserDao::setGeneralRankingValue(0, "300");  // a player of the game, without matches
    jogos().replaceGame(daNuvem(id()));
    std::vector<std::string> respostas;
    auto anota = [&](const std::optional<SyncError>& e) { respostas.push_back(e ? e->domain : "created"); };

    jogos().tryToCreateGameWithUser(User(kOutro, "Bia"), anota);
    assenta();
    EXPECT_EQ(respostas, std::vector<std::string>{"Already has game with this user"});
    // The existing match is opened; away from the multiplayer screens the flow says where to play it.
    ASSERT_FALSE(avisos().empty());
    EXPECT_EQ(avisos().back().first, "Go to multiplayer");
    EXPECT_FALSE(jogos().getCurrentGame());

    jogos().tryToCreateGameWithUser(User("999", "Nobody"), anota);
    assenta();
    EXPECT_EQ(respostas.size(), 1u) << "an unknown player gets no completion";
    ASSERT_FALSE(avisos().empty());
    EXPECT_EQ(avisos().back(), (std::pair<std::string, std::string>{"Could not create game", "No user found."}));

    jogos().tryToCreateGameWithUser(User("300", "Cid"), anota);
    assenta();
    EXPECT_EQ(respostas.back(), "created");
    EXPECT_EQ(avisos().back().first, "New game") << "away from the multiplayer screens";
    ASSERT_EQ(jogos().gameList().size(), 2u);
    EXPECT_EQ(jogos().gameList().back()->getOtherUser().getUserId(), "300");
    EXPECT_TRUE(daNuvem(MultiplayerUtils::getTableItemKey(kEu, "300"))) << "written to the cloud";
    EXPECT_EQ(fluxoDoJogo.loadingCounter, 0) << "every loading overlay closed";
}

TEST_F(Synchroniser, AGuestsMatchesMoveToFacebookOrNothingMovesWhenOneCannotBeRead) {
    class Answer : public GameSyncronizerDelegate {
    public:
        void handleUserHasGames(bool) override {}
        void handleFinishedMigratingSucess(bool ok) override { resultado = ok; }
        std::optional<bool> resultado;
    } resposta;
    const User convidado("b7", "Guest_7"), facebook("555", "Ana Lima");
    ASSERT_FALSE(MultiplayerConfiguration::sharedMultiplayerConfiguration().hasSyncronizedAtLeastOnce());
    // One guest match in the cloud, and an opponent whose match is missing.
    naNuvem(*partida("b7", kOutro, 2, "b7"));
    ASSERT_EQ(DynamoUserDao::associateOpponent("b7", "301"), 0);
    sincronizador().requestMigrateGuest(convidado, facebook, &resposta);
    assenta();
    ASSERT_EQ(resposta.resultado, false);
    EXPECT_EQ(pendentes("555"), 0u) << "nothing moved";

    ASSERT_EQ(DynamoUserDao::diassociateBaseId("b7", "301"), 0);
    resposta.resultado.reset();
    std::vector<int> acoes;  // the cloud writes of the move, in order
    GameSyncronizer::setWriteProbe([&](int acao) { acoes.push_back(acao); });
    sincronizador().requestMigrateGuest(convidado, facebook, &resposta);
    assenta();
    GameSyncronizer::setWriteProbe(nullptr);
    ASSERT_EQ(resposta.resultado, true);
    // The converted match's put and links first, then the guest's unlinks and the delete of its item.
    using R = GenericDynamoRequest;
    EXPECT_EQ(acoes, (std::vector<int>{R::kPutUnconditional, R::kAssociate, R::kAssociate, R::kDissociate, R::kDissociate, R::kDelete}));
    EXPECT_EQ(pendentes("555"), 0u) << "every write sent";
    const std::string velho = MultiplayerUtils::getTableItemKey("b7", kOutro);
    const std::string novo = MultiplayerUtils::getTableItemKey("555", kOutro);
    EXPECT_FALSE(daNuvem(velho)) << "the guest's item is gone";
    EXPECT_EQ(daNuvem(novo, "555")->getCurrentUser().getUserId(), "555");
    EXPECT_EQ(*DynamoUserDao::findOpponentIds("555"), std::vector<std::string>{kOutro});
    // The guest's matches were read whole: the device has synchronised at least once, as the
    // configuration file says (read by plistlib).
    const auto lido = testsupport::runPython(
        "import plistlib, sys; print(plistlib.load(open(sys.argv[1], 'rb'))['hasSyncronizedAtLeastOnce'])",
        {MultiplayerConfiguration::filePath().string()});
    EXPECT_EQ(lido.output, "True\n");
}

}  // namespace
