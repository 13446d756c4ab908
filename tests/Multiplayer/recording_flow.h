// A stand-in for the multiplayer flow in the models' tests: set as the models' MultiplayerFlowHook,
// it keeps what the models asked of the flow (its alerts, the loading overlay, the home screen's
// progress and refreshes, the screens asked for, the turns not saved) and answers as the flow does
// with no race in front: every alert shown, the friends as `friendsPlayingWith` says (-1: not known).
// Main thread only, as the hook.
#pragma once
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Multiplayer/MultiplayerFlowHook.h"
#include "base/SharedHook.h"

class RecordingFlow : public MultiplayerFlowHook {
public:
    RecordingFlow() = default;
    // Unset again when it goes, if it is the hook.
    ~RecordingFlow() override {
        if (readHook<MultiplayerFlowHook>() == this) setHook<MultiplayerFlowHook>({});
    }
    RecordingFlow(const RecordingFlow&) = delete;
    RecordingFlow& operator=(const RecordingFlow&) = delete;

    bool showPopUpWithTitle(const std::string& title, const std::string& message, bool, bool) override {
        popUps.emplace_back(title, message);
        return showsAlerts;
    }
    void showLoading(const std::string& text) override {
        ++loadingCounter;
        loadingTexts.push_back(text);
    }
    void dismissLoading() override { loadingCounter = std::max(loadingCounter - 1, 0); }
    void shouldShowLoadingOnMainScreen(int updated, int total) override { lastLoadingOnMainScreen = {updated, total}; }
    void shouldUpdateMainScreen(bool) override { ++refreshesOfMainScreen; }
    void callMainController() override { screensAskedFor.emplace_back("home"); }
    void callNextControllerForCurrentGame() override { screensAskedFor.emplace_back("next for current game"); }
    void shouldCallGameController() override { screensAskedFor.emplace_back("game"); }
    int numberOfFriendsPlayingWith() const override { return friendsPlayingWith; }
    void turnNotSaved(const std::string& opponentName) override { turnsNotSaved.push_back(opponentName); }

    // The models' hook from now on (a fixture sets it after the game's reset, which connects the
    // real flow).
    void install() {
        setHook<MultiplayerFlowHook>([this]() -> MultiplayerFlowHook& { return *this; });
    }

    // Everything asked so far forgotten.
    void clear() {
        popUps.clear();
        loadingTexts.clear();
        loadingCounter = 0;
        lastLoadingOnMainScreen = {0, 0};
        refreshesOfMainScreen = 0;
        screensAskedFor.clear();
        turnsNotSaved.clear();
    }

    // The alerts asked for (title, message), in order, and whether the flow shows them.
    std::vector<std::pair<std::string, std::string>> popUps;
    bool showsAlerts = true;
    // The loading texts asked for, in order, and the overlays still open.
    std::vector<std::string> loadingTexts;
    int loadingCounter = 0;
    std::pair<int, int> lastLoadingOnMainScreen{0, 0};
    int refreshesOfMainScreen = 0;
    std::vector<std::string> screensAskedFor;
    std::vector<std::string> turnsNotSaved;
    int friendsPlayingWith = -1;
};
