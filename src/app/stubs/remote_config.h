// Least form of the remote configuration, until remote configuration, ads and analytics land:
// the built-in default of each switch and value the game reads, the handler sections mapped by
// key path, and a "download" that finds no server: it ends on the next turn of the main run
// loop with the values in force kept, which runs the queued success handlers as an error answer
// would. Tests may change the values, apply a document to the mapped handlers, or make the
// download fail as a lost connection would. The real RemoteConfig replaces this file.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/stubs/stand_in_calls.h"
#include "platform/core/run_loop.h"
#include "platform/data/json.h"

namespace app_stubs {

class RemoteConfig {
public:
    using Handler = std::function<void(const platform::Json& value, const std::string& keyPath)>;
    using Success = std::function<void()>;
    using Failure = std::function<void(int errorCode)>;

    static RemoteConfig& sharedInstance() {
        static auto* instance = new RemoteConfig();
        return *instance;
    }

    // --- Values (the configuration keys' built-in defaults) ---
    bool useViewControllerPresentManager = false;
    bool displayMultiplayerButtonAtLevelClearedScreen = true;
    bool displayMultiplayerButtonAtPauseScreen = true;
    bool isRecommendedPenguinEnabled = true;
    std::string admobId;
    int ratingAttemptToShow = 5;  // least number of plays before the rating prompt
    bool adsControllerIsEnabled = true;
    std::string interstitialsProviders = "chartboost";
    double interstitialsTimeDelta = 120.0;
    int interstitialsConfigurationCurrentVersion = 0;
    std::vector<int> retentionDays{1, 2, 3, 4, 5, 6, 7, 10, 14, 21, 28, 35, 42};
    std::vector<int> localNotificationsDays{1, 2, 6, 14, 30, 45, 60, 75, 90};
    std::vector<int> dailyBonusNotificationDays;
    std::string dailyBonusNotificationMessage =
        "Your daily bonus is availabe! Come back and get super fishes for FREE!";

    // "interstitials_providers" split at ",".
    std::vector<std::string> getInterstitialsProviders() const {
        std::vector<std::string> list;
        std::string::size_type start = 0;
        for (;;) {
            const auto comma = interstitialsProviders.find(',', start);
            list.push_back(interstitialsProviders.substr(start, comma - start));
            if (comma == std::string::npos) return list;
            start = comma + 1;
        }
    }

    // --- The document's sections and the download ---
    void mapRemoteKeyPath(const std::string& keyPath, Handler handler) {
        recordCall("RemoteConfig.mapRemoteKeyPath " + keyPath);
        handlers_[keyPath] = std::move(handler);
    }
    // No stored document in this least form: nothing is applied.
    void loadDefaults() { recordCall("RemoteConfig.loadDefaults"); }
    void executeBlockWhenDownloaded(Success success, Failure failure) {
        recordCall("RemoteConfig.executeBlockWhenDownloaded");
        if (success) successes_.push_back(std::move(success));
        if (failure) failures_.push_back(std::move(failure));
        downloadRemoteFile();
    }
    void downloadRemoteFile() {
        recordCall("RemoteConfig.downloadRemoteFile");
        if (downloading_) return;
        downloading_ = true;
        platform::RunLoop::main().post([] { sharedInstance().finishDownload(); });
    }

    // Tests: hands each mapped handler its section of `document`.
    void applyDocumentForTests(const platform::Json& document) {
        for (auto& [keyPath, handler] : handlers_)
            if (document.is_object() && document.contains(keyPath)) handler(document[keyPath], keyPath);
    }
    bool downloadFailsForTests = false;
    // Back to the built-in defaults (tests).
    static void resetForTests() { sharedInstance() = RemoteConfig(); }

private:
    void finishDownload() {
        downloading_ = false;
        if (downloadFailsForTests) {
            std::vector<Failure> failures;
            failures.swap(failures_);
            for (auto& f : failures) f(-1004);
            return;
        }
        failures_.clear();
        std::vector<Success> successes;
        successes.swap(successes_);
        for (auto& s : successes) s();
    }

    std::map<std::string, Handler> handlers_;
    std::vector<Success> successes_;
    std::vector<Failure> failures_;
    bool downloading_ = false;
};

}  // namespace app_stubs

using app_stubs::RemoteConfig;
