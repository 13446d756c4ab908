#include "Multiplayer/screens/LinkToCreateGameViewController.h"

#include <algorithm>
#include <cctype>

#include "base/GameLink.h"
#include "social/GuestManager.h"
#include "social/ZulFacebookManager.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/WebLinkToGame.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/host/application.h"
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

std::string minusculas(std::string texto) {
    std::transform(texto.begin(), texto.end(), texto.begin(), [](unsigned char c) { return std::tolower(c); });
    return texto;
}

void mostra(platform::View* view, bool visivel) {
    if (view) view->setHidden(!visivel);
}

void habilita(platform::Button* botao, bool ligado) {
    if (botao) botao->setEnabled(ligado);
}

void semProgramaDeCorreio() {
    platform::Alert::make("No mail program", "No mail program could be opened on this computer. Copy the link and send it "
                          "to your friend another way.", nullptr, "OK")
        ->show();
}

void linkInvalido() { platform::Alert::make("Not a valid link", "The link entered is not valid.", nullptr, "OK")->show(); }

// A game link comes to the game as every link from outside does, through the shell, which
// checks it before the multiplayer flow gets it.
void entregaLinkDeJogo(const std::string& link) {
    if (!platform::Application::shared().openURL(link, "game link screen")) {
        platform::logLine("game link: the friend's link is not a game link the game takes");
        linkInvalido();
    }
}

void abreNoNavegador(const std::string& link) {
    if (!platform::UrlOpener::open(link, {"http", "https"})) platform::logLine("game link: the pasted link could not be opened");
}

// A friend's web link, such as a short link, is followed to where it leads (WebLinkToGame.h): one
// that ends in a game link starts that game; any other end (a page, an error, no answer) opens
// the link as it was entered in the desktop's browser.
void segueLink(const std::string& entrado) {
    followWebLinkToGame(entrado, [entrado](const FollowedWebLink& fim) {
        if (!fim.gameLink.empty()) entregaLinkDeJogo(fim.gameLink);
        else abreNoNavegador(entrado);
    });
}

}  // namespace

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
    if (convidado) habilita(btnFacebook, false);
    if (lblUserName) lblUserName->setText(userName_);
    if (tfdUserName) tfdUserName->setText(userName_);
}

void LinkToCreateGameViewController::setLink(const std::string& link, const std::optional<std::string>& ShortLink) {
    if (link.empty()) {
        MultiplayerFlowManager::sharedFlowManager().showPopUpWithTitle("Couldn't get link!", "Please try again later.", true);
    } else {
        linkText_ = link;
        if (ShortLink && !ShortLink->empty()) shortLinkText_ = ShortLink;
        if (lblLink) lblLink->setText(getLink());
    }
    update();
}

void LinkToCreateGameViewController::setUserName(const std::optional<std::string>& name,
                                                 const std::optional<std::string>& userId) {
    if (name) userName_ = *name;
    if (userId) userId_ = *userId;
}

std::string LinkToCreateGameViewController::getLink() const { return shortLinkText_ ? *shortLinkText_ : linkText_; }

void LinkToCreateGameViewController::clearLink() {
    linkText_.clear();
    shortLinkText_.reset();
    if (tfdLinkPasted) tfdLinkPasted->setText("");
}

void LinkToCreateGameViewController::goBack() {
    if (tfdLinkPasted) tfdLinkPasted->resignFocus();
    removeViewFromParent();
}

void LinkToCreateGameViewController::copy() {
    if (linkText_.empty()) return;
    platform::Pasteboard::setString(platform::Pasteboard::kGeneral, getLink());
    // The player sees that it went: the button says so for a moment.
    if (!btnCopy) return;
    btnCopy->setTitle(kCopiado);
    if (copiedSign_) copiedSign_->invalidate();
    copiedSign_ = platform::RunLoop::main().after(kTempoDoCopiado, [tela = weak_from_this(), botao = btnCopy] {
        if (tela.lock()) botao->setTitle(kCopiar);
    });
}

std::string LinkToCreateGameViewController::mailLink() const {
    // Every piece escaped as a whole, so a link's own '&' and '=' stay inside the body.
    return "mailto:" + platform::percentEncode("type your friend email") +
           "?subject=" + platform::percentEncode("Let's play vantoro!") +
           "&body=" + platform::percentEncode("Click on the link to play vantoro with me: " + getLink());
}

void LinkToCreateGameViewController::sendEmail() {
    if (getLink().empty()) return;
    // No mail composer tells the desktop whether the mail went: the invitation counts once the
    // desktop's mail program was opened with it (its opener ended well). Without one, the player
    // is told, as a desktop without text messages tells it for SMS.
    const bool abriu = platform::UrlOpener::open(mailLink(), {"mailto"}, [](int status) {
        if (status == 0) {
            MultiplayerConfiguration::sharedMultiplayerConfiguration().hasSendEmail();
            return;
        }
        platform::logf("game link: the mail program's opener ended with status %d", status);
        semProgramaDeCorreio();
    });
    if (!abriu) {
        platform::logLine("game link: no mail program could be started");
        semProgramaDeCorreio();
    }
}

// A desktop sends no text messages (the game counts its text-message achievement at start for
// such a device).
void LinkToCreateGameViewController::sendSMS() {
    platform::Alert::make("Device not set", "Sorry but your device cannot send SMS.", nullptr, "OK")->show();
}

void LinkToCreateGameViewController::postOnFacebookWall() {
    ZulFacebookManager::getInstance().postMessage(kMensagemDoMural, userId_, remote_config::fileServerURL("/vantoro/icone114.png"),
                                                  getLink(), std::string(kTituloDoMural), "Vantoro", this);
}

void LinkToCreateGameViewController::handleDialogExhibitionFinishedWithSuccessAndCompletedAction(bool completed) {
    if (completed) MultiplayerConfiguration::sharedMultiplayerConfiguration().hasSendAnFB();
}

void LinkToCreateGameViewController::enteredToPasteFriendsLink() {
    if (tfdLinkPasted) tfdLinkPasted->resignFocus();
    MultiplayerFlowManager::sharedFlowManager().showPopUpToEnterTextTitle(kTituloDoLink, this);
}

void LinkToCreateGameViewController::handleText(const std::string& text) {
    // The friend's link entered shows in the paste field, whose Play opens it again.
    if (tfdLinkPasted) tfdLinkPasted->setText(text);
    createGameByLink(text);
}

void LinkToCreateGameViewController::handleCancelPressed() {
    if (tfdLinkPasted) tfdLinkPasted->resignFocus();
}

void LinkToCreateGameViewController::createGameByPasteLink() {
    createGameByLink(tfdLinkPasted ? tfdLinkPasted->text() : std::string());
}

// A friend's link: fewer than 12 characters is no link; a text that begins neither with "http"
// nor with "vantoro://" (in any case) is a web address without its scheme. A game link goes to
// the game through the shell; a web link is followed to where it leads (a short link to its
// game link), else it opens in the desktop's browser. The text is only ever data: never a
// format, never given to a shell.
void LinkToCreateGameViewController::createGameByLink(const std::string& colado) {
    const std::string text = linkFromText(colado);  // without what a messenger put around it
    if (text.size() < kMenorLink) {
        linkInvalido();
        return;
    }
    std::string link = text;
    const std::string minusculo = minusculas(text);
    if (minusculo.rfind("http", 0) != 0 && minusculo.rfind("vantoro://", 0) != 0) link = linkFromText("http://" + text);
    const std::string esquema = platform::UrlOpener::schemeOf(link);
    if (esquema == "vantoro") entregaLinkDeJogo(link);
    else if (esquema == "http" || esquema == "https") segueLink(link);
    else linkInvalido();
}
