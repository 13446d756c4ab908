// RatingPopupManager: asks the player to rate the game, after a level that qualifies (the game
// screen decides). By the remote "rating_mode" it is one alert, or two ("TwoPopups"): first
// whether the player likes the game, and on yes the rating alert, whose rate button opens the
// game's rating page. Each step is an analytics event with the remote "rating_test_name". The
// progress record remembers that the player went to the rating page; the next activation
// reports the return once.
//
// One shared instance. Main thread. Depends on: the remote configuration (texts, links),
// analytics, platform ui (alerts); the progress record through RatingHook, which the
// application delegate sets.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/alert.h"

// What the prompt reads and writes of the player's progress, as readHook<RatingHook>()->field(...).
// The fields' defaults are its answers while it is unset: nothing is remembered.
struct RatingHook {
    std::function<bool()> wasRedirectedToRatingPage = [] { return false; };
    std::function<void(bool)> setWasRedirectedToRatingPage = [](bool) {};
    std::function<void()> saveRecords = [] {};
};

class RatingPopupManager : public platform::AlertDelegate {
public:
    static constexpr int kPrePopup = 0;
    static constexpr int kRatingPopup = 1;

    static RatingPopupManager& sharedInstance();

    // The prompt: the pre-pop-up in "TwoPopups" mode, else the rating alert at once.
    void showRatingPopup();
    void showRatingPrePopup();
    void showRatingLastPopup();
    void alertButtonClicked(platform::Alert& alert, int buttonIndex) override;
    // The event with {"testName": the remote test name}.
    static void sendEvent(const std::string& name);
    // At each activation: reports the return from the rating page once.
    void checkUserReturnFromRatingPage();

    int popUpToShow = kPrePopup;
    platform::Alert* alertOnScreen() const { return alert_ && alert_->isVisible() ? alert_.get() : nullptr; }

private:
    RatingPopupManager() = default;
    void show(const std::string& title, const std::string& message, const std::string& yes, const std::string& no,
              bool invert);

    std::shared_ptr<platform::Alert> alert_;
};
