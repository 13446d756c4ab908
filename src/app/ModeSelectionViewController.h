// ModeSelectionViewController: the screen between the world screen's level button and the game
// screen when the remote switch isModeSelectionEnabled is on (the application delegate's
// modeSelectionViewController). One big button with the penguin in use and three small ones
// with the other play modes: classic mode and the outfits play at once; kids mode, the super
// penguin and the magic penguin play at once when bought and are otherwise bought first, the
// level starting when the purchase completes. While a purchase runs the screen shows a spinner
// and an animated "Loading" label, refuses presses for 10 seconds, and gives up after 120
// seconds with a connection alert. Laid out in assets/ui/ModeSelectionViewController*.json.
// Main thread only.
// Depends on: the screen base, the world screen, progression (the shop), the remote
// configuration, platform core (timers).
#pragma once
#include <array>
#include <map>
#include <memory>
#include <string>

#include "base/screens/VantoroViewController.h"
#include "platform/ui/alert.h"
#include "progression/PenguinType.h"
#include "progression/screens/ShopViewController.h"

namespace platform {
class ActivityIndicator;
class Button;
class ImageView;
class Label;
class Timer;
}  // namespace platform
class WorldViewController;

// The display name and the two pictures of one penguin the screen offers.
struct ModeSelectionCommonPenguinInfo {
    std::string penguinName;
    std::string penguinBigImageName;
    std::string penguinSmallImageName;
};

class ModeSelectionViewController : public VantoroViewController,
                                    public ShopEventListener,
                                    public platform::AlertDelegate {
public:
    // The buttons, by the index the presses pass.
    enum ModeButton { kBig = 0, kLeft = 1, kRight = 2, kMiddle = 3 };

    ModeSelectionViewController();
    ~ModeSelectionViewController() override;
    // Fills commonPenguinsDictionary (called by the constructor, as the interface file wakes it).
    void awakeFromNib();

    // --- Outlets, by button (big, left, right, middle; the big one has no area, lock or mark) ----
    std::array<platform::ImageView*, 4> buttonImageView{};
    std::array<platform::Label*, 4> buttonLabel{};
    std::array<platform::View*, 4> buttonView{};
    std::array<platform::ImageView*, 4> buttonLock{};
    std::array<platform::Button*, 4> unlockButton{};
    std::array<platform::Button*, 4> button{};  // biggerButton, smallerLeftButton, ...
    platform::Label* loadingLabel = nullptr;
    platform::ActivityIndicator* activityIndicator = nullptr;
    platform::ImageView* backgroundImageView = nullptr;
    platform::Button* backButton = nullptr;

    // --- State -------------------------------------------------------------------------------------
    std::array<PenguinType, 4> currentProduct{};   // currentBiggerButtonProduct ...
    std::array<PenguinType, 4> previousProduct{};  // previousBiggerButtonProduct ...
    bool waitingForShop = false;
    bool buttonsEnabled = true;
    bool processingRequest = false;
    std::string productRequired;
    int loadingLabelIndex = 0;
    WorldViewController* worldViewController = nullptr;  // taken at each appearance; not retained
    std::map<PenguinType, ModeSelectionCommonPenguinInfo> commonPenguinsDictionary;

    // --- Buttons and the forwarded actions -------------------------------------------------------------
    void handleButtonClick(ModeButton b);  // handleBiggerButtonClick ... handleSmallerMiddleButtonClick
    void noAds();
    void retry();
    void next();
    void menu();
    void goToMenuFromExternalSource();

    void tryToUseProductToStartLevel(PenguinType tipo, int buttonThatStartedAction);
    void requestPurchase(const std::string& productId);
    void handleOnShopTransactionCompleted(const std::string& productId, bool withSuccess) override;
    void handleOnShopTransactionFailed(const std::string& productId);
    void updateButtonsAndLabels();
    static void centerButton(platform::Button* button, platform::View* inXAxisofView);
    void showLoadingLabel();
    void hideLoadingLabel();
    void proceedToLevelExecution();
    void loadingLabelTimerFiredMethod();
    void shopTimeoutTimerFiredMethod();
    void reenableButtonsTimerFiredMethod();

    // The product id of paid mode 1, 2 or 4; empty for any other type.
    static std::string productIdOf(PenguinType tipo);

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool handleBackAction() override;

private:
    void createCommonPenguinInformation(const std::string& name, const std::string& big, const std::string& small,
                                        PenguinType tipo);
    bool isBought(PenguinType paidMode) const;
    void backToIdle();      // the end of a wait that bought nothing: layout, then endWaitForShop()
    void endWaitForShop();  // the loading label and spinner gone, the buttons enabled again
    static void stop(std::shared_ptr<platform::Timer>& timer);

    std::shared_ptr<platform::Timer> loadingLabelTimer_, shopRequestTimeoutTimer_, reenableButtonsTimer_;
};
