// BonusRoundViewController: the bonus-round wheel. One button starts the wheel (one turn a
// second) and stops it: the moment of the stop press picks where the wheel comes to rest, and
// every rest wins a discount on the three paid penguins, 40 percent (prize 1) or 50 percent
// (prize 0). The won sector blinks, a congratulations animation runs, and the discount shop
// opens over the wheel; the shop's close takes both away. Its look is the layout file
// "BonusRoundViewController".
// Must be made with std::make_shared (VantoroViewController::addToController). Main thread only.
// Depends on: app screens, platform ui and run loop, the discount shop.
#pragma once
#include <memory>

#include "base/screens/VantoroViewController.h"

namespace platform {
class Button;
class ImageView;
class Label;
class Timer;
class View;
}  // namespace platform
class TurningImageView;

class BonusRoundViewController : public VantoroViewController {
public:
    static constexpr double kTick = 0.01;               // the spin timer, seconds
    static constexpr double kPiscada = 0.3;             // between highlight toggles
    static constexpr int kPiscadas = 7;                 // toggles, the last leaving it on
    static constexpr double kAntesDosParabens = 2.1;    // from the stop to the congratulations
    static constexpr float kRotacaoPremio1 = 1.8849556f;  // 0.6 pi: the 40-percent sector up

    BonusRoundViewController();
    ~BonusRoundViewController() override;

    void viewDidLoad() override;
    void pressedSpin();
    void scheduleTimer();
    void animateWheel();
    void toggleWheel();
    static int getDiscountBasedOnPercentage(float p);
    static float getYFromX(float x, float realMin, float realMax, float exibidoMin, float exibidoMax);
    // The stop position chosen by a press f seconds (fractional part) into a turn.
    static float stopPositionFor(float f);
    void doCongratulationsAnimation();
    void doCongratulationsAnimationStep1();
    void doCongratulationsAnimationStep2();
    void doCongratulationsAnimationStep3();
    void goToShop();

    std::shared_ptr<platform::Timer> spinTimer;
    double spinStarted = 0;
    float porcentagemExibida = -1;
    bool wheelON = false;
    int premio() const { return getDiscountBasedOnPercentage(porcentagemExibida); }

    platform::Button* btnSpinStop = nullptr;
    TurningImageView* imgWheel = nullptr;
    platform::ImageView* imgWheelPrize = nullptr;
    platform::Label* lblSubtitleSpin = nullptr;
    platform::View* viewWithCongratulationsAnimatin = nullptr;
    TurningImageView* imgBackFlare = nullptr;
    // The congratulations text is the picture of the won discount: one view serves as both.
    TurningImageView* discountImage = nullptr;
    TurningImageView* lblCongratulations = nullptr;

private:
    std::weak_ptr<BonusRoundViewController> fraco();
};
