// ZulFacebookManagerDatabase: an older store of users' names and pictures, kept beside the
// social cache and used by nothing in the game as built: the SQLite file zulFacebookManager.sqlite
// in the hidden folder ".zulFacebookManager" of the caches folder (an older copy in the documents
// folder is moved there on first use).
//   facebookAppUsers                  (facebookId TEXT PRIMARY KEY, facebookName TEXT, facebookSquareImage BLOB)
//   zulFacebookManagerDataBase_info   (schema_version INTEGER PRIMARY KEY, last_reset_time INTEGER): (1, 0)
//   specialFacebookAppUsers           (specialFacebookId TEXT PRIMARY KEY, facebookId, facebookName,
//                                      facebookSquareImage): the signed-in player under the key "me"
// Pictures are PNG; a missing name or picture is NULL. The tables are made only where missing, so
// a store whose users tables were reset (the player table stays) is made whole again at the next
// start. One instance for the process. Each call runs one statement at once; callers serialise
// (ZulFacebookPersistanceManager's queue).
// Depends on: platform data (SQLite), storage (the profile).
#pragma once
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/data/database.h"

class ZulFacebookManagerDatabase {
public:
    static constexpr std::int64_t kVacuumAboveBytes = 400000;

    static ZulFacebookManagerDatabase& sharedZulFacebookManagerDatabase();
    // Tests: closes the shared store; the next use opens the current profile's file.
    static void resetForTests();

    static std::filesystem::path zulFacebookManagerDirectoryPath();
    static std::filesystem::path zulFacebookManagerDatabasePath();

    bool isOpen() const { return db_.isOpen(); }
    void moveDbToCaches();
    int schemaVersion();
    bool createSchema();
    bool beginTransaction(const std::string& name);
    bool releaseTransaction(const std::string& name);
    bool rollbackTransaction(const std::string& name);
    bool setFacebookUserInfoForId(const std::optional<std::string>& userId, const std::optional<std::string>& Name,
                                  const std::optional<std::string>& Image);
    bool setCurrentUserInfoWithId(const std::optional<std::string>& userId, const std::optional<std::string>& Name,
                                  const std::optional<std::string>& Image);
    // The id's name and picture data; false when the id has no row (or none is given).
    bool getFacebookInfoForUserWithId(const std::optional<std::string>& userId, std::optional<std::string>& RetrievedName,
                                      std::optional<std::string>& RetrievedImage);
    void getCurrentUserInformationWithRetrievedUserId(std::optional<std::string>& userId, std::optional<std::string>& RetrievedName,
                                                      std::optional<std::string>& RetrievedImage);
    std::int64_t databaseSize() const;
    double createdTimestamp() const;  // seconds since 1970
    bool resetDataBase();
    bool vacuumIfRequired();

private:
    ZulFacebookManagerDatabase();
    bool run(const std::string& sql);

    platform::Database db_;
};
