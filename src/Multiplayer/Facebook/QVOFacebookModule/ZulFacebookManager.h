// ZulFacebookManager: the one door through which the game uses the social network: login and
// logout, the signed-in user, the friends who play the game and those who do not, names and
// square pictures of given users, a random other player (through the random app-user exchange),
// wall posts and app requests. It turns the cached session's answers into ZulFacebookUser
// records for its listeners (ZulFacebookManagerEventListener) and shows the login-failure alerts
// (no browser for the sign-in page, a sign-in that could not be completed, one not allowed).
// One instance for the run.
//
//   auto& facebook = ZulFacebookManager::getInstance();
//   facebook.registerAuthenticationEventListener(this);
//   facebook.performLoginForced(true);          // this->handleFinishedLoginProcedureWithSuccess(...)
//
// Listeners are not retained: each must outlive what it asked for. Login, logout, random-user and
// dialog answers come on the main thread; the other requests answer on the queue they were made
// from. A login has no time-out: a silent one without a stored token is told NO at once, and a
// sign-in page open in the browser is answered whenever the player finishes or cancels it (its
// listeners stay registered until then). A random request answers once, within its time-out
// (60 s), and an older request's late result is dropped.
// Depends on: QVOFacebookSessionWithCache, QVOFacebookDialogHelper, the random app-user exchange,
// GuestManager (made-up names), platform core and alerts.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Multiplayer/Facebook/QVOFacebookModule/QVOFacebookDialogHelper.h"
#include "Multiplayer/Facebook/QVOFacebookModule/ZulFacebookManagerEventListener.h"
#include "platform/core/notification_center.h"
#include "platform/core/serial_queue.h"

namespace platform {
class Timer;
}
class ZulFacebookRandomAppUserRequestManager;

class ZulFacebookManager : public QVOFacebookDialogDelegate {
public:
    using Listener = ZulFacebookManagerEventListener;
    using DialogListener = ZulFacebookManagerDialogRequestEventListener;
    using Ids = std::vector<std::string>;
    using Opt = std::optional<std::string>;

    static constexpr double kLoginTimeOut = 120;  // handed to the login, which waits without a limit
    static constexpr double kRequestTimeOut = 60;
    static constexpr const char* kQueueName = "Zul Facebook Manager Queue";

    static ZulFacebookManager& getInstance();
    // "First Middle Last" becomes "First Last"; one word stays as it is.
    static std::string adjustUserName(const std::string& name);
    // Tests: the whole social module back to the start of a process (for the current profile):
    // no listeners, no random request or dialog waiting, no session, no signed-in id, the caches,
    // the exchange and the guest account read afresh.
    static void resetForTests();

    void sessionStateChanged(const platform::Notification& notification);
    void migrateToFBSDK3();

    // --- Login and logout ----------------------------------------------------------------------------------
    void performLoginForced(bool forced);
    void performLoginWithTimeOutInSeconds(double seconds, bool Forced);
    void performLogout();
    void performLogoutWithTimeOutInSeconds(double seconds);
    void registerAuthenticationEventListener(Listener* listener);
    void deregisterAuthenticationEventListener(Listener* listener);
    bool checkIfUserIsCurrentlyLoggedIn() const;
    static bool isFBNotAllowedOnSettingsByError(const QVOError& error);
    static bool isFBLoginInternetProblem(const QVOError& error);
    // The sign-in page reached no browser (the desktop has none that its opener could start).
    static bool isFBLoginWithoutBrowser(const QVOError& error);
    static bool isSessionValid(const Opt& token, std::optional<double> ExpirationDate);
    void sendFinishedLoginProcedureWithSuccessToEventListeners(bool success);
    void sendFinishedLogoutProcedureWithSuccessToEventListeners(bool success);
    void handleLoginTimeoutTimerFired();
    void handleLogoutTimeoutTimerFired();

    // --- Users, friends, pictures -----------------------------------------------------------------------
    void requestCurrentUserInformationWithPicture(bool picture, Listener* WithEventListener);
    void requestCurrentUserInformationWithPicture(bool picture, Listener* WithEventListener, double TimeOutInSeconds,
                                                  bool Verbose);
    void requestCurrentUserFriendsThatHaveTheAppWithPictures(bool pictures, Listener* WithEventListener);
    void requestCurrentUserFriendsThatDontHaveTheAppWithPictures(bool pictures, Listener* WithEventListener);
    // Type 1 friends with the game, 2 without; any other type asks nothing and answers nothing.
    void requestCurrentUserFriendsWithPictures(bool pictures, int ForFriendsType, Listener* WithEventListener,
                                               double TimeOutInSeconds);
    void requestCurrentUserFriendsWithPictures(bool pictures, Listener* WithEventListener);
    void requestCurrentUserFriendsWithPictures(bool pictures, Listener* WithEventListener, double TimeOutInSeconds);
    void requestCachedUserFriendsThatHaveTheAppWithEventListener(Listener* listener);
    static ZulFacebookUsers prepareDictionaryFromFriendsInformationList(const std::optional<QVOFacebookUserList>& list);
    void requestUsersInfo(const Ids& ids, bool WithPictures, Listener* WithEventListener,
                          double TimeOutInSeconds = kRequestTimeOut);
    void requestPicturesForUsers(const Ids& ids, Listener* WithEventListener, double TimeOutInSeconds = kRequestTimeOut);
    void requestRandomFacebookAppUserWithUserIdNotIn(const std::optional<Ids>& ids, bool MustGetPictures,
                                                     Listener* WithEventListener, const Opt& CurrentUserId,
                                                     double TimeOutInSeconds = kRequestTimeOut);
    void requestUserInformationForUserId(const std::string& userId, bool WithPicture, Listener* WithEventListener,
                                         double TimeOutInSeconds = kRequestTimeOut);
    ZulFacebookUser::Picture getCachedUserPictureForUserId(const std::string& userId);
    std::optional<ZulFacebookUser> getCachedUserInformationForUserId(const std::string& userId);
    std::optional<ZulFacebookUser> tryToGetInfoInCacheForUserId(const std::string& userId) { return std::nullopt; }
    static Ids getSortedIdsByNameFromUsers(const ZulFacebookUsers& users);
    void handleFacebookRandomAppUserRequestTimerFired();
    void sendRandomFacebookAppUserInfo(const std::optional<ZulFacebookUser>& user, Listener* ToEventListener);
    void sendPicture(const ZulFacebookUser::Picture& picture, Listener* ToEventListener, const std::string& WithUserId);
    void sendFriends(const ZulFacebookUsers& friends, Listener* ToEventListener);
    void sendCurrentUserInfo(const std::optional<ZulFacebookUser>& user, Listener* ToEventListener);
    void sendUsers(const ZulFacebookUsers& users, Listener* ToEventListener);

    // --- Dialogs -----------------------------------------------------------------------------------------
    void postMessage(const Opt& message, const std::string& ToWallOfUserWithId, const Opt& WithImageURL,
                     const Opt& LinkToBeDisplayed, const Opt& DialogTitle, const std::string& DialogName,
                     DialogListener* WithEventListener);
    void sendRequest(const std::string& message, const std::string& ToUserWithId, DialogListener* WithEventListener);
    void sendGeneralRequest(const std::string& message, int To, DialogListener* WithEventListener);
    void handleDialogExhibitionFinishedWithSuccessAndCompletedAction(bool completed) override;
    void handleDialogExhibitionFailed() override;

    bool handleOpenURL(const std::string& url);

    ZulFacebookRandomAppUserRequestManager& randomRequestManager() const;
    platform::SerialQueue& operationsQueue() { return operationsQueue_; }

private:
    ZulFacebookManager();
    void finishRandomRequest(std::uint64_t generation, const Opt& userId, bool pictures);
    void loginAnswered(bool forced, bool isOpen, const QVOError& error);
    void showLoginAlert(const QVOError& error);
    // Walks the listeners with `tell` (true: the listener took it and is dropped).
    void notifyAuthenticationListeners(const std::function<bool(Listener*)>& tell);

    std::recursive_mutex listenersLock_;
    std::vector<Listener*> authenticationEventListeners_;
    std::recursive_mutex lock_;  // the random request's listener, timer and generation
    Listener* randomFacebookAppUsersRequestsEventListener_ = nullptr;
    std::shared_ptr<platform::Timer> randomFacebookAppUserRequestTimeoutTimer_;
    std::uint64_t randomRequestGeneration_ = 0;
    DialogListener* dialogRequestEventListener_ = nullptr;
    platform::SerialQueue operationsQueue_{kQueueName};
    platform::NotificationCenter::Token observer_ = 0;
};
