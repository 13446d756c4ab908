/*
 * Runs two stacked screens: the information about a new outfit, and above it a timed animation of
 * rays, glow and picture. showNewBike stores the texts, puts its own view on the window and then
 * starts the rays with itself as their delegate. The rays step themselves through the run loop and
 * call back twice, once when the information may show and once at the end. Both controllers stay
 * alive through self_, and each exit moves that reference into a posted task, so the object
 * outlasts the method that is ending it.
 */
#include "progression/screens/NewBikeAnimationViewController.h"

#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"
#include "progression/AchievementGroup.h"
#include "progression/AchievementsManager.h"
#include "progression/screens/ShopViewController.h"
#include "progression/screens/TurningImageView.h"
#include "progression/screens/picture_fit.h"

namespace {
double agora() { return platform::Clock::shared().now(); }
// Takes a view laid on the window off it.
void tiraDaJanela(platform::ViewController& c) {
    // Asking for view() would load a view that was never shown.
    if (!c.isViewLoaded()) return;
    if (platform::Window* w = platform::Window::current()) w->removeSubview(c.view());
    c.view()->removeFromSuperview();
}
}  // namespace

// --- The rays -----------------------------------------------------------------------------------------

UnlockAnimationViewController::UnlockAnimationViewController()
    : ViewController("UnlockAnimationViewController") {
    outlet("lightRay1", &lightRay1);
    outlet("lightRay2", &lightRay2);
    outlet("lightRay3", &lightRay3);
    outlet("blurBack", &blurBack);
    outlet("centralImage", &centralImage);
}

void UnlockAnimationViewController::viewDidLoad() {
    if (centralImage) {
        centralImage->setImageName(imgToShow);
        const auto tamanho = tamanhoDaFigura(imgToShow);
        platform::Rect f = centralImage->frame();
        // Keeps the layout's width and takes the height from the picture's proportions: a 400 by
        // 300 picture in a frame 200 wide becomes 150 high. Without a known size the layout's
        // height stays.
        if (tamanho) f.size.height = tamanho->height * f.size.width / tamanho->width;
        f.origin = {view()->bounds().size.width / 2 - f.size.width / 2, view()->bounds().size.height / 2 - f.size.height / 2};
        centralImage->setFrame(f);
    }
    if (blurBack) blurBack->setAlpha(0);
}

void UnlockAnimationViewController::startAnimationOnTopView(platform::View* top, const std::string& image,
                                                            UnlockAnimationDelegate* d) {
    delegate = d;
    imgToShow = image;
    platform::Window* w = platform::Window::current();
    if (w == nullptr) return;
    // Taken before the first tick, which builds its weak pointer from self_; with self_ empty the
    // next tick would find nothing to run.
    self_ = std::static_pointer_cast<UnlockAnimationViewController>(shared_from_this());
    // The first view() call loads the layout and runs viewDidLoad, so imgToShow has to be set by
    // now.
    view()->setFrame(top ? top->frame() : w->bounds());
    w->addSubview(sharedView());
    platform::ImageView* partes[2] = {blurBack, centralImage};
    // The frames are saved after viewDidLoad has fitted and centred the picture; every later scale
    // is measured from them.
    for (int i = 0; i < 2; ++i)
        if (partes[i]) base_[i] = partes[i]->frame();
    initializeVariables();
    startAnimation();
}

// Sets the clock and the totals to be reached over the whole run. The running values (rotation,
// scale, blurScale, centralScale) are not reset here; they start from their member defaults, and
// showNewBike makes a new controller for each run.
void UnlockAnimationViewController::initializeVariables() {
    hasSendThatAnimationHasOccupiedAllScreen = false;
    animationStartTime = agora();
    totalAnimationTime = 3.0;
    fadeOffTime = 0.5;
    timeFaddingOffBack = 0.5;
    totalRotationLightRay1 = 3 * M_PI;
    totalScaleOfLightRay1 = 18;
    totalRotationLightRay2 = -3 * M_PI;
    totalScaleOfLightRay2 = 24;
    totalRotationLightRay3 = 3 * M_PI;
    totalScaleOfLightRay3 = 30;
    totalScaleOfBlurInBack = 50;
    totalScaleOfCentralPicture = 20;
}

// Computes the frame from the starting one, not the current one, so rounding does not build up. A
// base of 100 by 40 centred on (240, 160) with s = 2 becomes 200 by 80 at (140, 120).
void UnlockAnimationViewController::scaleAbout(platform::ImageView* v, platform::Rect base, double s) {
    if (!v) return;
    const platform::Point c = base.center();
    const float w = static_cast<float>(base.size.width * s), h = static_cast<float>(base.size.height * s);
    v->setFrame({c.x - w / 2, c.y - h / 2, w, h});
}

void UnlockAnimationViewController::startAnimation() {
    const double t = agora() - animationStartTime, T = totalAnimationTime, F = fadeOffTime, B = timeFaddingOffBack;
    if (t > T) {
        // The delegate may drop its reference to this controller here; self_ still holds it for
        // the lines below.
        if (delegate) delegate->animationHasFinished();
        tiraDaJanela(*this);
        platform::RunLoop::main().post([self = std::move(self_)] {});
        return;
    }
    ++ticks;
    // The share of the run that one tick covers: 0.05 / 3 is 1/60. A turn of 3 pi adds 9 degrees a
    // tick, and a growth of 18 multiplies the scale by the 60th root of 18, about 1.05, so growth
    // looks even. The steps are fixed while the end goes by the clock, so late ticks mean less
    // turn and growth.
    const double passo = 0.05 / T;
    const double giro[3] = {totalRotationLightRay1, totalRotationLightRay2, totalRotationLightRay3};
    const double cresce[3] = {totalScaleOfLightRay1, totalScaleOfLightRay2, totalScaleOfLightRay3};
    TurningImageView* raios[3] = {lightRay1, lightRay2, lightRay3};
    for (int i = 0; i < 3; ++i) {
        rotation[i] += giro[i] * passo;
        scale[i] *= std::pow(cresce[i], passo);
        // Each ray turns and grows about its centre.
        if (raios[i]) raios[i]->setTransform(static_cast<float>(rotation[i]), static_cast<float>(scale[i]));
    }
    blurScale *= std::pow(totalScaleOfBlurInBack, passo);
    centralScale *= std::pow(totalScaleOfCentralPicture, passo);
    scaleAbout(blurBack, base_[0], blurScale);
    scaleAbout(centralImage, base_[1], centralScale);
    // Adds 0.06 / 2.5 = 0.024 a tick, so the glow is opaque after 42 ticks, about 2.1 s.
    if (blurBack) blurBack->setAlpha(std::min(1.0f, blurBack->alpha() + static_cast<float>(0.06 / (T - B))));
    // From 2 s on the rays and the picture fade. The factor 1.1 brings them to zero at about 2.45
    // s, before the glow starts to fade at 2.5 s and would uncover them.
    if (t > T - F - B) {
        const float a = static_cast<float>(std::max(0.0, 1 - 1.1 * (t - (T - F - B)) / F));
        for (platform::ImageView* v : {static_cast<platform::ImageView*>(lightRay1), static_cast<platform::ImageView*>(lightRay2),
                                       static_cast<platform::ImageView*>(lightRay3), centralImage})
            if (v) v->setAlpha(a);
    }
    if (t > T - B) {
        // This branch runs on every tick of the last half second, but the delegate must hear of it
        // once.
        if (!hasSendThatAnimationHasOccupiedAllScreen) {
            hasSendThatAnimationHasOccupiedAllScreen = true;
            if (delegate) delegate->animationHasOccupiedAllScreen();
        }
        if (blurBack) blurBack->setAlpha(static_cast<float>(std::max(0.0, 1 - (t - (T - B)) / B)));
    }
    // The pending tick holds a weak pointer, so it does not keep a stopped controller alive.
    platform::RunLoop::main().after(0.05, [w = std::weak_ptr<UnlockAnimationViewController>(self_)] {
        if (auto s = w.lock()) s->startAnimation();
    });
}

void UnlockAnimationViewController::stopAnimation() {
    // Cleared first, so a stopped animation reports neither of its two events.
    delegate = nullptr;
    tiraDaJanela(*this);
    platform::RunLoop::main().post([self = std::move(self_)] {});
}

// --- The new-outfit screen ------------------------------------------------------------------------------

NewBikeAnimationViewController::NewBikeAnimationViewController()
    : ViewController("NewBikeAnimationViewController") {
    outlet("viewWithInformation", &viewWithInformation);
    outlet("imgOfPrize", &imgOfPrize);
    outlet("lblTitle", &lblTitle);
    for (int i = 0; i < 5; ++i) {
        // The layout counts its rows from 1, the arrays from 0.
        outlet("achievement" + std::to_string(i + 1) + "Text", &achievementText[i]);
        outlet("imgAchievement" + std::to_string(i + 1), &imgAchievement[i]);
    }
    action("pressedUseIt", [this] { pressedUseIt(); });
    action("dismissCurrentView", [this] { dismissCurrentView(); });
}

void NewBikeAnimationViewController::showNewBike(const std::string& image, const std::string& title,
                                                 const std::string& itemIdentifier,
                                                 NewBikeUnlockAnimationDelegate* delegate_) {
    // All four are set before sharedView() below, because loading the view fills the screen from
    // them.
    imgToShow = image;
    mainTitle = title;
    identifier = itemIdentifier;
    delegate = delegate_;
    platform::Window* w = platform::Window::current();
    if (w == nullptr) return;
    self_ = std::static_pointer_cast<NewBikeAnimationViewController>(shared_from_this());
    // The back button closes it without putting the outfit in use.
    w->addSubview(sharedView(), [fraco = std::weak_ptr<NewBikeAnimationViewController>(self_)] {
        if (auto eu = fraco.lock()) eu->dismissCurrentView();
    });
    // The rays start once this screen is on the window, so that they lie over it.
    rays = std::make_shared<UnlockAnimationViewController>();
    rays->startAnimationOnTopView(view(), imgToShow, this);
}

void NewBikeAnimationViewController::viewDidLoad() {
    if (platform::Window* w = platform::Window::current()) view()->setFrame(w->bounds());
    // Hidden by alpha until the rays report that the glow covers the screen.
    if (viewWithInformation) viewWithInformation->setAlpha(0);
    updateScreenInformation();
}

void NewBikeAnimationViewController::updateScreenInformation() {
    setImageProportion(imgToShow);
    if (lblTitle) lblTitle->setText(mainTitle);
    // The item's identifier doubles as the key of its achievement group. An unknown group gives an
    // empty list and hides all five rows; a group of three fills rows 0 to 2 and hides 3 and 4;
    // entries past the fifth are not shown.
    std::shared_ptr<AchievementGroup> g = AchievementsManager::sharedAchievementsManager().getAchievementGroup(identifier);
    const auto lista = g ? g->achievementsList() : std::vector<std::shared_ptr<Achievement>>{};
    for (int i = 0; i < 5; ++i) {
        if (i < static_cast<int>(lista.size())) setText(lista[i]->getDescription(), i);
        else hideInformationAtIndex(i);
    }
}

void NewBikeAnimationViewController::setImageProportion(const std::string& image) { mostraFiguraAjustada(imgOfPrize, image); }

void NewBikeAnimationViewController::setText(const std::string& text, int i) {
    if (achievementText[i]) {
        achievementText[i]->setHidden(false);
        achievementText[i]->setText(text);
    }
    if (imgAchievement[i]) imgAchievement[i]->setHidden(false);
}

void NewBikeAnimationViewController::hideInformationAtIndex(int i) {
    if (achievementText[i]) achievementText[i]->setHidden(true);
    if (imgAchievement[i]) imgAchievement[i]->setHidden(true);
}

void NewBikeAnimationViewController::animationHasOccupiedAllScreen() {
    if (viewWithInformation) viewWithInformation->setAlpha(1);
}

void NewBikeAnimationViewController::animationHasFinished() {
    // Set again because a late tick can jump past 3 s and end the run without the earlier event.
    if (viewWithInformation) viewWithInformation->setAlpha(1);
    rays.reset();
}

void NewBikeAnimationViewController::pressedUseIt() {
    if (delegate) {
        // The choice is reported before the end, while the delegate still has the screen up.
        delegate->hasPressedUseIt(identifier);
        delegate->hasFinishedAnimation();
    }
    vaiEmbora();
}

void NewBikeAnimationViewController::dismissCurrentView() {
    if (delegate) delegate->hasFinishedAnimation();
    vaiEmbora();
}

// Both delegates are cut before leaving, so neither this screen nor its rays call an owner that is
// going away. Does nothing more if the screen is not up.
void NewBikeAnimationViewController::close() {
    delegate = nullptr;
    if (rays) rays->delegate = nullptr;
    if (isOnScreen()) vaiEmbora();
}

// Common exit of all the ways to close. It also stops rays that are still running, which would
// otherwise stay on the window. Moving self_ out makes isOnScreen() false at once, while the
// object lives until the posted task is done.
void NewBikeAnimationViewController::vaiEmbora() {
    tiraDaJanela(*this);
    if (rays) rays->stopAnimation();
    platform::RunLoop::main().post([self = std::move(self_)] {});
}
