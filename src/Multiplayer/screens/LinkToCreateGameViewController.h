// LinkToCreateGameViewController: the pop-up through which a player invites someone outside his
// friends list. It shows the player's game link (the short link when one could be made), copies
// it to the clipboard (Copy then says "Copied!" for a moment), hands it to the desktop's mail
// program (a mailto: link given to the desktop's opener, no shell; the invitation counts when the
// opener ended well, and the player is told when no mail program could be opened), says that a
// desktop sends no text messages, posts it on the player's wall through the social dialog, and
// takes a link pasted or typed from a friend: a game link goes to the game through the shell
// (which checks it before the multiplayer flow starts the game); a web link is followed through
// its redirects, so a short link starts the game it stands for, and any other web link opens in
// the browser. The games manager fills in the link after the screen is shown; until then the
// sharing buttons stay disabled. A game that starts closes the screen. Main thread.
// Depends on: the multiplayer flow and pop-ups, the games manager, the guest account, the social
// facade, the multiplayer configuration, platform application (links), HTTP client,
// pasteboard and link opener.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "social/ZulFacebookManagerEventListener.h"
#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/screens/MultiplayerPopUps.h"

namespace platform {
class Button;
class Timer;
class Label;
class TextField;
class View;
}  // namespace platform

class LinkToCreateGameViewController : public MultiplayerInterfaceViewController,
                                       public GameLevelManagerGetLinkDelegate,
                                       public EnterTextPopUpDelegate,
                                       public ZulFacebookManagerDialogRequestEventListener {
public:
    static constexpr const char* kTituloDoLink = "Enter your friend's link to start a game.";
    // The shortest text taken as a link.
    static constexpr size_t kMenorLink = 12;
    // Copy's title, and what it says for a moment once the link went to the clipboard.
    static constexpr const char* kCopiar = "Copy";
    static constexpr const char* kCopiado = "Copied!";
    static constexpr double kTempoDoCopiado = 2.0;

    explicit LinkToCreateGameViewController(const std::string& layoutName);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void update();
    void setLink(const std::string& link, const std::optional<std::string>& ShortLink) override;
    void setUserName(const std::optional<std::string>& name, const std::optional<std::string>& userId);
    void setParentController(platform::ViewController* parent) { parentController_ = parent; }
    // The short link when there is one, else the long link (empty before the link is known).
    std::string getLink() const;
    // Forgets the links of an earlier use (the player's and a friend's).
    void clearLink();

    // Buttons.
    void goBack();
    void copy();
    void sendEmail();
    void sendSMS();
    void postOnFacebookWall();
    void enteredToPasteFriendsLink();
    void createGameByPasteLink();
    // A friend's link, as typed or pasted: checked, then opened (Algorithms in the .cpp).
    void createGameByLink(const std::string& text);

    // The mail link handed to the desktop.
    std::string mailLink() const;

    // The text entry's answer: the friend's link, shown in the paste field and opened.
    void handleText(const std::string& text) override;
    void handleCancelPressed() override;
    void handleDialogExhibitionFinishedWithSuccessAndCompletedAction(bool completed) override;

    platform::View* viewLoading = nullptr;
    platform::View* viewWithLink = nullptr;
    platform::Button* btnCopy = nullptr;
    platform::Button* btnEmail = nullptr;
    platform::Button* btnSMS = nullptr;
    platform::Button* btnFacebook = nullptr;
    platform::Label* lblLink = nullptr;
    platform::Button* btnEditUserName = nullptr;
    platform::Label* lblUserName = nullptr;
    platform::TextField* tfdUserName = nullptr;
    platform::TextField* tfdLinkPasted = nullptr;

private:
    std::string linkText_;
    std::optional<std::string> shortLinkText_;
    std::string userName_, userId_;
    platform::ViewController* parentController_ = nullptr;  // the screen under it (lives for the run)
    std::shared_ptr<platform::Timer> copiedSign_;             // gives Copy its title back
};
