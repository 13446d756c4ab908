// Least forms of the multiplayer screens (see multiplayer_screens.h).
#include "Multiplayer/stubs/multiplayer_screens.h"

#include <cstdio>

#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/MultiplayerFlowManager.h"
#include "platform/core/log.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_loader.h"
#include "platform/ui/screen_metrics.h"

namespace {

// The whole screen as a layout frame, with sizes cut to whole numbers: 480.5 by 320 gives "[0, 0,
// 480, 320]". Ten fixed characters, two ints of at most eleven and the terminator make 33, well
// within the buffer.
std::string quadroDaTela() {
    const platform::Size tela = platform::ScreenMetrics::current().size;
    char texto[64];
    std::snprintf(texto, sizeof texto, "[0, 0, %d, %d]", static_cast<int>(tela.width), static_cast<int>(tela.height));
    return texto;
}

// This piece and the next are pasted into both layouts below. Their outlet and action names must
// match the strings registered in the constructors, or the label pointer stays null and the button
// does nothing.
const char* kRotulo = R"({"type": "Label", "frame": [20, 12, 440, 40], "font": {"name": "DejaVuSans-Bold", "size": 26},
  "textColor": "white", "alignment": "center", "outlineColor": "#123A66", "outlineWidth": 2, "outlet": "lblScreenTitle"})";
const char* kVoltar = R"({"type": "Button", "frame": [8, 8, 70, 36], "title": "Back", "backgroundColor": "#123A66",
  "titleColor": "white", "outlet": "btnBack", "action": "goBack"})";

}  // namespace

// The flow's answer is final: when it returns false, the navigation controller's own back handling
// is not tried.
bool RotavoViewController::handleBackAction() { return MultiplayerFlowManager::sharedFlowManager().backAction(); }

PlaceholderMultiplayerScreen::PlaceholderMultiplayerScreen(std::string layoutName, std::string title)
    : ViewController(std::move(layoutName)), title_(std::move(title)) {
    // Registers the address of the pointer, which is filled when the layout is parsed; until then
    // lblTitle is null.
    outlet("lblScreenTitle", &lblTitle);
    // The call is virtual, so the Back button and the back key run the same code in a subclass
    // that overrides handleBackAction, such as the friends list.
    action("goBack", [this] { handleBackAction(); });
}

std::string PlaceholderMultiplayerScreen::layoutText() const {
    return std::string(R"({"view": {"type": "View", "frame": )") + quadroDaTela() +
           R"(, "backgroundColor": "#2F7FD0", "subviews": [)" + kRotulo + ", " + kVoltar + "]}}";
}

void PlaceholderMultiplayerScreen::loadView() {
    // layoutText is virtual, which is how a subclass supplies another layout while this loading
    // code stays the same. Passing this lets the parser connect the registered outlets and
    // actions.
    auto layout = platform::parseLayout(layoutText(), this, layoutName());
    // If the layout cannot be parsed, the base class makes the view and the labels stay null,
    // which is why the methods that use them test them first.
    if (!layout) {
        ViewController::loadView();
        return;
    }
    setView(layout->view);
    if (lblTitle) lblTitle->setText(title_);
}

bool PlaceholderMultiplayerScreen::handleBackAction() {
    platform::NavigationController* nav = navigationController();
    // Pops only when this screen is on top; otherwise pop would remove whichever screen is above
    // it. False tells the caller that nothing was done.
    if (!nav || nav->topViewController() != this) return false;
    nav->pop(true);
    return true;
}

// --- The home screen's least form -------------------------------------------------------------------

MultiplayerInitialViewController::MultiplayerInitialViewController(std::string layoutName)
    : PlaceholderMultiplayerScreen(std::move(layoutName), "Multiplayer") {
    outlet("lblGames", &lblGames);
    outlet("lblUpdating", &lblUpdating);
    // Here Back leaves multiplayer instead of popping. The handler registered by the base class
    // would end in the same method, through the handleBackAction override.
    action("goBack", [this] { goBack(); });
    action("createGame", [this] { createGame(); });
    action("playFirstGame", [this] { playFirstGame(); });
}

std::string MultiplayerInitialViewController::layoutText() const {
    // Repeats the base's title and Back button and adds the home screen's own parts. The updating
    // label starts hidden and appears only through showUpdatingGamesByGamesUpdated.
    return std::string(R"({"view": {"type": "View", "frame": )") + quadroDaTela() +
           R"(, "backgroundColor": "#2F7FD0", "subviews": [)" + kRotulo + ", " + kVoltar + R"(,
  {"type": "Label", "frame": [20, 70, 440, 30], "font": {"name": "DejaVuSans", "size": 18}, "textColor": "white",
   "alignment": "center", "outlet": "lblGames"},
  {"type": "Label", "frame": [20, 104, 440, 24], "font": {"name": "DejaVuSans", "size": 14}, "textColor": "white",
   "alignment": "center", "hidden": true, "outlet": "lblUpdating"},
  {"type": "Button", "frame": [60, 200, 160, 50], "title": "New game", "backgroundColor": "#1E9E4A", "titleColor": "white",
   "outlet": "btnNewGame", "action": "createGame"},
  {"type": "Button", "frame": [260, 200, 160, 50], "title": "Play", "backgroundColor": "#D08A1E", "titleColor": "white",
   "outlet": "btnPlay", "action": "playFirstGame"}]}})";
}

void MultiplayerInitialViewController::viewWillAppear(bool animated) {
    update();
    // The band is set on each appearance because a sync may have started or ended while another
    // screen was in front.
    if (GameLevelManager::sharedGameLevelManager().isSyncing())
        MultiplayerFlowManager::sharedFlowManager().shouldShowLoadingOnMainScreen(0, 0);
    else
        hideUpdatingGames();
}

void MultiplayerInitialViewController::update() {
    // The label does not exist before the view is loaded, and an update may be asked for earlier;
    // viewWillAppear fills the text later.
    if (!lblGames) return;
    int minhaVez = 0;
    const ListaDeJogos jogos = GameLevelManager::sharedGameLevelManager().gameList();
    // States 0 and 2 are those counted as the player's turn; playFirstGame uses the same test, and
    // the two must change together. Games in states 0, 1 and 2 give "3 games, 2 your turn".
    for (const auto& jogo : jogos)
        if (jogo && (jogo->getCurrentState() == 0 || jogo->getCurrentState() == 2)) ++minhaVez;
    lblGames->setText(std::to_string(jogos.size()) + " games, " + std::to_string(minhaVez) + " your turn");
}

void MultiplayerInitialViewController::updateTable() { update(); }

void MultiplayerInitialViewController::showUpdatingGamesByGamesUpdated(int updated, int total) {
    if (!lblUpdating) return;
    lblUpdating->setHidden(false);
    // 2 of 5 shows "Updating Games 2/5"; a total of zero, not known yet or nothing to count, shows
    // the words alone.
    lblUpdating->setText(total > 0 ? "Updating Games " + std::to_string(updated) + "/" + std::to_string(total)
                                   : std::string("Updating Games"));
}

void MultiplayerInitialViewController::hideUpdatingGames() {
    if (lblUpdating) lblUpdating->setHidden(true);
}

void MultiplayerInitialViewController::goBack() { MultiplayerFlowManager::sharedFlowManager().leaveMultiplayer(); }

void MultiplayerInitialViewController::createGame() { MultiplayerFlowManager::sharedFlowManager().createNewGame(); }

// Takes the first match in list order, and does nothing when no game is waiting for the player.
void MultiplayerInitialViewController::playFirstGame() {
    GameLevelManager& jogos = GameLevelManager::sharedGameLevelManager();
    for (const auto& jogo : jogos.gameList()) {
        if (jogo && (jogo->getCurrentState() == 0 || jogo->getCurrentState() == 2)) {
            // Must come first, since the next call works on whichever game is current.
            jogos.setCurrentGame(jogo);
            jogos.recoverAllInformationFromCurrentGame(false);
            return;
        }
    }
}

// Always reports the press as handled, so the base's test for the top screen does not apply here.
bool MultiplayerInitialViewController::handleBackAction() {
    goBack();
    return true;
}

// --- The friends list's least form ------------------------------------------------------------------------

bool ZulFacebookUsersListViewController::handleBackAction() {
    // With a parent the list does not pop itself: it reports that no user was chosen and leaves
    // the dismissal to the parent. The parent is not owned, so it must call deregisterParent
    // before it goes away.
    if (!parent_) return PlaceholderMultiplayerScreen::handleBackAction();
    parent_->handleZulFacebookUsersListViewControllerIsReadyToBeDismissedWithSelectedUser(std::nullopt, 1);
    return true;
}
