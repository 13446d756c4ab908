// Least forms of the multiplayer screens that the flow presents and that land with the home
// screen's issue: the multiplayer navigation controller, the home screen (a title, the games'
// count, the sync band and the back, new-game and play buttons), the ranking screen and the
// friends list (a title and a back button each). Each builds its view from a small built-in
// layout, so the real screens' layout files replace nothing here. Main thread.
// Depends on: platform ui, the multiplayer flow, the games manager.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"

namespace platform {
class Label;
}
class ZulFacebookUsersListViewControllerParent;

// The multiplayer navigation controller: Esc goes to the flow first (pop-ups over the front
// screen, then the front screen's own back).
class RotavoViewController : public platform::NavigationController {
public:
    using NavigationController::NavigationController;
    bool handleBackAction() override;
};

// A screen made from a small built-in layout.
class PlaceholderMultiplayerScreen : public platform::ViewController {
public:
    PlaceholderMultiplayerScreen(std::string layoutName, std::string title);
    void loadView() override;
    // Back: pops this screen.
    bool handleBackAction() override;
    platform::Label* lblTitle = nullptr;

protected:
    virtual std::string layoutText() const;
    std::string title_;
};

class MultiplayerInitialViewController : public PlaceholderMultiplayerScreen {
public:
    explicit MultiplayerInitialViewController(std::string layoutName);
    void setLoginType(int loginType) { loggedType = loginType; }
    int loggedType = 0;
    void viewWillAppear(bool animated) override;
    void update();
    void updateTable();
    void showUpdatingGamesByGamesUpdated(int updated, int total);
    void hideUpdatingGames();
    // The buttons: leave multiplayer, a new game, the first game whose move is the player's.
    void goBack();
    void createGame();
    void playFirstGame();
    bool handleBackAction() override;

    platform::Label* lblGames = nullptr;
    platform::Label* lblUpdating = nullptr;

protected:
    std::string layoutText() const override;
};

class RankingViewController : public PlaceholderMultiplayerScreen {
public:
    RankingViewController(std::string layoutName, std::string userId)
        : PlaceholderMultiplayerScreen(std::move(layoutName), "Ranking"), userId(std::move(userId)) {}
    std::string userId;
};

class ZulFacebookUsersListViewController : public PlaceholderMultiplayerScreen {
public:
    ZulFacebookUsersListViewController(std::string layoutName, const std::optional<std::string>& currentUserName)
        : PlaceholderMultiplayerScreen(std::move(layoutName), "Friends") {}
    void registerParent(ZulFacebookUsersListViewControllerParent* parent) { parent_ = parent; }
    void deregisterParent() { parent_ = nullptr; }
    void setUsersThatMustNotBeDisplayed(const std::vector<std::string>& ids) { hiddenIds = ids; }
    void setFacebooksIdsNotAllowedDuringRandomSelection(const std::vector<std::string>& ids, const std::string& userId) {}
    // Back: the list was cancelled.
    bool handleBackAction() override;
    std::vector<std::string> hiddenIds;

private:
    ZulFacebookUsersListViewControllerParent* parent_ = nullptr;  // not owned
};
