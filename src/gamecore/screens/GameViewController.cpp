/*
 * Runs the game screen around GameLogic: a display link calls in, the timeline says how many fixed
 * steps are due, and GameLogic takes them one by one, with at most the last of them drawn.
 * Touches, the pause and the super fish first take the steps already due, so that each acts on the
 * game as it stands at that moment. The core writes its texts and visibility into kept values,
 * which viewDidLoad binds to the loaded views. Appearing starts the loop and disappearing stops
 * it; pausing GameLogic is a separate act, done when a modal screen is presented. Level-end
 * buttons depend on the shop, the remote configuration and the multiplayer state, and most of
 * their actions go on through hooks.
 */
#include "gamecore/screens/GameViewController.h"

#include <cstdio>

#include "services/remote_config/RemoteConfig.h"
#include "gamecore/EAGLView.h"
#include "gamecore/screens/PauseViewController.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "services/ads/BannersManager.h"
#include "services/promo/RatingPopupManager.h"
#include "platform/audio/music_player.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/gfx/gl_context.h"
#include "platform/host/application.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "progression/Records.h"
#include "progression/OfferPenguinManager.h"
#include "progression/screens/OfferPenguinViewController.h"
#include "progression/screens/ShopViewController.h"
#include "progression/GameProgress.h"
#include "progression/ProgressionHook.h"
#include "base/SharedHook.h"
#include "progression/ShopProducts.h"

// How often the display link calls, not how fast the game runs: the timeline sets the step rate on
// its own. It is read only when startAnimation makes a link, so a new value takes effect at the
// next start.
double GameViewController::frequenciaDaTela = 60.0;

// A place for one screen's pointer, shared by the whole program and owning nothing. The destructor
// empties it if it still holds the dying screen.
GameViewController*& GameViewController::gameScreenSlot() {
    static GameViewController* tela = nullptr;
    return tela;
}

namespace {

// May be null, so each use in these files tests it first; without a shop the lives read as 0 and
// ads count as not removed.
Shop* loja() { return GameProgress::shared().shop; }
bool comprouNoAds() { return loja() != nullptr && loja()->comprouNoAds; }
// Unlocked is about the player's records, and missing records count as locked. Whether the mode is
// on offer at all is the separate question below, and the level-end locks go only when both hold.
bool multiplayerDesbloqueado() {
    Records* records = GameProgress::shared().records;
    return records != nullptr && records->isMultiplayerUnlocked();
}
bool multiplayerDisponivel() { return readHook<ProgressionHook>()->isMultiplayerModeAvailable(); }


// The multiplayer announcement shows at most once a run.
bool gAnunciouMultiplayer = false;

}  // namespace

// Outlets are registered by the address of their pointer, so they can be filled after
// construction, and the actions capture this. Both tie the registrations to this object's lifetime
// and address.
GameViewController::GameViewController()
    : VantoroViewController("GameViewController"), linhaDoTempo_(platform::Clock::shared().now()) {
    EAGLView::registerLayoutType();
    platform::AdBannerView::registerLayoutType();
    controladorPause = std::make_shared<PauseViewController>();

    // Some keys differ from the member they fill: "waitingText" fills waitingTextLabel, because
    // waitingText itself is the kept text that viewDidLoad binds to that label. Renaming a member
    // is free, but renaming a key breaks its match with the layout.
    outlet("waitingText", &waitingTextLabel);
    outlet("bestTimeInitialText", &bestTimeInitialTextLabel);
    outlet("pauseButton", &pauseButton);
    outlet("superFishButton", &superFishButton);
    outlet("skipWatchButton", &skipWatchButton);
    outlet("lblLivesRemaining", &lblLivesRemaining);
    outlet("fimDaFaseView", &fimDaFaseView);
    outlet("levelCleard", &levelCleard);
    outlet("yourTime", &yourTime);
    outlet("yourTimeOnly", &yourTimeOnly);
    outlet("nextStar", &nextStar);
    outlet("estrelaA", &estrelaA);
    outlet("estrelaB", &estrelaB);
    outlet("estrelaC", &estrelaC);
    outlet("botaoNext", &botaoNext);
    outlet("noAdsButton", &noAdsButton);
    outlet("banner", &banner);
    outlet("levelClearedYourTimeOnlyView", &levelClearedYourTimeOnlyView);
    outlet("levelClearedYourTimeAndBestTimeView", &levelClearedYourTimeAndBestTimeView);
    outlet("levelClearedButtonsWithNoAdsView", &levelClearedButtonsWithNoAdsView);
    outlet("levelClearedButtonsWithoutNoAdsView", &levelClearedButtonsWithoutNoAdsView);
    outlet("levelClearedButtonsMultiplayerWithNoAdsView", &levelClearedButtonsMultiplayerWithNoAdsView);
    outlet("levelClearedButtonsMultiplayerWithoutNoAdsView", &levelClearedButtonsMultiplayerWithoutNoAdsView);
    outlet("lockMultiplayerBtn", &lockMultiplayerBtn);
    outlet("btnMultiplayerFimDaFase", &btnMultiplayerFimDaFase);
    outlet("fimDaFaseMultiplayerView", &fimDaFaseMultiplayerView);
    outlet("multiplayerClearedText", &multiplayerClearedTextLabel);
    outlet("multiplayerClearedDetail", &multiplayerClearedDetailLabel);
    outlet("meuNome", &meuNomeLabel);
    outlet("nomeAdversario", &nomeAdversarioLabel);
    outlet("meuTempo", &meuTempoLabel);
    outlet("tempoAdversario", &tempoAdversarioLabel);
    outlet("myImage", &myImageView);
    outlet("otherImage", &otherImageView);
    outlet("myTrofeu", &myTrofeu);
    outlet("otherTrofeu", &otherTrofeu);
    outlet("lblMyWinCount", &lblMyWinCountLabel);
    outlet("lblOtherWinCount", &lblOtherWinCountLabel);
    outlet("lblMyComments", &lblMyComments);
    outlet("lblOtherComments", &lblOtherComments);
    outlet("firstCommentView", &firstCommentView);
    outlet("firstCommentNickname", &firstCommentNickname);
    outlet("firstCommentText", &firstCommentText);
    outlet("firstCommentImage", &firstCommentImage);
    outlet("secondCommentView", &secondCommentView);
    outlet("secondCommentNickname", &secondCommentNickname);
    outlet("secondCommentText", &secondCommentText);
    outlet("secondCommentImage", &secondCommentImage);
    outlet("btnNextMultiplayer", &btnNextMultiplayer);
    outlet("btnReplayVideo", &btnReplayVideo);
    outlet("shareButton", &shareButton);
    outlet("lblRetryMultiplayerCounter", &lblRetryMultiplayerCounter);

    outletCollection("multiplayerLocks", &multiplayerLocks);
    outletCollection("activityIndicators", &activityIndicators);
    outletCollection("menuButton", &menuButtons);
    action("pause", [this] { pause(); });
    action("shop", [this] { shop(); });
    action("gameOver", [this] { gameOver(); });
    action("retry", [this] { retry(); });
    action("menu", [this] { menu(); });
    action("next", [this] { next(); });
    action("noAds", [this] { noAds(); });
    action("tryToUseSuperFish", [this] { tryToUseSuperFish(); });
    action("fimDaFase2", [this] { fimDaFase2(); });
    action("multiplayerNext", [this] { multiplayerNext(); });
    action("skipWatch", [this] { skipWatch(); });
    action("replayMovie", [this] { replayMovie(); });
    action("goToMultiplayer", [this] { goToMultiplayer(); });
}

// The slot and the core's clock are cleared only if they still point here, since another screen
// may have put its own in by then. The link's callback holds a bare this, so the link must not
// fire after this point.
GameViewController::~GameViewController() {
    if (gameScreenSlot() == this) gameScreenSlot() = nullptr;
    if (GameLogic::relogio() == &linhaDoTempo_) GameLogic::setRelogio(nullptr);
    if (loja()) loja()->deregisterShopEventListener(this);
    if (displayLink_) displayLink_->stop();
}

// --- Life cycle ---------------------------------------------------------------------------------

void GameViewController::awakeFromNib() {
    // The window's own GL ES 1 context: the screen draws where the window is shown.
    context = platform::GlContext::current();
    // A missing context is only logged and the set-up goes on with null; that is why the drawable
    // is bound only when the framebuffer was set and a context exists.
    if (context == nullptr) {
        platform::logLine("Failed to create ES context");
    } else if (!context->makeCurrent()) {
        platform::logLine("Failed to set ES context current");
    }
    if (glView_) {
        glView_->setContext(context);
        if (glView_->setFramebuffer() && context) context->bindDrawable();
    }
    // Puts the loop in its stopped state, at one step per phone step. startAnimation returns early
    // if animating is true, so this has to be false for the first start to do anything.
    animating = false;
    animationFrameInterval = 1;
    displayLink_.reset();
}

void GameViewController::viewDidLoad() {
    // Found before awakeFromNib, which hands it the context. If the view is of another type this
    // stays null: the steps still run, but no framebuffer is set or presented and no touches
    // arrive from it.
    glView_ = dynamic_cast<EAGLView*>(view());
    if (glView_ == nullptr) platform::logLine("GameViewController: the screen's view is not an EAGLView");
    if (glView_) {
        glView_->onTouchesBegan = [this](const auto& t, const auto& e) { touchesBegan(t, e); };
        glView_->onTouchesEnded = [this](const auto& t, const auto& e) { touchesEnded(t, e); };
    }
    awakeFromNib();
    VantoroViewController::viewDidLoad();
    isAppearing = false;

    // What the core has written so far shows on the views from now on.
    waitingText.liga(waitingTextLabel);
    // Text and visibility are kept apart, so one label can be bound to two values. An outlet the
    // layout did not fill binds as nullptr: its value is still kept and can be read, it just shows
    // nowhere.
    waitingTextVisible.liga(waitingTextLabel);
    bestTimeInitialText.liga(bestTimeInitialTextLabel);
    bestTimeInitialTextVisible.liga(bestTimeInitialTextLabel);
    skipWatchButtonVisible.liga(skipWatchButton);
    pauseButtonVisible.liga(pauseButton);
    superFishButtonVisible.liga(superFishButton);
    fimDaFaseViewVisible.liga(fimDaFaseView);
    fimDaFaseMultiplayerViewVisible.liga(fimDaFaseMultiplayerView);
    levelCleardText.liga(levelCleard);
    yourTimeText.liga(yourTime);
    yourTimeOnlyText.liga(yourTimeOnly);
    nextStarText.liga(nextStar);
    nextStarVisible.liga(nextStar);
    estrelaAVisible.liga(estrelaA);
    estrelaBVisible.liga(estrelaB);
    estrelaCVisible.liga(estrelaC);
    botaoNextVisible.liga(botaoNext);
    bannerVisible.liga(banner);
    noAdsButtonVisible.liga(noAdsButton);
    levelClearedYourTimeAndBestTimeViewVisible.liga(levelClearedYourTimeAndBestTimeView);
    levelClearedYourTimeOnlyViewVisible.liga(levelClearedYourTimeOnlyView);
    multiplayerClearedText.liga(multiplayerClearedTextLabel);
    multiplayerClearedDetail.liga(multiplayerClearedDetailLabel);
    meuNome.liga(meuNomeLabel);
    meuTempo.liga(meuTempoLabel);
    nomeAdversario.liga(nomeAdversarioLabel);
    tempoAdversario.liga(tempoAdversarioLabel);
    lblMyWinCount.liga(lblMyWinCountLabel);
    lblOtherWinCount.liga(lblOtherWinCountLabel);
    myImage.liga(myImageView);
    otherImage.liga(otherImageView);
    myTrofeuVisible.liga(myTrofeu);
    otherTrofeuVisible.liga(otherTrofeu);
    shareButtonVisible.liga(shareButton);
    btnReplayVideoVisible.liga(btnReplayVideo);
    if (lblLivesRemaining) {
        char texto[16];
        // Written straight to the label, with no kept value behind it, so the number has to be
        // refreshed by hand after a purchase, as handleOnShopTransactionCompleted does. Sixteen
        // bytes are enough for a 32-bit int: the longest, -2147483648, takes 11 characters and the
        // terminator.
        std::snprintf(texto, sizeof texto, "%d", loja() ? loja()->livesRemaining : 0);
        lblLivesRemaining->setText(texto);
    }
}

// The shop listener and the music pause are undone in viewWillDisappear, so the two methods must
// stay in step. The loop starts here so that the game already moves while the screen comes in.
void GameViewController::viewWillAppear(bool animated) {
    if (loja()) loja()->registerShopEventListener(this);
    if (platform::MusicPlayer* musica = readHook<GameScreenHook>()->audioPlayer()) musica->pause();
    startAnimation();
    VantoroViewController::viewWillAppear(animated);
    // The banners manager is made once, on the first appearance, when the results view and the
    // banner outlet it needs have been loaded. Later appearances only refresh its ad id and the
    // buttons.
    if (!firstAppearanceDone_) {
        firstAppearanceDone_ = true;
        bannersManager =
            BannersManagerFactory::createBannersManagerWithParentView(fimDaFaseView, banner, BannerPositionTopCenter, this, this);
    }
    if (bannersManager) bannersManager->updateAdMobId(RemoteConfig::sharedInstance().admobId);
    setLevelClearedScreenButtons();
}

void GameViewController::viewDidAppear(bool animated) {
    // True from here until viewDidDisappear, so it means "fully in" rather than "coming in".
    // pause() does nothing while it is false, which is why a back action during the entrance is
    // remembered in pausaAoEntrar_ instead.
    isAppearing = true;
    VantoroViewController::viewDidAppear(animated);
    // Normally does nothing, as viewWillAppear has started the loop already; it matters only if
    // something stopped it during the entrance.
    startAnimation();
    // Space on the keyboard holds a finger on the surface while the screen is shown.
    platform::Application::shared().setKeyboardFingerTarget(sharedView());
    // Esc while it came in: the pause, once this entrance is over (the screen lives for the run).
    if (pausaAoEntrar_) {
        pausaAoEntrar_ = false;
        platform::RunLoop::main().post([this] { pause(); });
    }
}

void GameViewController::viewWillDisappear(bool animated) {
    // A pause still waiting for the entrance is dropped, or it would come up at the next
    // appearance.
    pausaAoEntrar_ = false;
    // The offer goes without its closing animation: the player did not close it, so no
    // "Closed Offer" (a pause, or the pause after a failed purchase from the offer).
    if (offerController) {
        offerController->removeOfferAnimated(false);
        offerController.reset();
    }
    offeringProduct = false;
    stopActivityIndicators();
    stopAnimation();
    platform::Application::shared().setKeyboardFingerTarget(nullptr);
    if (loja()) loja()->deregisterShopEventListener(this);
    VantoroViewController::viewWillDisappear(animated);
    platform::MusicPlayer* musica = readHook<GameScreenHook>()->audioPlayer();
    // The player's setting decides here, not whether music was playing before: with playMusic on,
    // it starts whenever this screen leaves.
    if (GameProgress::shared().settings.playMusic && musica) musica->play();
}

void GameViewController::viewDidDisappear(bool animated) {
    isAppearing = false;
    VantoroViewController::viewDidDisappear(animated);
}

void GameViewController::didReceiveMemoryWarning() { GameLogic::eventoFlurryE("Memory Warning na classe Vantoro"); }

// --- Frame loop -----------------------------------------------------------------------------------

void GameViewController::startAnimation() {
    // Makes repeated calls harmless. It also means that GameLogic is unpaused only when the loop
    // really starts, not by a call made while it is running.
    if (animating) return;
    GameLogic::unpause();
    // From its first frame on, the core reads its time from this screen's timeline; the time
    // the screen was away does not count: the next step falls due one step from now.
    GameLogic::setRelogio(&linhaDoTempo_);
    platform::RunLoop& loop = platform::RunLoop::main();
    // The interval divides the step rate and the link rate alike, to keep them matched: at the
    // default 60 and an interval of 2, the link calls 30 times a second and steps fall due half as
    // often.
    linhaDoTempo_.setStepsPerSecond(platform::FrameTimeline::kPhoneStepsPerSecond / animationFrameInterval);
    linhaDoTempo_.resume(loop.clock().now());
    displayLink_ = std::make_shared<platform::DisplayLink>(loop, [this](double) { drawFrame(); },
                                                           frequenciaDaTela / animationFrameInterval);
    displayLink_->start();
    animating = true;
}

void GameViewController::stopAnimation() {
    if (!animating) return;
    // The link may be the one calling us (a game over presents the pause screen from inside a
    // frame): it stops now and goes once the current call is over.
    if (displayLink_) {
        displayLink_->stop();
        // The move leaves displayLink_ empty at once, so a startAnimation in the same turn can
        // make a new link without destroying the one whose callback may still be running.
        platform::RunLoop::main().post([link = std::move(displayLink_)] {});
    }
    // Besides allowing the next start, this is what makes alcancaOsPassos leave its loop when a
    // step has stopped the animation.
    animating = false;
}

void GameViewController::setAnimationFrameInterval(int interval) {
    // Zero would be a divisor in startAnimation, so anything below 1 is ignored and the old
    // interval stays.
    if (interval < 1) return;
    animationFrameInterval = interval;
    // Both rates are read only at the start, so a running loop must be restarted to take the new
    // interval. The restart also unpauses GameLogic.
    if (animating) {
        stopAnimation();
        startAnimation();
    }
}

void GameViewController::drawFrame() { alcancaOsPassos(true); }

void GameViewController::alcancaOsPassos(bool desenhaOUltimo) {
    // A step that ends the level pauses from inside the frame step (a game over): the steps in
    // hand are not taken again from there.
    if (!animating || dandoPassos_) return;
    const int passos = linhaDoTempo_.stepsDue(platform::RunLoop::main().clock().now());
    if (passos == 0) return;  // nothing has moved since the last picture
    // Guards against re-entry: a game over inside a step calls pause(), which calls this method
    // again. Without the flag that inner call would take steps in the middle of the current one.
    dandoPassos_ = true;
    if (desenhaOUltimo && glView_) glView_->setFramebuffer();
    for (int i = 1; i <= passos; ++i) {
        // The timeline moves before the core's step, because the core reads its time from it. Each
        // catch-up step so sees its own moment instead of all of them seeing the present one.
        linhaDoTempo_.step();
        // Only the last step is drawn, and only if asked. With 3 steps due on a link call, steps 1
        // and 2 just move the game and step 3 draws; on a touch none of the three does.
        GameLogic::drawFrame(this, desenhaOUltimo && i == passos);
        // A step may end the level and cover the screen (a game over): the link has stopped.
        if (!animating) break;
    }
    if (desenhaOUltimo && glView_) glView_->presentFramebuffer();
    dandoPassos_ = false;
}

// --- Touches --------------------------------------------------------------------------------------

void GameViewController::touchesBegan(const platform::TouchList& touches, const platform::TouchEvent& event) {
    // The steps due before the finger came run without it.
    alcancaOsPassos(false);
    // Only the first touch counts, in its own view's coordinates and cut to whole units (12.9
    // becomes 12). With no touch in the list the press still goes to the core, at 0, 0.
    int x = 0, y = 0;
    if (!touches.empty() && touches.front() != nullptr) {
        const platform::Touch& toque = *touches.front();
        const platform::Point p = toque.locationIn(toque.view.get());
        x = static_cast<int>(p.x);
        y = static_cast<int>(p.y);
    }
    GameLogic::touchesBeganAt(x, y);
}

void GameViewController::touchesEnded(const platform::TouchList&, const platform::TouchEvent&) {
    // The steps due while the finger was down run before the release, so a hold lasts its full
    // number of steps even when frames come late.
    alcancaOsPassos(false);
    GameLogic::touchesEnded();
}

// --- Actions --------------------------------------------------------------------------------------

void GameViewController::presentaComPausa(std::shared_ptr<platform::ViewController> screen) {
    // With the present manager in use, the core's pause is handed over as the presentation's
    // callback and runs when that is called; otherwise the core is paused before the screen is
    // presented.
    if (RemoteConfig::sharedInstance().useViewControllerPresentManager) {
        presentModalViewController(std::move(screen), true, [] { GameLogic::pause(); });
    } else {
        GameLogic::pause();
        presentModalViewController(std::move(screen), true);
    }
}

void GameViewController::pause() {
    // Nothing to pause once the results show, a level's or a multiplayer race's (a resign then
    // leaves them as they are).
    if (GameLogic::isPaused() || !isAppearing || fimDaFaseViewVisible || fimDaFaseMultiplayerViewVisible) return;
    // Takes what is due up to now, because time away is not made up: startAnimation resumes the
    // timeline from its own moment.
    alcancaOsPassos(false);
    stopActivityIndicators();
    presentaComPausa(controladorPause);
}

void GameViewController::resumeAfterActivation() {
    if (isAppearing && (fimDaFaseViewVisible || fimDaFaseMultiplayerViewVisible) && !GameLogic::isPaused()) startAnimation();
}

void GameViewController::shop() {
    if (GameLogic::isPaused()) return;
    stopActivityIndicators();
    ShopViewController::sendShopDisplayEvent(3);  // "Level Cleared"
    // No screen from the hook means no pause either, and the level-end screen stays as it is.
    if (std::shared_ptr<VantoroViewController> tela = readHook<ShopScreenHook>()->shopScreen(false))
        presentaComPausa(std::move(tela));
}

void GameViewController::gameOver() {
    // pause() brings up controladorPause, and the same controller is then told to show the game
    // over. That second call is made even if pause() turned back, for instance because the core
    // was already paused.
    showingGameOver = true;
    pause();
    controladorPause->gameOver();
}

void GameViewController::retry() {
    // The attempt is reported before the hook acts, while the level it belongs to is still the
    // current one. Retrying reports 2; leaving for the menu or for multiplayer reports 0.
    GameLogic::levelAttemptHasFinishedWithResult(2);
    readHook<GameScreenHook>()->retry();  // the world screen's
}

void GameViewController::menu() {
    GameLogic::levelAttemptHasFinishedWithResult(0);
    readHook<GameScreenHook>()->menu();  // the world screen's
}

void GameViewController::next() {
    if (GameLogic::getIsMultiplayer()) {
        multiplayerNext();
        return;
    }
    readHook<GameScreenHook>()->next();  // the world screen's
}

void GameViewController::noAds() {
    // Stopped again by a completed purchase other than one of lives, by opening the pause or the
    // shop, or when the screen leaves.
    startActivityIndicators();
    readHook<GameScreenHook>()->noAds();  // the world screen's
}

bool GameViewController::handleBackAction() {
    // Level results: back means the menu. Multiplayer results: back does nothing. Otherwise it
    // pauses, now or once the entrance is over. The action counts as handled in each case, so the
    // caller gets true even when nothing happened.
    if (fimDaFaseViewVisible) {
        menu();
    } else if (!fimDaFaseMultiplayerViewVisible) {
        // While the screen is still coming in (a level just opened, a race just pushed), the
        // pause waits for it to be in.
        if (isOnScreen() && !isAppearing) pausaAoEntrar_ = true;
        else pause();
    }
    return true;
}

void GameViewController::tryToUseSuperFish() {
    alcancaOsPassos(false);
    GameLogic::tryToUseSuperFish();
}
void GameViewController::fimDaFase2() { GameLogic::fimDaFase2(); }

void GameViewController::multiplayerNext() { GameLogic::multiplayerNext(); }
void GameViewController::skipWatch() { GameLogic::skipWatch(); }
void GameViewController::replayMovie() { GameLogic::replayWatchMultiplayer(); }

void GameViewController::goToMultiplayer() {
    if (multiplayerDesbloqueado() && multiplayerDisponivel()) {
        // The level ends when multiplayer starts, which may be after a sign-in in the browser: a
        // sign-in that fails or is cancelled leaves the level as it was, paused under this screen
        // (a level the player left meanwhile is not ended twice).
        readHook<GameScreenHook>()->addChooseLoginToCurrentView(this, [] {
            if (gameCore().gameState == kGameStateSemFase) return;
            GameLogic::levelAttemptHasFinishedWithResult(0);
            GameLogic::termina();
        });
    } else {
        readHook<GameScreenHook>()->showMultiplayerLockedPopup();
    }
}

void GameViewController::popUpRating() {
    askedForRating = true;
    RatingPopupManager::sharedInstance().showRatingPopup();
}

void GameViewController::popUpUnlockMultiplayer() {
    announcedMultiplayer = true;
    // The once-a-run flag is set only after the availability test, so a call made while
    // multiplayer is unavailable does not use up the announcement. announcedMultiplayer, in
    // contrast, is set by any call.
    if (gAnunciouMultiplayer || !multiplayerDisponivel()) return;
    gAnunciouMultiplayer = true;
    popUpTypeToShow = 0;
    platform::Alert::make("Multiplayer", "Congratulations!\nYou've unlocked Multiplayer mode!", this, "Later",
                          {"Check it out!"})
        ->show();
}

void GameViewController::alertButtonClicked(platform::Alert&, int buttonIndex) {
    // Type 0 is the multiplayer announcement, set just before its alert is shown; other types are
    // ignored here. Index 1 is "Check it out!", and any other index counts as "Later".
    if (popUpTypeToShow != 0) return;
    if (buttonIndex != 1) {
        GameLogic::eventoFlurryE("Pop up Multiplayer - Clicou: Later");
        return;
    }
    // The level ends at once here, so the callback given to the login is empty, unlike in
    // goToMultiplayer, where the level ends only in that callback.
    GameLogic::termina();
    readHook<GameScreenHook>()->addChooseLoginToCurrentView(this, {});
    GameLogic::eventoFlurryE("Pop up Multiplayer - Clicou: Check it out!");
}

void GameViewController::failedLevel() {
    OfferPenguinManager::getInstance().failedLevel(GameLogic::getLevel(), GameLogic::getWorld());
}

void GameViewController::finishedLevel() {
    OfferPenguinManager::getInstance().finishedLevel(GameLogic::getLevel(), GameLogic::getWorld());
}

void GameViewController::offerProductOnGameplay() {
    // An offer still shown goes at once.
    if (offerController) {
        offerController->removeOfferAnimated(false);
        offerController.reset();
    }
    // Cleared before the early return, so the flag is true only while an offer put up below is on
    // the screen.
    offeringProduct = false;
    const int fase = GameLogic::getLevel(), mundo = GameLogic::getWorld();
    OfferPenguinManager& ofertas = OfferPenguinManager::getInstance();
    if (!ofertas.shouldShowBikeOfferForLevel(fase, mundo)) return;
    offerController = std::make_shared<OfferPenguinViewController>();
    offerController->addOfferToView(view(), ofertas.bikeToOfferForLevel(fase, mundo), this);
    offeringProduct = true;
}

void GameViewController::removeOfferProductOnGameplay() {
    if (offerController) {
        // Closed with its animation, unlike the two places that clear an offer out of the way of
        // something else.
        offerController->removeOfferAnimated(true);
        offerController.reset();
    }
    offeringProduct = false;
}

void GameViewController::finishedShopTransferWithError() { pause(); }

bool GameViewController::bannerActionShouldBegin(platform::AdBannerView&, bool) {
    // Progress is saved before the banner may act, since its action can take the player out of the
    // game.
    GameProgress::shared().save();
    return true;
}

void GameViewController::handleOnShopTransactionCompleted(const std::string& productId, bool) {
    // A product that adds lives changes nothing but the counter. Any other may have removed the
    // ads, so the buttons are worked out again.
    if (ShopProducts::adds(productId, &ShopState::livesRemaining)) {
        if (lblLivesRemaining) {
            char texto[16];
            std::snprintf(texto, sizeof texto, "%d", loja() ? loja()->livesRemaining : 0);
            lblLivesRemaining->setText(texto);
        }
        return;
    }
    stopActivityIndicators();
    setLevelClearedScreenButtons();
}

// --- Level-end buttons ------------------------------------------------------------------------------

void GameViewController::setLevelClearedScreenButtons() {
    // 1. Ads removed: no banners, no no-ads button, the bars without it.
    const bool semAnuncios = comprouNoAds();
    if (semAnuncios) {
        if (bannersManager) bannersManager->hideAllBanners();
        // Only ever turned off here: without the purchase the value stays as it was.
        noAdsButtonVisible = false;
    }
    // 2-3.
    const bool comMultiplayer =
        multiplayerDisponivel() && RemoteConfig::sharedInstance().displayMultiplayerButtonAtLevelClearedScreen;
    // "NoAds" in these names is the button that sells the removal, so the bars with it are for
    // players who still have ads. For example, ads removed and multiplayer shown gives
    // levelClearedButtonsMultiplayerWithoutNoAdsView.
    platform::View* barra = semAnuncios
                                ? (comMultiplayer ? levelClearedButtonsMultiplayerWithoutNoAdsView
                                                  : levelClearedButtonsWithoutNoAdsView)
                                : (comMultiplayer ? levelClearedButtonsMultiplayerWithNoAdsView
                                                  : levelClearedButtonsWithNoAdsView);
    showLevelClearedButtonsView(barra);
    // 4. Locks.
    const bool desbloqueado = multiplayerDisponivel() && multiplayerDesbloqueado();
    for (platform::View* cadeado : multiplayerLocks)
        if (cadeado) cadeado->setHidden(desbloqueado);
}

void GameViewController::showLevelClearedButtonsView(platform::View* barra) {
    // Hiding all four first means that at most one bar shows, whichever was up before. A null
    // barra leaves them all hidden.
    for (platform::View* v : {levelClearedButtonsWithNoAdsView, levelClearedButtonsWithoutNoAdsView,
                              levelClearedButtonsMultiplayerWithNoAdsView,
                              levelClearedButtonsMultiplayerWithoutNoAdsView})
        if (v) v->setHidden(true);
    if (barra) barra->setHidden(false);
}

void GameViewController::stopActivityIndicators() {
    // Entries are used without a null test, unlike the locks above, so the collection must hold no
    // null.
    for (platform::ActivityIndicator* i : activityIndicators) i->stopAnimating();
}

void GameViewController::startActivityIndicators() {
    for (platform::ActivityIndicator* i : activityIndicators) i->startAnimating();
}
