// QVOFacebookCache: what the social module has learnt about users, kept on the device so that
// names, friend lists and square pictures show at once: the SQLite file qvofbdb.sqlite in the
// hidden folder ".qvofbdb" of the caches folder.
//   users          (facebookId TEXT PRIMARY KEY, facebookName TEXT, created_at TEXT, updated_at TEXT)
//   users_picture  (facebookId TEXT PRIMARY KEY, facebookSquareImage BLOB, created_at, updated_at)
//   users_friends  (fId1 TEXT, fId2 TEXT, is_app_user INTEGER, created_at, updated_at,
//                   PRIMARY KEY (fId1, fId2)): fId1 the signed-in player, fId2 a friend
//   database_info  (schema_version INTEGER PRIMARY KEY, last_reset_time INTEGER): one row (1, 0)
// Times are UTC text (QVOFBCache.h); both times of a row are set at every write, so created_at
// is in effect the time of the last write. Pictures are PNG.
//
// Every operation runs its statement under the cache's one lock and returns when it has run;
// failures are silent (a failed read answers nothing or an empty list). One instance for the
// run, made on first use. Any thread.
// Depends on: platform data (SQLite), storage (the profile), QVOFBCache.h.
#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "social/QVOFBCache.h"
#include "platform/data/database.h"

class QVOFacebookCache {
public:
    static QVOFacebookCache& instance();
    // Tests: closes the shared cache; the next use opens the current profile's file.
    static void resetForTests();

    static std::filesystem::path directoryPath();
    static std::filesystem::path databasePath();

    void insertUserInDatabaseById(const std::string& userId, const std::string& Name);
    std::shared_ptr<QVOFacebookUserCached> getUserInDatabaseById(const std::string& userId);
    void deleteUserFromDatabaseById(const std::string& userId);
    // The user's friends of that kind whose users row exists, by name (SQLite's byte order).
    QVOFacebookUserCachedList getOrderedFriendsListByUserId(const std::string& userId, bool WithApp);
    void insertUserInDatabaseById(const std::string& userId, const std::string& FriendId, bool IsFriendAppUser);
    std::vector<std::string> getFriendsIdListFromUserById(const std::string& userId);
    std::vector<std::string> getFriendsIdListFromUserById(const std::string& userId, bool IsAppUser);
    void deleteUserFromDatabaseByUserId(const std::string& userId, const std::string& FriendId);
    // Nothing is written without a picture. A picture read from PNG data is stored as that data.
    void insertUserImageInDatabaseById(const std::string& userId, const platform::Image* Image);
    void insertUserImageInDatabaseById(const std::string& userId, const QVOPictureWithData* Image);
    std::shared_ptr<QVOFacebookImageCached> getUserImageInDatabaseById(const std::string& userId);
    void deleteUserImageFromDatabaseById(const std::string& userId);

    void createDirectorySctructure();
    int schemaVersion();
    void createSchema();

private:
    QVOFacebookCache();
    int schemaVersionLocked();
    void insertPicture(const std::string& userId, const std::string& png);
    void createSchemaLocked();
    std::vector<std::string> idList(const char* sql, const std::string& userId, std::optional<bool> appUser);

    std::mutex lock_;  // the database queue: one statement at a time
    platform::Database db_;
};
