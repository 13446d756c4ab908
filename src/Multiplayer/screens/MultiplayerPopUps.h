// The small controllers the multiplayer flow puts over the front screen: the base that sizes
// them on four-inch phones, the loading overlay, the one-line text entry and the pop-up that
// offers a random opponent, a friend or a game link. Each is laid out in
// assets/ui/<class>.json, with the pad variant the flow names ("...Ipad" or "...iPad").
// Main thread only.
// Depends on: platform ui, the multiplayer flow, the random-opponent manager, the shell's screen
// base (centring on the four-inch phone).
#pragma once
#include <string>
#include <vector>

#include "platform/ui/view_controller.h"

namespace platform {
class Label;
class TextField;
}  // namespace platform
class ZulFacebookUsersListViewControllerParent;

// The base of the multiplayer pop-ups: on a four-inch phone a view smaller than the landscape
// screen is stretched over all of it, what it holds kept in the middle (its backdrop widened
// with it); elsewhere its frame is left as laid out.
class MultiplayerInterfaceViewController : public platform::ViewController {
public:
    explicit MultiplayerInterfaceViewController(std::string layoutName);
    void loadView() override;
    // Takes the pop-up off the screen under it (the back button); false when it is not shown.
    virtual bool closeFromBackButton();
    bool isShown() const;
    void removeViewFromParent();
};

// The loading overlay: a box with a spinner and a text.
class LoadingViewController : public platform::ViewController {
public:
    // The pad's layout on tablets, else the phone's.
    LoadingViewController();
    platform::Label* lblLoading = nullptr;
    void setLoadingText(const std::string& text);
};

// Who receives the text of the text-entry pop-up.
class EnterTextPopUpDelegate {
public:
    virtual ~EnterTextPopUpDelegate() = default;
    virtual void handleText(const std::string& text) {}
    virtual void handleCancelPressed() {}
};

// A title and a one-line field with OK and Cancel; the keyboard opens on it at once. OK (or the
// return key) hands the text, also an empty one, to the delegate; Cancel tells it so; both
// take the pop-up away.
class EnterTextPopUpViewController : public MultiplayerInterfaceViewController {
public:
    EnterTextPopUpViewController(const std::string& layoutName, const std::string& title, EnterTextPopUpDelegate* delegate);
    static constexpr const char* kTituloPadrao = "Enter the value";

    void setTitle(const std::string& title, EnterTextPopUpDelegate* delegate);
    void viewDidLoad() override;
    // Puts the keyboard on the field (once the view is on screen).
    void openKeyboard();
    void okPressed();
    void cancelPressed();
    bool closeFromBackButton() override;

    platform::TextField* popUpTextField = nullptr;
    platform::Label* lblTitle = nullptr;
    platform::View* btnOk = nullptr;
    platform::View* btnCancel = nullptr;

private:
    void callFinishedOk();
    EnterTextPopUpDelegate* delegate_ = nullptr;  // not owned
    std::string titleMessage_;
};

// Random opponent, Facebook friend or game link. A touch on the pop-up's background goes back
// to the home screen.
class RandomFacebookOptionPopUpViewController : public MultiplayerInterfaceViewController {
public:
    explicit RandomFacebookOptionPopUpViewController(const std::string& layoutName);

    void closeView() { removeViewFromParent(); }
    void pressedFacebook();
    void pressedRandom();
    void pressedCancel();
    void goToSeeLink();
    void touchedBackground();
    bool closeFromBackButton() override;
    // Registers the flow as the random-opponent manager's parent.
    void registerParent(ZulFacebookUsersListViewControllerParent* parent);
    void setFacebooksIdsNotAllowedDuringRandomSelection(const std::vector<std::string>& ids, const std::string& userId);
    const std::string& currentUserId() const { return currentUserId_; }

    // The views that act as its buttons, and its background.
    platform::View* facebookView = nullptr;
    platform::View* randomView = nullptr;
    platform::View* cancelButtonView = nullptr;
    platform::View* linkView = nullptr;
    platform::View* backgroundView = nullptr;

private:
    std::string currentUserId_;
};
