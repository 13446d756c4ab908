// Queued match writes whose turn condition fails against a real vantoro-cloud: none is lost or
// silently dropped. A new match over an old ended one, a delete of a match nobody raced and a
// delete right after a turn rolled reach the cloud; a match created and deleted offline stays
// deleted; a turn sent again after a crash is there once; two players who created the match at
// once keep both first runs when they fit and the loser is told when they do not; a comment whose turn moved on lands on the newer turn; a write
// queued while the cloud was down goes out when it is back; a device clock far ahead is mended.
#include "sync_fixture.h"

namespace {

class WriteConflicts : public SyncTest {};

TEST_F(WriteConflicts, ANewMatchReplacesTheOldEndedMatchOfTheSamePlayers) {
    auto velho = partida(kOutro, kEu, 2, kOutro);
    corre(*velho, 30.0f);
    velho->minorTurn->turn = 4;
    velho->setStatus(false);
    naNuvem(*velho);

    auto novo = partida(kEu, kOutro, 5, kEu);
    EXPECT_TRUE(logica().createGame(*novo, &sincronizador()));
    assenta();
    const auto lido = daNuvem(id());
    ASSERT_TRUE(lido);
    EXPECT_TRUE(lido->isActive);
    EXPECT_EQ(lido->creatorUser.getUserId(), kEu);
    EXPECT_EQ(lido->minorTurn->turn, 1);
    EXPECT_EQ(lido->minorTurn->getLevel(), 5);
    EXPECT_FALSE(lido->biggerTurn);
    EXPECT_EQ(pendentes(), 0u);
    EXPECT_TRUE(avisos().empty());
}

TEST_F(WriteConflicts, DeletesOfAnUnracedMatchAndOfAMatchThatJustRolledReachTheCloud) {
    struct Case {
        const char* nome;
        int voltas;  // turns completed before the delete
    } casos[] = {{"nobody raced", 0}, {"a turn just rolled", 2}};
    for (const Case& caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto jogo = partida(kEu, kOutro, 3, kEu);
        for (int volta = 0; volta < caso.voltas; ++volta) {
            // Each completed turn: the opener races, then the other, and the turn rolls.
            jogo->isUserCreator = !jogo->isUserCreator;
            corre(*jogo, 40.0f);
            jogo->isUserCreator = !jogo->isUserCreator;
            corre(*jogo, 41.0f);
        }
        naNuvem(*jogo);
        ASSERT_EQ(daNuvem(id())->minorTurn->turn, std::max(1, caso.voltas));
        jogo->setStatus(false);
        logica().deleteGame(*jogo, &sincronizador());
        assenta();
        const auto lido = daNuvem(id());
        ASSERT_TRUE(lido);
        EXPECT_FALSE(lido->isActive) << "the delete reached the cloud";
        EXPECT_EQ(lido->minorTurn->turn, std::max(1, caso.voltas)) << "with the turns it had";
        const auto oponentes = DynamoUserDao::findOpponentIds(kEu);
        ASSERT_TRUE(oponentes);
        EXPECT_TRUE(oponentes->empty()) << "both unlinked";
        EXPECT_EQ(pendentes(), 0u);
    }
}

TEST_F(WriteConflicts, AMatchCreatedAndDeletedOfflineBeforeAnyoneRacedItStaysDeleted) {
    cloud.stop();
    auto jogo = partida(kEu, kOutro, 3, kEu);
    jogos().replaceGame(jogo);  // as a new match joins the list
    ASSERT_TRUE(logica().createGame(*jogo, &sincronizador()));
    jogos().deleteGame(jogo);
    assenta();
    ASSERT_EQ(pendentes(), 6u) << "the new match's writes, then the delete's";
    ASSERT_TRUE(cloud.start(true));
    sincronizador().syncSendAllPendingUploadsByUserId(kEu);
    assenta();
    EXPECT_EQ(pendentes(), 0u);
    EXPECT_TRUE(jogos().gameList().empty()) << "the deleted match is not back on the list";
    const auto lido = daNuvem(id());
    EXPECT_TRUE(!lido || !lido->isActive) << "nor active in the cloud";
    EXPECT_TRUE(MultiplayerDBManager::sharedMultiplayerDBManager().selectAllMultiplayerGamesUserId(kEu).empty());
    jogos().trySyncAllGames();
    assenta();
    EXPECT_TRUE(jogos().gameList().empty()) << "a synchronisation leaves it out as well";
}

TEST_F(WriteConflicts, ATurnSentAgainAfterACrashIsInTheCloudOnce) {
    // The opponent raced the first turn; the player completes it (and opens turn 2) and races
    // turn 2 at once: two queued writes.
    auto jogo = partida(kOutro, kEu, 3, kOutro);
    corre(*jogo, 40.0f);
    naNuvem(*jogo);
    auto meu = daNuvem(id());
    corre(*meu, 38.0f);
    logica().updateGame(*meu, false);
    corre(*meu, 55.0f);
    logica().updateGame(*meu, false);
    const auto escritas = MultiplayerDBManager::sharedMultiplayerDBManager().selectAllPendingUploadsByUserId(kEu);
    ASSERT_EQ(escritas.size(), 2u);
    ASSERT_TRUE(logica().uploadAllGamesInDBByUserId(kEu, &sincronizador()));
    const auto antes = DynamoGameSessionDao::selectWithGameId(id());
    ASSERT_TRUE(antes);
    // The game ended before it could delete its pending writes: they go out again.
    for (const auto& escrita : escritas) MultiplayerDBManager::sharedMultiplayerDBManager().insertPendingUpload(*escrita, kEu);
    EXPECT_TRUE(logica().uploadAllGamesInDBByUserId(kEu, &sincronizador()));
    assenta();
    const auto depois = DynamoGameSessionDao::selectWithGameId(id());
    ASSERT_TRUE(depois);
    auto semHora = [](platform::CloudItem item) {
        item.erase("ua");
        return item;
    };
    EXPECT_EQ(semHora(*depois), semHora(*antes)) << "the same turns, the same wins";
    const auto lido = daNuvem(id());
    EXPECT_EQ(lido->getMyWins(), 1);
    EXPECT_EQ(lido->minorTurn->turn, 1);
    EXPECT_EQ(lido->biggerTurn->turn, 2);
    EXPECT_EQ(pendentes(), 0u);
    EXPECT_TRUE(avisos().empty());
}

TEST_F(WriteConflicts, TwoPlayersCreatingTheMatchAtOnceKeepBothRunsOrTheLoserIsTold) {
    struct Case {
        const char* nome;
        int faseDoOutro;
        bool ambas;
    } casos[] = {{"the same level: both first runs kept", 4, true}, {"another level: the other's run kept", 6, false}};
    for (const Case& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fluxo.clear();
        // The other player's device created the match and raced it first.
        auto dele = partida(kOutro, kEu, caso.faseDoOutro, kOutro);
        dele->finishedRace(42.0f, corridaDe(100), 3, std::nullopt, false);
        naNuvem(*dele);
        // Meanwhile this device created it too, raced its own first turn, and sends both writes.
        auto meu = partida(kEu, kOutro, 4, kEu);
        logica().createGame(*meu, &sincronizador());
        meu->finishedRace(39.5f, corridaDe(90), 0, std::nullopt, false);
        logica().updateGame(*meu, false);
        logica().uploadAllGamesInDBByUserId(kEu, &sincronizador());
        assenta();

        const auto nuvem = daNuvem(id());
        ASSERT_TRUE(nuvem);
        EXPECT_EQ(nuvem->creatorUser.getUserId(), kOutro) << "the match that got there first stays";
        EXPECT_EQ(nuvem->minorTurn->creatorPoints.size(), 100u) << "with the other's run";
        EXPECT_FLOAT_EQ(nuvem->minorTurn->creatorTime, 42.0f);
        if (caso.ambas) {
            EXPECT_EQ(nuvem->minorTurn->oponnentPoints.size(), 90u) << "the player's run raced into it";
            EXPECT_EQ(nuvem->getMyWins(), 1) << "39.5 s against 42 s";
            ASSERT_TRUE(nuvem->biggerTurn) << "and the turn rolled";
            EXPECT_EQ(nuvem->biggerTurn->turnCreatorId, kEu);
            EXPECT_TRUE(avisos().empty());
        } else {
            EXPECT_TRUE(nuvem->minorTurn->oponnentPoints.empty());
            ASSERT_EQ(avisos().size(), 1u) << "the player is told";
            EXPECT_EQ(avisos()[0].first, "Game changed");
        }
        const auto local = guardado(id());
        ASSERT_TRUE(local);
        EXPECT_EQ(SerializedClassesHelper::createDictionaryFromGame(*local).at("ltcd"),
                  SerializedClassesHelper::createDictionaryFromGame(*nuvem).at("ltcd"))
            << "the local copy is the cloud's";
        EXPECT_EQ(pendentes(), 0u);
        ASSERT_EQ(DynamoGameSessionDao::deleteItem(id(), *MultiplayerUtils::md5FromString(id())), 0);
    }
}

TEST_F(WriteConflicts, ACommentWhoseTurnMovedOnLandsOnTheNewerTurn) {
    auto jogo = partida(kEu, kOutro, 3, kEu);
    corre(*jogo, 40.0f);  // the player raced turn 1 and comments on it
    auto comentario = jogo->copiaInteira();
    comentario->updateComment("boa corrida!");
    logica().updateGameComments(*comentario, nullptr);
    // Before the comment went out, turn 1 was completed and turn 2 raced by both (the player
    // on another device): the cloud's previous turn is 2 now.
    jogo->isUserCreator = false;
    corre(*jogo, 41.0f);
    corre(*jogo, 37.0f);
    jogo->isUserCreator = true;
    corre(*jogo, 44.0f);
    naNuvem(*jogo);
    ASSERT_EQ(daNuvem(id())->minorTurn->turn, 2);
    EXPECT_TRUE(logica().uploadAllGamesInDBByUserId(kEu, &sincronizador()));
    const auto lido = daNuvem(id());
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->minorTurn->creatorComments, "boa corrida!") << "on the turn the player raced last";
    EXPECT_EQ(pendentes(), 0u);
}

TEST_F(WriteConflicts, AWriteQueuedWhileTheCloudIsDownGoesOutWhenItIsBack) {
    jogadaComANuvemParada();
    EXPECT_FALSE(logica().uploadAllGamesInDBByUserId(kEu, &sincronizador()));
    EXPECT_EQ(pendentes(), 1u) << "kept, with no failure counted";
    EXPECT_EQ(MultiplayerDBManager::sharedMultiplayerDBManager().selectAllPendingUploadsByUserId(kEu)[0]->errorCount, 0);
    EXPECT_TRUE(logica().isNotSyncronized(id()));
    ASSERT_TRUE(cloud.start(true));
    EXPECT_TRUE(logica().uploadAllGamesInDBByUserId(kEu, &sincronizador()));
    EXPECT_EQ(daNuvem(id())->minorTurn->creatorPoints.size(), 120u);
    EXPECT_EQ(pendentes(), 0u);
}

TEST_F(WriteConflicts, ADeviceClockFarAheadIsMendedAndTheWriteGoesOut) {
    ASSERT_TRUE(DynamoUserDao::findOpponentIds(kEu));  // the device's credentials, while its clock is right
    const double setAt = agoraDeVerdade();
    relogio.set(setAt + 20 * 60);  // then 20 minutes fast: "not yet current" to the cloud
    auto jogo = partida(kEu, kOutro, 3, kEu);
    EXPECT_TRUE(logica().createGame(*jogo, &sincronizador()));
    // The skew is measured from the cloud's Date (whole seconds) against the stopped device clock:
    // 20 minutes behind, less the wall time the write took, however long a busy machine made it.
    const double elapsed = agoraDeVerdade() - setAt;
    EXPECT_EQ(pendentes(), 0u) << "the first upload went through";
    EXPECT_TRUE(daNuvem(id()));
    EXPECT_GE(platform::cloudClockSkew(), -20 * 60 - 2);
    EXPECT_LE(platform::cloudClockSkew(), -20 * 60 + elapsed + 2);
}

}  // namespace
