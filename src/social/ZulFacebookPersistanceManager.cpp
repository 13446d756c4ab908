/*
 * Translates between user records with decoded pictures and the database's names and picture
 * bytes. Reads run synchronously on the serial queue and decode there; writes encode the picture
 * on the caller's thread, then queue copies and return. A read therefore sees the writes queued
 * before it, but a writer never learns whether its write succeeded.
 */
#include "social/ZulFacebookPersistanceManager.h"

#include "social/QVOFBCache.h"
#include "social/ZulFacebookManagerDatabase.h"

ZulFacebookPersistanceManager& ZulFacebookPersistanceManager::getInstance() {
    // Never deleted, so the `this` held by queued writes stays valid.
    static auto* manager = new ZulFacebookPersistanceManager();
    return *manager;
}

ZulFacebookPersistanceManager::ZulFacebookPersistanceManager()
    : database_(&ZulFacebookManagerDatabase::sharedZulFacebookManagerDatabase()) {}

ZulFacebookUser::Picture ZulFacebookPersistanceManager::pictureFrom(const std::optional<std::string>& data) {
    if (!data) return nullptr;
    return QVOFBCache::getImageForData(*data);
}

std::optional<std::string> ZulFacebookPersistanceManager::getDataForImage(const ZulFacebookUser::Picture& picture) {
    if (!picture) return std::nullopt;
    std::string png = QVOFBCache::getDataForImage(picture.get());
    // An encoding that yields no bytes is treated as no picture, so NULL is stored rather than an
    // empty blob.
    if (png.empty()) return std::nullopt;
    return png;
}

std::optional<ZulFacebookUser> ZulFacebookPersistanceManager::getInformationForUserWithId(const std::string& userId) {
    std::optional<ZulFacebookUser> user;
    queue_.sync([&] {
        if (!database_ || !database_->isOpen()) return;
        std::optional<std::string> name, image;
        if (!database_->getFacebookInfoForUserWithId(userId, name, image)) return;
        user = ZulFacebookUser(userId, name, pictureFrom(image));
    });
    return user;
}

std::optional<ZulFacebookUser> ZulFacebookPersistanceManager::getCurrentUserInformation() {
    std::optional<ZulFacebookUser> user;
    queue_.sync([&] {
        if (!database_ || !database_->isOpen()) return;
        std::optional<std::string> id, name, image;
        database_->getCurrentUserInformationWithRetrievedUserId(id, name, image);
        // A row whose id is NULL means no current user; setInformationForCurrentUser() writes such
        // a row when given none.
        if (id) user = ZulFacebookUser(*id, name, pictureFrom(image));
    });
    return user;
}

void ZulFacebookPersistanceManager::setInformationForUser(const std::optional<ZulFacebookUser>& user) {
    if (!user || user->facebookId.empty() || !database_) return;
    const auto image = getDataForImage(user->squarePicture);
    // Everything is captured by value, because the caller's user may be gone when the write runs.
    queue_.async([this, id = user->facebookId, name = user->name, image] { database_->setFacebookUserInfoForId(id, name, image); });
}

void ZulFacebookPersistanceManager::setInformationForCurrentUser(const std::optional<ZulFacebookUser>& user) {
    if (!database_) return;
    std::optional<std::string> id, name, image;
    if (user) {
        id = user->facebookId;
        name = user->name;
        image = getDataForImage(user->squarePicture);
    }
    // With no user all three values are empty, which overwrites the stored player with NULLs.
    queue_.async([this, id, name, image] { database_->setCurrentUserInfoWithId(id, name, image); });
}
