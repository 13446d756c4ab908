// PlayMenuViewController: the world selection (the main menu's controladorPlayMenu). The eight
// worlds lie in a drag-across-buttons scroll view; worlds neither opened by stars nor bought
// carry a lock, worlds 1 to 6 show their stars out of 24. A locked world opens a pop-up with
// the stars needed and the world's purchase. It also opens the shop, the shop's achievements
// page, the overall leaderboard and multiplayer, and holds the one world screen
// (controladorMundo). Laid out in assets/ui/PlayMenuViewController*.json.
// Main thread only.
// Depends on: the screen base, the world screen, progression (Records, the shop), the remote
// configuration, the game core's analytics events, and multiplayer (its configuration, the
// login choice and the flow).
#pragma once
#include <array>
#include <memory>

#include "base/screens/VantoroViewController.h"
#include "platform/ui/alert.h"
#include "progression/screens/ShopViewController.h"

namespace platform {
class ActivityIndicator;
class Button;
class ImageView;
class Label;
class ScrollView;
}  // namespace platform
class WorldViewController;

class PlayMenuViewController : public VantoroViewController, public ShopEventListener, public platform::AlertDelegate {
public:
    PlayMenuViewController();
    ~PlayMenuViewController() override;

    std::shared_ptr<WorldViewController> controladorMundo;  // the world screen

    // --- Outlets (index n is world n; unused entries stay null) -----------------------------------
    platform::ScrollView* scrollView = nullptr;
    std::array<platform::ImageView*, 9> lock{};         // lock2 ... lock8
    std::array<platform::Label*, 9> label{};            // label1 ... label6
    std::array<platform::View*, 9> worldView{};         // world2View ... world6View
    std::array<platform::Button*, 9> worldButton{};     // world1Button ... world8Button
    platform::Button* multiplayerButton = nullptr;
    platform::ActivityIndicator* activityIndicator = nullptr;
    platform::Button* achievementsButton = nullptr;
    platform::Button* backButton = nullptr;
    platform::Button* shopButton = nullptr;
    platform::Button* leaderboardButton = nullptr;
    int currentlySelectedWorld = 0;

    // --- Actions ---------------------------------------------------------------------------------
    void goWorld(int mundo);  // goWorld1 ... goWorld8
    void shop();
    void goToAchievementsScreen();
    void showLeaderboard();
    void goBack();
    void goMultiplayer();

    void popUpMundoLockedHave(int have, int starsNeed, int forWorldNumber);
    void alertButtonClicked(platform::Alert& alert, int buttonIndex) override;
    void handleOnShopTransactionCompleted(const std::string& productId, bool withSuccess) override;
    void updateLayout();
    void showLock(platform::ImageView* lockView, int doMundo);
    void showLabel(platform::Label* labelView, int doMundo);
    static void centerActvityIndicator(platform::ActivityIndicator* indicator, platform::View* inView, float xOffset,
                                       float yOffset);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool handleBackAction() override;
};
