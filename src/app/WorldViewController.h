// WorldViewController: the level selection of one world (the play menu's controladorMundo):
// eight level buttons with three stars each, locks on levels not yet open, the world's name and
// star total, a banner strip with a no-ads button and a leaderboard button. It starts levels,
// through the mode selection when the remote switch asks for it, else straight into the game
// screen; world 1 level 1 first shows the help view. The game, pause and mode-selection screens
// reach it through the main menu and the play menu for their retry, next, menu and no-ads
// buttons. Laid out in assets/ui/WorldViewController*.json.
// Main thread only.
// Depends on: the screen base, the game core (GameLogic, the game screen), progression
// (Records, the shop), the remote configuration and the banner strip.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "base/screens/VantoroViewController.h"
#include "platform/ads/ad_banner_view.h"

namespace platform {
class Button;
class ImageView;
class Label;
}  // namespace platform
class BannersManager;

class WorldViewController : public VantoroViewController, public platform::AdBannerView::Delegate {
public:
    WorldViewController();
    ~WorldViewController() override;

    int mundo() const { return mundo_; }
    void setMundo(int mundo) { mundo_ = mundo; }
    int fase() const { return fase_; }
    void setFase(int fase) { fase_ = fase; }

    // The world's name as the screen shows it ("Antarctic" for any world but 2 to 6).
    static const char* worldName(int mundo);

    // --- Outlets (index n is level n; unused entries stay null) -------------------------------------
    std::array<std::array<platform::ImageView*, 3>, 9> estrela{};  // estrela1A ... estrela8C
    std::array<platform::ImageView*, 9> lock{};                      // lock2 ... lock8
    std::array<platform::Button*, 9> faseButton{};                   // fase1Button ... fase8Button
    platform::View* shortWorldNameView = nullptr;
    platform::View* longWorldNameView = nullptr;
    platform::Label* worldLabel = nullptr;
    platform::Label* starsInCurrentWorldLabel = nullptr;
    platform::Label* worldLongNameLabel = nullptr;
    platform::Label* starsInCurrentWorldLongNameLabel = nullptr;
    platform::View* helpView = nullptr;
    platform::AdBannerView* banner = nullptr;
    platform::Button* noAdsButton = nullptr;
    platform::Button* backButton = nullptr;
    platform::Button* leaderboardButton = nullptr;
    platform::Button* helpPlayButton = nullptr;
    std::unique_ptr<BannersManager> bannersManager;  // the banner strip, made at the first appearance

    // --- Actions ---------------------------------------------------------------------------------
    void goFase(int fase);  // goFase1 ... goFase8
    void goFase1FromHelp();
    void goBack();
    void noAds();
    void showLeaderboard();

    // --- Used by the game, pause and mode-selection screens -----------------------------------------
    void goToLevel(int fase);
    bool carregaFase(int fase);
    void retry();
    void next();
    void menu();
    // Back to this screen from whatever it presents (the mode selection, the game screen and
    // the pause screen above it), animated.
    void dismissScreensAbove();

    // The strip's iAd banner: pressing it writes the progress file first.
    bool bannerActionShouldBegin(platform::AdBannerView& banner, bool willLeaveApplication) override;

    void viewWillAppear(bool animated) override;
    bool handleBackAction() override;
    bool isShowingHelp() const;

private:
    int mundo_ = 1;
    int fase_ = 1;
};
