// MultiplayerLocalDB: the SQL level of the device's multiplayer store, one SQLite file
// "multiplayerDB.sqlite" in the hidden folder ".multiplayerDB" of the caches folder. Tables:
//   game_history      (game_id TEXT PRIMARY KEY, facebookId TEXT NOT NULL, blob_string TEXT
//                      NOT NULL, timestamp REAL): the local copy of each game, its owner (the
//                      local player who stored it) and the time of its last local write;
//   pending_uploads   (id INTEGER PRIMARY KEY, facebookId TEXT NOT NULL, blob_string BLOB NOT
//                      NULL): cloud writes not yet done, sent in ascending id order;
//   multiplayer_info  (schema_version INTEGER PRIMARY KEY): 1, then 2 once the time column
//                      was added.
// One method a statement, every value bound, every statement under one recursive lock (an
// operation may call another; choosing the next pending id and inserting the row happen under
// one hold). No statement throws: failures answer false, 0, an empty text or no rows.
//
// The file is opened on first use and stays open. A file SQLite reports as damaged or not a
// database is moved aside (".damaged" names beside it) and a new one made; a file that cannot
// be opened for another reason is left as it is, and the store then answers nothing.
// One instance, made on first use under a class-wide lock. The synchroniser's queues only.
// Depends on: platform data (SQLite, JSON), storage (the profile's folders), core (log).
#pragma once
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/crypto/bytes.h"
#include "platform/data/database.h"

class MultiplayerLocalDB {
public:
    // Games the list reads at most per player: the game-list limit.
    static constexpr int kLimiteDeJogos = 400;

    static MultiplayerLocalDB& sharedMultiplayerLocalDB();
    // Tests: closes the shared store; the next use opens the current profile's file again.
    static void resetForTests();

    static std::filesystem::path MultiplayerLocalDBDirectoryPath();
    static std::filesystem::path MultiplayerLocalDBPath();

    bool isOpen() const { return _databaseConnection.isOpen(); }
    std::recursive_mutex& dbLock() { return _dbLock; }

    int schemaVersion();
    void createSchema();
    void updateSchemav2();

    bool insertNewGameById(const std::string& gameId, const std::string& blob, const std::string& userId,
                           double timestamp);
    bool updateGameById(const std::string& gameId, const std::string& blob, double timestamp);
    bool updateTimeByUser(const std::string& userId, double timestamp);
    // The stored text ("" without a row) and, in `time`, its write time (0 without a row).
    std::string selectGameById(const std::string& gameId, double& time);
    double selectUploadDate(const std::string& gameId);
    // The owner's texts, at most kLimiteDeJogos, in the order SQLite gives them.
    std::vector<std::string> selectAllGamesUserId(const std::string& userId);
    // The same texts handed to `each` one at a time, under the database's lock, each valid only
    // during its call (a full list is tens of megabytes of text: it is never held whole).
    void forEachGameUserId(const std::string& userId, const std::function<void(std::string_view)>& each);
    int selectCountGames(const std::string& userId);
    // Deletes every game (whatever its owner) whose id is not one of `gameIds`.
    bool deleteGameByNotIds(const std::vector<std::string>& gameIds);
    bool deleteGameById(const std::string& gameId);
    bool hasGameInDatabase(const std::string& gameId);

    // The largest pending id plus 1; 1 for an empty table or a failed query.
    int selectNextUploadId();
    bool insertPendingUploadWithBlob(const platform::Bytes& blob, const std::string& userId);
    bool updatePendingUploadWithBlob(const platform::Bytes& blob, int uploadId);
    // Deletes the pending write with that row id.
    bool deleteUploadByBlobString(int uploadId);
    // The owner's pending writes in ascending id order: bytes into `blobs`, ids into `ids`.
    void selectAllPendingUploadsList(std::vector<platform::Bytes>& blobs, std::vector<int>& ids,
                                     const std::string& userId);

    bool dropSchema();
    bool startTransaction();
    bool finishedTransaction(bool commit);

private:
    MultiplayerLocalDB();
    void abre();
    bool executa(const char* sql);
    // Runs the statements in one transaction, each only if the one before succeeded.
    void emTransacao(std::initializer_list<const char*> statements);

    platform::Database _databaseConnection;
    std::recursive_mutex _dbLock;
};
