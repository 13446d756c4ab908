// The unlock animations of an outfit won with an achievement group. The new-outfit screen
// (NewBikeAnimationViewController) lies over everything with the outfit's picture, name and
// achievements, a "use it" and a close button; the rays (UnlockAnimationViewController) lie
// over it for 3 s: three light rays turn and grow and a glow fills the screen, then fade, and
// the information panel shows. Each owns itself from its start until its view leaves the window.
// Layouts: assets/ui/NewBikeAnimationViewController.json, UnlockAnimationViewController.json (the
// platform picks their "iPad" and "Iphone5" variants by device).
// Main thread only.
// Depends on: the achievements, platform ui and run loop.
#pragma once
#include <memory>
#include <string>

#include "platform/ui/view_controller.h"

class NewBikeUnlockAnimationDelegate;
class TurningImageView;
namespace platform {
class ImageView;
class Label;
}  // namespace platform

class UnlockAnimationDelegate {
public:
    virtual ~UnlockAnimationDelegate() = default;
    virtual void animationHasOccupiedAllScreen() {}
    virtual void animationHasFinished() {}
};

class UnlockAnimationViewController : public platform::ViewController {
public:
    UnlockAnimationViewController();
    void viewDidLoad() override;
    void startAnimationOnTopView(platform::View* top, const std::string& imageInTheCenter, UnlockAnimationDelegate* d);
    void initializeVariables();
    // One tick; the next runs 0.05 s later until the 3 s are over.
    void startAnimation();
    // Stops at once: the view leaves the window and the controller lets itself go.
    void stopAnimation();

    UnlockAnimationDelegate* delegate = nullptr;
    std::string imgToShow;
    bool hasSendThatAnimationHasOccupiedAllScreen = false;
    double animationStartTime = 0, totalAnimationTime = 3.0, fadeOffTime = 0.5, timeFaddingOffBack = 0.5;
    double totalRotationLightRay1 = 0, totalScaleOfLightRay1 = 0, totalRotationLightRay2 = 0,
           totalScaleOfLightRay2 = 0, totalRotationLightRay3 = 0, totalScaleOfLightRay3 = 0,
           totalScaleOfBlurInBack = 0, totalScaleOfCentralPicture = 0;
    // The rays' and the picture's current turn (radians) and scale, stepped every tick.
    double rotation[3] = {}, scale[3] = {1, 1, 1}, blurScale = 1, centralScale = 1;
    int ticks = 0;

    TurningImageView *lightRay1 = nullptr, *lightRay2 = nullptr, *lightRay3 = nullptr;
    platform::ImageView *blurBack = nullptr, *centralImage = nullptr;

private:
    void scaleAbout(platform::ImageView* v, platform::Rect base, double s);
    platform::Rect base_[2];  // the glow's and the picture's frames at the start
    std::shared_ptr<UnlockAnimationViewController> self_;
};

class NewBikeAnimationViewController : public platform::ViewController, public UnlockAnimationDelegate {
public:
    NewBikeAnimationViewController();
    void viewDidLoad() override;
    void showNewBike(const std::string& image, const std::string& title, const std::string& itemIdentifier,
                     NewBikeUnlockAnimationDelegate* delegate);
    void updateScreenInformation();
    void setImageProportion(const std::string& image);
    void setText(const std::string& text, int forAchievementAtIndex);
    void hideInformationAtIndex(int index);
    void pressedUseIt();
    void dismissCurrentView();
    void animationHasOccupiedAllScreen() override;
    void animationHasFinished() override;
    bool isOnScreen() const { return self_ != nullptr; }
    // Leaves the screen at once without telling its delegate (the shop that showed it is going).
    void close();

    std::string imgToShow, mainTitle, identifier;
    NewBikeUnlockAnimationDelegate* delegate = nullptr;
    std::shared_ptr<UnlockAnimationViewController> rays;

    platform::View* viewWithInformation = nullptr;
    platform::ImageView* imgOfPrize = nullptr;
    platform::Label* lblTitle = nullptr;
    platform::Label* achievementText[5] = {};
    platform::ImageView* imgAchievement[5] = {};

private:
    void vaiEmbora();
    std::shared_ptr<NewBikeAnimationViewController> self_;
};
