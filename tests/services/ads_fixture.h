// Shared set-up of the ads tests: the analytics fixture (a profile, a manual clock with the main
// run loop over it, a real vantoro-cloud that is the analytics sink) with the game's analytics
// started, the ad service pointed at the same cloud, a phone window for full-screen ads, and a
// fresh ads controller, rewarded-video service and set of networks. What the ads code tracked is
// read back from the sink.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "analytics_fixture.h"
#include "platform/ui/window.h"
#include "services/ads/InterstitialsManager.h"

class AdsFixture : public AnalyticsFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the main run loop until `done` holds (network answers arrive there).
    bool pumpUntil(const std::function<bool()>& done);
    // Every ad event the ads code tracked so far, in order, as "<event name> <code> <provider
    // code> <location>" ("Ad Interstitial f any GameOver"; "-" for what is absent), and
    // " <campaign>" after it when asked. Closes the analytics session to upload it (call once,
    // at the end).
    std::vector<std::string> trackedAdEvents(bool withCampaign = false);
    // The full-screen ads on the window.
    size_t adsOnScreen() const { return window->subviews().size(); }

    std::unique_ptr<platform::Window> window;
    AdsHook state;  // what the gate reads; tests change it
    bool comprouNoAds = false;
    int firstSeenVersion = 1;
    bool shouldAskRating = false;

private:
    std::string previousAdService_;
};
