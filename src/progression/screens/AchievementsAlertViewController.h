// AchievementsAlertViewController: one achievement banner. Laid straight into the window over
// whatever screen is showing (it interrupts nothing and takes no touches), it slides in from the
// top edge of the screen across the middle of its width in 1.5 s, stays 3 s, slides out in 0.6 s
// and tells its delegate (the achievements manager), which then shows the next banner. The
// banner keeps itself alive until it has finished. Its look is the layout file
// "AchievementsAlertViewController" (a strip with the label "lblAchievementText"). It must be
// made with std::make_shared.
//
// The window here is in landscape points, so the banner needs no quarter turn: it starts just
// above the top edge (centre at y = -h/2), slides down until it is flush with it (y = h/2) and
// leaves one banner height farther up than it started (y = -3h/2).
// Main thread only; the stages are chained by run-loop delays and animation completions.
// Depends on: platform ui (window, screens, animations).
#pragma once
#include <memory>
#include <string>

#include "platform/ui/geometry.h"
#include "platform/ui/view_controller.h"

class AchievementsManagerDelegate;

namespace platform {
class Label;
class Window;
}  // namespace platform

class AchievementsAlertViewController : public platform::ViewController {
public:
    static constexpr double kAntesDeEntrar = 0.03;
    static constexpr double kEntrada = 1.5;
    static constexpr double kPermanencia = 3.0;
    static constexpr double kSaida = 0.6;

    AchievementsAlertViewController();

    // Starts the banner in the current window. Without a window nothing is shown and the
    // delegate is told at once (on the next turn of the run loop), so a queue goes on.
    void showAchievementText(const std::string& text, AchievementsManagerDelegate* delegate);
    void viewDidLoad() override;

    void performAnimation();       // slide in
    void performAnimationStep2();  // hold
    void performAnimationStep3();  // slide out, then finish

    std::string achievementText;
    AchievementsManagerDelegate* delegate = nullptr;  // the manager, never destroyed
    platform::Point initialPoint;
    double startedAnimationTime = 0.0;
    platform::Label* lblAchievementText = nullptr;

private:
    float espessura();  // the banner's height
    void termina();
    std::shared_ptr<AchievementsAlertViewController> euMesmo();

    platform::Window* janela_ = nullptr;
    std::weak_ptr<void> janelaViva_;  // the window still exists
};
