// QVOFacebookSession: the lowest layer of the social module, the only one that talks to the
// platform's social client. It opens and closes the client's session, reacts to every state
// change (open 513, closed after a failed sign-in 257, closed 258) and announces it with the
// notification "com.example.Login:FBSessionStateChangedNotification", moves a token kept under
// the older user-defaults keys into the client's token cache, and runs the module's requests:
// the current user, friends with or without the game (FQL), users by id, the player's app
// requests, and square pictures.
//
// Requests answer exactly once on the queue they were made from (CallerQueue: the main run
// loop, a serial queue, or a multiplayer queue); a request made from a thread of no queue answers
// on the main run loop. A closed session answers "Session is not opened." at once on the calling
// thread. Errors made here carry their text as the domain and the code 1.
//
// The game uses the subclass QVOFacebookSessionWithCache (the cache in front of the network).
// Depends on: platform social client, core (queues, notifications), the shell's one-shot GET
// (HTTPRequest) and file saver's user defaults, the cache's picture helpers.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "social/QVOFBCache.h"
#include "social/QVOFacebookUser.h"
#include "platform/data/json.h"
#include "platform/services/social_client.h"

using QVOError = platform::SocialErrorPtr;

class QVOFacebookSession {
public:
    static constexpr const char* kSessionStateChangedNotification = "com.example.Login:FBSessionStateChangedNotification";
    static constexpr const char* kOldAccessTokenKey = "FBAccessTokenKey";
    static constexpr const char* kOldExpirationDateKey = "FBExpirationDateKey";
    // A square picture is a few kilobytes; no answer longer than this is read.
    static constexpr std::size_t kMaxPictureBytes = 256 * 1024;

    using OpenHandler = std::function<void(bool isOpen, const QVOError& error)>;
    using CurrentUserHandler =
        std::function<void(const std::optional<std::string>& userId, const std::optional<std::string>& name, const QVOError& error)>;
    using UsersHandler = std::function<void(std::optional<QVOFacebookUserList> users, const QVOError& error)>;
    using AnswerHandler = std::function<void(std::optional<platform::Json> answer, const QVOError& error)>;
    using ErrorHandler = std::function<void(const QVOError& error)>;
    using PictureHandler = std::function<void(QVOPicture picture, const std::string& userId, const QVOError& error)>;

    // The base class's own shared instance (the game asks for the subclass's).
    static QVOFacebookSession& instance();
    virtual ~QVOFacebookSession() = default;

    // An error of this module: the text as the domain, the code 1.
    static QVOError makeError(const std::string& text);

    virtual void sessionStateChanged(platform::SocialSessionState state, const QVOError& error);
    bool isSessionOpen() const;
    // A sign-in page was opened in the browser and its answer has not come yet.
    bool isSignInPending() const;
    void openSessionWithAllowLoginUI(bool allowLoginUI, const std::vector<std::string>& WithReadPermissions,
                                     OpenHandler CompletionHandler);
    void openSessionWithAllowLoginUI(bool allowLoginUI, const std::vector<std::string>& WithReadPermissions,
                                     const std::optional<std::string>& FacebookAppId,
                                     const std::optional<std::string>& Suffix, OpenHandler CompletionHandler);
    void migrateToSDK3_1();
    virtual void closeSession();
    void handleDidBecomeActive();
    void handleWillTerminate();
    bool handleOpenURL(const std::string& url);

    virtual void requestCurrentUserNameAndIdWithCompletionHandler(CurrentUserHandler handler);
    virtual void requestOrderedUserFriendsThatHaveTheAppWithCompletionHandler(UsersHandler handler);
    virtual void requestOrderedUserFriendsThatDontHaveTheAppWithCompletionHandler(UsersHandler handler);
    void requestOrderedUserFriendsExcludingIds(const std::vector<std::string>& ids, UsersHandler handler);
    void requestOrderedUserFriendsWithCompletionHandler(UsersHandler handler);
    // The FQL text of a friends request; ids that are not all digits are left out.
    static std::string getQueryFQLToRequestFriendsThatHaveTheapp(bool withApp, bool OrAllFriends,
                                                                 const std::vector<std::string>& RemovingFollowingIds);
    void requestUserFriendsThatHaveTheapp(bool withApp, bool OrAllFriends,
                                          const std::vector<std::string>& RemovingFollowingIds,
                                          UsersHandler WithCompletionHandler);
    void requestAppRequestToCurrentUserWithCompletionHandler(AnswerHandler handler);
    void deleteAppRequestWithId(const std::string& requestId, ErrorHandler WithCompletionBlock);
    // The FQL text of a users request; ids that are not all digits are left out.
    static std::string getQueryFQLToRequestUserInformationWithIds(const std::vector<std::string>& ids);
    virtual void requestFBUserInformationById(const std::vector<std::string>& ids, UsersHandler handler);
    virtual void requestUserSquarePictureByFBId(const std::string& userId, PictureHandler handler);

    std::shared_ptr<platform::SocialFrictionlessRecipients> fbFrictionlessCache() const;
    void setFbFrictionlessCache(std::shared_ptr<platform::SocialFrictionlessRecipients> cache);

    // The ids a text may carry: 1 to 20 decimal digits.
    static bool isNumericId(const std::string& id);
    // Ids a picture address may carry: a numeric id or a guest id ("b" and letters, digits, '-').
    static bool isPlainId(const std::string& id);

protected:
    QVOFacebookSession() = default;
    platform::SocialClient& client() const { return platform::SocialClient::shared(); }

private:
    // The common request pattern: the client's request started on the main run loop, its answer
    // turned into the result on the caller's queue.
    using GraphAnswer = std::function<void(std::optional<platform::Json>, const QVOError&)>;
    void askClient(std::function<void(platform::SocialClient::GraphCompletion)> start, GraphAnswer onCallerQueue);
    void graphRequest(const std::string& path, platform::QueryItems parameters, const std::string& method,
                      GraphAnswer onCallerQueue);
    void requestFQL(const std::string& fql, UsersHandler handler);
    void reportState(platform::SocialSessionState state, const QVOError& error, const OpenHandler& handler);

    mutable std::mutex frictionlessLock_;
    std::shared_ptr<platform::SocialFrictionlessRecipients> fbFrictionlessCache_;
};
