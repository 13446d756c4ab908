/*
 * Runs a spinning wheel whose stop is decided by the moment of the press, then leads through
 * highlight and congratulations to the discount shop. A repeating timer redraws the angle from the
 * clock, and a stop press only records a target position, which a later tick notices once the
 * wheel has passed it. That position also determines the prize, so it must stay unchanged from the
 * stop until the shop has been given its discount. Delayed steps hold weak references and do
 * nothing once the screen is gone.
 */
#include "progression/screens/BonusRoundViewController.h"

#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "progression/screens/BonusRoundShopViewController.h"
#include "progression/screens/TurningImageView.h"

namespace {
constexpr float kPi = 3.14159265358979f;

const char* destaque(int premio) { return premio == 1 ? "roleta_premo40.png" : "roleta_premo50.png"; }
const char* textoDoPremio(int premio) {
    return premio == 1 ? "congratulations40_text.png" : "congratulations50_text.png";
}
// Gives the part of a turn in [0, 1): 12.37 seconds becomes 0.37. It works in double, and callers
// narrow to float only afterwards, which keeps precision on long spins.
double fracao(double x) { return x - std::floor(x); }
}  // namespace

BonusRoundViewController::BonusRoundViewController() : VantoroViewController("BonusRoundViewController") {
    outlet("btnSpinStop", &btnSpinStop);
    outlet("imgWheel", &imgWheel);
    outlet("imgWheelPrize", &imgWheelPrize);
    outlet("lblSubtitleSpin", &lblSubtitleSpin);
    outlet("viewWithCongratulationsAnimatin", &viewWithCongratulationsAnimatin);
    outlet("imgBackFlare", &imgBackFlare);
    outlet("discountImage", &discountImage);
    action("pressedSpin", [this] { pressedSpin(); });
}

BonusRoundViewController::~BonusRoundViewController() {
    if (spinTimer) spinTimer->invalidate();
}

// Needs the screen to be owned by a shared_ptr already, so it must not be called from the
// constructor.
std::weak_ptr<BonusRoundViewController> BonusRoundViewController::fraco() {
    return std::static_pointer_cast<BonusRoundViewController>(shared_from_this());
}

void BonusRoundViewController::viewDidLoad() {
    VantoroViewController::viewDidLoad();
    adjustView(view());
    // Done after the base class call, and so both names point to one view before any
    // congratulations step uses them.
    lblCongratulations = discountImage;
    porcentagemExibida = -1;
    wheelON = false;
    if (viewWithCongratulationsAnimatin) viewWithCongratulationsAnimatin->setHidden(true);
}

// --- Spin and stop ---------------------------------------------------------------------------------

float BonusRoundViewController::getYFromX(float x, float realMin, float realMax, float exibidoMin, float exibidoMax) {
    // Linear interpolation from one range to another: 0.25 in 0.2 to 0.3, mapped to 0.25 to 0.3,
    // gives 0.25 + 0.05 * 0.05 / 0.1 = 0.275. realMin and realMax must differ.
    return exibidoMin + (x - realMin) * (exibidoMax - exibidoMin) / (realMax - realMin);
}

float BonusRoundViewController::stopPositionFor(float f) {
    // Presses below 0.2 move up a turn so the sector that spans the wrap becomes one run from 0.9
    // to 1.2. Each sector is squeezed toward its middle, so results stay 0.05 or more from the
    // limits in getDiscountBasedOnPercentage. A press at 0.95 maps to 0.0625 and one at 0.1 to
    // 0.1, both prize 0.
    if (f < 0.2f) f += 1;
    if (f <= 0.4f) return f < 0.3f ? getYFromX(f, 0.2f, 0.3f, 0.25f, 0.3f) : getYFromX(f, 0.3f, 0.4f, 0.3f, 0.35f);
    if (f <= 0.7f) return f < 0.6f ? getYFromX(f, 0.4f, 0.6f, 0.55f, 0.6f) : getYFromX(f, 0.6f, 0.7f, 0.6f, 0.65f);
    if (f <= 0.9f) return f < 0.8f ? getYFromX(f, 0.7f, 0.8f, 0.75f, 0.8f) : getYFromX(f, 0.8f, 0.9f, 0.8f, 0.85f);
    if (f < 1.1f) return getYFromX(f, 0.9f, 1.1f, 0.05f, 0.1f);
    return getYFromX(f, 1.1f, 1.2f, 0.1f, 0.15f);
}

int BonusRoundViewController::getDiscountBasedOnPercentage(float p) {
    // Prize 1 covers two ranges of 0.2 turn each, so 40 percent of press moments win it and 60
    // percent win prize 0. The idle value -1 also yields 0, so the result means something only
    // after a stop press.
    return (p > 0.2f && p < 0.4f) || (p > 0.7f && p < 0.9f) ? 1 : 0;
}

// The same button starts and stops, told apart by whether the timer exists. Resetting the position
// first matters on the start press, because scheduleTimer draws a frame at once and must find no
// stop pending. Another stop press before the wheel rests picks a new position.
void BonusRoundViewController::pressedSpin() {
    // 1.
    porcentagemExibida = -1;
    const double agora = platform::Clock::shared().now();
    // 2. The first press starts the wheel.
    if (!spinTimer) {
        spinStarted = agora;
        scheduleTimer();
        if (btnSpinStop) btnSpinStop->setImage("btn_stop.png");
        return;
    }
    // 3-5. A stop press picks the stop position and so the prize.
    porcentagemExibida = stopPositionFor(static_cast<float>(fracao(agora - spinStarted)));
    // The picture can be set now, since the prize is already fixed while the wheel still turns.
    if (discountImage) discountImage->setImageName(textoDoPremio(premio()));
}

void BonusRoundViewController::scheduleTimer() {
    animateWheel();
    spinTimer = platform::RunLoop::main().every(kTick, [eu = fraco()] {
        if (auto roda = eu.lock()) roda->animateWheel();
    });
}

void BonusRoundViewController::animateWheel() {
    // 1. One turn a second.
    const float f = static_cast<float>(fracao(platform::Clock::shared().now() - spinStarted));
    float angulo = f * 2 * kPi;
    // 2. Past the stop position (the two extra tests handle the turn's wrap): the wheel rests.
    const float p = porcentagemExibida;
    // Above -0.1 means a stop is pending. A press at 0.95 gives p = 0.0625: f is already greater,
    // but neither f < 0.7 nor p > 0.2 holds, so the wheel runs through the wrap and stops just
    // after 0.0625. The last test catches a late tick that lands beyond the wrap when p was near
    // the end of the turn.
    if (p > -0.1f && ((f > p && (f < 0.7f || p > 0.2f)) || (f < 0.2f && p > 0.7f))) {
        if (spinTimer) spinTimer->invalidate();
        spinTimer.reset();
        toggleWheel();
        // One toggle has just run and six follow at 0.3 to 1.8 seconds. The odd total leaves the
        // highlight lit, 0.3 seconds before the congratulations begin at 2.1.
        for (int i = 1; i < kPiscadas; ++i)
            platform::RunLoop::main().after(kPiscada * i, [eu = fraco()] {
                if (auto roda = eu.lock()) roda->toggleWheel();
            });
        platform::RunLoop::main().after(kAntesDosParabens, [eu = fraco()] {
            if (auto roda = eu.lock()) roda->doCongratulationsAnimation();
        });
        // The timer is gone, so another press would start a new spin and wipe out the prize;
        // disabling the button prevents that.
        if (btnSpinStop) btnSpinStop->userInteractionEnabled = false;
        // The resting angle depends on the prize alone, not on the exact position: p = 0.275 wins
        // prize 1 and rests at 0.6 pi, which is 0.3 of a turn.
        angulo = premio() == 1 ? kRotacaoPremio1 : 0;
    }
    // 3.
    if (imgWheel) imgWheel->setTransform(angulo);
}

void BonusRoundViewController::toggleWheel() {
    if (!imgWheelPrize) return;
    if (wheelON) {
        imgWheelPrize->setImageName("");
        wheelON = false;
    } else {
        imgWheelPrize->setImageName(destaque(premio()));
        wheelON = true;
    }
}

// --- Congratulations ------------------------------------------------------------------------------------

void BonusRoundViewController::doCongratulationsAnimation() {
    if (viewWithCongratulationsAnimatin) viewWithCongratulationsAnimatin->setHidden(false);
    doCongratulationsAnimationStep1();
}

void BonusRoundViewController::doCongratulationsAnimationStep1() {
    // With either picture missing there is nothing to animate, so the shop opens directly. The
    // later steps are reached only through this test and use both pictures unchecked.
    if (!imgBackFlare || !lblCongratulations) return goToShop();
    imgBackFlare->setTransform(0, 0.1f);
    lblCongratulations->setTransform(0, 0.1f);
    imgBackFlare->animateTransform(0, 1, 0.4);
    // Both pictures animate for the same time, but only this one's completion starts the next
    // step, so each step runs once.
    lblCongratulations->animateTransform(0, 1, 0.4, [eu = fraco()] {
        if (auto roda = eu.lock()) roda->doCongratulationsAnimationStep2();
    });
}

void BonusRoundViewController::doCongratulationsAnimationStep2() {
    imgBackFlare->animateTransform(170, 1, 1.2);
    lblCongratulations->animateTransform(25, 1, 1.2, [eu = fraco()] {
        if (auto roda = eu.lock()) roda->doCongratulationsAnimationStep3();
    });
}

void BonusRoundViewController::doCongratulationsAnimationStep3() {
    viewWithCongratulationsAnimatin->setBackgroundColor(platform::Color::white());
    // Passing the current angle keeps the rotation where step 2 left it, so only the scale grows.
    imgBackFlare->animateTransform(imgBackFlare->angle(), 5, 0.4);
    lblCongratulations->animateTransform(lblCongratulations->angle(), 5, 0.4);
    platform::animate(
        0.4, [&] { lblCongratulations->setAlpha(0); },
        [eu = fraco()](bool) {
            if (auto roda = eu.lock()) roda->goToShop();
        });
}

// Reached about 4.1 seconds after the wheel rests: 2.1 of blinking, then 0.4 + 1.2 + 0.4 of
// animation.
void BonusRoundViewController::goToShop() {
    auto loja = addToController<BonusRoundShopViewController>(this, false);
    // The shop starts out at 50 percent, so it must be told the prize even though it is already on
    // screen.
    loja->setDiscount(premio());
}
