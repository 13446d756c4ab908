/*
 * Runs one banner through a chain of timed stages: placed above the window, slid in, held, slid
 * out, removed. Each stage schedules the next with a callback that owns the controller, so the
 * chain itself keeps it alive. Both slides are measured from initialPoint, set once at the start,
 * and the delegate is told last.
 */
#include "progression/screens/AchievementsAlertViewController.h"

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"
#include "progression/AchievementsManager.h"

AchievementsAlertViewController::AchievementsAlertViewController() : ViewController("AchievementsAlertViewController") {
    outlet("lblAchievementText", &lblAchievementText);
}

void AchievementsAlertViewController::viewDidLoad() {
    if (lblAchievementText != nullptr) lblAchievementText->setText(achievementText);
}

float AchievementsAlertViewController::espessura() { return view()->frame().size.height; }

void AchievementsAlertViewController::showAchievementText(const std::string& text,
                                                          AchievementsManagerDelegate* novoDelegate) {
    // 1.
    achievementText = text;
    delegate = novoDelegate;
    janela_ = platform::Window::current();
    if (janela_ != nullptr) janelaViva_ = janela_->lifetime();
    if (janela_ == nullptr) {
        platform::logf("no window to show the achievement banner in");
        // Posted rather than called, so the delegate is not re-entered from inside this call; the
        // lambda holds its own copy because the member is cleared next.
        platform::RunLoop::main().post([d = delegate] {
            if (d != nullptr) d->finishedShowingAchievement();
        });
        delegate = nullptr;
        return;
    }
    // 2. Into the window, over every screen (this loads the view and sets the label).
    std::shared_ptr<platform::View> faixa = sharedView();
    faixa->userInteractionEnabled = false;
    janela_->addSubview(faixa);
    // 3-5. Just beyond the top edge, across the middle of the screen's width.
    const platform::Rect limites = janela_->bounds();
    // The height comes from the view's frame, so the view must be loaded by now. In a window 480
    // wide, a banner 40 high gets its centre at (240, -20).
    faixa->setCenter({limites.size.width / 2, -espessura() / 2});
    initialPoint = faixa->center();
    startedAnimationTime = platform::Clock::shared().now();
    // 6. Each stage's call keeps the banner alive until the next one is scheduled.
    platform::RunLoop::main().after(kAntesDeEntrar, [eu = euMesmo()] { eu->performAnimation(); });
}

void AchievementsAlertViewController::performAnimation() {
    platform::View* faixa = view();
    platform::animate(
        kEntrada, [&] { faixa->setCenter({initialPoint.x, initialPoint.y + espessura()}); },
        [eu = euMesmo()](bool) { eu->performAnimationStep2(); });
}

void AchievementsAlertViewController::performAnimationStep2() {
    platform::RunLoop::main().after(kPermanencia, [eu = euMesmo()] { eu->performAnimationStep3(); });
}

void AchievementsAlertViewController::performAnimationStep3() {
    platform::View* faixa = view();
    platform::animate(
        kSaida, [&] { faixa->setCenter({initialPoint.x, initialPoint.y - espessura()}); },
        [eu = euMesmo()](bool) { eu->termina(); });
}

void AchievementsAlertViewController::termina() {
    view()->setHidden(true);
    // janela_ is a plain pointer, so the weak lifetime token decides whether it may still be used.
    if (janela_ != nullptr && !janelaViva_.expired()) janela_->removeSubview(view());
    if (delegate != nullptr) {
        AchievementsManagerDelegate* d = delegate;
        // Cleared before the call, so this run tells the delegate once.
        delegate = nullptr;
        d->finishedShowingAchievement();
    }
}

// shared_from_this() throws std::bad_weak_ptr when no shared_ptr owns the object, hence the need
// for std::make_shared.
std::shared_ptr<AchievementsAlertViewController> AchievementsAlertViewController::euMesmo() {
    return std::static_pointer_cast<AchievementsAlertViewController>(shared_from_this());
}
