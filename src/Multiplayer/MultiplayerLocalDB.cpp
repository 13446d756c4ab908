/*
 * Stores matches and uploads waiting to be sent as blobs in one SQLite file in the caches folder,
 * through a single shared instance. Making the instance opens the file, sets a damaged one aside
 * and retries once, then brings the schema up to version 2 step by step. The statements run under
 * _dbLock, and methods call one another while holding it, so the lock must let the same thread
 * take it again. The lock covers one method call; callers group several with startTransaction and
 * finishedTransaction.
 */
#include "Multiplayer/MultiplayerLocalDB.h"

#include <chrono>

#include "platform/core/log.h"
#include "platform/data/bound_statement.h"
#include "platform/data/json.h"
#include "platform/data/transaction.h"
#include "platform/storage/profile.h"

namespace fs = std::filesystem;
using platform::Blob;
using platform::bound;
using platform::execute;
using platform::Statement;

namespace {

constexpr const char* kPasta = ".multiplayerDB";
constexpr const char* kArquivo = "multiplayerDB.sqlite";
// How long SQLite waits for a lock held by another connection before a statement fails as busy.
constexpr auto kEsperaPorOutraConexao = std::chrono::milliseconds(30);

// Guards only the making and deleting of the instance; work on the connection is guarded by
// _dbLock.
std::mutex gLockDaClasse;
MultiplayerLocalDB* gInstancia = nullptr;

// SQLite's extended codes keep the primary code in the low byte: 267 & 0xFF is 11, its code for a
// corrupt database.
bool arquivoEstragado(int codigo) {
    const int primario = codigo & 0xFF;
    return primario == platform::kSqlCorrupt || primario == platform::kSqlNotADatabase;
}

// Moves a damaged file (and its journal) aside under the first free ".damaged" name.
void afastaArquivoEstragado(const fs::path& arquivo) {
    fs::path destino = arquivo.string() + ".damaged";
    std::error_code erro;
    // Tries ".damaged", then ".damaged.1", ".damaged.2" and so on, so an earlier damaged copy is
    // not overwritten. If the check itself fails, exists answers false and the loop ends.
    for (int n = 1; fs::exists(destino, erro); ++n) destino = arquivo.string() + ".damaged." + std::to_string(n);
    fs::rename(arquivo, destino, erro);
    // When the database cannot move, its journal files stay beside it.
    if (erro) {
        platform::logf("multiplayerDB: cannot move the damaged database aside: %s", erro.message().c_str());
        return;
    }
    // Left behind, these could be taken by SQLite as the journal of the new database made under
    // the old name. They keep their suffix on the new name, so they still belong to the damaged
    // copy.
    for (const char* sufixo : {"-journal", "-wal", "-shm"}) {
        const fs::path junto = arquivo.string() + sufixo;
        if (fs::exists(junto, erro)) fs::rename(junto, destino.string() + sufixo, erro);
    }
    platform::logf("multiplayerDB: damaged database moved aside to %s", destino.filename().c_str());
}

}  // namespace

MultiplayerLocalDB& MultiplayerLocalDB::sharedMultiplayerLocalDB() {
    // Held while the constructor opens the file, so a second thread waits and gets an instance
    // that has finished opening.
    std::lock_guard lock(gLockDaClasse);
    if (!gInstancia) gInstancia = new MultiplayerLocalDB();
    return *gInstancia;
}

void MultiplayerLocalDB::resetForTests() {
    std::lock_guard lock(gLockDaClasse);
    // References handed out earlier are dead after this; callers must ask for the instance again.
    delete gInstancia;
    gInstancia = nullptr;
}

fs::path MultiplayerLocalDB::MultiplayerLocalDBDirectoryPath() { return platform::Profile::shared().caches() / kPasta; }

fs::path MultiplayerLocalDB::MultiplayerLocalDBPath() { return MultiplayerLocalDBDirectoryPath() / kArquivo; }

MultiplayerLocalDB::MultiplayerLocalDB() { abre(); }

void MultiplayerLocalDB::abre() {
    std::lock_guard lock(_dbLock);
    std::error_code erro;
    // An older copy kept in the documents folder moves to the caches folder. When it cannot
    // move, it stays where it is: it may hold turns not yet sent.
    const fs::path antiga = platform::Profile::shared().documents() / kPasta;
    if (fs::is_directory(antiga, erro)) {
        // The rename needs the parent of its target to exist. The target folder itself is created
        // only after the rename, so that its name is free for the older copy.
        fs::create_directories(MultiplayerLocalDBDirectoryPath().parent_path(), erro);
        fs::rename(antiga, MultiplayerLocalDBDirectoryPath(), erro);
        if (erro) platform::logf("multiplayerDB: cannot move the older database folder: %s", erro.message().c_str());
    }
    fs::create_directories(MultiplayerLocalDBDirectoryPath(), erro);

    const fs::path caminho = MultiplayerLocalDBPath();
    // The second round runs only after a damaged file was dealt with. If the move worked, it opens
    // a new, empty file; if not, it meets the same damage and gives up.
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        int codigo = platform::kSqlOk;
        if (_databaseConnection.open(caminho)) {
            _databaseConnection.setBusyTimeout(kEsperaPorOutraConexao);
            // SQLite reads the file only at the first statement: ask it now whether it is one.
            if (bound(_databaseConnection, "SELECT count(*) FROM sqlite_master").step() != Statement::Step::Error)
                break;
            // Read before close(), which could replace the code of the failed statement.
            codigo = _databaseConnection.lastResultCode();
        } else {
            codigo = _databaseConnection.lastResultCode();
        }
        _databaseConnection.close();
        // Only damage leads to moving the file. Any other failure, such as a busy or unreadable
        // file, leaves it untouched and returns before the schema steps.
        if (tentativa > 0 || !arquivoEstragado(codigo)) {
            platform::logf("multiplayerDB: cannot open the database (%d)", codigo);
            return;
        }
        afastaArquivoEstragado(caminho);
    }
    // The version is read again for the second step: a new file goes from 0 to 1 to 2, a version 1
    // file goes to 2, and a version 2 file is left as it is. If createSchema is rolled back the
    // version is still 0, so the update does not run on missing tables.
    if (schemaVersion() == 0) createSchema();
    if (schemaVersion() == 1) updateSchemav2();
}

bool MultiplayerLocalDB::executa(const char* sql) {
    std::lock_guard lock(_dbLock);
    return execute(_databaseConnection, sql);
}

// Either all statements take effect or none does, so a schema step cannot be left half done.
void MultiplayerLocalDB::emTransacao(std::initializer_list<const char*> statements) {
    std::lock_guard lock(_dbLock);
    platform::Transaction transacao(_databaseConnection);
    // Without a transaction the statements would take effect one by one, so none is run.
    if (!transacao.isActive()) return;
    for (const char* sql : statements)
        if (!executa(sql)) return;  // rolled back when the transaction ends
    transacao.commit();
}

int MultiplayerLocalDB::schemaVersion() {
    std::lock_guard lock(_dbLock);
    // A new file has no version table yet: 0, without a failed statement in the log.
    Statement tabela =
        bound(_databaseConnection, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'multiplayer_info'");
    if (tabela.step() != Statement::Step::Row) return 0;
    Statement s = bound(_databaseConnection, "SELECT MAX(schema_version) FROM multiplayer_info");
    return s.step() == Statement::Step::Row ? s.columnInt(0) : 0;
}

// The version row is written in the same transaction as the tables, so version 1 means that all of
// them exist. This list runs only at version 0; a change for databases already in use needs a
// further step like updateSchemav2.
void MultiplayerLocalDB::createSchema() {
    emTransacao({"CREATE TABLE game_history (game_id TEXT PRIMARY KEY, facebookId TEXT NOT NULL, blob_string TEXT NOT "
                 "NULL) ",
                 "CREATE TABLE pending_uploads (id INTEGER PRIMARY KEY, facebookId TEXT NOT NULL, blob_string BLOB NOT "
                 "NULL ) ",
                 "CREATE TABLE multiplayer_info (schema_version INTEGER PRIMARY KEY )",
                 "INSERT INTO multiplayer_info (schema_version) VALUES (1)"});
}

void MultiplayerLocalDB::updateSchemav2() {
    // Both go together: if the column were added but the version stayed 1, the next opening would
    // add it again and fail. Rows from version 1 get a NULL timestamp.
    emTransacao({"ALTER TABLE game_history ADD timestamp REAL", "UPDATE multiplayer_info SET schema_version = 2 "});
}

// game_id is the primary key, so inserting a match that is already stored fails; updateGameById is
// for those.
bool MultiplayerLocalDB::insertNewGameById(const std::string& gameId, const std::string& blob,
                                           const std::string& userId, double timestamp) {
    std::lock_guard lock(_dbLock);
    return execute(_databaseConnection,
                   "INSERT INTO game_history (game_id, blob_string, facebookId, timestamp) VALUES (?, ?, ?, ?)", gameId,
                   blob, userId, timestamp);
}

bool MultiplayerLocalDB::updateGameById(const std::string& gameId, const std::string& blob, double timestamp) {
    std::lock_guard lock(_dbLock);
    // In SQLite an UPDATE that matches no row is not an error, so success does not prove that the
    // match was stored.
    return execute(_databaseConnection, "UPDATE game_history SET blob_string = ?, timestamp = ? WHERE game_id = ?",
                   blob, timestamp, gameId);
}

bool MultiplayerLocalDB::updateTimeByUser(const std::string& userId, double timestamp) {
    std::lock_guard lock(_dbLock);
    return execute(_databaseConnection, "UPDATE game_history SET timestamp = ? WHERE facebookId = ?", timestamp,
                   userId);
}

std::string MultiplayerLocalDB::selectGameById(const std::string& gameId, double& time) {
    std::lock_guard lock(_dbLock);
    // Set first, so a match that is not found gives an empty text and time 0 instead of the
    // caller's old value.
    time = 0;
    Statement s =
        bound(_databaseConnection,
              "SELECT blob_string AS 'blob', timestamp as 'timestamp' FROM game_history WHERE game_id = ? ", gameId);
    if (s.step() != Statement::Step::Row) return {};
    time = s.columnDouble("timestamp");
    return s.columnText("blob");
}

double MultiplayerLocalDB::selectUploadDate(const std::string& gameId) {
    std::lock_guard lock(_dbLock);
    Statement s =
        bound(_databaseConnection, "SELECT timestamp as 'timestamp' FROM game_history WHERE game_id = ? ", gameId);
    // 0.0 stands for no such match, and reads the same as a stored timestamp of 0.
    return s.step() == Statement::Step::Row ? s.columnDouble("timestamp") : 0.0;
}

std::vector<std::string> MultiplayerLocalDB::selectAllGamesUserId(const std::string& userId) {
    std::vector<std::string> textos;
    // Each view is copied into a string, because it does not outlive its row.
    forEachGameUserId(userId, [&](std::string_view texto) { textos.emplace_back(texto); });
    return textos;
}

// `each` runs with _dbLock held, so a slow callback holds up other threads. The view it gets is
// valid only during that call, since the next step moves the statement on. At most kLimiteDeJogos
// matches are visited, in no promised order.
void MultiplayerLocalDB::forEachGameUserId(const std::string& userId, const std::function<void(std::string_view)>& each) {
    std::lock_guard lock(_dbLock);
    Statement s =
        bound(_databaseConnection, "SELECT blob_string AS 'blob' FROM game_history WHERE facebookId = ? limit ?",
              userId, kLimiteDeJogos);
    while (s.step() == Statement::Step::Row) each(s.columnTextView(0));
}

int MultiplayerLocalDB::selectCountGames(const std::string& userId) {
    std::lock_guard lock(_dbLock);
    Statement s = bound(_databaseConnection, "SELECT count(*) FROM game_history WHERE facebookId = ?", userId);
    return s.step() == Statement::Step::Row ? s.columnInt(0) : 0;
}

// Keeps the listed matches and deletes the rest, whichever user they belong to. With ["a","b"]
// json_each yields a and b, and every other row goes; an empty list becomes [] and empties the
// table.
bool MultiplayerLocalDB::deleteGameByNotIds(const std::vector<std::string>& gameIds) {
    std::lock_guard lock(_dbLock);
    // The ids travel as one bound JSON array, never as SQL text.
    platform::Json lista = platform::Json::array();
    for (const auto& id : gameIds) lista.push_back(id);
    return execute(_databaseConnection,
                   "DELETE FROM game_history WHERE game_id NOT IN (SELECT value FROM json_each(?))",
                   platform::writeJson(lista));
}

bool MultiplayerLocalDB::deleteGameById(const std::string& gameId) {
    std::lock_guard lock(_dbLock);
    return execute(_databaseConnection, "DELETE FROM game_history WHERE game_id = ?", gameId);
}

bool MultiplayerLocalDB::hasGameInDatabase(const std::string& gameId) {
    std::lock_guard lock(_dbLock);
    return bound(_databaseConnection, "SELECT game_id AS 'game_id' FROM game_history WHERE game_id = ?", gameId)
               .step() == Statement::Step::Row;
}

int MultiplayerLocalDB::selectNextUploadId() {
    std::lock_guard lock(_dbLock);
    Statement s = bound(_databaseConnection, "SELECT MAX(id) AS 'maxId' FROM pending_uploads");
    // MAX over an empty table still returns one row, holding NULL, so the NULL test is what starts
    // the ids at 1. With ids 3 and 7 the next is 8; once 7 is deleted the next is 4, so an id is
    // unique only among the rows present.
    if (s.step() != Statement::Step::Row || s.isNull(0)) return 1;
    return s.columnInt(0) + 1;
}

bool MultiplayerLocalDB::insertPendingUploadWithBlob(const platform::Bytes& blob, const std::string& userId) {
    std::lock_guard lock(_dbLock);
    // The id is chosen and used under one hold of the lock. Otherwise two threads could pick the
    // same id, and the second insert would break the primary key.
    const int id = selectNextUploadId();
    return execute(_databaseConnection, "INSERT INTO pending_uploads (id, blob_string, facebookId) VALUES (?, ?, ?)",
                   id, Blob{blob}, userId);
}

bool MultiplayerLocalDB::updatePendingUploadWithBlob(const platform::Bytes& blob, int uploadId) {
    std::lock_guard lock(_dbLock);
    return execute(_databaseConnection, "UPDATE pending_uploads SET blob_string = ? WHERE id = ?", Blob{blob},
                   uploadId);
}

// Deletes by the row's id, as given by selectAllPendingUploadsList; the blob plays no part.
bool MultiplayerLocalDB::deleteUploadByBlobString(int uploadId) {
    std::lock_guard lock(_dbLock);
    return execute(_databaseConnection, "DELETE FROM pending_uploads WHERE id = ?", uploadId);
}

// Appends to both vectors without clearing them. The new entries pair up by position, so the
// vectors should start with equal sizes. New ids are above all present ones, so ascending order is
// oldest first.
void MultiplayerLocalDB::selectAllPendingUploadsList(std::vector<platform::Bytes>& blobs, std::vector<int>& ids,
                                                     const std::string& userId) {
    std::lock_guard lock(_dbLock);
    Statement s = bound(
        _databaseConnection,
        "SELECT id as '_id', blob_string AS 'blob' FROM pending_uploads WHERE facebookId = ? ORDER BY id ASC", userId);
    while (s.step() == Statement::Step::Row) {
        blobs.push_back(s.columnBlob("blob"));
        ids.push_back(s.columnInt("_id"));
    }
}

bool MultiplayerLocalDB::dropSchema() {
    std::lock_guard lock(_dbLock);
    platform::Transaction transacao(_databaseConnection);
    for (const char* sql : {"DROP TABLE game_history", "DROP TABLE pending_uploads", "DROP TABLE multiplayer_info"})
        if (!executa(sql)) return false;
    return transacao.commit();
}

// The lock is released on return but the transaction stays open. Until finishedTransaction, each
// statement on this connection belongs to it, whichever thread runs it, and SQLite refuses a
// second begin.
bool MultiplayerLocalDB::startTransaction() {
    std::lock_guard lock(_dbLock);
    return _databaseConnection.begin();
}

bool MultiplayerLocalDB::finishedTransaction(bool commit) {
    std::lock_guard lock(_dbLock);
    // With `commit` false, the changes made since startTransaction are undone.
    commit ? _databaseConnection.commit() : _databaseConnection.rollback();
    return true;
}
