// PauseViewController: the pause screen, and the same screen in its game-over form when the
// time limit runs out. The game screen holds the one instance (controladorPause) and presents
// it over the level. Its buttons resume, restart, leave to the world screen (from a multiplayer
// race to the multiplayer home screen), open the shop, start multiplayer or buy the removal of
// ads; the game-over form also offers a paid play mode, the recommended penguin, which slides in
// from the left. Which button set shows depends on ads removed, multiplayer available and a
// multiplayer race. Layout: assets/ui/PauseViewController.json (+ iPad and Iphone5 variants).
// Depends on: base_screens (VantoroViewController), the game core, progression (shop, record);
// the game screen the delegate made (GameViewController::gameScreen), the world
// screen and multiplayer through the game screen's GameScreenHook.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "base/screens/VantoroViewController.h"
#include "platform/ads/ad_banner_view.h"
#include "progression/screens/ShopViewController.h"
#include "platform/ui/geometry.h"

namespace platform {
class ActivityIndicator;
class Button;
class ImageView;
class Label;
}  // namespace platform
class BannersManager;

// One play mode the game-over screen can offer (its name, picture and product are its row's in
// ShopProducts).
struct RecommendedPenguinInfo {
    std::string penguinName;
    std::string penguinImageFilename;
    std::string penguinProductId;
    int penguinType = 0;  // PenguinType
};

// The screen is its strip's iAd delegate, and answers none of its calls.
class PauseViewController : public VantoroViewController,
                            public ShopEventListener,
                            public platform::AdBannerView::Delegate {
public:
    PauseViewController();
    ~PauseViewController() override;

    // The three offers, in index order.
    static const RecommendedPenguinInfo& kidsModePenguinInfo();
    static const RecommendedPenguinInfo& superPenguinInfo();
    static const RecommendedPenguinInfo& magicPenguinInfo();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Called by the game screen after it has paused the level.
    void gameOver();

    // Buttons.
    void resumeGame();
    void restart();
    void goMenu();
    void shop();
    void shopGameOver();
    void goMultiplayer();
    void noAds();
    void recommendedPenguinButtonPressed();
    void handleOnShopTransactionCompleted(const std::string& productId, bool withSuccess) override;
    // Esc: back to the level from the pause form, to the world screen from the game-over form.
    bool handleBackAction() override;

    // Layout steps.
    void updateLayout();
    void setButtons();
    // Puts the game-over line and buttons in the middle of the game-over card on show.
    void centraConteudoDoGameOver();
    void showButtonsView(platform::View* view);
    void updateRecommendedPenguin();
    void updateRecommendedPenguinLayout();
    const RecommendedPenguinInfo* getCurrentlyRecommendedPenguin() const;
    static bool isRecommendedPenguinBought(const RecommendedPenguinInfo& offer);
    void playRecommendedPenguinAnimation();

    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;

    int recommendedPenguinIndex = -1;  // 3: no offer
    platform::Point recommendedPenguinViewOriginalCenterPosition;
    bool viewIsAppearing = false;
    bool isGameOverBeingDisplayed = false;
    std::unique_ptr<BannersManager> bannersManager;  // the banner strip, made at the first appearance

    // Outlets.
    platform::View* gameOverView = nullptr;  // a layout object: added over the pause layout at game over
    platform::View* buttonsWithNoAdsView = nullptr;
    platform::View* buttonsWithoutNoAdsView = nullptr;
    platform::View* buttonsWithMultiplayerAndNoAdsView = nullptr;
    platform::View* buttonsWithMultiplayeWithoutNoAdsView = nullptr;
    platform::View* multiplayerButtonsView = nullptr;
    platform::View* buttonsWithNoAdsGameOverView = nullptr;
    platform::View* buttonsWithoutNoAdsGameOverView = nullptr;
    platform::Label* percentClearedLabel = nullptr;
    platform::Button* retryButton = nullptr;
    platform::Button* skipButton = nullptr;
    platform::Button* menuButton = nullptr;
    platform::Button* shopButton = nullptr;
    platform::Button* noAdsButton = nullptr;
    platform::Button* noAdsGameOverButton = nullptr;
    platform::Button* btnMultiplayer = nullptr;
    platform::View* btnLockMultiplayer = nullptr;
    std::vector<platform::View*> multiplayerLocks;
    std::vector<platform::ActivityIndicator*> activityIndicators;
    platform::AdBannerView* banner = nullptr;
    platform::View* recommendedPenguinView = nullptr;
    platform::ImageView* recommendedPenguinImageView = nullptr;
    platform::Label* recommendedPenguinLabel = nullptr;
    platform::Button* recommendedPenguinUnlockButton = nullptr;
    platform::ActivityIndicator* recommendedPenguinActivityIndicator = nullptr;
    platform::ImageView* gameOverImageViewVersion1 = nullptr;
    platform::ImageView* gameOverImageViewVersion2 = nullptr;

private:
    void removeGameOverView();
    void stopIndicators();
};
