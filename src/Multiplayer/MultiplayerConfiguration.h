// MultiplayerConfiguration: the multiplayer settings the maker sets remotely and the device's
// own multiplayer bookkeeping, kept together in "multiplayerConfig.plist" (documents folder),
// with a copy of its last good save beside it (".bak0") that takes its place when it is damaged
// or has gone.
//
// The settings are top-level members of the game's configuration document
// ("/vantoro/config.json" on the file server), fetched here without an entity tag and read with
// this class's own parser; a failed fetch is tried again after 2 s, doubling up to 600 s for
// the rest of the run. The bookkeeping: poke days, the rotation of random levels, cached short
// links, players already notified, turns counted for achievements, invitations sent, the
// pacing of Facebook requests, and the push-permission and first-synchronisation flags.
//
// One instance for the run, made on first use. Main thread, except that the synchroniser's
// queues read the expiry time and the first-synchronisation flag, set that flag and save: one
// lock covers saving and every change of the fields.
// Depends on: the shared HTTP helper (AsyncronousConnection), the progress record (stars), the
// A/B groups, the achievement table, the Facebook facade's request dialog, platform storage
// (property lists, the profile), core (clock, calendar, run loop, random), device (time zone),
// the remote configuration (the file server's address).
#pragma once
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "social/ZulFacebookManagerEventListener.h"
#include "base/AsyncronousConnection.h"
#include "platform/storage/kept_entries.h"
#include "platform/storage/plist_value.h"

class MultiplayerConfiguration : public AsyncronousConnectionDelegate,
                                 public ZulFacebookManagerDialogRequestEventListener {
public:
    static MultiplayerConfiguration& sharedMultiplayerConfiguration();
    // Tests: every field back to its first-use value, the retry delay back to 0 and a request
    // in flight dropped.
    static void resetForTests();

    // --- Life cycle and download --------------------------------------------------------------
    // Reads the file entry by entry (its copy when it is damaged); without either, reset() (nothing
    // is written). What was read of a file that went aside is saved back at once.
    void load();
    // The table of the file's keys: what each holds, the values the game writes there, and what
    // it goes back to (a first start's) when it cannot be read.
    static std::vector<platform::KeptEntry> storedEntries();
    // Every field to its default; does not save.
    void reset();
    // Writes the file whole and atomically.
    void save();
    static std::filesystem::path filePath();
    // Fetches the configuration document and applies its multiplayer members.
    void updateConfigurationFromServer();
    // The shared HTTP helper's answers.
    void dataReceived(const std::optional<std::string>& data) override;
    void eTagReceived(const std::string& etag) override;
    void responseLocationReceived(const std::string& location) override {}
    void noInformationReturned() override;
    // The wait before the next retry of the download (seconds, before bringing it into range).
    static double retryDelayForTests();

    // --- Settings -----------------------------------------------------------------------------
    bool shouldUseMultiplayer() const;
    void setShouldUseMultiplayer(bool value);
    int minMultiplayerVersion() const;
    void setMinMultiplayerVersion(int value);
    double gameLocalDBExpirationTime() const;  // seconds
    void setGameLocalDBExpirationTime(double seconds);
    bool hasSyncronizedAtLeastOnce() const;
    void setHasSyncronizedAtLeastOnce(bool value);
    bool hasAskedForToken() const;
    void setHasAskedForToken(bool value);
    std::map<std::string, std::string> shortLinkList() const;
    bool shouldShowPopUps() const;
    bool shouldSendAppRequests() const;
    platform::Value retentionDays() const;  // array of numbers
    std::optional<std::string> lastEtag() const;

    // --- Bookkeeping --------------------------------------------------------------------------
    // Day of the month (1 to 31) in the device's time zone.
    int getCurrentDay() const;
    int getLastPokeDay(const std::string& gameId) const;  // 0 when none
    void setPokeDay(const std::string& gameId);
    void setShortUrl(const std::string& shortUrl, const std::string& longUrl);
    bool checkIfHasSendNotificationToFriends(const std::string& userId) const;
    void setHasCheckNotificationForUserId(const std::string& userId);
    bool hasRaceAlreadyBeenConsideredForAchievements(const std::string& gameId, int turnNumber) const;
    void insertRaceToBeConsideredInAchievements(const std::string& gameId, int turnNumber);
    void removeRaceToBeConsideredInAchievements(const std::string& gameId);
    void hasSendAnFB();
    void hasSendAnSMS();
    void hasSendEmail();
    bool hasPendingFBAchievementCount();
    bool hasPendingSMSAchievementCount();
    bool hasPendingEmailAchievementCount();
    // The paced Facebook app request after a race.
    void tryToSendRequestToUser(const std::string& userId, const std::string& message);
    void handleDialogExhibitionFinishedWithSuccessAndCompletedAction(bool completed) override;
    void handleDialogExhibitionFailed() override {}
    int numberOfCancelPressedOnFacebookRequest() const;
    int triedToSendRequestCounter() const;

    // --- Random levels (level indices: level + 8 * world - 9) ------------------------------------
    int getNextRandomLevel(const std::vector<std::string>& levelsInUse, int myVictories, int otherVictories,
                           int lowestVersion);
    int levelLimitBasedOnStarsAndMyVictories(int myVictories, int otherVictories, int lowerVersion) const;
    static int getLevelMaxBasedOnLowerVersion(int version);
    std::optional<std::string> nextRandomLevelLimit(int limit);
    void populateRandomGameList(int limit);
    std::optional<std::vector<std::string>> randomGameList() const;
    std::map<std::string, std::string> removedFromRandomGameList() const;

    // --- Interstitial pacing and messages (nothing in the game asks) -----------------------------
    int getMinLevelBeforeInterstition() const;
    double getMinIntervalBetweenInterstition() const;
    bool shouldShowInterstitionPaid(bool paid, double lastTimeShowed, int levelsPlayedSinceLast) const { return true; }
    int getMessageTypeForUser() const;
    std::optional<std::string> getMessagePopUp() const;
    void updateWhereisUser(int where);

private:
    MultiplayerConfiguration();
    void leArquivo(const platform::Value& arquivo);
    platform::Value paraArquivo() const;
    int sorteia(int limite) const;  // uniform in 0 .. limite
    int& contadorDeConvites(const std::string& tipo);
    void contaConviteSePendente(const char* conquista, const char* tipo);

    mutable std::recursive_mutex lock_;
    std::map<std::string, int> lastPokeDay_;
    bool shouldUseMultiplayer_ = true;
    bool hasAskedForToken_ = false;
    int minMultiplayerVersion_ = 1;
    double gameLocalDBExpirationTime_ = 2.0;
    bool shouldShowPopUps_ = true;
    bool shouldSendAppRequests_ = true;
    std::optional<std::string> lastEtag_;
    std::optional<std::vector<std::string>> randomGameList_;
    std::map<std::string, std::string> removedFromRandomGameList_;
    bool hasSyncronizedAtLeastOnce_ = false;
    std::map<std::string, std::string> shortLinkList_;
    std::vector<std::string> userIdsThatAlreadyHaveSendNotification_;
    std::map<std::string, int> racesConsideredForAchievement_;
    std::map<std::string, int> sendSMSOrEmailDictionary_;
    int numberOfCancelPressedOnFacebookRequest_ = 0;
    int triedToSendRequestCounter_ = 0;
    int whereisUser_ = 0;
    int messageTypeForCalifornia_ = 0;
    int messageTypeForRestOfWorld_ = 0;
    int messageTypeForUnknown_ = 0;
    std::optional<std::string> personalizedMessage_;
    platform::Value retentionDays_;
    platform::Value minLevelsBeforeIntsDic_;
    platform::Value minIntervalBetweenIntsDic_;

    std::optional<std::string> etagRecebido_;  // from eTagReceived until dataReceived
};
