/*
 * Keeps the guest's name and login state in one instance made on first use, whose constructor
 * loads the name from the property list. A name starting with "Guest_" counts as made up and gives
 * way to gameCenterName, both on loading and when a logged-in guest's name is read. Only the name
 * goes to the file; the user id lives in memory.
 */
#include "social/GuestManager.h"

#include "base/ZulSecureUDID.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/storage/profile.h"
#include "platform/storage/property_list.h"

namespace {

GuestManager*& guestSlot() {
    static GuestManager* manager = nullptr;
    return manager;
}


}  // namespace

GuestManager& GuestManager::sharedGuestManager() {
    if (!guestSlot()) guestSlot() = new GuestManager();
    return *guestSlot();
}

// References taken from sharedGuestManager before this call dangle afterwards. The Game Center
// name is held outside the instance and survives.
void GuestManager::resetForTests() {
    delete guestSlot();
    guestSlot() = nullptr;
}

GuestManager::GuestManager() { load(); }

std::string GuestManager::createNewGuestName() {
    return "Guest_" + std::to_string(platform::Random::shared().next32() % 99999);
}

std::optional<std::string>& GuestManager::gameCenterName() {
    static auto* name = new std::optional<std::string>();
    return *name;
}

std::string GuestManager::guestIdOfThisDevice() { return "b" + ZulSecureUDID::identifier(); }

std::string GuestManager::getGuestName() {
    // Reading the name can therefore change it and write the file, but only while logged in.
    tryToSetLocalFromGameCenter();
    return userName;
}

void GuestManager::setGuestName(const std::optional<std::string>& name) {
    if (!name) return;
    userName = *name;
    save();
}

bool GuestManager::logIn() {
    userId = guestIdOfThisDevice();
    save();
    return true;
}

bool GuestManager::logOut() {
    userId.reset();
    save();
    return true;
}

std::filesystem::path GuestManager::filePath() { return platform::Profile::shared().documents() / "guestManager.plist"; }

// A failed write is only logged: the name in memory stays, and logIn and logOut still return true.
void GuestManager::save() {
    if (!platform::writePropertyListFile(filePath(), platform::Value(platform::Value::Dict{{"userName", userName}})))
        platform::logLine("guest: the guest's name could not be saved");
}

void GuestManager::tryToSetLocalFromGameCenter() {
    if (!isCurrentlyLoggedIn()) return;
    const std::string adjusted = adjustName(userName);
    if (adjusted != userName) {
        userName = adjusted;
        save();
    }
}

std::string GuestManager::adjustName(const std::string& name) {
    if (!name.starts_with("Guest_")) return name;
    return gameCenterName().value_or(name);
}

void GuestManager::load() {
    if (std::filesystem::exists(filePath())) {
        const auto read = platform::readPropertyListFile(filePath());
        // A file that cannot be read or has no text under "userName" is treated like a missing
        // one.
        if (read.ok() && read.value().isDict() && read.value()["userName"].isString()) {
            userName = adjustName(read.value()["userName"].asString());
            return;
        }
    }
    // The name chosen here reaches the file only with the next save.
    userName = gameCenterName().value_or(createNewGuestName());
}
