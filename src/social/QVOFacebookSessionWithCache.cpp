/*
 * Answers social requests from the local cache where it can and lets the base class fetch the
 * rest. A request notes the queue it came from, moves to the serial queue of its kind, sorts the
 * cached records by age, and sends its answer back to the noted queue. Answers from the network
 * are written to the cache on the way, so a later request can be served locally. The signed-in
 * player's id, guarded by the lock, is the key to the friend lists; without it they answer an
 * error. A background refresh must not call the handler again, as the cached answer has already
 * gone out.
 */
#include "social/QVOFacebookSessionWithCache.h"

#include <exception>

#include "base/ZulFileSaver.h"
#include "platform/core/clock.h"
#include "platform/storage/user_defaults.h"

using platform::SocialSessionState;

namespace {

double now() { return platform::Clock::shared().now(); }

// Widens the cached records to the plain user type that the handlers take, keeping their order.
QVOFacebookUserList asUsers(const QVOFacebookUserCachedList& cached) {
    return QVOFacebookUserList(cached.begin(), cached.end());
}

}  // namespace

QVOFacebookSessionWithCache::QVOFacebookSessionWithCache() = default;

// The object is never deleted, so queued work and network answers that hold `this` stay valid
// until the process ends.
QVOFacebookSessionWithCache& QVOFacebookSessionWithCache::instance() {
    static auto* session = new QVOFacebookSessionWithCache();
    return *session;
}

// Resets only what is held in memory: the id in the user defaults and the cached records stay, so
// a later open state reads the stored id again.
void QVOFacebookSessionWithCache::resetForTests() {
    QVOFacebookSessionWithCache& s = instance();
    // Work still queued finishes first (an answer it sends may find nobody waiting).
    for (int round = 0; round < 3; ++round) {
        // Draining comes before taking the lock, because queued work calls loggedUserId() and
        // would wait for that lock forever. It is repeated because finished work can queue more,
        // as the current user's answer does with its insert.
        s.queueToSearchForFriends_.drain();
        s.queueToSearchForPictures_.drain();
        s.queueToSearchForUser_.drain();
    }
    {
        std::lock_guard lock(s.lock_);
        s.loggedUserId_.reset();
    }
    s.timeWhenCachedLastFriendInformationWithApp_ = 0;
    s.timeWhenCachedLastFriendInformationWithoutApp_ = 0;
    s.expireTime_ = kExpireTime;
    s.renewTime_ = kRenewTime;
    s.setFbFrictionlessCache(nullptr);
}

// Zero means that no fetch has been marked since the start or the last reset.
double QVOFacebookSessionWithCache::timeWhenCachedLastFriendInformation(bool withApp) const {
    return withApp ? timeWhenCachedLastFriendInformationWithApp_.load() : timeWhenCachedLastFriendInformationWithoutApp_.load();
}

// --- The session and the logged id -------------------------------------------------------------------

void QVOFacebookSessionWithCache::sessionStateChanged(SocialSessionState state, const QVOError& error) {
    // Both closed states forget the player, a failed sign-in included, so an id from an earlier
    // session can't be used for friend requests.
    if (state == SocialSessionState::closed || state == SocialSessionState::closedLoginFailed) {
        client().closeActiveSession(true);
        clearLoggedUserCacheInformation();
    } else if (state == SocialSessionState::open && !error) {
        // The id is restored from the last sign-in, so friend requests work before the current
        // user has been asked for. If nothing is stored, the id in memory stays as it is.
        const platform::Value stored = ZulFileSaver::userDefaults().object(kLoggedUserIdKey);
        if (stored.isString()) {
            std::lock_guard lock(lock_);
            loggedUserId_ = stored.asString();
        }
    }
    // The base class announces the change, so this comes last: listeners that ask for the logged
    // id then see the one that fits the new state.
    QVOFacebookSession::sessionStateChanged(state, error);
}

void QVOFacebookSessionWithCache::closeSession() {
    clearLoggedUserCacheInformation();
    QVOFacebookSession::closeSession();
}

std::optional<std::string> QVOFacebookSessionWithCache::loggedUserId() const {
    std::lock_guard lock(lock_);
    return loggedUserId_;
}

// Memory and user defaults change under one lock, so two threads can't leave them with different
// ids. The mutex is not recursive: calling loggedUserId() from in here would deadlock.
void QVOFacebookSessionWithCache::setLoggedUserId(const std::string& userId) {
    std::lock_guard lock(lock_);
    loggedUserId_ = userId;
    platform::UserDefaults& defaults = ZulFileSaver::userDefaults();
    defaults.setString(kLoggedUserIdKey, userId);
    defaults.synchronize();
}

// Removes only the id, from memory and from the user defaults. Cached friends, names and pictures
// are kept.
void QVOFacebookSessionWithCache::clearLoggedUserCacheInformation() {
    std::lock_guard lock(lock_);
    loggedUserId_.reset();
    platform::UserDefaults& defaults = ZulFileSaver::userDefaults();
    defaults.removeObject(kLoggedUserIdKey);
    defaults.synchronize();
}

// --- The current user --------------------------------------------------------------------------------

void QVOFacebookSessionWithCache::requestCurrentUserNameAndIdWithCompletionHandler(CurrentUserHandler handler) {
    // Must be read before the hop: inside the block the current queue would be the users queue,
    // and the answer would go there.
    const platform::CallerQueue caller = platform::CallerQueue::current();
    queueToSearchForUser_.async([this, caller, handler] {
        // 1.
        const auto logged = loggedUserId();
        // Without a logged id there is no key to look up, so the null record takes the same way as
        // a missing one and leads to the network.
        const auto record = logged ? cache().getUserInDatabaseById(*logged) : nullptr;
        // 2.
        const int state = stateOf(record.get());
        if (state == QVOFBCache::kFresh || state == QVOFBCache::kDueForRenewal) {
            const std::string id = record->profileId(), name = record->name();
            caller.run([handler, id, name] { handler(id, name, nullptr); });
            // The null handler makes this refresh silent, since the caller has just been answered
            // from the cache.
            if (state == QVOFBCache::kDueForRenewal) updateCurrentUserNameAndIdOnOperatioQueue(caller, nullptr);
            return;
        }
        // 3.
        if (state == QVOFBCache::kExpired) cache().deleteUserFromDatabaseById(*logged);
        // 4.
        updateCurrentUserNameAndIdOnOperatioQueue(caller, handler);
    });
}

// Fetches the current user and stores the result, whatever the cache holds. A null handler is
// allowed and means a refresh without an answer; on an error the id and the cached record are left
// alone.
void QVOFacebookSessionWithCache::updateCurrentUserNameAndIdOnOperatioQueue(const platform::CallerQueue& queue,
                                                                             CurrentUserHandler handler) {
    QVOFacebookSession::requestCurrentUserNameAndIdWithCompletionHandler(
        [this, queue, handler](const std::optional<std::string>& id, const std::optional<std::string>& name,
                               const QVOError& error) {
            if (!error && id && name) {
                setLoggedUserId(*id);
                // The insert is queued on the users queue, where requests look up names, so it
                // doesn't run in the middle of such a lookup.
                queueToSearchForUser_.async([this, id = *id, name = *name] { cache().insertUserInDatabaseById(id, name); });
            }
            if (handler) queue.run([handler, id, name, error] { handler(id, name, error); });
        });
}

// --- Friends -------------------------------------------------------------------------------------------

void QVOFacebookSessionWithCache::requestOrderedUserFriendsThatHaveTheAppWithCompletionHandler(UsersHandler handler) {
    requestOrderedUserFriendsWithApp(true, std::move(handler));
}

void QVOFacebookSessionWithCache::requestOrderedUserFriendsThatDontHaveTheAppWithCompletionHandler(UsersHandler handler) {
    requestOrderedUserFriendsWithApp(false, std::move(handler));
}

// Shared first half of both kinds of friend request. The id is copied into the block, so a
// sign-out while it waits in the queue doesn't change whose friends are read.
void QVOFacebookSessionWithCache::withCachedFriends(
    bool withApp, const UsersHandler& handler,
    std::function<void(QVOFacebookUserCachedList, const platform::CallerQueue&)> work) {
    const auto logged = loggedUserId();
    if (!logged) {
        // This answer is given directly on the calling thread, before the handler call returns to
        // the requester, so callers must be ready for it while still inside their request.
        handler(std::nullopt, makeError("User not logged"));
        return;
    }
    const platform::CallerQueue caller = platform::CallerQueue::current();
    queueToSearchForFriends_.async([this, withApp, work = std::move(work), caller, logged = *logged] {
        work(cache().getOrderedFriendsListByUserId(logged, withApp), caller);
    });
}

// Answers at once from the cache if it can, then decides whether to ask the network too. The
// handler is called either with the cached list or with the outcome of the fetch, and `answered`
// carries that choice into the network callback.
void QVOFacebookSessionWithCache::requestOrderedUserFriendsWithApp(bool withApp, UsersHandler handler) {
    // 3. to 6. run on the friends queue, given the cached list that 1. and 2. read.
    auto answerAndRefresh = [this, withApp, handler](QVOFacebookUserCachedList working,
                                                     const platform::CallerQueue& caller) {
        const double fetchedAt = lastFetch(withApp).load();
        // 3.
        const bool answered = fetchedAt > 0 || !working.empty();
        if (answered) caller.run([handler, list = asUsers(working)] { handler(list, nullptr); });
        // 4.
        const std::vector<std::string> fresh = getIdListNotToUpdate(working);
        // 5-6.
        if (!(now() - fetchedAt > kFriendsRefetchInterval) && answered) return;
        requestUserFriendsThatHaveTheapp(
            withApp, false, fresh,
            [this, withApp, handler, caller, answered, working](std::optional<QVOFacebookUserList> list, const QVOError& error) {
                if (error) {
                    if (!answered) caller.run([handler, error] { handler(std::nullopt, error); });
                    // A failed refresh also starts the 15 s wait if usable friends remain, so
                    // repeated requests don't hammer a failing network. With none left the time
                    // isn't moved, and the next request tries again.
                    if (!working.empty()) lastFetch(withApp) = now();
                    return;
                }
                const QVOFacebookUserList received = list.value_or(QVOFacebookUserList{});
                saveLocalUserFriends(received, withApp);
                // Marked fetched before the answer goes out: a caller asking again once it has
                // the list finds it fresh.
                lastFetch(withApp) = now();
                // Not answered means that no fetch was marked and the cache was empty, so
                // `working` adds nothing here and the reply is just the received list.
                if (!answered) {
                    QVOFacebookUserList ordered = asUsers(working);
                    addFromUsers(received, ordered);
                    caller.run([handler, ordered] { handler(ordered, nullptr); });
                }
            });
    };
    // 1-2.
    withCachedFriends(withApp, handler, std::move(answerAndRefresh));
}

void QVOFacebookSessionWithCache::requestCachedOrderedUserFriendsWithAppWithCompletionHandler(UsersHandler handler) {
    requestCachedOrderedUserFriends(true, std::move(handler));
}

// Reads the cache alone: no age check, no removal and no fetch, so expired friends can be in the
// list and an empty list is a normal answer.
void QVOFacebookSessionWithCache::requestCachedOrderedUserFriends(bool withApp, UsersHandler handler) {
    withCachedFriends(withApp, handler,
                      [handler](QVOFacebookUserCachedList cached, const platform::CallerQueue& caller) {
                          caller.run([handler, list = asUsers(cached)] { handler(list, nullptr); });
                      });
}

std::vector<std::string> QVOFacebookSessionWithCache::getIdListNotToUpdate(QVOFacebookUserCachedList& list) {
    std::vector<std::string> fresh;
    for (auto it = list.begin(); it != list.end();) {
        const int state = stateOf(it->get());
        if (state == QVOFBCache::kExpired) {
            cache().deleteUserFromDatabaseById((*it)->profileId());
            // erase() returns the next valid position, so the loop must not advance the iterator
            // itself in this case.
            it = list.erase(it);
            continue;
        }
        // Entries due for renewal stay in the list but are not reported as fresh, which is what
        // gets them fetched again.
        if (state == QVOFBCache::kFresh) fresh.push_back((*it)->profileId());
        ++it;
    }
    return fresh;
}

// Writes two records per user: the link from the signed-in player to the friend, with the flag for
// having the game, and the friend's own name. If the player has signed out since the request,
// nothing is stored.
void QVOFacebookSessionWithCache::saveLocalUserFriends(const QVOFacebookUserList& users, bool isAppUser) {
    const auto logged = loggedUserId();
    if (!logged) return;
    for (const auto& user : users) {
        cache().insertUserInDatabaseById(*logged, user->profileId(), isAppUser);
        cache().insertUserInDatabaseById(user->profileId(), user->name());
    }
}

void QVOFacebookSessionWithCache::addFromUsers(const QVOFacebookUserList& users, QVOFacebookUserList& ordered) {
    ordered.insert(ordered.end(), users.begin(), users.end());
}

// --- Users by id ---------------------------------------------------------------------------------------

void QVOFacebookSessionWithCache::requestFBUserInformationById(const std::vector<std::string>& ids, UsersHandler handler) {
    const platform::CallerQueue caller = platform::CallerQueue::current();
    queueToSearchForUser_.async([this, ids, handler, caller] {
        // 1.
        IdsByCacheState sorted = getUserInformationInLocalBankByIdList(ids);
        // 2-3.
        if (!sorted.notFound.empty()) {
            // The caller waits for this fetch even if some users were found, because it gets one
            // combined list. Found users come first, so the order can differ from `ids`: with A
            // fresh, B missing and C due for renewal the answer is A, C, B.
            requestFBUserInformationSavingLocallyById(
                sorted.notFound, [handler, caller, found = sorted.found](std::optional<QVOFacebookUserList> fetched,
                                                                         const QVOError& error) mutable {
                    if (fetched && !error) {
                        found.insert(found.end(), fetched->begin(), fetched->end());
                        caller.run([handler, found] { handler(found, nullptr); });
                    } else {
                        // A failed fetch still hands over the users found in the cache, together
                        // with the error, so a handler can get both at once.
                        caller.run([handler, found, error] { handler(found, error); });
                    }
                });
        } else {
            caller.run([handler, found = sorted.found] { handler(found, nullptr); });
        }
        // 4.
        if (!sorted.requireRenew.empty()) requestFBUserInformationSavingLocallyById(sorted.requireRenew, nullptr);
    });
}

// Sorts ids by the age of their records. One due for renewal lands in two lists, as it is both
// answered now and refreshed; an expired one is deleted and then treated as missing.
QVOFacebookSessionWithCache::IdsByCacheState QVOFacebookSessionWithCache::getUserInformationInLocalBankByIdList(
    const std::vector<std::string>& ids) {
    IdsByCacheState sorted;
    for (const auto& id : ids) {
        const auto record = cache().getUserInDatabaseById(id);
        switch (stateOf(record.get())) {
        case QVOFBCache::kFresh:
            sorted.found.push_back(record);
            break;
        case QVOFBCache::kDueForRenewal:
            sorted.found.push_back(record);
            sorted.requireRenew.push_back(id);
            break;
        case QVOFBCache::kExpired:
            cache().deleteUserFromDatabaseById(id);
            sorted.notFound.push_back(id);
            break;
        default:
            sorted.notFound.push_back(id);
        }
    }
    return sorted;
}

void QVOFacebookSessionWithCache::requestFBUserInformationSavingLocallyById(const std::vector<std::string>& ids,
                                                                            UsersHandler handler) {
    // The class name is needed here: an unqualified call would reach the override above, which
    // calls this method again for missing ids.
    QVOFacebookSession::requestFBUserInformationById(
        ids, [this, handler](std::optional<QVOFacebookUserList> list, const QVOError& error) {
            if (list && !error) {
                for (const auto& user : *list) cache().insertUserInDatabaseById(user->profileId(), user->name());
                if (handler) handler(std::move(list), nullptr);
                return;
            }
            if (handler) handler(std::nullopt, error);
        });
}

// --- Pictures ------------------------------------------------------------------------------------------

void QVOFacebookSessionWithCache::requestUserSquarePictureByFBId(const std::string& userId, PictureHandler handler) {
    const platform::CallerQueue caller = platform::CallerQueue::current();
    queueToSearchForPictures_.async([this, userId, handler, caller] {
        try {
            // 1.
            const auto cached = cache().getUserImageInDatabaseById(userId);
            // 2-3.
            const int state = stateOf(cached.get());
            if (state == QVOFBCache::kFresh || state == QVOFBCache::kDueForRenewal) {
                caller.run([handler, cached, userId] { handler(cached, userId, nullptr); });
                // Passing true keeps the handler from being called a second time with the renewed
                // picture.
                if (state == QVOFBCache::kDueForRenewal) requestUserSquarePictureByFBId(userId, true, caller, handler);
                return;
            }
            // 4.
            requestUserSquarePictureByFBId(userId, false, caller, handler);
        } catch (const std::exception&) {
            // 5.
            caller.run([handler, userId] { handler(nullptr, userId, makeError("Error happened")); });
        }
    });
}

void QVOFacebookSessionWithCache::requestUserSquarePictureByFBId(const std::string& userId, bool renewingOnly,
                                                                 const platform::CallerQueue& queue, PictureHandler handler) {
    QVOFacebookSession::requestUserSquarePictureByFBId(
        userId, [this, renewingOnly, queue, handler](QVOPicture picture, const std::string& id, const QVOError& error) {
            if (!error) {
                cache().insertUserImageInDatabaseById(id, picture.get());
                if (!renewingOnly) queue.run([handler, picture, id] { handler(picture, id, nullptr); });
                return;
            }
            // A failed renewal keeps the old picture, which is still usable until it expires. Only
            // a fetch the caller is waiting for deletes the record and reports the error.
            if (renewingOnly) return;
            cache().deleteUserImageFromDatabaseById(id);
            queue.run([handler, id, error] { handler(nullptr, id, error); });
        });
}

// Reads the cache directly on the calling thread without checking the age, so the picture may be
// past its expiry time.
std::shared_ptr<QVOFacebookImageCached> QVOFacebookSessionWithCache::getCachedUserPictureForUserId(const std::string& userId) {
    return cache().getUserImageInDatabaseById(userId);
}

std::shared_ptr<QVOFacebookUserCached> QVOFacebookSessionWithCache::getCachedUserInformationForUserId(const std::string& userId) {
    return cache().getUserInDatabaseById(userId);
}
