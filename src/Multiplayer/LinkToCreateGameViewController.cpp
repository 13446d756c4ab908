/*
 * Runs the screen on which a player shares the link of a new game or pastes a friend's. The link
 * may come after the screen is up: until setLink brings it, update shows the loading view and
 * keeps the sharing buttons off. update redraws from linkText_, shortLinkText_, userName_ and the
 * guest login, so a change to one of them shows only once it has run. Copying, mail, SMS and the
 * wall post take the link from getLink and so agree on its form. A pasted link goes through
 * createGameByLink.
 */
#include "Multiplayer/LinkToCreateGameViewController.h"

#include <algorithm>
#include <cctype>

#include "Multiplayer/Facebook/QVOFacebookModule/GuestManager.h"
#include "Multiplayer/Facebook/QVOFacebookModule/ZulFacebookManager.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/MultiplayerFlowManager.h"
#include "platform/core/log.h"
#include "platform/device/settings.h"
#include "platform/net/url.h"
#include "platform/services/pasteboard.h"
#include "platform/services/url_opener.h"
#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "services/remote_config/file_server.h"

namespace {

constexpr const char* kTituloDoMural =
    "If you have Vantoro, click on this link using your iPhone/iPad to start a race with me. (The latest version of "
    "Vantoro is required)";
constexpr const char* kMensagemDoMural = "Or download \"Vantoro\" for free.";

// The game's page on the maker's site.
std::string paginaDoJogo() { return platform::Settings::shared().string("makerWebSiteURL", "http://127.0.0.1:8080") + "/vantoro"; }

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 become where char is signed.
std::string minusculas(std::string texto) {
    std::transform(texto.begin(), texto.end(), texto.begin(), [](unsigned char c) { return std::tolower(c); });
    return texto;
}

// Null is let through, so a layout that lacks one of the outlets still works; update relies on
// this for each view it shows or hides.
void mostra(platform::View* view, bool visivel) {
    if (view) view->setHidden(!visivel);
}

void habilita(platform::Button* botao, bool ligado) {
    if (botao) botao->setEnabled(ligado);
}

}  // namespace

// The names are the contract with the layout: each must match the one used there. The outlets are
// not set yet when this returns, which is why update waits for the view to be loaded.
LinkToCreateGameViewController::LinkToCreateGameViewController(const std::string& layoutName)
    : MultiplayerInterfaceViewController(layoutName) {
    outlet("viewLoading", &viewLoading);
    outlet("viewWithLink", &viewWithLink);
    outlet("btnCopy", &btnCopy);
    outlet("btnEmail", &btnEmail);
    outlet("btnSMS", &btnSMS);
    outlet("btnFacebook", &btnFacebook);
    outlet("lblLink", &lblLink);
    outlet("btnEditUserName", &btnEditUserName);
    outlet("lblUserName", &lblUserName);
    outlet("tfdUserName", &tfdUserName);
    outlet("tfdLinkPasted", &tfdLinkPasted);
    action("goBack", [this] { goBack(); });
    action("copy", [this] { copy(); });
    action("sendEmail", [this] { sendEmail(); });
    action("sendSMS", [this] { sendSMS(); });
    action("postOnFacebookWall", [this] { postOnFacebookWall(); });
    action("enteredToPasteFriendsLink", [this] { enteredToPasteFriendsLink(); });
    action("createGameByPasteLink", [this] { createGameByPasteLink(); });
}

void LinkToCreateGameViewController::viewDidLoad() { update(); }

void LinkToCreateGameViewController::viewWillAppear(bool animated) { update(); }

void LinkToCreateGameViewController::update() {
    // A link or a name that arrives before the view is loaded is not lost: it stays in its member,
    // and viewDidLoad calls update again.
    if (!isViewLoaded()) return;
    const bool temLink = !linkText_.empty();
    mostra(viewLoading, !temLink);
    mostra(viewWithLink, temLink);
    for (platform::Button* botao : {btnCopy, btnEmail, btnSMS, btnFacebook}) habilita(botao, temLink);
    if (temLink && lblLink) lblLink->setText(getLink());
    const bool convidado = GuestManager::sharedGuestManager().isCurrentlyLoggedIn();
    mostra(lblUserName, convidado);
    mostra(tfdUserName, !convidado);
    mostra(btnEditUserName, convidado);
    // Has to follow the loop above, which turned the Facebook button on with the others if there
    // is a link; for a guest it goes off even then.
    if (convidado) habilita(btnFacebook, false);
    if (lblUserName) lblUserName->setText(userName_);
    if (tfdUserName) tfdUserName->setText(userName_);
}

void LinkToCreateGameViewController::setLink(const std::string& link, const std::optional<std::string>& ShortLink) {
    // An empty link means the request failed: the player is told, and a link held from before
    // stays as it was. update still runs, so with no earlier link the loading view remains.
    if (link.empty()) {
        MultiplayerFlowManager::sharedFlowManager().showPopUpWithTitle("Couldn't get link!", "Please try again later.", true);
    } else {
        linkText_ = link;
        if (ShortLink && !ShortLink->empty()) shortLinkText_ = ShortLink;
        if (lblLink) lblLink->setText(getLink());
    }
    update();
}

// A missing value leaves the one already held. The labels are not touched here; the new name shows
// at the next update.
void LinkToCreateGameViewController::setUserName(const std::optional<std::string>& name,
                                                 const std::optional<std::string>& userId) {
    if (name) userName_ = *name;
    if (userId) userId_ = *userId;
}

// The short form wins whenever there is one. setLink never stores an empty short link, so a short
// link that is present can be used as it is.
std::string LinkToCreateGameViewController::getLink() const { return shortLinkText_ ? *shortLinkText_ : linkText_; }

// Both forms go together, since getLink prefers the short one and would still return it beside an
// emptied linkText_. The screen keeps its old state until the next update.
void LinkToCreateGameViewController::clearLink() {
    linkText_.clear();
    shortLinkText_.reset();
}

void LinkToCreateGameViewController::goBack() {
    if (tfdLinkPasted) tfdLinkPasted->resignFocus();
    removeViewFromParent();
}

void LinkToCreateGameViewController::copy() {
    if (linkText_.empty()) return;
    platform::Pasteboard::setString(platform::Pasteboard::kGeneral, getLink());
}

std::string LinkToCreateGameViewController::mailLink() const {
    // Every piece escaped as a whole, so a link's own '&' and '=' stay inside the body.
    return "mailto:" + platform::percentEncode("type your friend email") +
           "?subject=" + platform::percentEncode("Let's play vantoro!") +
           "&body=" + platform::percentEncode("Click on the link to play vantoro with me: " + getLink());
}

// No number stands before the '?', so the recipient is left for the player to fill in.
std::string LinkToCreateGameViewController::smsLink() const {
    return "sms:?body=" + platform::percentEncode("Let's play Vantoro together. If you have the latest version of the game, click: " +
                                                  getLink() + " to start a race with me. Or download it for free " +
                                                  paginaDoJogo());
}

void LinkToCreateGameViewController::sendEmail() {
    if (getLink().empty()) return;
    // The desktop's mail program takes the prepared mail; whether it was sent is not known here.
    if (!platform::UrlOpener::open(mailLink(), {"mailto"})) platform::logLine("game link: no mail program could be started");
}

void LinkToCreateGameViewController::sendSMS() {
    // A missing link and a failed open end alike, in the alert below; only a message program that
    // was started returns early.
    if (!getLink().empty() && platform::UrlOpener::open(smsLink(), {"sms"})) return;
    platform::Alert::make("Device not set", "Sorry but your device cannot send SMS.", nullptr, "OK")->show();
}

void LinkToCreateGameViewController::postOnFacebookWall() {
    ZulFacebookManager::getInstance().postMessage(kMensagemDoMural, userId_, remote_config::fileServerURL("/vantoro/icone114.png"),
                                                  getLink(), std::string(kTituloDoMural), "Vantoro", this);
}

void LinkToCreateGameViewController::handleDialogExhibitionFinishedWithSuccessAndCompletedAction(bool completed) {
    // A dialog closed without completing the post is not reported to the configuration.
    if (completed) MultiplayerConfiguration::sharedMultiplayerConfiguration().hasSendAnFB();
}

void LinkToCreateGameViewController::enteredToPasteFriendsLink() {
    if (tfdLinkPasted) tfdLinkPasted->resignFocus();
    MultiplayerFlowManager::sharedFlowManager().showPopUpToEnterTextTitle(kTituloDoLink, this);
}

void LinkToCreateGameViewController::handleCancelPressed() {
    if (tfdLinkPasted) tfdLinkPasted->resignFocus();
}

void LinkToCreateGameViewController::createGameByPasteLink() {
    // Without the field an empty text goes on, which the length check in createGameByLink turns
    // into the alert.
    createGameByLink(tfdLinkPasted ? tfdLinkPasted->text() : std::string());
}

// A friend's link: fewer than 12 characters is no link; a text that begins neither with "http"
// nor with "vantoro://" (in any case) is a web address without its scheme. A game link goes to
// the flow, which checks it before anything acts on it; a web link to the desktop's browser.
// The text is only ever data: never a format, never given to a shell.
void LinkToCreateGameViewController::createGameByLink(const std::string& text) {
    if (text.size() < kMenorLink) {
        platform::Alert::make("Not a valid link", "The link entered is not valid.", nullptr, "OK")->show();
        return;
    }
    std::string link = text;
    // The lowered copy serves only the prefix test; link keeps the player's own letters, as the
    // path of a web address may depend on their case.
    const std::string minusculo = minusculas(text);
    if (minusculo.rfind("http", 0) != 0 && minusculo.rfind("vantoro://", 0) != 0) link = "http://" + text;
    if (platform::UrlOpener::schemeOf(link) == "vantoro") {
        MultiplayerFlowManager::sharedFlowManager().handleUrl(link);
        return;
    }
    if (!platform::UrlOpener::open(link, {"http", "https"})) platform::logLine("game link: the pasted link could not be opened");
}
