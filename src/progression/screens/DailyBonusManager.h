// DailyBonusManager: tells the player of the daily bonus the progress record has just granted:
// a plain alert, or, with the remote switch useDailyBonusCustomPopup on, the screen of five
// day cards, closed 1.5 s after the player taps today's card. Only one card screen exists at
// a time: a new announcement closes the one still open first.
// Main thread only.
// Depends on: the day-card screen, the remote configuration, platform ui (alerts).
#pragma once
#include <memory>

#include "progression/screens/DailyBonusCardView.h"

class DailyBonusViewController;

class DailyBonusManager : public DailyBonusListener {
public:
    static constexpr double kAntesDeFechar = 1.5;  // from the tap to the close, seconds

    static DailyBonusManager& sharedInstance();
    // Drops the screen held (tests).
    static void resetForTests();

    // v fish granted on streak day s.
    void displayDailyBonus(int v, int ForCurrentDay);
    void onDailyBonusWasCollected() override;
    // Closes the screen still open, if any.
    void dismissCustomPopup();

    std::shared_ptr<DailyBonusViewController> controller;  // the screen while it is shown
};
