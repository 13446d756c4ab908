// GuestManager: the guest account of this device, for multiplayer without the social network.
// The guest id is "b" followed by the device identifier (the same on every launch), which is how
// the rest of the game tells guest ids from social ids; it is public (it travels to the cloud
// and to other players) and is never used as a key. The guest's display name is kept in
// "guestManager.plist" in the documents folder ({"userName": name}, written whole and
// atomically). Nobody is logged in as a guest at launch until something calls logIn.
// One shared instance; main thread.
// Depends on: the device identifier (ZulSecureUDID), platform storage, core (random).
#pragma once
#include <filesystem>
#include <optional>
#include <string>

class GuestManager {
public:
    static GuestManager& sharedGuestManager();
    // Tests: the next use makes a new instance (no guest logged in, the name loaded again).
    static void resetForTests();
    // "Guest_N", N a random number from 0 to 99998.
    static std::string createNewGuestName();
    // The player's Game Center name (the application delegate's gameCenterName; none by
    // default): it replaces made-up guest names.
    static std::optional<std::string>& gameCenterName();

    bool isCurrentlyLoggedIn() const { return userId.has_value(); }
    std::optional<std::string> getGuestId() const { return userId; }
    // The id a guest of this device has ("b" + the device identifier), logged in or not.
    static std::string guestIdOfThisDevice();
    std::string getGuestName();
    // Nothing for none; otherwise replaces the name and saves.
    void setGuestName(const std::optional<std::string>& name);
    bool logIn();
    bool logOut();
    static std::filesystem::path filePath();
    void save();
    void tryToSetLocalFromGameCenter();
    static std::string adjustName(const std::string& name);
    void load();

private:
    GuestManager();

    std::optional<std::string> userId;
    std::string userName;
};
