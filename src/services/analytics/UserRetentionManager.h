// UserRetentionManager: the game's return-rate events, "Return Rate %d" on the configured days
// since install, once per day number, for players whose first run it saw. It saves itself as
// the keyed archive "UserRetentionManager.plist" in the documents folder (with the file saver's
// backup): "timeInstalledApp", "eventsSend", "isUserBeingConsideredForRetention". It also hands
// the new-install flag to the A/B tests, through the RetentionHook the application delegate sets.
// Made by the shell at launch; main thread.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/AbstractFileSaver.h"

// Who hears the new-install flag (the A/B tests), read as readHook<RetentionHook>()->field(...).
// The field's default is its answer while it is unset: nobody is told.
struct RetentionHook {
    std::function<void(bool newUser)> newUserOfApp = [](bool) {};
};

class UserRetentionManager : public AbstractFileSaver {
public:
    static constexpr const char* kFileName = "UserRetentionManager";

    // init: the stored manager, or a fresh one (reset) when there is none.
    static std::shared_ptr<UserRetentionManager> load();
    static void registerArchiveClass();

    // Install time now, no days sent; the player counted only when the profile held no earlier
    // install of the game; saved.
    void reset() override;
    // When this run made the state: with YES "Return Rate Init" and the player counted, with NO
    // not counted; saved. The flag always goes to the A/B tests.
    void setNewUserOfApp(bool newUser);
    // Sends "Return Rate <d>" when the whole days since install, d, are in `days` and d's event
    // was not sent yet.
    void userHasEnteredApplicationWithTimeToSendEvent(const std::vector<int>& days);
    void save();

    std::string className() const override { return kFileName; }
    std::vector<std::string> classHierarchy() const override { return {kFileName, "AbstractFileSaver", "NSObject"}; }
    void encode(platform::ArchiveEncoder& encoder) const override;

    double timeInstalledApp = 0;               // reference seconds
    std::map<std::string, bool> eventsSend;    // day numbers ("%d") already sent
    bool isUserBeingConsideredForRetention = false;
    bool considerNewUserOfApp = false;         // YES only in the run that made the state
};
