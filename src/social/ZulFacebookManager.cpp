/*
 * Gives the game one entry point to the social network: login, users and friends, pictures, a
 * random other player and dialogs. Requests go to the shared session, and its completion handlers
 * are turned into listener calls; listeners are raw pointers and must stay alive until then. Login
 * and logout outcomes go to a registered list, while the random request and the dialogs keep one
 * listener each. listenersLock_ guards the list and lock_ the state of the random request, whose
 * generation number ties a queued result to the request that asked for it.
 */
#include "social/ZulFacebookManager.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "social/GuestManager.h"
#include "social/QVOFacebookSessionWithCache.h"
#include "social/ZulFacebookManagerDatabase.h"
#include "social/ZulFacebookRandomAppUserRequestManager.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/device/settings.h"
#include "platform/ui/alert.h"

namespace {

// Fetched anew on each use, so no reference to the session is held across resetForTests.
QVOFacebookSessionWithCache& session() { return QVOFacebookSessionWithCache::instance(); }

}  // namespace

ZulFacebookManager& ZulFacebookManager::getInstance() {
    // Never deleted, so the timers and queued lambdas that capture this can still run late in the
    // program.
    static auto* manager = new ZulFacebookManager();
    return *manager;
}

ZulFacebookManager::ZulFacebookManager() {
    // Session changes go unheard until the first getInstance call creates this object.
    observer_ = platform::NotificationCenter::shared().addObserver(
        QVOFacebookSession::kSessionStateChangedNotification,
        [this](const platform::Notification& notification) { sessionStateChanged(notification); });
}

void ZulFacebookManager::resetForTests() {
    ZulFacebookManager& m = getInstance();
    // The queue is emptied before the singletons are reset, because a take still running uses the
    // random request manager and would see it change underneath.
    m.operationsQueue_.drain();
    QVOFacebookSessionWithCache::resetForTests();
    platform::SocialClient::shared().resetForTests();
    ZulFacebookRandomAppUserRequestManager::resetForTests();
    QVOFacebookCache::resetForTests();
    ZulFacebookManagerDatabase::resetForTests();
    GuestManager::resetForTests();
    {
        // This lock is released before lock_ is taken below, so the two are not held together
        // here; the logout path takes them in the other order, lock_ first.
        std::lock_guard lock(m.listenersLock_);
        m.authenticationEventListeners_.clear();
    }
    std::lock_guard lock(m.lock_);
    if (m.randomFacebookAppUserRequestTimeoutTimer_) m.randomFacebookAppUserRequestTimeoutTimer_->invalidate();
    m.randomFacebookAppUserRequestTimeoutTimer_.reset();
    m.randomFacebookAppUsersRequestsEventListener_ = nullptr;
    // Results that the drained work has already posted to the main loop carry an older number and
    // are ignored when they arrive.
    ++m.randomRequestGeneration_;
    m.dialogRequestEventListener_ = nullptr;
}

// Shortens a name to its first and last word: "Anna Maria Silva" becomes "Anna Silva". A name with
// fewer than two words comes back exactly as given, spaces included.
std::string ZulFacebookManager::adjustUserName(const std::string& name) {
    std::istringstream words(name);
    std::vector<std::string> parts;
    for (std::string word; words >> word;) parts.push_back(word);
    if (parts.size() < 2) return name;
    return parts.front() + " " + parts.back();
}

ZulFacebookRandomAppUserRequestManager& ZulFacebookManager::randomRequestManager() const {
    return ZulFacebookRandomAppUserRequestManager::getInstance();
}

// The empty handler drops the answer, as no listener asked for it. Once the logged id is set,
// further state changes send no request from here.
void ZulFacebookManager::sessionStateChanged(const platform::Notification&) {
    // A first login leaves the logged id empty until the current user is known.
    if (session().isSessionOpen() && !session().loggedUserId())
        session().requestCurrentUserNameAndIdWithCompletionHandler([](auto&&...) {});
}

void ZulFacebookManager::migrateToFBSDK3() { session().migrateToSDK3_1(); }

// --- Login and logout ------------------------------------------------------------------------------------

void ZulFacebookManager::performLoginForced(bool forced) { performLoginWithTimeOutInSeconds(kLoginTimeOut, forced); }

// There are three ways on: an open session is reported as a success at once, a silent login during
// a browser sign-in only waits, and anything else opens the session and ends in loginAnswered. The
// forced flag is what allows the sign-in page. Listeners have to be registered before the call,
// since the outcome may be sent before it returns.
void ZulFacebookManager::performLoginWithTimeOutInSeconds(double, bool forced) {
    // 1.
    if (session().isSessionOpen()) {
        sendFinishedLoginProcedureWithSuccessToEventListeners(true);
        return;
    }
    // A sign-in page open in the browser has no time limit: whenever the player finishes or
    // cancels it, the outcome goes to every listener registered then. A silent login meanwhile
    // waits for that outcome too instead of answering NO to them all.
    if (!forced && session().isSignInPending()) {
        platform::logLine("social: a sign-in is open in the browser; the login waits for it");
        return;
    }
    // 2. Without a stored token a silent login is told NO at once (step 5 would never answer).
    session().openSessionWithAllowLoginUI(forced, {}, platform::Settings::shared().string("facebookAppId"), std::nullopt,
                                          [this, forced](bool isOpen, const QVOError& error) { loginAnswered(forced, isOpen, error); });
}

// Turns the session's answer into one outcome for the registered listeners. Without an error the
// outcome is whether the session is open, so an answer free of errors can still report a failed
// login. Only a forced login shows an alert; a silent one fails without disturbing the player.
void ZulFacebookManager::loginAnswered(bool forced, bool isOpen, const QVOError& error) {
    // 3.
    if (!error) {
        sendFinishedLoginProcedureWithSuccessToEventListeners(isOpen);
        return;
    }
    // 4.
    if (forced) showLoginAlert(error);
    sendFinishedLoginProcedureWithSuccessToEventListeners(false);
}

// The general failure reason is shared with connection problems, and innerError tells the two
// apart: without one the login counts as refused, with one isFBLoginInternetProblem takes it.
bool ZulFacebookManager::isFBNotAllowedOnSettingsByError(const QVOError& error) {
    if (!error || error->code != platform::kSocialLoginFailed || error->innerError) return false;
    return error->loginFailureReason == platform::kSocialLoginFailedReason ||
           error->loginFailureReason == platform::kSocialLoginDisallowedReason;
}

// Requires the inner error that isFBNotAllowedOnSettingsByError rules out, so the two are never
// true for the same error.
bool ZulFacebookManager::isFBLoginInternetProblem(const QVOError& error) {
    return error && error->code == platform::kSocialLoginFailed &&
           error->loginFailureReason == platform::kSocialLoginFailedReason && error->innerError;
}

bool ZulFacebookManager::isFBLoginWithoutBrowser(const QVOError& error) {
    return error && error->code == platform::kSocialLoginFailed &&
           error->loginFailureReason == platform::kSocialLoginNoBrowserReason;
}

// A desktop has no phone settings to send the player to: each alert says what failed here.
void ZulFacebookManager::showLoginAlert(const QVOError& error) {
    // An error that fits none of the three tests shows no alert; the listeners still hear of the
    // failure from loginAnswered.
    if (isFBLoginWithoutBrowser(error)) {
        platform::Alert::make("Facebook",
                              "No web browser could be opened for the sign-in page. Set up a web browser on this "
                              "computer and try again.",
                              nullptr, "OK")
            ->show();
    } else if (isFBNotAllowedOnSettingsByError(error)) {
        platform::Alert::make("Want to log in with Facebook?",
                              "Sign in on the page that opens in your web browser and allow Vantoro.", nullptr, "Ok")
            ->show();
    } else if (isFBLoginInternetProblem(error)) {
        platform::Alert::make("Facebook", "Operation couldn't be completed. Check your internet connection.", nullptr, "Ok")
            ->show();
    }
}

// The expiry must lie strictly after the present time: a token expiring at 1000 is valid when the
// clock reads 999 and no longer when it reads 1000. A missing token or date makes the session
// invalid.
bool ZulFacebookManager::isSessionValid(const Opt& token, std::optional<double> expirationDate) {
    return token && expirationDate && *expirationDate > platform::Clock::shared().now();
}

void ZulFacebookManager::performLogout() { performLogoutWithTimeOutInSeconds(kRequestTimeOut); }

void ZulFacebookManager::performLogoutWithTimeOutInSeconds(double) {
    // The session is closed first, so listeners are told after the fact. The logout is then
    // reported as a success without waiting for anything.
    session().closeSession();
    sendFinishedLogoutProcedureWithSuccessToEventListeners(true);
}

// A null or already registered listener is ignored. A registration ends when the listener's
// handler returns true, so one that wants later outcomes has to register again.
void ZulFacebookManager::registerAuthenticationEventListener(Listener* listener) {
    if (!listener) return;
    std::lock_guard lock(listenersLock_);
    if (std::find(authenticationEventListeners_.begin(), authenticationEventListeners_.end(), listener) ==
        authenticationEventListeners_.end())
        authenticationEventListeners_.push_back(listener);
}

// Has to be called before a listener is destroyed, since the list holds plain pointers. A callback
// may use it to drop another listener that is still waiting its turn: the notifying loop looks
// each one up again before calling it.
void ZulFacebookManager::deregisterAuthenticationEventListener(Listener* listener) {
    std::lock_guard lock(listenersLock_);
    std::erase(authenticationEventListeners_, listener);
}

bool ZulFacebookManager::checkIfUserIsCurrentlyLoggedIn() const { return session().isSessionOpen(); }

// The value returned by tell says whether the listener took the outcome: true ends its
// registration, false puts it back. listenersLock_ stays held during the callbacks, and these may
// register or deregister, so the same thread must be able to take it again.
void ZulFacebookManager::notifyAuthenticationListeners(const std::function<bool(Listener*)>& tell) {
    std::lock_guard lock(listenersLock_);
    // Those registered now hear this outcome, in order; one that registers while it is told (a
    // listener asking for the next outcome) waits for the next one.
    const std::vector<Listener*> registered = authenticationEventListeners_;
    // Walking the copy keeps the loop valid while callbacks change the live list.
    for (Listener* listener : registered) {
        auto it = std::find(authenticationEventListeners_.begin(), authenticationEventListeners_.end(), listener);
        if (it == authenticationEventListeners_.end()) continue;  // dropped meanwhile
        // With A, B and C registered, if A and B both decline, B is taken from index 1 and put
        // back at index 1. Should the callback have shortened the list, the min below moves the
        // position to the end so that the insert stays in range.
        const size_t at = static_cast<size_t>(it - authenticationEventListeners_.begin());
        // Removed before the call, not after: a listener that registers again from inside its
        // callback is then added as new and kept for the next outcome, where a later removal would
        // wipe that registration.
        authenticationEventListeners_.erase(it);
        // One that does not take this kind of outcome keeps its place.
        if (!tell(listener))
            authenticationEventListeners_.insert(
                authenticationEventListeners_.begin() + static_cast<long>(std::min(at, authenticationEventListeners_.size())),
                listener);
    }
}

void ZulFacebookManager::sendFinishedLoginProcedureWithSuccessToEventListeners(bool success) {
    notifyAuthenticationListeners([success](Listener* l) { return l->handleFinishedLoginProcedureWithSuccess(success); });
}

void ZulFacebookManager::sendFinishedLogoutProcedureWithSuccessToEventListeners(bool success) {
    // handleLogoutTimeoutTimerFired calls this while already holding lock_, so the lock must allow
    // the same thread to take it twice.
    std::lock_guard lock(lock_);
    notifyAuthenticationListeners([success](Listener* l) { return l->handleFinishedLogoutProcedureWithSuccess(success); });
}

void ZulFacebookManager::handleLoginTimeoutTimerFired() {
    std::lock_guard lock(lock_);
    sendFinishedLoginProcedureWithSuccessToEventListeners(false);
}

void ZulFacebookManager::handleLogoutTimeoutTimerFired() {
    std::lock_guard lock(lock_);
    sendFinishedLogoutProcedureWithSuccessToEventListeners(false);
}

// --- Users, friends, pictures -----------------------------------------------------------------------------

void ZulFacebookManager::requestCurrentUserInformationWithPicture(bool picture, Listener* listener) {
    requestCurrentUserInformationWithPicture(picture, listener, kRequestTimeOut, false);
}

void ZulFacebookManager::requestCurrentUserInformationWithPicture(bool, Listener* listener, double, bool) {
    session().requestCurrentUserNameAndIdWithCompletionHandler(
        [listener](const std::optional<std::string>& id, const std::optional<std::string>& name, const QVOError& error) {
            // The listener hears only of a complete answer. After an error, or when the id or name
            // is missing, nothing is sent, so a caller must not depend on being answered.
            if (!error && id && name && listener) listener->handleReceivedCurrentUserInformation(ZulFacebookUser(*id, *name));
        });
}

void ZulFacebookManager::requestCurrentUserFriendsThatHaveTheAppWithPictures(bool pictures, Listener* listener) {
    requestCurrentUserFriendsWithPictures(pictures, 1, listener, kRequestTimeOut);
}

void ZulFacebookManager::requestCurrentUserFriendsThatDontHaveTheAppWithPictures(bool pictures, Listener* listener) {
    requestCurrentUserFriendsWithPictures(pictures, 2, listener, kRequestTimeOut);
}

void ZulFacebookManager::requestCurrentUserFriendsWithPictures(bool pictures, Listener* listener) {
    requestCurrentUserFriendsWithPictures(pictures, 0, listener, kRequestTimeOut);
}

void ZulFacebookManager::requestCurrentUserFriendsWithPictures(bool pictures, Listener* listener, double seconds) {
    requestCurrentUserFriendsWithPictures(pictures, 0, listener, seconds);
}

void ZulFacebookManager::requestCurrentUserFriendsWithPictures(bool, int type, Listener* listener, double) {
    // Shared by both kinds of request: type 1 asks for friends who have the app, type 2 for those
    // who do not. An error is passed over in silence, while an answer without a list arrives as an
    // empty collection.
    auto answer = [listener](std::optional<QVOFacebookUserList> list, const QVOError& error) {
        if (!error && listener) listener->handleReceivedCurrentUserFriends(prepareDictionaryFromFriendsInformationList(list));
    };
    if (type == 1)
        session().requestOrderedUserFriendsThatHaveTheAppWithCompletionHandler(answer);
    else if (type == 2)
        session().requestOrderedUserFriendsThatDontHaveTheAppWithCompletionHandler(answer);
}

void ZulFacebookManager::requestCachedUserFriendsThatHaveTheAppWithEventListener(Listener* listener) {
    session().requestCachedOrderedUserFriendsWithAppWithCompletionHandler(
        [listener](std::optional<QVOFacebookUserList> list, const QVOError& error) {
            if (!error && listener) listener->handleReceivedCurrentUserFriends(prepareDictionaryFromFriendsInformationList(list));
        });
}

// Users are keyed by id, so the order of the session's list is not kept and a repeated id leaves
// the last entry. Callers that need an order can get one from getSortedIdsByNameFromUsers. No list
// gives an empty collection.
ZulFacebookUsers ZulFacebookManager::prepareDictionaryFromFriendsInformationList(const std::optional<QVOFacebookUserList>& list) {
    ZulFacebookUsers users;
    if (list)
        for (const auto& user : *list) users[user->profileId()] = ZulFacebookUser(user->profileId(), user->name());
    return users;
}

void ZulFacebookManager::requestUsersInfo(const Ids& ids, bool, Listener* listener, double) {
    // All ids travel in one request and come back in one call, unlike the pictures below.
    session().requestFBUserInformationById(ids, [listener](std::optional<QVOFacebookUserList> list, const QVOError& error) {
        if (!error && listener) listener->handleReceivedSeveralUsersInformation(prepareDictionaryFromFriendsInformationList(list));
    });
}

void ZulFacebookManager::requestPicturesForUsers(const Ids& ids, Listener* listener, double) {
    for (const auto& id : ids) {
        // Each id is a request of its own, so pictures arrive one at a time, each with the id it
        // belongs to. One that fails or comes back empty is skipped, and the listener may hear of
        // fewer users than it asked for.
        session().requestUserSquarePictureByFBId(id, [listener](QVOPicture picture, const std::string& userId, const QVOError& error) {
            if (picture && !error && listener) listener->handleReceivedPicture(picture, userId);
        });
    }
}

ZulFacebookUser::Picture ZulFacebookManager::getCachedUserPictureForUserId(const std::string& userId) {
    return session().getCachedUserPictureForUserId(userId);
}

std::optional<ZulFacebookUser> ZulFacebookManager::getCachedUserInformationForUserId(const std::string& userId) {
    const auto cached = session().getCachedUserInformationForUserId(userId);
    if (!cached) return std::nullopt;
    // The id is the one asked for; only the name is read from the cached record.
    return ZulFacebookUser(userId, cached->name());
}

ZulFacebookManager::Ids ZulFacebookManager::getSortedIdsByNameFromUsers(const ZulFacebookUsers& users) {
    // Pointers into the given collection are sorted instead of copies, which holds because the
    // collection does not change during the call. The stable sort leaves users whose names compare
    // equal in the collection's order. With 7 named Zoe and 9 named Ana, and Ana comparing lower,
    // the result is 9, 7.
    std::vector<const ZulFacebookUser*> sorted;
    for (const auto& [id, user] : users) sorted.push_back(&user);
    std::stable_sort(sorted.begin(), sorted.end(), [](const ZulFacebookUser* a, const ZulFacebookUser* b) {
        return a->compareByName(b) < 0;
    });
    Ids ids;
    for (const ZulFacebookUser* user : sorted) ids.push_back(user->facebookId);
    return ids;
}

// --- The random other player ----------------------------------------------------------------------------

void ZulFacebookManager::requestRandomFacebookAppUserWithUserIdNotIn(const std::optional<Ids>& ids, bool pictures,
                                                                     Listener* listener, const Opt& currentUserId,
                                                                     double seconds) {
    // The request is recorded under lock_, the id is picked on operationsQueue_, and the result
    // returns through the main loop to finishRandomRequest. The generation number travels with it,
    // so that a late result can be recognised.
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(lock_);
        // 1-3. A request still waiting is replaced without an answer.
        randomFacebookAppUsersRequestsEventListener_ = listener;
        // The old timer has to stop here: its handler answers whichever listener is stored, so it
        // would tell the new one that nobody was found at the old deadline.
        if (randomFacebookAppUserRequestTimeoutTimer_) randomFacebookAppUserRequestTimeoutTimer_->invalidate();
        randomFacebookAppUserRequestTimeoutTimer_ =
            platform::RunLoop::main().after(seconds, [this] { handleFacebookRandomAppUserRequestTimerFired(); });
        // If the counter stands at 4, this request becomes 5. A second request makes it 6, and the
        // result tagged 5 is then ignored.
        generation = ++randomRequestGeneration_;
    }
    // 4.
    operationsQueue_.async([this, ids, currentUserId, generation, pictures] {
        // The ids are captured by value, because the caller's own may be gone by the time the
        // queue gets here.
        const Opt taken = randomRequestManager().getRandomFacebookAppUserIdNotIn(ids, currentUserId);
        // Posting the result means the listener is called from the main loop and not from the
        // queue.
        platform::RunLoop::main().post([this, generation, taken, pictures] { finishRandomRequest(generation, taken, pictures); });
    });
}

void ZulFacebookManager::finishRandomRequest(std::uint64_t generation, const Opt& userId, bool pictures) {
    std::lock_guard lock(lock_);
    // The answer of a request that was replaced or timed out finds nobody.
    if (generation != randomRequestGeneration_) return;
    // 5.
    if (Listener* listener = randomFacebookAppUsersRequestsEventListener_) {
        // No id, or an empty one, tells the listener that nobody was found. An id such as "b12"
        // gets a guest name at once, with no request to the service. Any other id, such as "12",
        // is looked up first, and its listener is answered later by
        // requestUserInformationForUserId.
        if (!userId || userId->empty())
            sendRandomFacebookAppUserInfo(std::nullopt, listener);
        else if ((*userId)[0] == 'b')
            sendRandomFacebookAppUserInfo(ZulFacebookUser(*userId, GuestManager::createNewGuestName()), listener);
        else
            requestUserInformationForUserId(*userId, pictures, listener);
        randomFacebookAppUsersRequestsEventListener_ = nullptr;
    }
    // The deadline covers only the picking of an id. From here it no longer applies, even if the
    // lookup of that user's name is still under way.
    if (randomFacebookAppUserRequestTimeoutTimer_) randomFacebookAppUserRequestTimeoutTimer_->invalidate();
    randomFacebookAppUserRequestTimeoutTimer_.reset();
}

// Runs when no result came in time. The listener gets an empty user instead of silence.
void ZulFacebookManager::handleFacebookRandomAppUserRequestTimerFired() {
    std::lock_guard lock(lock_);
    if (Listener* listener = randomFacebookAppUsersRequestsEventListener_) sendRandomFacebookAppUserInfo(std::nullopt, listener);
    randomFacebookAppUsersRequestsEventListener_ = nullptr;
    randomFacebookAppUserRequestTimeoutTimer_.reset();
    ++randomRequestGeneration_;  // the take goes on; its result finds nobody
}

void ZulFacebookManager::requestUserInformationForUserId(const std::string& userId, bool, Listener* listener, double) {
    // Unlike the other lookups, this one answers on failure too: after an error or an empty list,
    // the listener gets the picked id with a new guest name. That is why userId is captured along
    // with the listener.
    session().requestFBUserInformationById(
        {userId}, [userId, listener](std::optional<QVOFacebookUserList> list, const QVOError& error) {
            if (!listener) return;
            if (!error && list && !list->empty())
                listener->handleReceivedRandomFacebookAppUserInformation(ZulFacebookUser(list->front()->profileId(), list->front()->name()));
            else
                listener->handleReceivedRandomFacebookAppUserInformation(ZulFacebookUser(userId, GuestManager::createNewGuestName()));
        });
}

void ZulFacebookManager::sendRandomFacebookAppUserInfo(const std::optional<ZulFacebookUser>& user, Listener* listener) {
    if (listener) listener->handleReceivedRandomFacebookAppUserInformation(user);
}

void ZulFacebookManager::sendPicture(const ZulFacebookUser::Picture& picture, Listener* listener, const std::string& userId) {
    if (listener) listener->handleReceivedPicture(picture, userId);
}

void ZulFacebookManager::sendFriends(const ZulFacebookUsers& friends, Listener* listener) {
    if (listener) listener->handleReceivedCurrentUserFriends(friends);
}

void ZulFacebookManager::sendCurrentUserInfo(const std::optional<ZulFacebookUser>& user, Listener* listener) {
    if (listener) listener->handleReceivedCurrentUserInformation(user);
}

void ZulFacebookManager::sendUsers(const ZulFacebookUsers& users, Listener* listener) {
    // Posted instead of called directly, unlike the other send helpers, so the caller returns
    // before the listener hears. The users are copied into the task, but the listener is only a
    // pointer and has to live until the task runs.
    platform::RunLoop::main().post([users, listener] {
        if (listener) listener->handleReceivedSeveralUsersInformation(users);
    });
}

// --- Dialogs ---------------------------------------------------------------------------------------------

void ZulFacebookManager::postMessage(const Opt& message, const std::string& userId, const Opt& imageURL, const Opt& link,
                                     const Opt& title, const std::string& dialogName, DialogListener* listener) {
    // Stored before the dialog starts, since the outcome may arrive before postMessage returns.
    // There is one slot for all dialog kinds, so a new dialog takes the place of an earlier
    // listener without telling it.
    dialogRequestEventListener_ = listener;
    // No member keeps the helper, so it has to hold on to itself while its dialog is open. The
    // outcome comes back to this object, which passes it on to the stored listener.
    std::make_shared<QVOFacebookDialogHelper>()->postMessage(message, userId, imageURL, link, title, dialogName, this, nullptr);
}

void ZulFacebookManager::sendRequest(const std::string& message, const std::string& userId, DialogListener* listener) {
    dialogRequestEventListener_ = listener;
    std::make_shared<QVOFacebookDialogHelper>()->sendRequest(message, userId, this, nullptr);
}

void ZulFacebookManager::sendGeneralRequest(const std::string& message, int, DialogListener* listener) {
    dialogRequestEventListener_ = listener;
    std::make_shared<QVOFacebookDialogHelper>()->sendGeneralRequest(message, this, nullptr);
}

void ZulFacebookManager::handleDialogExhibitionFinishedWithSuccessAndCompletedAction(bool completed) {
    // Emptying the slot before the call lets the listener open its next dialog from inside the
    // callback, and a repeated answer finds nobody.
    DialogListener* listener = std::exchange(dialogRequestEventListener_, nullptr);
    if (listener) listener->handleDialogExhibitionFinishedWithSuccessAndCompletedAction(completed);
}

// A failed dialog reaches the listener as one that was not completed, through the same callback as
// a cancelled one. For ZulFacebookDialogManager both end as status 1.
void ZulFacebookManager::handleDialogExhibitionFailed() {
    DialogListener* listener = std::exchange(dialogRequestEventListener_, nullptr);
    if (listener) listener->handleDialogExhibitionFinishedWithSuccessAndCompletedAction(false);
}

bool ZulFacebookManager::handleOpenURL(const std::string& url) { return session().handleOpenURL(url); }
