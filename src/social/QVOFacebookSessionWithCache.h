// QVOFacebookSessionWithCache: the session the whole game uses. It knows the signed-in player's
// id (in memory and in the user defaults under "FBUserLoggedId") and puts the cache in front of
// the network: the current user, the friend lists, users' names and square pictures are answered
// from the cache when it holds them and they are fresh (3 days, 259200 s), answered and refreshed
// in the background when they are getting old (up to 7 days, 604800 s), and fetched, stored and
// answered when missing or expired. A friend list is fetched from the network at most once in
// 15 s; within that time it is answered from the cache alone.
//
// Every request answers exactly once, on the queue it came from (see QVOFacebookSession).
// The work runs on three serial queues, one each for friends, pictures and users.
// Depends on: QVOFacebookSession, QVOFacebookCache, platform core, the file saver's user defaults.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/caller_queue.h"
#include "platform/core/serial_queue.h"
#include "social/QVOFacebookCache.h"
#include "social/QVOFacebookSession.h"

class QVOFacebookSessionWithCache : public QVOFacebookSession {
public:
    static constexpr const char* kLoggedUserIdKey = "FBUserLoggedId";
    static constexpr double kExpireTime = 604800;  // 7 days
    static constexpr double kRenewTime = 259200;   // 3 days
    static constexpr double kFriendsRefetchInterval = 15;

    static QVOFacebookSessionWithCache& instance();
    // Tests: the logged id, the fetch times and the ages back to their start (the queues are
    // drained first).
    static void resetForTests();

    void sessionStateChanged(platform::SocialSessionState state, const QVOError& error) override;
    void closeSession() override;

    std::optional<std::string> loggedUserId() const;
    void setLoggedUserId(const std::string& userId);
    void clearLoggedUserCacheInformation();

    void requestCurrentUserNameAndIdWithCompletionHandler(CurrentUserHandler handler) override;
    void updateCurrentUserNameAndIdOnOperatioQueue(const platform::CallerQueue& queue, CurrentUserHandler WithCompletionHandler);
    void requestOrderedUserFriendsThatHaveTheAppWithCompletionHandler(UsersHandler handler) override;
    void requestOrderedUserFriendsThatDontHaveTheAppWithCompletionHandler(UsersHandler handler) override;
    void requestOrderedUserFriendsWithApp(bool withApp, UsersHandler WithCompletionHandler);
    void requestCachedOrderedUserFriendsWithAppWithCompletionHandler(UsersHandler handler);
    void requestCachedOrderedUserFriends(bool withApp, UsersHandler WithCompletionHandler);
    // Drops the expired entries of the list (and their users rows); the ids of the fresh ones.
    std::vector<std::string> getIdListNotToUpdate(QVOFacebookUserCachedList& list);
    void saveLocalUserFriends(const QVOFacebookUserList& users, bool IsFriendAppUser);
    static void addFromUsers(const QVOFacebookUserList& users, QVOFacebookUserList& ToOrderedList);

    void requestFBUserInformationById(const std::vector<std::string>& ids, UsersHandler handler) override;
    struct IdsByCacheState {
        QVOFacebookUserList found;
        std::vector<std::string> requireRenew;
        std::vector<std::string> notFound;
    };
    IdsByCacheState getUserInformationInLocalBankByIdList(const std::vector<std::string>& ids);
    void requestFBUserInformationSavingLocallyById(const std::vector<std::string>& ids, UsersHandler WithCompletionHandler);

    void requestUserSquarePictureByFBId(const std::string& userId, PictureHandler handler) override;
    void requestUserSquarePictureByFBId(const std::string& userId, bool RenewingOnly, const platform::CallerQueue& OnOperationQueue,
                                        PictureHandler WithCompletionHandler);
    std::shared_ptr<QVOFacebookImageCached> getCachedUserPictureForUserId(const std::string& userId);
    std::shared_ptr<QVOFacebookUserCached> getCachedUserInformationForUserId(const std::string& userId);

    double expireTime() const { return expireTime_; }
    void setExpireTime(double seconds) { expireTime_ = seconds; }
    double renewTime() const { return renewTime_; }
    void setRenewTime(double seconds) { renewTime_ = seconds; }
    double timeWhenCachedLastFriendInformation(bool withApp) const;

private:
    QVOFacebookSessionWithCache();
    QVOFacebookCache& cache() const { return QVOFacebookCache::instance(); }
    // Without a signed-in player, `handler` hears "User not logged" at once; with one, `work` runs
    // on the friends queue with his cached friends (those who play, or those who do not) and the
    // queue the request came from.
    void withCachedFriends(bool withApp, const UsersHandler& handler,
                           std::function<void(QVOFacebookUserCachedList, const platform::CallerQueue&)> work);
    int stateOf(const QVOFacebookCacheProtocol* record) const { return cacheStateOf(record, expireTime_, renewTime_); }
    std::atomic<double>& lastFetch(bool withApp) {
        return withApp ? timeWhenCachedLastFriendInformationWithApp_ : timeWhenCachedLastFriendInformationWithoutApp_;
    }

    mutable std::mutex lock_;  // the logged id
    std::optional<std::string> loggedUserId_;
    std::atomic<double> timeWhenCachedLastFriendInformationWithApp_{0};
    std::atomic<double> timeWhenCachedLastFriendInformationWithoutApp_{0};
    std::atomic<double> expireTime_{kExpireTime};
    std::atomic<double> renewTime_{kRenewTime};
    platform::SerialQueue queueToSearchForFriends_{"social friends"};
    platform::SerialQueue queueToSearchForPictures_{"social pictures"};
    platform::SerialQueue queueToSearchForUser_{"social users"};
};
