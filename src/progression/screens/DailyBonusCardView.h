// DailyBonusCardView: one day of the daily-bonus screen. It shows the day's title, the fish
// that day gives ("x%d") and, by the day's offset from today, its face: a collected day
// (past), today's card with its collect button, or a day to come back for (future). The fifth
// card of a period of five days has its own background. Built in code; the screen's layout
// places five of them (layout type "DailyBonusCardView").
// Main thread only.
// Depends on: platform ui.
#pragma once
#include <memory>
#include <string>

#include "platform/ui/view.h"

namespace platform {
class Button;
class ImageView;
class Label;
}  // namespace platform

// Told when the player collects today's bonus.
class DailyBonusListener {
public:
    virtual ~DailyBonusListener() = default;
    virtual void onDailyBonusWasCollected() {}
};

class DailyBonusCardView : public platform::View {
public:
    explicit DailyBonusCardView(platform::Rect frame = {});  // initWithFrame:
    const char* typeName() const override { return "DailyBonusCardView"; }

    // Sets the card's face for a day `numberOfDaysToCollectOffer` days from today (negative:
    // past, 0: today, positive: to come).
    void updateCardWithTitle(const std::string& title, int numberOfDaysToCollectOffer, int bonusValue,
                             bool isLastDayOfPeriod);
    // Today's card tapped: it turns into a collected card and tells its listener.
    void collectButtonWasPressed();
    // Not owned: the screen holding the card drops it before it goes.
    void setListener(DailyBonusListener* listener) { listener_ = listener; }
    DailyBonusListener* listener() const { return listener_; }

    // The pictures of a card, by its offset from today and whether it is the fifth card.
    static std::string backgroundImageFor(int offset, bool lastDay);
    static std::string fishImageFor(int offset);

    void layoutSubviews() override;

    platform::Label* titleLabel = nullptr;
    platform::Label* collectedLabel = nullptr;
    platform::Label* comeBackLabel = nullptr;
    platform::Label* quantityLabel = nullptr;
    platform::Button* collectButton = nullptr;
    platform::Button* backgroundButton = nullptr;
    platform::ImageView* bonusImageView = nullptr;

    int bonusValue = 0;
    int numberOfDaysToCollectOffer = 0;
    bool isLastDayOfPeriod = false;

private:
    DailyBonusListener* listener_ = nullptr;
};
