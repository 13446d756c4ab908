/*
 * Runs the list of matches and the header, footer and buttons around it. viewWillAppear starts a
 * pass: update() asks for unknown opponents and sorts the games manager's list, then updateTable()
 * makes the table read it again through numberOfRows and cellForRow. Social answers come in
 * through relay_, are stored in the info, friends and picture maps, and lead to another reload, so
 * rows fill in step by step. Until the games have been synchronised once, the table is empty and
 * the buttons that start games show an alert instead. The login type steers the texts and the
 * friends request, so it has to be set before the screen appears.
 */
#include "Multiplayer/screens/MultiplayerInitialViewController.h"

#include <algorithm>

#include "Multiplayer/DataHelper.h"
#include "social/GuestManager.h"
#include "Multiplayer/screens/GuestToFacebookHelper.h"
#include "social/ZulFacebookListenerRelay.h"
#include "social/ZulFacebookManager.h"
#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/GameSyncronizer.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "platform/core/run_loop.h"
#include "platform/ui/alert.h"
#include "services/analytics/PerformanceManager.h"
#include "base/layout_types.h"

namespace {

// The band's messages so far, for the whole run: every fourth is the hint.
int contadorDeMensagens = 0;

GameLevelManager& jogos() { return GameLevelManager::sharedGameLevelManager(); }
MultiplayerFlowManager& fluxo() { return MultiplayerFlowManager::sharedFlowManager(); }
ZulFacebookManager& facebook() { return ZulFacebookManager::getInstance(); }
// The shared gate for the first synchronisation: it decides the row count, whether an empty list
// means "no games", and whether new games and the ranking may open.
bool sincronizouUmaVez() { return GameSyncronizer::checkIfSynchronizedGameDataAtLeastOneTime(); }

}  // namespace

MultiplayerInitialViewController::MultiplayerInitialViewController()
    : ViewController(kLayoutName), relay_(ZulFacebookListenerRelay::make(this)) {
    // The row type is registered before cellForRow first loads a cell from its layout file.
    MultiplayerInitialCell::registerLayoutType();
    // Its layout places the shell's labels and buttons by name.
    registerShellLayoutTypes();
    outlet("lblMyName", &lblMyName);
    outlet("gameTable", &gameTable);
    outlet("loadingView", &loadingView);
    outlet("lblUpdatingGames", &lblUpdatingGames);
    outlet("createNewGameView", &createNewGameView);
    outlet("sideViewFacebookLogin", &sideViewFacebookLogin);
    outlet("sideViewGuestLogin", &sideViewGuestLogin);
    outlet("lblFacebookFirstLine", &lblFacebookFirstLine);
    outlet("lblFacebookSecondLine", &lblFacebookSecondLine);
    outlet("lblLoggedAs", &lblLoggedAs);
    outlet("viewTableFooter", &viewTableFooter);
    outlet("btnChangeUserName", &btnChangeUserName);
    action("forceUpdate", [this] { forceUpdate(); });
    action("goBack", [this] { goBack(); });
    action("createGame", [this] { createGame(); });
    action("createFacebookGame", [this] { createFacebookGame(); });
    action("goRanking", [this] { goRanking(); });
    action("goShop", [this] { goShop(); });
    action("logout", [this] { logout(); });
    action("editUserName", [this] { editUserName(); });
}

MultiplayerInitialViewController::~MultiplayerInitialViewController() {
    // Requests that were handed relay_ may still be under way, so it is cut off from this object
    // before the rest is torn down.
    relay_->detach();
    facebook().deregisterAuthenticationEventListener(relay_);
}

void MultiplayerInitialViewController::viewDidLoad() {
    oponentsAndCellsRelation.clear();
    cellList.clear();
    // While this is unset, cellForRow treats no opponent of a signed-in player as random, so the
    // delete button does not appear before the friends are known.
    friendsDictionary.reset();
    if (gameTable) {
        gameTable->dataSource = this;
        gameTable->tableDelegate = this;
        gameTable->setBackgroundColor(platform::Color::clear());
    }
}

void MultiplayerInitialViewController::viewWillAppear(bool) {
    // 1.
    if (jogos().isSyncing()) fluxo().shouldShowLoadingOnMainScreen(0, 0);
    else hideUpdatingGames();
    // 2.
    if (loggedType == kLoginFacebook) facebook().requestCurrentUserFriendsThatHaveTheAppWithPictures(false, relay_);
    // 3.
    if (sideViewFacebookLogin) sideViewFacebookLogin->setHidden(false);
    // The Facebook side view serves guests too: update() changes its two lines to "Log in / to
    // facebook" for them.
    if (sideViewGuestLogin) sideViewGuestLogin->setHidden(true);
    // 4.
    update();
    // Comes after update(), which may have sorted the list, so that the rows are read in the new
    // order.
    updateTable();
}

void MultiplayerInitialViewController::viewWillDisappear(bool) { fluxo().dismissLoading(); }

bool MultiplayerInitialViewController::handleBackAction() {
    goBack();
    return true;
}

// --- The synchronisation band --------------------------------------------------------------------------

void MultiplayerInitialViewController::showUpdatingGamesByGamesUpdated(int updated, int total) {
    if (loadingView) loadingView->setHidden(false);
    if (!lblUpdatingGames) return;
    // Without a total there is nothing to count; the plain text does not advance the message
    // counter.
    if (total <= 0) {
        lblUpdatingGames->setText("Updating Games");
        return;
    }
    // The counter runs 0, 1, 2, 3: the first three messages show the counts and the fourth (3 % 4
    // == 3) the hint, then 4 % 4 == 0 starts the round again. The progress numbers of the fourth
    // call are not shown.
    if (contadorDeMensagens % 4 == 3)
        lblUpdatingGames->setText("You can play while updating games");
    else
        lblUpdatingGames->setText("Updated " + std::to_string(updated) + " of " + std::to_string(total));
    ++contadorDeMensagens;
}

void MultiplayerInitialViewController::hideUpdatingGames() {
    if (loadingView) loadingView->setHidden(true);
}

void MultiplayerInitialViewController::resetBandCounterForTests() { contadorDeMensagens = 0; }

// --- The table -----------------------------------------------------------------------------------------

int MultiplayerInitialViewController::numberOfRows(platform::TableView&, int) {
    // Games already in the manager's list stay out of sight until the first synchronisation is
    // done.
    if (!sincronizouUmaVez()) return 0;
    return static_cast<int>(jogos().gameList().size());
}

std::shared_ptr<platform::TableViewCell> MultiplayerInitialViewController::cellForRow(platform::TableView&,
                                                                                     platform::IndexPath path) {
    // One copy serves the whole method, so the bounds check, the match and the test for the last
    // row agree with each other.
    const GameList lista = jogos().gameList();
    const auto linha = static_cast<size_t>(std::max(0, path.row));
    // False for a row past the end, as when the list has shrunk since the table counted it, and
    // for an empty entry. Such a row gets a cell without a game.
    const bool temJogo = linha < lista.size() && lista[linha];
    // 1. Each row keeps the cell made for its index (kept by index, so that rows shown out of
    // order never share a cell).
    std::shared_ptr<MultiplayerInitialCell> cell = linha < cellList.size() ? cellList[linha] : nullptr;
    if (!cell) {
        cell = MultiplayerInitialCell::load();
        // The table gets a plain empty row if the layout cannot be loaded.
        if (!cell) return std::make_shared<platform::TableViewCell>();
        if (temJogo) {
            // Rows may be asked for out of order: for row 4 with two cells kept, the list grows to
            // five, and slots 2 and 3 stay null until their rows are asked for. A cell without a
            // game is not kept.
            if (cellList.size() <= linha) cellList.resize(linha + 1);
            cellList[linha] = cell;
        }
    }
    if (!temJogo) return cell;
    // 2. The opponent and his picture.
    const auto& jogo = lista[linha];
    const std::string oponente = jogo->getOtherUser().getUserId();
    oponentsAndCellsRelation[oponente] = cell;
    ZulFacebookUser::Picture foto;
    // Pictures are stored by social id, so the opponent's info, once received, gives the key;
    // until then this lookup finds nothing.
    if (auto it = gameOponentsFacebookInfo.find(oponente); it != gameOponentsFacebookInfo.end())
        foto = pictureFor(it->second.facebookId);
    // A guest knows a signed-in opponent by his social id alone (see getGameOponentsFacebookInfo).
    if (!foto && !MultiplayerUtils::isUserIdOfGuest(oponente)) foto = pictureFor(oponente);
    // 3. A game against someone who is not a friend with the game (or any game of a guest).
    const bool aleatorio = (friendsDictionary && !friendsDictionary->count(oponente)) ||
                           GuestManager::sharedGuestManager().isCurrentlyLoggedIn();
    // 4.
    cell->setGame(jogo, this, foto, linha == 0, linha + 1 == lista.size(), aleatorio);
    return cell;
}

ZulFacebookUser::Picture MultiplayerInitialViewController::pictureFor(const std::string& facebookId) {
    // Guards the map against handleReceivedPicture, which writes it under the same lock. A null
    // result, for no pictures yet or an unknown id, makes the row show the avatar.
    std::lock_guard trava(imageLock_);
    if (!imageForId) return nullptr;
    auto it = imageForId->find(facebookId);
    return it == imageForId->end() ? nullptr : it->second;
}

void MultiplayerInitialViewController::updateTable() {
    // Rows asked for again go through setGame again, so those in state 1 also repeat their
    // question about a pending upload.
    if (gameTable) gameTable->reloadData();
}

// --- Header and footer ---------------------------------------------------------------------------------

void MultiplayerInitialViewController::update() {
    // 1.
    getGameOponentsFacebookInfo();
    // 2.
    const bool temJogos = !jogos().gameList().empty();
    // An empty list before the first synchronisation does not yet mean that the player has no
    // games, so the invitation to create one shows only when the list is empty and that
    // synchronisation is done.
    if (temJogos || !sincronizouUmaVez()) {
        jogos().sortGameList();
        if (createNewGameView) createNewGameView->setHidden(true);
    } else if (createNewGameView) {
        createNewGameView->setHidden(false);
    }
    // 3.
    const std::optional<User> eu = jogos().currentUser();
    // "(null)" does not reach the screen: the footer text below is used only when there is a
    // current user.
    const std::string nome = eu ? eu->getName() : "(null)";
    std::string linha;
    if (loggedType == kLoginGuest) {
        if (lblFacebookFirstLine) lblFacebookFirstLine->setText("Log in");
        if (lblFacebookSecondLine) lblFacebookSecondLine->setText("to facebook");
        if (btnChangeUserName) btnChangeUserName->setHidden(false);
        linha = nome + " (Guest) - click here to change username";
    } else {
        if (lblFacebookFirstLine) lblFacebookFirstLine->setText("Facebook");
        if (lblFacebookSecondLine) lblFacebookSecondLine->setText("friends");
        if (btnChangeUserName) btnChangeUserName->setHidden(true);
        linha = "Logged as: " + nome + " (Facebook)";
    }
    // 4.
    const bool mostraRodape = eu.has_value() && temJogos;
    // The footer needs both a user and at least one game; a logged-in player with an empty list
    // gets a blank label and a hidden footer.
    if (lblLoggedAs) lblLoggedAs->setText(mostraRodape ? linha : "");
    if (viewTableFooter) viewTableFooter->setHidden(!mostraRodape);
}

// --- Buttons -------------------------------------------------------------------------------------------

void MultiplayerInitialViewController::showUpdatingGamesAlert() {
    platform::Alert::make("Updating Games", "Please wait while games are being updated.", nullptr, "Ok")->show();
}

void MultiplayerInitialViewController::forceUpdate() { jogos().trySyncAllGames(); }

void MultiplayerInitialViewController::goBack() { fluxo().leaveMultiplayer(); }

void MultiplayerInitialViewController::createGame() {
    if (!sincronizouUmaVez()) {
        showUpdatingGamesAlert();
        return;
    }
    // Any other login type is ignored without a message.
    if (loggedType == kLoginFacebook || loggedType == kLoginGuest) fluxo().createNewGame();
}

void MultiplayerInitialViewController::createFacebookGame() {
    if (sincronizouUmaVez()) fluxo().createNewFacebookGame();
    else showUpdatingGamesAlert();
}

void MultiplayerInitialViewController::goRanking() {
    // The login is checked before the synchronisation, so a guest is led to the account migration
    // even while games are still being updated.
    if (!facebook().checkIfUserIsCurrentlyLoggedIn()) GuestToFacebookHelper::sharedGuestToFacebookHelper().migrateGuestAccountToFacebook();
    else if (!sincronizouUmaVez()) showUpdatingGamesAlert();
    else fluxo().showRanking();
}

void MultiplayerInitialViewController::goShop() { fluxo().showShop(); }

void MultiplayerInitialViewController::logout() {
    // Registered before the logout starts, so that its end reaches
    // handleFinishedLogoutProcedureWithSuccess, which takes down the loading message and leaves
    // multiplayer. The destructor undoes the registration.
    facebook().registerAuthenticationEventListener(relay_);
    fluxo().showLoading("Logging out");
    jogos().logout();
    facebook().performLogout();
}

// The result is not looked at: a failed logout also closes the loading message and leaves
// multiplayer.
bool MultiplayerInitialViewController::handleFinishedLogoutProcedureWithSuccess(bool) {
    fluxo().dismissLoading();
    fluxo().leaveMultiplayer();
    return true;
}

// The pop-up answers this object through handleText, or handleCancelPressed, which changes
// nothing.
void MultiplayerInitialViewController::editUserName() { fluxo().showPopUpToEnterTextTitle("Enter user name:", this); }

// --- Opponents' names and pictures ---------------------------------------------------------------------

void MultiplayerInitialViewController::getGameOponentsFacebookInfo() {
    PerformanceMeasure todo("View : getGameOponentsFacebookInfo");
    // Collects the opponents still unknown, each once. With games against A, A, B, a guest and an
    // already known C, ids ends up as A, B. The inner block destroys its two time measures before
    // the requests below go out.
    std::vector<std::string> ids;
    {
        PerformanceMeasure lista("View : getGameOponentsFacebookInfo - gamelist");
        const GameList jogosAgora = jogos().gameList();
        PerformanceMeasure laco("View : getGameOponentsFacebookInfo - for");
        for (const auto& jogo : jogosAgora) {
            if (!jogo) continue;
            const std::string& id = jogo->getOtherUser().getUserId();
            if (MultiplayerUtils::isUserIdOfGuest(id) || gameOponentsFacebookInfo.count(id)) continue;
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        }
    }
    if (!ids.empty()) facebook().requestUsersInfo(ids, false, relay_);
    // A guest may not ask the social network about his opponents, so their names and pictures
    // never come that way; but the pictures of signed-in players are public: the rows show them
    // all the same, each asked for once.
    if (!facebook().checkIfUserIsCurrentlyLoggedIn()) {
        // An opponent without info turns up in ids on each update(), so fotosPedidas_ remembers
        // who has been asked for: insert().second is true only the first time. Ids are not taken
        // out again, so a picture that fails to come is not asked for again by this screen.
        std::vector<std::string> fotos;
        for (const std::string& id : ids)
            if (fotosPedidas_.insert(id).second) fotos.push_back(id);
        if (!fotos.empty()) facebook().requestPicturesForUsers(fotos, relay_);
    }
}

void MultiplayerInitialViewController::handleReceivedSeveralUsersInformation(const ZulFacebookUsers& users) {
    for (const auto& [id, user] : users) gameOponentsFacebookInfo[id] = user;
    // The names go to the games manager before the reload, because the rows take them from the
    // match and not from this map.
    jogos().setOpponentNames(gameOponentsFacebookInfo);
    updateTable();
    std::vector<std::string> ids;
    for (const auto& [id, user] : users) ids.push_back(id);
    // Only the users in this answer are asked for; each picture that arrives then reloads the
    // table by itself.
    if (!ids.empty()) facebook().requestPicturesForUsers(ids, relay_);
}

void MultiplayerInitialViewController::handleReceivedCurrentUserFriends(const ZulFacebookUsers& friends) {
    friendsDictionary = friends;
    // The screen may be destroyed before the posted block runs, so the block tests a weak
    // reference before it touches this. The screen must be owned by a shared_ptr: otherwise the
    // reference is expired from the start and the reload is skipped.
    const auto vivo = std::weak_ptr<ViewController>(weak_from_this());
    platform::RunLoop::main().post([vivo, this] {
        if (!vivo.expired()) updateTable();
    });
}

void MultiplayerInitialViewController::handleReceivedPicture(const ZulFacebookUser::Picture& picture,
                                                              const std::string& userId) {
    {
        std::lock_guard trava(imageLock_);
        if (!imageForId) imageForId.emplace();
        (*imageForId)[userId] = picture;
    }
    // Called after the lock is released: a reload can lead to cellForRow and pictureFor, which
    // takes the same non-recursive mutex and would block if it were still held.
    updateTable();
}

// --- The guest's name ----------------------------------------------------------------------------------

void MultiplayerInitialViewController::handleText(const std::string& text) {
    // 1.
    if (DataHelper::isEmpty(text)) return;
    // 2.
    GuestManager& convidado = GuestManager::sharedGuestManager();
    // An empty text has already been dropped in silence; a user who is not a guest gets the same
    // alert as an invalid name.
    if (!convidado.isCurrentlyLoggedIn() || !MultiplayerUtils::isValidName(text)) {
        platform::Alert::make("Invalid characters", "Some of the characters for the new name are invalid.", nullptr, "Ok")
            ->show();
        return;
    }
    // 3.
    const std::optional<User> eu = jogos().currentUser();
    // The id stays that of the current user, so only the name changes; without one the guest's id
    // is used, or an empty id if there is none either.
    User novo(eu ? eu->getUserId() : convidado.getGuestId().value_or(""), text);
    std::optional<std::string> cortado;
    // size() counts bytes: a name of 25 keeps its first 20, while one of exactly 20 is left whole
    // and cortado stays unset. The cut name goes both to the guest account and to the current
    // user, so the two agree.
    if (novo.getName().size() > 20) {
        cortado = novo.getName().substr(0, 20);
        novo.setName(cortado);
    }
    // 4.
    convidado.setGuestName(cortado ? *cortado : text);
    jogos().setCurrentUser(novo);
    // Has to follow setCurrentUser, because update() reads the name for the footer from the
    // current user.
    update();
}
