// Least form of the ads controller, until remote configuration, ads and analytics land: it
// keeps the settings the shell gives it and records each call; no ad network is reached.
#pragma once
#include <string>
#include <vector>

#include "app/stubs/stand_in_calls.h"

namespace platform {
class ViewController;
}

namespace app_stubs {

// Keeps settings in public fields that can be read back directly. The banner, provider and
// interval setters only store their value; the other instance methods also leave an entry through
// recordCall.
class AdsController {
public:
    // Created on first use and never deleted, so the reference stays valid until the program ends.
    static AdsController& instance() {
        static auto* controller = new AdsController();
        return *controller;
    }
    void startWitRootViewController(platform::ViewController* root) {
        // Kept as a raw pointer, without ownership.
        rootViewController = root;
        recordCall("AdsController.startWitRootViewController");
    }
    void setHasShowedInterstitialToNow() { recordCall("AdsController.setHasShowedInterstitialToNow"); }
    void setIsBannerEnabled(bool enabled) { isBannerEnabled = enabled; }
    void setIsBannerEnabledOnFirstSession(bool enabled) { isBannerEnabledOnFirstSession = enabled; }
    // A null list empties the field instead of keeping the earlier providers; otherwise the list
    // is copied.
    void setBannerProviders(const std::vector<std::string>* providers) { bannerProviders = providers ? *providers : std::vector<std::string>{}; }
    void setInterstitialProviders(const std::vector<std::string>& providers) { interstitialProviders = providers; }
    // Neither argument is stored or written to the record.
    void initChartboostWithId(const std::string& appId, const std::string& Signature) {
        recordCall("AdsController.initChartboostWithId");
    }
    void initAppLovin() { recordCall("AdsController.initAppLovin"); }
    void setIsInterstitialEnabled(bool enabled) {
        isInterstitialEnabled = enabled;
        // The value is part of the entry, so true is recorded with "YES" at its end.
        recordCall(std::string("AdsController.setIsInterstitialEnabled ") + (enabled ? "YES" : "NO"));
    }
    void setMinInterstitialIntervalInSec(double seconds) { minInterstitialIntervalInSec = seconds; }
    void didBecomeActive() { recordCall("AdsController.didBecomeActive"); }

    platform::ViewController* rootViewController = nullptr;
    bool isBannerEnabled = false;
    bool isBannerEnabledOnFirstSession = false;
    std::vector<std::string> bannerProviders;
    std::vector<std::string> interstitialProviders;
    bool isInterstitialEnabled = false;
    double minInterstitialIntervalInSec = 0;

    // Assigns a fresh object over the shared one, so references already taken stay valid and see
    // the defaults. Recorded calls are not members and are not cleared here.
    static void resetForTests() { instance() = AdsController(); }
};

}  // namespace app_stubs

using app_stubs::AdsController;
