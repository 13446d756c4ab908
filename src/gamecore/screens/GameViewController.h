// GameViewController: the game screen. Its view is the GL surface (EAGLView) with the play
// labels and buttons, the level-cleared overlay and the multiplayer result overlay over it,
// laid out in assets/ui/GameViewController.json (and its iPad and Iphone5 variants).
//
// There is no game thread: while the screen is shown, its display link calls drawFrame on the
// main run loop every screen refresh, which binds the surface, runs the game core's frame step
// (time, physics, level end, drawing) and presents. The frame steps run on the phone's timeline
// of 60 steps a second whatever the screen's refresh: a tick takes the steps that fell due since
// the last one (none, one, or a few when it comes late, at most a tenth of a second's; a longer
// stall pauses the game rather than jumping it) and draws after the last; a touch first takes
// the steps due before it. The game core reads its time from that timeline, so a race ends the
// same on any screen and on a loaded machine. The first touch starts a waiting level;
// holding a finger dives and lifting it glides. The pause and shop buttons cover the screen
// with a modal screen, which stops the display link and pauses the core; when the screen shows
// again the level waits for a touch.
//
// What the game core shows and hides on this screen is kept in the ShownText and
// ShownVisibility members of its GameScreenState, so the core can run (tests, the race runner)
// without the views.
// Depends on: base_screens (VantoroViewController), the game core, progression (shop, record,
// offers), platform ui and core; the delegate, the menus and multiplayer through the hooks the
// application delegate sets (GameScreenHook, GameCoreHook, ProgressionHook).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/screens/VantoroViewController.h"
#include "platform/core/frame_timeline.h"
#include "gamecore/game_screen_state.h"
#include "platform/ads/ad_banner_view.h"
#include "platform/ui/alert.h"
#include "progression/screens/ShopViewController.h"
#include "progression/screens/OfferPenguinViewController.h"

namespace platform {
class ActivityIndicator;
class Button;
class DisplayLink;
class GlContext;
class ImageView;
class Label;
}  // namespace platform
class BannersManager;
class EAGLView;
class GameViewController;
class PauseViewController;
namespace platform {
class MusicPlayer;
}

// What the game and pause screens reach of the game around them besides the game screen itself
// (GameCoreHook's): the menu music, the world screen's actions, the multiplayer entry (the
// login choice over the screen, the multiplayer switch, the locked pop-up) and the way back to
// the multiplayer home screen. The application delegate sets it when it is made; the screens call
// readHook<GameScreenHook>()->field(...). The fields' defaults are its answers while it is unset,
// as a delegate just made would answer: no music player, no world screen (its actions do
// nothing), no login choice, multiplayer switched off, no pop-up, no home screen.
struct GameScreenHook {
    std::function<platform::MusicPlayer*()> audioPlayer = [] { return nullptr; };
    // The world screen's retry, menu, next, noAds and dismissScreensAbove, when it exists.
    std::function<void()> retry = [] {};
    std::function<void()> menu = [] {};
    std::function<void()> next = [] {};
    std::function<void()> noAds = [] {};
    std::function<void()> dismissScreensAbove = [] {};
    // ChooseLoginTypeViewController's, over `view`, the root menu presenting the multiplayer
    // screens; `leaveCalledController` as there.
    std::function<void(platform::ViewController* view, std::function<void()> leaveCalledController)>
        addChooseLoginToCurrentView = [](platform::ViewController*, std::function<void()>) {};
    std::function<bool()> shouldUseMultiplayer = [] { return false; };  // MultiplayerConfiguration's switch
    std::function<void()> showMultiplayerLockedPopup = [] {};           // MultiplayerUtils's
    // MultiplayerFlowManager's callMainController: back to the multiplayer home screen from a
    // race the player leaves.
    std::function<void()> callMultiplayerMainController = [] {};
};

class GameViewController : public VantoroViewController,
                           public GameScreenState,
                           public platform::AlertDelegate,
                           public ShopEventListener,
                           public OfferPenguinDelegate,
                           public platform::AdBannerView::Delegate {
public:
    GameViewController();
    ~GameViewController() override;

    // The game's one game screen, kept here by whoever makes it (the application delegate's
    // controladorJogo is this slot); null before it is made. Main thread.
    static GameViewController*& gameScreenSlot();
    static GameViewController* gameScreen() { return gameScreenSlot(); }

    // The in-game penguin offer is on the screen, and the offer itself.
    bool offeringProduct = false;
    std::shared_ptr<OfferPenguinViewController> offerController;
    // What the screen was last asked to show: the game-over screen, the rating prompt, the
    // multiplayer announcement.
    bool showingGameOver = false;
    bool askedForRating = false;
    bool announcedMultiplayer = false;

    // --- GL and the frame loop ---------------------------------------------------------------
    platform::GlContext* context = nullptr;  // the window's GL context; not owned
    int animationFrameInterval = 1;
    bool isAnimating() const { return animating; }
    // Values below 1 are ignored; while animating the display link restarts at the new value.
    void setAnimationFrameInterval(int interval);
    void startAnimation();
    void stopAnimation();
    // One frame: bind the surface, the core's frame step (which draws), present.
    void drawFrame();
    EAGLView* glView() const { return glView_; }
    platform::DisplayLink* displayLink() const { return displayLink_.get(); }
    // The screen refresh the display link ticks at (60 Hz by default; tests change it). The
    // frame steps keep the timeline's 60 a second (divided by animationFrameInterval) at any rate.
    static double frequenciaDaTela;
    // The timeline the frame steps run on, which the game core reads its time from.
    const platform::FrameTimeline& linhaDoTempo() const { return linhaDoTempo_; }

    // --- Screens -------------------------------------------------------------------------------
    std::shared_ptr<PauseViewController> controladorPause;
    std::unique_ptr<BannersManager> bannersManager;  // the banner strip, made at the first appearance
    bool isAppearing = false;
    int popUpTypeToShow = -1;  // 0: the multiplayer announcement

    // --- Life cycle ------------------------------------------------------------------------------
    void awakeFromNib();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;

    // --- Touches (from the GL view) -------------------------------------------------------------
    void touchesBegan(const platform::TouchList& touches, const platform::TouchEvent& event);
    void touchesEnded(const platform::TouchList& touches, const platform::TouchEvent& event);

    // --- Actions ---------------------------------------------------------------------------------
    void pause();
    // Back from the background: the frames stopped there start again where no pause screen
    // took over (a level's or a multiplayer race's results were showing).
    void resumeAfterActivation();
    void shop();
    void gameOver() override;
    void retry();
    void menu();
    void next();
    void noAds();
    void tryToUseSuperFish();
    void fimDaFase2() override;
    void multiplayerNext();
    void skipWatch();
    void replayMovie();
    void goToMultiplayer();
    void popUpRating() override;
    void popUpUnlockMultiplayer() override;
    void failedLevel() override;
    void finishedLevel() override;
    void offerProductOnGameplay() override;
    void removeOfferProductOnGameplay() override;
    // OfferPenguinDelegate: a failed purchase from the penguin offer pauses the level.
    void finishedShopTransferWithError() override;
    // The strip's iAd banner: pressing it writes the progress file first.
    bool bannerActionShouldBegin(platform::AdBannerView& banner, bool willLeaveApplication) override;
    // The shop's answer at the end of a purchase.
    void handleOnShopTransactionCompleted(const std::string& productId, bool withSuccess) override;
    // Esc: the pause screen over a level (once the screen is in, when it is still coming in),
    // the world screen from the level-cleared overlay.
    bool handleBackAction() override;

    // The level-end button bar for the ad and multiplayer state, and the multiplayer locks.
    void setLevelClearedScreenButtons() override;
    void showLevelClearedButtonsView(platform::View* view);

    // AlertDelegate: the multiplayer announcement's buttons.
    void alertButtonClicked(platform::Alert& alert, int buttonIndex) override;

    // --- Outlets -----------------------------------------------------------------------------------
    platform::Label* waitingTextLabel = nullptr;          // outlet "waitingText"
    platform::Label* bestTimeInitialTextLabel = nullptr;  // outlet "bestTimeInitialText"
    platform::Button* pauseButton = nullptr;
    platform::Button* superFishButton = nullptr;
    platform::Button* skipWatchButton = nullptr;
    platform::Label* lblLivesRemaining = nullptr;
    // Level-cleared overlay.
    platform::View* fimDaFaseView = nullptr;
    platform::Label* levelCleard = nullptr;
    platform::Label* yourTime = nullptr;
    platform::Label* yourTimeOnly = nullptr;
    platform::Label* nextStar = nullptr;
    platform::ImageView* estrelaA = nullptr;
    platform::ImageView* estrelaB = nullptr;
    platform::ImageView* estrelaC = nullptr;
    platform::Button* botaoNext = nullptr;
    platform::Button* noAdsButton = nullptr;
    platform::AdBannerView* banner = nullptr;
    platform::View* levelClearedYourTimeOnlyView = nullptr;
    platform::View* levelClearedYourTimeAndBestTimeView = nullptr;
    platform::View* levelClearedButtonsWithNoAdsView = nullptr;
    platform::View* levelClearedButtonsWithoutNoAdsView = nullptr;
    platform::View* levelClearedButtonsMultiplayerWithNoAdsView = nullptr;
    platform::View* levelClearedButtonsMultiplayerWithoutNoAdsView = nullptr;
    std::vector<platform::View*> multiplayerLocks;
    std::vector<platform::ActivityIndicator*> activityIndicators;
    std::vector<platform::Button*> menuButtons;  // outlet "menuButton": the menu button of each bar
    platform::View* lockMultiplayerBtn = nullptr;
    platform::Button* btnMultiplayerFimDaFase = nullptr;
    // Multiplayer result overlay (what it shows is in the values above).
    platform::View* fimDaFaseMultiplayerView = nullptr;
    platform::Label* multiplayerClearedTextLabel = nullptr;  // outlet "multiplayerClearedText"
    platform::Label* multiplayerClearedDetailLabel = nullptr;  // outlet "multiplayerClearedDetail"
    platform::Label* meuNomeLabel = nullptr;                 // outlet "meuNome", and so on
    platform::Label* nomeAdversarioLabel = nullptr;
    platform::Label* meuTempoLabel = nullptr;
    platform::Label* tempoAdversarioLabel = nullptr;
    platform::ImageView* myImageView = nullptr;
    platform::ImageView* otherImageView = nullptr;
    platform::ImageView* myTrofeu = nullptr;
    platform::ImageView* otherTrofeu = nullptr;
    platform::Label* lblMyWinCountLabel = nullptr;
    platform::Label* lblOtherWinCountLabel = nullptr;
    platform::Label* lblMyComments = nullptr;
    platform::Label* lblOtherComments = nullptr;
    platform::View* firstCommentView = nullptr;
    platform::Label* firstCommentNickname = nullptr;
    platform::Label* firstCommentText = nullptr;
    platform::ImageView* firstCommentImage = nullptr;
    platform::View* secondCommentView = nullptr;
    platform::Label* secondCommentNickname = nullptr;
    platform::Label* secondCommentText = nullptr;
    platform::ImageView* secondCommentImage = nullptr;
    platform::Button* btnNextMultiplayer = nullptr;
    platform::Button* btnReplayVideo = nullptr;
    platform::Button* shareButton = nullptr;
    platform::Label* lblRetryMultiplayerCounter = nullptr;

private:
    void stopActivityIndicators();
    void startActivityIndicators();
    // Presents `screen` over this one with the core paused, as pause and shop do.
    void presentaComPausa(std::shared_ptr<platform::ViewController> screen);

    // Takes the frame steps due by now that have not run (a touch's catch-up draws nothing).
    void alcancaOsPassos(bool desenhaOUltimo);

    bool animating = false;
    std::shared_ptr<platform::DisplayLink> displayLink_;
    platform::FrameTimeline linhaDoTempo_;
    bool dandoPassos_ = false;  // inside the frame steps of one tick or touch
    EAGLView* glView_ = nullptr;
    bool firstAppearanceDone_ = false;
    bool pausaAoEntrar_ = false;  // Esc came while the screen was coming in
};
