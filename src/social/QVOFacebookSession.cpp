/*
 * Opens and closes the social network session through the platform's client, and sends graph, FQL
 * and picture requests. A state reported by the client while opening goes through
 * sessionStateChanged(), which updates the frictionless cache and posts a notification before the
 * opener's handler runs. Graph and FQL requests go through askClient(), which starts them on the
 * main run loop and brings the answer back to the caller's queue. Requests refused beforehand, for
 * a closed session or an unusable id, call their handler directly, before the method returns.
 */
#include "social/QVOFacebookSession.h"

#include <algorithm>

#include "social/QVOFacebookUtils.h"
#include "base/HTTPRequest.h"
#include "base/ZulFileSaver.h"
#include "platform/core/caller_queue.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/core/run_loop.h"
#include "platform/storage/user_defaults.h"

using platform::SocialSessionState;

namespace {

// Work of the session that talks to the client runs on the main run loop: at once when the
// caller is there, else queued there.
void onMainQueue(std::function<void()> work) {
    if (platform::RunLoop::main().isCurrentThread())
        work();
    else
        platform::RunLoop::main().post(std::move(work));
}

// Ids that are not all digits are dropped, so the result can go into an FQL query as it is: "12",
// "b3", "45" becomes "12,45". Without a usable id the result is empty, which callers have to
// handle.
std::string joinedNumericIds(const std::vector<std::string>& ids) {
    std::string joined;
    for (const auto& id : ids) {
        if (!QVOFacebookSession::isNumericId(id)) continue;
        if (!joined.empty()) joined += ",";
        joined += id;
    }
    return joined;
}

}  // namespace

QVOFacebookSession& QVOFacebookSession::instance() {
    // Never deleted, so the callbacks below can capture this without keeping the object alive.
    static auto* session = new QVOFacebookSession();
    return *session;
}

// The text goes into the domain field. Handlers tell failure from success by whether the pointer
// is set.
QVOError QVOFacebookSession::makeError(const std::string& text) {
    auto error = std::make_shared<platform::SocialError>();
    error->domain = text;
    error->code = 1;
    return error;
}

bool QVOFacebookSession::isNumericId(const std::string& id) {
    // The test for an empty id is needed because all_of is true for an empty range. Anything
    // longer than 20 digits is refused too.
    return !id.empty() && id.size() <= 20 && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool QVOFacebookSession::isPlainId(const std::string& id) {
    if (isNumericId(id)) return true;
    // Besides numeric ids, 2 to 64 characters starting with "b" pass if letters, digits or "-"
    // follow: "b1-x" passes, "b" alone and "b/1" don't.
    if (id.size() < 2 || id.size() > 64 || id[0] != 'b') return false;
    return std::all_of(id.begin() + 1, id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// --- The session ----------------------------------------------------------------------------------------

void QVOFacebookSession::sessionStateChanged(SocialSessionState state, const QVOError& error) {
    // 1.
    if (state == SocialSessionState::closed || state == SocialSessionState::closedLoginFailed) {
        client().closeActiveSession(true);
        setFbFrictionlessCache(nullptr);
    }
    // 2.
    if (state == SocialSessionState::open && !error) {
        auto cache = std::make_shared<platform::SocialFrictionlessRecipients>();
        // Stored before prefetch() is called and before the notification goes out, so observers
        // and dialogs find the new cache in place.
        setFbFrictionlessCache(cache);
        cache->prefetch();
    }
    // 3.
    platform::NotificationCenter::shared().post(kSessionStateChangedNotification, &client());
}

bool QVOFacebookSession::isSessionOpen() const { return client().isOpen(); }

void QVOFacebookSession::reportState(SocialSessionState state, const QVOError& error, const OpenHandler& handler) {
    // Observers hear of the change first, then the handler. It is told whether the session is open
    // now, not which state came, and it runs again for each further state the client reports.
    sessionStateChanged(state, error);
    if (handler) handler(isSessionOpen(), error);
}

void QVOFacebookSession::openSessionWithAllowLoginUI(bool allowLoginUI, const std::vector<std::string>& permissions,
                                                     OpenHandler handler) {
    openSessionWithAllowLoginUI(allowLoginUI, permissions, std::nullopt, std::nullopt, std::move(handler));
}

void QVOFacebookSession::openSessionWithAllowLoginUI(bool allowLoginUI, const std::vector<std::string>& permissions,
                                                     const std::optional<std::string>& appId,
                                                     const std::optional<std::string>& suffix, OpenHandler handler) {
    // Without an id or a suffix the session opens for the application's own id. A suffix named
    // the phone's URL scheme; answers here always come back through vantoro://.
    const std::string forApp = appId && suffix ? *appId : std::string();
    // Everything is captured by value, because the work may run after this method has returned. An
    // appId without a suffix has been ignored by now: "42" alone leaves forApp empty.
    onMainQueue([this, allowLoginUI, permissions, forApp, handler] {
        // Tested when the work runs, not on entry, since the session may have opened while it was
        // queued. No state is reported here, so no notification goes out.
        if (isSessionOpen()) {
            if (handler) handler(true, nullptr);
            return;
        }
        const bool opening = client().openActiveSession(
            permissions, allowLoginUI,
            [this, handler](SocialSessionState state, const QVOError& error) { reportState(state, error, handler); },
            forApp);
        // Nothing opens (no stored token, no sign-in page): the caller hears so at once instead
        // of waiting for an answer that never comes.
        if (!opening && handler) platform::RunLoop::main().post([handler] { handler(false, nullptr); });
    });
}

bool QVOFacebookSession::isSignInPending() const { return client().state() == SocialSessionState::opening; }

// Moves a token from the two old defaults keys into the client and opens a session with it. Both
// keys are removed at the end, so a second call returns at the first test.
void QVOFacebookSession::migrateToSDK3_1() {
    platform::UserDefaults& defaults = ZulFileSaver::userDefaults();
    const bool hasToken = defaults.contains(kOldAccessTokenKey), hasDate = defaults.contains(kOldExpirationDateKey);
    if (!hasToken && !hasDate) return;
    // One key without the other can't be used and is just removed below.
    if (hasToken && hasDate) {
        const std::string token = defaults.string(kOldAccessTokenKey);
        const platform::Value date = defaults.object(kOldExpirationDateKey);
        const double now = platform::Clock::shared().now();
        // The type is tested first, as the stored value may be something other than a date. A date
        // equal to now counts as expired.
        if (date.isDate() && date.asDate() > now) {
            platform::SocialToken moved;
            moved.accessToken = token;
            moved.expirationDate = date.asDate();
            moved.refreshDate = now;
            if (client().importToken(moved)) {
                // Login UI is not allowed here, and with no handler to answer, the outcome is told
                // through sessionStateChanged() alone.
                client().openActiveSession({}, false, [this](SocialSessionState state, const QVOError& error) {
                    sessionStateChanged(state, error);
                });
            }
        }
    }
    // A token kept in the clear goes once read, whether or not it could be moved.
    defaults.removeObject(kOldAccessTokenKey);
    defaults.removeObject(kOldExpirationDateKey);
    defaults.synchronize();
}

void QVOFacebookSession::closeSession() { client().closeActiveSession(true); }

void QVOFacebookSession::handleDidBecomeActive() { client().handleDidBecomeActive(); }

void QVOFacebookSession::handleWillTerminate() { client().closeActiveSession(false); }

bool QVOFacebookSession::handleOpenURL(const std::string& url) { return client().handleOpenURL(url); }

// The returned copy keeps the object alive for its user even if the session closes and drops it
// meanwhile.
std::shared_ptr<platform::SocialFrictionlessRecipients> QVOFacebookSession::fbFrictionlessCache() const {
    std::lock_guard lock(frictionlessLock_);
    return fbFrictionlessCache_;
}

void QVOFacebookSession::setFbFrictionlessCache(std::shared_ptr<platform::SocialFrictionlessRecipients> cache) {
    std::lock_guard lock(frictionlessLock_);
    fbFrictionlessCache_ = std::move(cache);
}

// --- Requests ------------------------------------------------------------------------------------------

void QVOFacebookSession::askClient(std::function<void(platform::SocialClient::GraphCompletion)> start, GraphAnswer onCallerQueue) {
    // Has to be read here: inside the posted work the current queue would be that of the main run
    // loop.
    const platform::CallerQueue caller = platform::CallerQueue::current();
    // Posted even when the caller is already on the main run loop, where onMainQueue() would run
    // the work at once.
    platform::RunLoop::main().post([start, caller, onCallerQueue] {
        start([caller, onCallerQueue](std::optional<platform::Json> answer, const QVOError& error) {
            caller.run([onCallerQueue, answer = std::move(answer), error] { onCallerQueue(answer, error); });
        });
    });
}

void QVOFacebookSession::graphRequest(const std::string& path, platform::QueryItems parameters, const std::string& method,
                                      GraphAnswer onCallerQueue) {
    askClient(
        [this, path, parameters, method](platform::SocialClient::GraphCompletion done) {
            client().graphRequest(path, parameters, method, std::move(done));
        },
        std::move(onCallerQueue));
}

void QVOFacebookSession::requestCurrentUserNameAndIdWithCompletionHandler(CurrentUserHandler handler) {
    if (!isSessionOpen()) {
        handler(std::nullopt, std::nullopt, makeError("Session is not opened."));
        return;
    }
    graphRequest("me", {}, "GET", [handler](std::optional<platform::Json> answer, const QVOError& error) {
        if (error) {
            handler(std::nullopt, std::nullopt, error);
            return;
        }
        // The order matters, as each test relies on the one before: there is an answer, it is an
        // object, it has both keys, and neither value is null.
        const bool complete = answer && answer->is_object() && answer->contains("id") && answer->contains("name") &&
                              !(*answer)["id"].is_null() && !(*answer)["name"].is_null();
        if (!complete) {
            handler(std::nullopt, std::nullopt, makeError("Could not retrieve user information"));
            return;
        }
        handler(QVOFacebookUtils::convertToString((*answer)["id"]), QVOFacebookUtils::convertToString((*answer)["name"]),
                nullptr);
    });
}

void QVOFacebookSession::requestOrderedUserFriendsThatHaveTheAppWithCompletionHandler(UsersHandler handler) {
    requestUserFriendsThatHaveTheapp(true, false, {}, std::move(handler));
}

void QVOFacebookSession::requestOrderedUserFriendsThatDontHaveTheAppWithCompletionHandler(UsersHandler handler) {
    requestUserFriendsThatHaveTheapp(false, false, {}, std::move(handler));
}

// Asks for friends who have the app, less the given ids; friends without it are not part of the
// result.
void QVOFacebookSession::requestOrderedUserFriendsExcludingIds(const std::vector<std::string>& ids, UsersHandler handler) {
    requestUserFriendsThatHaveTheapp(true, false, ids, std::move(handler));
}

// With the second argument true, the first has no effect on the query.
void QVOFacebookSession::requestOrderedUserFriendsWithCompletionHandler(UsersHandler handler) {
    requestUserFriendsThatHaveTheapp(false, true, {}, std::move(handler));
}

// With withApp true, all false and the ids "5", "x", "7", the base is followed by AND is_app_user
// = 1 AND NOT (uid in (5,7)) ORDER BY name. Without a usable id the exclusion is left out, as its
// list would be empty.
std::string QVOFacebookSession::getQueryFQLToRequestFriendsThatHaveTheapp(bool withApp, bool all,
                                                                          const std::vector<std::string>& ids) {
    const std::string joined = joinedNumericIds(ids);
    const std::string exclusion = joined.empty() ? "" : "AND NOT (uid in (" + joined + "))";
    const std::string base = "SELECT uid, name FROM user WHERE uid in(SELECT uid2 FROM friend WHERE uid1 = me())";
    if (all) return base + " " + exclusion + " ORDER BY name";
    return base + (withApp ? " AND is_app_user = 1 " : " AND is_app_user = 0 ") + exclusion + " ORDER BY name";
}

void QVOFacebookSession::requestUserFriendsThatHaveTheapp(bool withApp, bool all, const std::vector<std::string>& ids,
                                                          UsersHandler handler) {
    if (!isSessionOpen()) {
        handler(std::nullopt, makeError("Session is not opened."));
        return;
    }
    requestFQL(getQueryFQLToRequestFriendsThatHaveTheapp(withApp, all, ids), std::move(handler));
}

void QVOFacebookSession::requestFQL(const std::string& fql, UsersHandler handler) {
    askClient([this, fql](platform::SocialClient::GraphCompletion done) { client().fqlRequest(fql, std::move(done)); },
              [handler](std::optional<platform::Json> answer, const QVOError& error) {
                  if (error) {
                      handler(std::nullopt, error);
                      return;
                  }
                  // No error doesn't promise a list: a missing answer, or one that yields no list,
                  // reaches the handler as nothing with a null error, so handlers must test both.
                  handler(answer ? QVOFacebookUtils::deserializeFacebookFriendsData(*answer) : std::nullopt, nullptr);
              });
}

// The answer is passed on unparsed, and may be missing even without an error.
void QVOFacebookSession::requestAppRequestToCurrentUserWithCompletionHandler(AnswerHandler handler) {
    if (!isSessionOpen()) {
        handler(std::nullopt, makeError("Session is not opened."));
        return;
    }
    graphRequest("me/apprequests", {{"limit", "100000"}}, "GET",
                 [handler](std::optional<platform::Json> answer, const QVOError& error) {
                     if (error)
                         handler(std::nullopt, error);
                     else
                         handler(std::move(answer), nullptr);
                 });
}

void QVOFacebookSession::deleteAppRequestWithId(const std::string& requestId, ErrorHandler handler) {
    if (!isSessionOpen()) {
        handler(makeError("Session is not opened."));
        return;
    }
    // A request id is digits, or digits "_" digits: nothing else goes into the path.
    const bool plain = !requestId.empty() && requestId.size() <= 64 &&
                       std::all_of(requestId.begin(), requestId.end(), [](char c) { return (c >= '0' && c <= '9') || c == '_'; });
    // "12_34" passes and "12/34" is refused, so an id can't add a further segment to the path.
    if (!plain) {
        handler(makeError("Unexpected error happened"));
        return;
    }
    // The answer's content is dropped; the handler learns the outcome from the error alone.
    graphRequest(requestId, {}, "DELETE", [handler](std::optional<platform::Json>, const QVOError& error) { handler(error); });
}

// At least one id must be numeric, or the brackets stay empty; requestFBUserInformationById()
// tests this first.
std::string QVOFacebookSession::getQueryFQLToRequestUserInformationWithIds(const std::vector<std::string>& ids) {
    return "SELECT uid, name FROM user WHERE uid in (" + joinedNumericIds(ids) + ")";
}

void QVOFacebookSession::requestFBUserInformationById(const std::vector<std::string>& ids, UsersHandler handler) {
    // The second test catches a list whose ids are all dropped by joinedNumericIds(). A mixed list
    // goes on with what is left: "5" and "x" ask for 5 alone.
    if (ids.empty() || joinedNumericIds(ids).empty()) {
        handler(std::nullopt, makeError("No users requested"));
        return;
    }
    requestFQL(getQueryFQLToRequestUserInformationWithIds(ids), std::move(handler));
}

// An error is reported just for an id that isn't plain. A failed download gives an empty picture
// and a null error, so handlers must test the picture. The id comes back with it, which lets a
// caller match answers to requests.
void QVOFacebookSession::requestUserSquarePictureByFBId(const std::string& userId, PictureHandler handler) {
    if (!isPlainId(userId)) {
        handler(nullptr, userId, makeError("Unexpected error happened"));
        return;
    }
    const platform::CallerQueue caller = platform::CallerQueue::current();
    const std::string url = client().pictureURL(userId);
    platform::RunLoop::main().post([caller, url, userId, handler] {
        auto request = std::make_shared<HTTPRequest>();
        // Set before httpRequest(), so that the limit is in place when the download starts.
        request->maxBodyBytes = kMaxPictureBytes;
        request->httpRequest(url, [caller, userId, handler](const std::optional<std::string>& data,
                                                            const std::optional<HTTPRequestError>& error) {
            QVOPicture picture;
            // Decoding is done in the download's callback, so the caller's queue just receives the
            // finished picture.
            if (!error && data) picture = QVOFBCache::getImageForData(*data);
            caller.run([handler, picture, userId] { handler(picture, userId, nullptr); });
        });
    });
}
