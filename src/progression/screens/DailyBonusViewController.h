// DailyBonusViewController: the daily-bonus screen of five day cards, laid straight into the
// window over whatever shows (it is not presented). The player taps today's card to collect;
// the listener (the daily-bonus manager) then closes the screen, which slides out across the
// top edge. Its look is the layout file "DailyBonusViewController" with the card outlets
// day1Card .. day5Card.
//
// The window is in landscape points, so the screen simply fills it: no quarter turn, and no
// status-bar rotation to follow on a desktop.
// Must be made with std::make_shared. Main thread only.
// Depends on: app screens (VantoroViewController, and the pop-ups' BaseViewController for its view
// adjustment on four-inch phones), platform ui.
#pragma once
#include <array>
#include <memory>

#include "base/screens/VantoroViewController.h"
#include "progression/screens/DailyBonusCardView.h"

namespace platform {
class Window;
}

class DailyBonusViewController : public VantoroViewController, public DailyBonusListener {
public:
    static constexpr double kSaida = 0.2;  // the slide out, seconds

    explicit DailyBonusViewController(DailyBonusListener* listener);  // initWithListener:
    ~DailyBonusViewController() override;

    // Shows the screen over everything in the current window; v fish today, streak day s.
    void showOnTopOfEverythingWithBonus(int v, int ForCurrentDay);
    void viewDidLoad() override;
    void onDailyBonusWasCollected() override;
    void unregisterListener(DailyBonusListener* listener);
    // Slides the screen out and takes it off the window.
    void dismiss();

    // The period of five days around streak day s: today is card C (1 to 5).
    static int cardOfToday(int s) { return s % 5 == 0 ? 5 : s % 5; }

    DailyBonusListener* listener = nullptr;  // the manager, never destroyed
    DailyBonusCardView* day1Card = nullptr;
    DailyBonusCardView* day2Card = nullptr;
    DailyBonusCardView* day3Card = nullptr;
    DailyBonusCardView* day4Card = nullptr;
    DailyBonusCardView* day5Card = nullptr;
    int currentBonusDay = 0;
    int numberOfBonusItens = 0;

    std::array<DailyBonusCardView*, 5> cards() const { return {day1Card, day2Card, day3Card, day4Card, day5Card}; }
    bool isShown() const { return janela_ != nullptr && !saindo_; }

private:
    void tiraDaJanela();

    platform::Window* janela_ = nullptr;
    std::weak_ptr<void> janelaViva_;
    bool saindo_ = false;
};
