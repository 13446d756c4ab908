// ZulFacebookPersistanceManager: the front of the older user store (ZulFacebookManagerDatabase):
// every access runs one at a time on its serial queue "com.ZulFacebookPersistanceManager.operations"
// (reads wait for their answer, writes are queued and return at once), in ZulFacebookUser records.
// Nothing in the game as built uses it. One shared instance.
#pragma once
#include <optional>
#include <string>

#include "social/ZulFacebookUser.h"
#include "platform/core/serial_queue.h"

class ZulFacebookManagerDatabase;

class ZulFacebookPersistanceManager {
public:
    static ZulFacebookPersistanceManager& getInstance();

    std::optional<ZulFacebookUser> getInformationForUserWithId(const std::string& userId);
    std::optional<ZulFacebookUser> getCurrentUserInformation();
    void setInformationForUser(const std::optional<ZulFacebookUser>& user);
    void setInformationForCurrentUser(const std::optional<ZulFacebookUser>& user);
    static std::optional<std::string> getDataForImage(const ZulFacebookUser::Picture& picture);

private:
    ZulFacebookPersistanceManager();
    static ZulFacebookUser::Picture pictureFrom(const std::optional<std::string>& data);

    ZulFacebookManagerDatabase* database_;
    platform::SerialQueue queue_{"com.ZulFacebookPersistanceManager.operations"};
};
