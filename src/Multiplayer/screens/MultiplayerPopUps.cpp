/*
 * Turns the buttons of the multiplayer pop-ups into calls on a delegate, the flow manager or the
 * random-game manager. The constructors bind outlet pointers and action names to the layout, so an
 * outlet is still null before the view loads and the methods test it before use. Taking a pop-up
 * away means removing its view from the superview; the controller and the values stored in it stay
 * as they are. The base class fits the view to the screen and answers the back button, and the
 * pop-ups that must also tell someone about a cancel override that answer.
 */
#include "Multiplayer/screens/MultiplayerPopUps.h"

#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "Multiplayer/screens/MyViewToPassTouches.h"
#include "Multiplayer/RandomGameManager.h"
#include "base/screens/VantoroViewController.h"
#include "base/Utils.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"

// --- The base ---------------------------------------------------------------------------------------

MultiplayerInterfaceViewController::MultiplayerInterfaceViewController(std::string layoutName)
    : ViewController(std::move(layoutName)) {
    // The pop-ups' layouts may hold containers that let touches through.
    MyViewToPassTouches::registerLayoutType();
}

void MultiplayerInterfaceViewController::loadView() {
    ViewController::loadView();
    if (!Utils::isFourInchDisplay()) return;
    platform::View* v = view();
    const float largura = Utils::getScreenWidth();   // portrait bounds of the screen
    const float altura = Utils::getScreenHeight();
    // A copy taken before any resize, so its width is still the laid-out one when centreContent
    // receives it at the end: 480 for a 480-point layout, not the new 568.
    platform::Rect quadro = v->frame();
    // The bounds are portrait and the view is landscape, hence the crossed comparison. With bounds
    // of 320 by 568, a 480 by 320 view is too narrow (480 < 568) and becomes 568 by 320; a view
    // that is large enough both ways keeps its size and just moves to the origin.
    if (quadro.size.height < largura || quadro.size.width < altura) {
        v->setFrame({0, 0, altura, largura});
    } else {
        quadro.origin = {0, 0};
        v->setFrame(quadro);
    }
    // What the phone's layout holds stays in the middle of the wider screen, its veil over all of it.
    VantoroViewController::centreContent(v, quadro.size.width);
}

bool MultiplayerInterfaceViewController::isShown() const {
    // isViewLoaded is tested first, so view() is reached only when a view already exists. The cast
    // is needed because this method is const and view() is called on a non-const object.
    return isViewLoaded() && const_cast<MultiplayerInterfaceViewController*>(this)->view()->superview() != nullptr;
}

void MultiplayerInterfaceViewController::removeViewFromParent() {
    if (isViewLoaded()) view()->removeFromSuperview();
}

bool MultiplayerInterfaceViewController::closeFromBackButton() {
    if (!isShown()) return false;
    removeViewFromParent();
    return true;
}

// --- Loading overlay --------------------------------------------------------------------------------

LoadingViewController::LoadingViewController()
    : ViewController(Utils::isIPad() ? "LoadingViewControlleriPad" : "LoadingViewController") {
    outlet("lblLoading", &lblLoading);
}

void LoadingViewController::setLoadingText(const std::string& text) {
    // The label is bound while the view loads, so loading comes first; otherwise a text set before
    // the overlay is first shown would be lost.
    loadViewIfNeeded();
    if (lblLoading) lblLoading->setText(text);
}

// --- Text entry -------------------------------------------------------------------------------------

EnterTextPopUpViewController::EnterTextPopUpViewController(const std::string& layoutName, const std::string& title,
                                                           EnterTextPopUpDelegate* delegate)
    : MultiplayerInterfaceViewController(layoutName) {
    outlet("popUpTextField", &popUpTextField);
    outlet("lblTitle", &lblTitle);
    outlet("btnOk", &btnOk);
    outlet("btnCancel", &btnCancel);
    action("okPressed", [this] { okPressed(); });
    action("cancelPressed", [this] { cancelPressed(); });
    // lblTitle is still null here, so this call just stores the title and the delegate;
    // viewDidLoad writes the text once the label exists.
    setTitle(title, delegate);
}

void EnterTextPopUpViewController::setTitle(const std::string& title, EnterTextPopUpDelegate* delegate) {
    // Works before and after loading: the stored title serves viewDidLoad, and a label that is
    // already bound is changed at once. An empty title shows kTituloPadrao.
    delegate_ = delegate;
    titleMessage_ = title;
    if (lblTitle) lblTitle->setText(titleMessage_.empty() ? kTituloPadrao : titleMessage_);
}

void EnterTextPopUpViewController::viewDidLoad() {
    if (lblTitle) lblTitle->setText(titleMessage_.empty() ? kTituloPadrao : titleMessage_);
}

void EnterTextPopUpViewController::openKeyboard() {
    if (popUpTextField) popUpTextField->becomeFocused();
}

void EnterTextPopUpViewController::okPressed() { callFinishedOk(); }

void EnterTextPopUpViewController::callFinishedOk() {
    // The text and the delegate are read into locals before the pop-up is taken down. The delegate
    // is called last, with the view already off the screen, and no member is read after it, so the
    // handler may call setTitle with a new delegate for the next question.
    const std::string texto = popUpTextField ? popUpTextField->text() : std::string();
    auto* delegate = delegate_;
    if (popUpTextField) popUpTextField->resignFocus();
    removeViewFromParent();
    if (delegate) delegate->handleText(texto);
}

void EnterTextPopUpViewController::cancelPressed() {
    auto* delegate = delegate_;
    if (popUpTextField) popUpTextField->resignFocus();
    removeViewFromParent();
    if (delegate) delegate->handleCancelPressed();
}

bool EnterTextPopUpViewController::closeFromBackButton() {
    if (!isShown()) return false;
    // The back button counts as Cancel, so the delegate hears handleCancelPressed; the base
    // version would remove the view without telling it.
    cancelPressed();
    return true;
}

// --- Random opponent, friend or link ---------------------------------------------------------------------

RandomFacebookOptionPopUpViewController::RandomFacebookOptionPopUpViewController(const std::string& layoutName)
    : MultiplayerInterfaceViewController(layoutName) {
    outlet("facebookView", &facebookView);
    outlet("randomView", &randomView);
    outlet("cancelButtonView", &cancelButtonView);
    outlet("linkView", &linkView);
    outlet("backgroundView", &backgroundView);
    action("pressedFacebook", [this] { pressedFacebook(); });
    action("pressedRandom", [this] { pressedRandom(); });
    action("pressedCancel", [this] { pressedCancel(); });
    action("goToSeeLink", [this] { goToSeeLink(); });
    action("touchedBackground", [this] { touchedBackground(); });
}

void RandomFacebookOptionPopUpViewController::pressedFacebook() {
    closeView();
    MultiplayerFlowManager::sharedFlowManager().createNewFacebookGame();
}

void RandomFacebookOptionPopUpViewController::pressedRandom() {
    closeView();
    // Uses the id stored by setFacebooksIdsNotAllowedDuringRandomSelection, which has to be called
    // earlier; without it the id passed on is an empty string.
    RandomGameManager::sharedRandomGameManager().doRandomByCurrentUser(currentUserId_);
}

void RandomFacebookOptionPopUpViewController::pressedCancel() {
    // Unlike the other choices this one does not close the view itself but leaves the dismissal to
    // the flow manager.
    MultiplayerFlowManager::sharedFlowManager().dismissRandomFacebookPopup();
}

void RandomFacebookOptionPopUpViewController::goToSeeLink() {
    closeView();
    MultiplayerFlowManager::sharedFlowManager().callShowLinkScreen();
}

void RandomFacebookOptionPopUpViewController::touchedBackground() {
    MultiplayerFlowManager::sharedFlowManager().callMainController();
}

bool RandomFacebookOptionPopUpViewController::closeFromBackButton() {
    if (!isShown()) return false;
    pressedCancel();
    return true;
}

void RandomFacebookOptionPopUpViewController::registerParent(ZulFacebookUsersListViewControllerParent* parent) {
    RandomGameManager::sharedRandomGameManager().registerParent(parent);
}

void RandomFacebookOptionPopUpViewController::setFacebooksIdsNotAllowedDuringRandomSelection(
    const std::vector<std::string>& ids, const std::string& userId) {
    // The arguments part here: the user id stays for pressedRandom, while the excluded ids go
    // straight to the random-game manager.
    currentUserId_ = userId;
    RandomGameManager::sharedRandomGameManager().setFacebooksIdsNotAllowedDuringRandomSelection(ids);
}
