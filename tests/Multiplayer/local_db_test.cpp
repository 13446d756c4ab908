// The device's multiplayer database: the file Python's sqlite3 reads, games and pending writes
// across restarts and a killed writer, the send order, the full game list, deletions with
// bound ids, expiry, the version-1 upgrade, the older folder, and damaged files kept aside.
#include <csignal>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "Multiplayer/SerializedClassesHelper.h"
#include "multiplayer_fixture.h"
#include "support/log_capture.h"
#include "support/python.h"

namespace fs = std::filesystem;

namespace {

// Fixture for the tests below. They reach the store through its singletons, and where a test must
// show what is really in the file it reads it from Python or after reinicia().
class LocalDB : public MultiplayerTest {
protected:
    // Looked up on each call: a reference kept from before reinicia() would name the instance that
    // was dropped.
    static MultiplayerDBManager& db() { return MultiplayerDBManager::sharedMultiplayerDBManager(); }
    // Closes the store as a quit would; the next use opens the file again.
    static void reinicia() {
        // Both singletons go. Were either kept, a later read could be answered from memory and
        // would prove nothing about the file.
        MultiplayerLocalDB::resetForTests();
        MultiplayerDBManager::resetForTests();
    }
    static std::string arquivo() { return MultiplayerLocalDB::MultiplayerLocalDBPath().string(); }

    // The script gets the file's path as sys.argv[1]. It reads through a connection of its own, so
    // it sees only what the store has committed.
    testsupport::ProcessResult python(const char* script) { return testsupport::runPython(script, {arquivo()}); }
};

// A match of `eu` against `outro`, seen by `eu`, with one raced sample.
std::shared_ptr<MultiplayerGame> jogo(const std::string& eu, const std::string& outro, bool ativo = true) {
    auto turno = std::make_shared<GameTurn>(1, 2, 1, 12.5f, 0.0f, eu, 1, 0);
    // Most of these fractions have no exact binary form, so an equal sample after a restart shows
    // that no digits were lost. The last value, 3, is the d_state that Python reads back.
    turno->creatorPoints = {DataPoints(0.1f, 0.2f, 0.3f, 0.4f, 33.3f, 3)};
    return std::make_shared<MultiplayerGame>(MultiplayerUtils::getTableItemKey(eu, outro), User(eu, "Eu Mesmo"),
                                             User(outro, "Outro"), turno, nullptr, true, 0, 0, ativo, 1, 0);
}

// A queued put for one game: the id is the hash key and its MD5 the range key. `ltn` tells writes
// of the same game apart: replacePendingUpload() overwrites a stored write with an equal one and
// adds a row for a different one.
GenericDynamoRequest pedido(const std::string& jogoId, const std::string& ltn = "1") {
    return GenericDynamoRequest(jogoId, *MultiplayerUtils::md5FromString(jogoId), GenericDynamoRequest::kPut,
                                ItemAttributes{{"id", jogoId}, {"ltn", ltn}}, 0);
}

// Joins key and row id, as in "a#1", so that one comparison checks the content, the order and the
// ids given.
std::vector<std::string> chaves(const PendingRequests& lista) {
    std::vector<std::string> out;
    for (const auto& p : lista) out.push_back(p->hashKey + "#" + std::to_string(p->genericId));
    return out;
}

}  // namespace

TEST_F(LocalDB, PythonReadsTheTablesColumnsAndRows) {
    ASSERT_TRUE(db().insertMultiplayerGame(*jogo("111", "222")));
    ASSERT_TRUE(db().insertPendingUpload(pedido("111_222"), "111"));
    EXPECT_EQ(MultiplayerLocalDB::MultiplayerLocalDBPath(),
              perfil.path() / "Library" / "Caches" / ".multiplayerDB" / "multiplayerDB.sqlite");

    // The columns picked from table_info are name, type, not-null and primary key: ('game_id',
    // 'TEXT', 0, 1) is a text primary key not declared NOT NULL. The game's blob must parse as
    // JSON, the pending write's as a keyed archive.
    const auto r = python(R"(
import sqlite3, sys, json, plistlib
c = sqlite3.connect(sys.argv[1])
for t in ('game_history', 'pending_uploads', 'multiplayer_info'):
    print(t, [(row[1], row[2], row[3], row[5]) for row in c.execute('PRAGMA table_info(%s)' % t)])
print('version', c.execute('SELECT MAX(schema_version) FROM multiplayer_info').fetchone()[0])
gid, owner, blob, ts = c.execute('SELECT game_id, facebookId, blob_string, timestamp FROM game_history').fetchone()
game = json.loads(blob)
print('game', gid, owner, game['g_id'], game['g_minorTurn']['t_creatorPoints'][0]['d_state'], ts)
pid, powner, pblob = c.execute('SELECT id, facebookId, blob_string FROM pending_uploads').fetchone()
archive = plistlib.loads(pblob)
print('pending', pid, powner, type(pblob).__name__, archive['$archiver'], 'gameDictionary' in archive['$objects'])
)");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The time column is REAL, so Python prints the fixture's noon as a float. It is cast to whole
    // seconds here and ".0" is added to match.
    const std::string esperado =
        "game_history [('game_id', 'TEXT', 0, 1), ('facebookId', 'TEXT', 1, 0), ('blob_string', 'TEXT', 1, 0), "
        "('timestamp', 'REAL', 0, 0)]\n"
        "pending_uploads [('id', 'INTEGER', 0, 1), ('facebookId', 'TEXT', 1, 0), ('blob_string', 'BLOB', 1, 0)]\n"
        "multiplayer_info [('schema_version', 'INTEGER', 0, 1)]\n"
        "version 2\n"
        "game 111_222 111 111_222 3 " + std::to_string(static_cast<long long>(meioDia())) + ".0\n"
        "pending 1 111 bytes NSKeyedArchiver True\n";
    EXPECT_EQ(r.output, esperado);
}

TEST_F(LocalDB, GamesAndPendingWritesSurviveARestart) {
    const auto original = jogo("111", "222");
    original->minorTurn->oponnentComments = "ok";
    ASSERT_TRUE(db().updateInsertMultiplayerGame(*original));
    for (const char* id : {"a", "b", "c"}) ASSERT_TRUE(db().insertPendingUpload(pedido(id), "111"));
    reinicia();

    // Starts as true, so that the false expected below can only have come from the call.
    bool expirou = true;
    auto lido = db().selectMultiplayerGameById("111_222", expirou);
    ASSERT_TRUE(lido);
    EXPECT_FALSE(expirou);
    EXPECT_EQ(lido->minorTurn->creatorPoints, original->minorTurn->creatorPoints) << "full single precision";
    EXPECT_EQ(lido->minorTurn->creatorTime, 12.5f);
    EXPECT_EQ(lido->minorTurn->oponnentComments, "ok");
    EXPECT_EQ(chaves(db().selectAllPendingUploadsByUserId("111")), (std::vector<std::string>{"a#1", "b#2", "c#3"}));
    // Copies the element out of the returned list, so it stays valid after that list is gone.
    const auto primeiro = db().selectAllPendingUploadsByUserId("111").front();
    EXPECT_EQ(primeiro->attributtes, pedido("a").attributtes);
    EXPECT_EQ(primeiro->rangeKey, *MultiplayerUtils::md5FromString("a"));
}

TEST_F(LocalDB, AWriterKilledMidWriteLeavesWholeRowsAndTheQueueInOrder) {
    // No db() call may be made in the parent before a fork in this loop: an SQLite connection must
    // not be carried into a child process.
    for (int rodada = 0; rodada < 3; ++rodada) {
        int canal[2];
        ASSERT_EQ(pipe(canal), 0);
        pid_t filho = fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            // Queues writes and rewrites a game as fast as it can, telling the parent after each
            // round, until it is killed.
            close(canal[0]);
            for (int i = 0;; ++i) {
                db().insertPendingUpload(pedido("g" + std::to_string(i), std::string(200, 'x')), "111");
                // Only seven opponents, 1000 to 1006, so from i = 7 on each round rewrites a
                // stored game. That is why at most 7 games are expected at the end.
                auto j = jogo("111", std::to_string(1000 + i % 7));
                // A long race makes a large row, so a half-written one would show as unreadable or
                // as a count other than 400.
                j->minorTurn->creatorPoints = corridaDe(400);
                db().updateInsertMultiplayerGame(*j);
                // _exit() leaves without running the exit handlers the child inherited from the
                // test process.
                if (write(canal[1], "+", 1) != 1) _exit(1);
            }
        }
        // With the parent's copy of the write end closed, a child that dies early makes read()
        // return 0 and fail the assertion, instead of blocking for ever.
        close(canal[1]);
        // Killed somewhere inside its next writes, after a few rounds.
        char lido;
        // Waits for 5, 12, then 19 rounds. The pipe buffers the marks, so the child may be further
        // on and the kill lands at no fixed point.
        for (int vez = 0; vez < 5 + 7 * rodada; ++vez) ASSERT_EQ(read(canal[0], &lido, 1), 1);
        kill(filho, SIGKILL);
        int estado = 0;
        // Reaping the child before the next round means that two writers never run at once. The
        // status then shows that it died by the signal and not through _exit(1).
        waitpid(filho, &estado, 0);
        close(canal[0]);
        EXPECT_TRUE(WIFSIGNALED(estado));
    }
    const auto integridade = python("import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute('PRAGMA integrity_check').fetchone()[0])");
    EXPECT_EQ(integridade.output, "ok\n");

    const auto pendentes = db().selectAllPendingUploadsByUserId("111");
    ASSERT_FALSE(pendentes.empty());
    // Ids run 1, 2, 3 and so on across all three writers: a killed insert leaves no gap, and the
    // next process carries on from what is stored.
    for (size_t i = 0; i < pendentes.size(); ++i) EXPECT_EQ(pendentes[i]->genericId, static_cast<int>(i) + 1);
    const auto jogos = db().selectAllMultiplayerGamesUserId("111");
    EXPECT_LE(jogos.size(), 7u);
    for (const auto& j : jogos) EXPECT_EQ(j->minorTurn->creatorPoints.size(), 400u);
    ASSERT_TRUE(db().insertPendingUpload(pedido("depois"), "111"));
    EXPECT_EQ(db().selectAllPendingUploadsByUserId("111").back()->genericId, static_cast<int>(pendentes.size()) + 1);
}

TEST_F(LocalDB, PendingWritesComeBackOldestFirstForTheirOwnPlayer) {
    for (const char* id : {"a", "b", "c"}) db().insertPendingUpload(pedido(id), "111");
    // The guest's write gets id 4, not 1: ids come from one sequence shared by all the players of
    // the file.
    db().insertPendingUpload(pedido("guest"), "b5");
    auto lista = db().selectAllPendingUploadsByUserId("111");
    EXPECT_EQ(chaves(lista), (std::vector<std::string>{"a#1", "b#2", "c#3"}));
    // The list read for one player is never handed to another.
    EXPECT_EQ(chaves(db().selectAllPendingUploadsByUserId("b5")), (std::vector<std::string>{"guest#4"}));
    EXPECT_EQ(chaves(db().selectAllPendingUploadsByUserId("111")), (std::vector<std::string>{"a#1", "b#2", "c#3"}));

    // A failed attempt is counted in place; the write keeps its place.
    lista[1]->errorCount = 2;
    ASSERT_TRUE(db().updatePendingUpload(*lista[1]));
    EXPECT_EQ(db().selectAllPendingUploadsByUserId("111")[1]->errorCount, 2);
    ASSERT_TRUE(db().deletePendingUpload(*lista[0]));
    // A write of the same game and turns takes the place of the stored one; another is added.
    auto substituto = pedido("c");
    // The new attribute does not stop the match with the stored write, which still has the same
    // game and the same `ltn`. It only lets the test see below that the content was replaced.
    substituto.attributtes->emplace("ltccm", "new");
    ASSERT_TRUE(db().replacePendingUpload(substituto, "111"));
    // The stored row's id is written back into the caller's request.
    EXPECT_EQ(substituto.genericId, 3);
    // Same game with another `ltn`, so a new row. The highest id stored is the guest's 4, which
    // makes this one 5.
    auto outroTurno = pedido("c", "2");
    ASSERT_TRUE(db().replacePendingUpload(outroTurno, "111"));
    lista = db().selectAllPendingUploadsByUserId("111");
    EXPECT_EQ(chaves(lista), (std::vector<std::string>{"b#2", "c#3", "c#5"}));
    EXPECT_EQ(lista[1]->attributtes->at("ltccm"), "new");

    for (const auto& p : db().selectAllPendingUploadsByUserId("111")) db().deletePendingUpload(*p);
    db().deletePendingUpload(*db().selectAllPendingUploadsByUserId("b5").front());
    // With both players' queues empty the numbering starts again at 1, so an id is unique only
    // among the writes still stored.
    EXPECT_EQ(MultiplayerLocalDB::sharedMultiplayerLocalDB().selectNextUploadId(), 1);
}

TEST_F(LocalDB, FourHundredGamesLoadInOneGoWithoutTheInactiveOnes) {
    auto& banco = MultiplayerLocalDB::sharedMultiplayerLocalDB();
    ASSERT_TRUE(banco.startTransaction());  // one write to the disk for the whole list
    for (int i = 0; i < 400; ++i) ASSERT_TRUE(db().insertMultiplayerGame(*jogo("111", std::to_string(5000 + i))));
    ASSERT_TRUE(banco.finishedTransaction(true));
    // b0 and b2 are active, b1 and b3 are not: the list holds two games, while selectCountGames()
    // counts all four.
    for (int i = 0; i < 4; ++i) db().insertMultiplayerGame(*jogo("222", "b" + std::to_string(i), i % 2 == 0));
    const auto jogos = db().selectAllMultiplayerGamesUserId("111");
    EXPECT_EQ(jogos.size(), 400u);
    // The size alone would not notice one game returned twice in place of another.
    std::set<std::string> ids;
    for (const auto& j : jogos) ids.insert(j->gameId);
    EXPECT_EQ(ids.size(), 400u);
    const auto doOutro = db().selectAllMultiplayerGamesUserId("222");
    ASSERT_EQ(doOutro.size(), 2u) << "inactive games are left out";
    for (const auto& j : doOutro) EXPECT_TRUE(j->isActive);
    EXPECT_EQ(banco.selectCountGames("222"), 4);
}

TEST_F(LocalDB, DeletingGamesNotPairedWithTheOpponentsBindsEveryId) {
    for (const char* outro : {"2", "3", "4"}) db().insertMultiplayerGame(*jogo("1", outro));
    db().insertMultiplayerGame(*jogo("b9", "5"));  // a guest on the same device
    // If this id were pasted into the statement's text, its quote would close the list and `OR
    // 1=1` would match every row, so 1_3 would be deleted as well.
    auto malicioso = jogo("1", "x') OR 1=1 --");
    db().insertMultiplayerGame(*malicioso);
    // The list names the opponents to keep, not game ids: "3" with player "1" keeps 1_3.
    ASSERT_TRUE(db().deleteMultiplayerGamesNotIn({"3", "x') OR 1=1 --"}, "1"));
    bool expirou;
    EXPECT_TRUE(db().selectMultiplayerGameById("1_3", expirou));
    EXPECT_TRUE(db().selectMultiplayerGameById(malicioso->gameId, expirou)) << "an id is data, never SQL";
    EXPECT_FALSE(db().selectMultiplayerGameById("1_2", expirou));
    EXPECT_FALSE(db().selectMultiplayerGameById("b9_5", expirou)) << "other players' games go too";

    ASSERT_TRUE(db().deleteMultiplayerGame(malicioso.get()));
    EXPECT_FALSE(db().selectMultiplayerGameById(malicioso->gameId, expirou));
    EXPECT_TRUE(db().selectMultiplayerGameById("1_3", expirou));
    EXPECT_FALSE(db().deleteMultiplayerGame(nullptr));
    // An empty list keeps nothing: it deletes the remaining games rather than doing nothing.
    ASSERT_TRUE(db().deleteMultiplayerGamesNotIn({}, "1"));
    EXPECT_FALSE(db().selectMultiplayerGameById("1_3", expirou));
}

TEST_F(LocalDB, StoredGamesExpire) {
    configuracao().setGameLocalDBExpirationTime(60.0);
    db().insertMultiplayerGame(*jogo("111", "222"));
    db().insertMultiplayerGame(*jogo("333", "444"));
    bool expirou = false;
    // A game that is not stored counts as expired, both here and in hasGameExpired().
    EXPECT_FALSE(db().selectMultiplayerGameById("nada", expirou));
    EXPECT_TRUE(expirou);
    EXPECT_TRUE(db().hasGameExpired("nada"));
    // The limit itself is still fresh: at an age of exactly 60 s the game is valid, at 60.5 s it
    // has expired.
    relogio.advance(60.0);
    EXPECT_FALSE(db().hasGameExpired("111_222"));
    relogio.advance(0.5);
    EXPECT_TRUE(db().hasGameExpired("111_222"));
    // Saving the game again stamps it with the current time, which starts its 60 s anew.
    db().updateMultiplayerGame(*jogo("111", "222"));
    EXPECT_FALSE(db().hasGameExpired("111_222"));
    ASSERT_TRUE(db().expireAllGames("111"));
    EXPECT_TRUE(db().hasGameExpired("111_222"));
    // Expiring sets the stored time to 0. The other game is already older than 60 s by now, so
    // only its stored time, not hasGameExpired(), can show that it was left alone.
    EXPECT_EQ(MultiplayerLocalDB::sharedMultiplayerLocalDB().selectUploadDate("111_222"), 0.0);
    EXPECT_EQ(MultiplayerLocalDB::sharedMultiplayerLocalDB().selectUploadDate("333_444"), meioDia())
        << "another player's games keep their times";
}

TEST_F(LocalDB, AVersionOneDatabaseGainsTheTimeColumnAndItsGamesAreExpired) {
    // sqlite3.connect() creates a missing file but not a missing folder.
    fs::create_directories(MultiplayerLocalDB::MultiplayerLocalDBDirectoryPath());
    // The `py` delimiter is needed: the script itself contains a parenthesis followed by a quote,
    // which would end a plain raw string early.
    const auto r = python(R"py(
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute('CREATE TABLE game_history (game_id TEXT PRIMARY KEY, facebookId TEXT NOT NULL, blob_string TEXT NOT NULL)')
c.execute('CREATE TABLE pending_uploads (id INTEGER PRIMARY KEY, facebookId TEXT NOT NULL, blob_string BLOB NOT NULL)')
c.execute('CREATE TABLE multiplayer_info (schema_version INTEGER PRIMARY KEY)')
c.execute('INSERT INTO multiplayer_info (schema_version) VALUES (1)')
c.execute("INSERT INTO game_history VALUES ('1_2', '1', '{\"g_id\": \"1_2\", \"g_isUserCreator\": true}')")
c.commit()
)py");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // This use of the store opens the file and upgrades it. The old row has no upload time and so
    // reads as expired, and fields missing from its JSON take defaults: active, no turn, opponent
    // version 0.
    EXPECT_EQ(MultiplayerLocalDB::sharedMultiplayerLocalDB().schemaVersion(), 2);
    bool expirou = false;
    auto lido = db().selectMultiplayerGameById("1_2", expirou);
    ASSERT_TRUE(lido);
    EXPECT_TRUE(expirou);
    EXPECT_TRUE(lido->isActive);
    EXPECT_EQ(lido->minorTurn, nullptr);
    EXPECT_EQ(lido->oponnentVersion, 0);
}

TEST_F(LocalDB, AnOlderFolderInTheDocumentsMovesToTheCaches) {
    const fs::path antiga = perfil.path() / "Documents" / ".multiplayerDB";
    fs::create_directories(antiga);
    {
        // The block destroys this connection before the store is asked to move the folder that
        // holds its file.
        platform::Database velho;
        ASSERT_TRUE(velho.open(antiga / "multiplayerDB.sqlite"));
    }
    ASSERT_TRUE(db().insertPendingUpload(pedido("a"), "1"));  // opens (and creates its tables in) the moved file
    EXPECT_FALSE(fs::exists(antiga));
    EXPECT_TRUE(fs::exists(MultiplayerLocalDB::MultiplayerLocalDBPath()));
}

TEST_F(LocalDB, ADamagedFileIsKeptAsideAndAFileThatCannotOpenIsLeftAlone) {
    fs::create_directories(MultiplayerLocalDB::MultiplayerLocalDBDirectoryPath());
    // 8192 bytes without SQLite's file header, so SQLite can open the path but refuses the content
    // as a database.
    const std::string lixo(8192, 'z');
    testsupport::writeFile(MultiplayerLocalDB::MultiplayerLocalDBPath(), lixo);
    {
        testsupport::LogCapture log;
        ASSERT_TRUE(db().insertPendingUpload(pedido("a"), "1"));
        EXPECT_TRUE(log.contains("moved aside"));
    }
    EXPECT_EQ(testsupport::readFile(arquivo() + ".damaged"), lixo);
    EXPECT_EQ(db().selectAllPendingUploadsByUserId("1").size(), 1u);

    // A database that SQLite cannot open at all (here: a folder in its place) is not touched,
    // and every operation answers nothing from it: a pending write it could not take waits in
    // memory for the run, under a negative id, until it is sent.
    reinicia();
    fs::remove(MultiplayerLocalDB::MultiplayerLocalDBPath());
    // The child folder makes the path a non-empty directory, and finding it again at the end shows
    // that nothing was moved or removed.
    fs::create_directories(MultiplayerLocalDB::MultiplayerLocalDBPath() / "x");
    testsupport::LogCapture log;
    EXPECT_FALSE(MultiplayerLocalDB::sharedMultiplayerLocalDB().isOpen());
    // False means only that the write is not on disk: it is still listed for its player below.
    EXPECT_FALSE(db().insertPendingUpload(pedido("b"), "1"));
    const auto heldInMemory = db().selectAllPendingUploadsByUserId("1");
    ASSERT_EQ(heldInMemory.size(), 1u);
    // Stored rows are numbered from 1, so a negative id cannot clash with one.
    EXPECT_LT(heldInMemory[0]->genericId, 0);
    EXPECT_EQ(heldInMemory[0]->hashKey, pedido("b").hashKey);
    EXPECT_TRUE(db().selectAllPendingUploadsByUserId("2").empty()) << "only its player's";
    EXPECT_TRUE(db().deletePendingUpload(*heldInMemory[0]));
    EXPECT_TRUE(db().selectAllPendingUploadsByUserId("1").empty()) << "sent, it is gone";
    EXPECT_TRUE(fs::is_directory(MultiplayerLocalDB::MultiplayerLocalDBPath() / "x"));
    // The first damaged file already took the name ".damaged", so this checks the next name for a
    // second one.
    EXPECT_FALSE(fs::exists(arquivo() + ".damaged.1"));
}
