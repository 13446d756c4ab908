// The games manager: the list, synchronisations, the player, push registration and turns (see
// GameLevelManager.h; new games, links, notices and achievements are in GameLevelManager_extras.cpp).
#include "Multiplayer/GameLevelManager.h"

#include <algorithm>

#include "social/GuestManager.h"
#include "social/ZulFacebookManager.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "Multiplayer/PoorPlayerIndicatorManager.h"
#include "Multiplayer/RankingManager.h"
#include "Multiplayer/MultiplayerFlowHook.h"
#include "base/SharedHook.h"
#include "Multiplayer/MultiplayerGameState.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/services/push_registration.h"
#include "services/analytics/PerformanceManager.h"

namespace {

GameSyncronizer& sincronizador() { return GameSyncronizer::sharedGameSyncronizer(); }

// True in states 0 and 2, where the player has something to do.
// recoverAllInformationFromCurrentGame makes the same split: 1 and 3 lead back to the main screen.
bool vezDoJogador(const MultiplayerGame& jogo) {
    const int estado = jogo.getCurrentState();
    return estado == 0 || estado == 2;
}

}  // namespace

GameLevelManager& GameLevelManager::sharedGameLevelManager() {
    // Created on first use and never destroyed, so the tasks posted to the main loop with a
    // captured this stay valid until the process ends.
    static auto* manager = new GameLevelManager();
    return *manager;
}

void GameLevelManager::resetForTests() {
    // Each lock is held only in its own block, so no two of them are held together here.
    GameLevelManager& m = sharedGameLevelManager();
    {
        std::lock_guard trava(m.listLock_);
        m.gameList_.clear();
        m.currentGame_.reset();
    }
    {
        std::lock_guard trava(m.userLock_);
        m.currentUser_.reset();
    }
    {
        std::lock_guard trava(m.friendsLock_);
        m.friendsIdCached_.reset();
    }
    m.oponnentsNudgeList_.clear();
    m.isSyncing_ = false;
    m.loginOption_ = kLoginFacebook;
    m.linkDelegate_ = nullptr;
    m.uriLinkToCreateGame_.reset();
    m.totalWinsOffline_ = 0;
    m.isSorted_ = false;
    m.isNewUserOfApp_ = false;
    m.shortLinkFailures_ = 0;
    m.waitsForPlayer_ = 0;
}

// Only the start of the device type counts: "iPod5,1" gives 100, and a type with any other
// beginning gives 400.
int GameLevelManager::gameListLimit() { return MultiplayerUtils::deviceType().starts_with("iPod") ? 100 : 400; }

// --- Access and settings ------------------------------------------------------------------------------

GameList GameLevelManager::gameList() const {
    // The caller gets a copy made under the lock and can walk it while other threads change the
    // list. The matches in it are shared, not copied.
    std::lock_guard trava(listLock_);
    return gameList_;
}

std::optional<User> GameLevelManager::currentUser() const {
    std::lock_guard trava(userLock_);
    return currentUser_;
}

std::string GameLevelManager::currentUserId() const {
    std::lock_guard trava(userLock_);
    // An empty text means that there is no player; the callers test for it before they synchronise
    // or upload.
    return currentUser_ ? currentUser_->getUserId() : std::string();
}

void GameLevelManager::setCurrentUser(const std::optional<User>& user) {
    // Passing nothing does not sign the player out; logout resets currentUser_ itself.
    if (!user) return;
    std::lock_guard trava(userLock_);
    currentUser_ = user;
}

void GameLevelManager::setCurrentGame(std::shared_ptr<MultiplayerGame> game) {
    std::lock_guard trava(listLock_);
    currentGame_ = std::move(game);
}

std::shared_ptr<MultiplayerGame> GameLevelManager::getCurrentGame() const {
    std::lock_guard trava(listLock_);
    return currentGame_;
}

// --- The list -----------------------------------------------------------------------------------------

void GameLevelManager::replaceGame(std::shared_ptr<MultiplayerGame> game) {
    if (!game) return;
    isSorted_ = false;
    const size_t limite = static_cast<size_t>(gameListLimit());
    std::lock_guard trava(listLock_);
    // Compared by game id, because a synchronised match can be another object for the same game.
    // The test comes before the isActive one, so even a deleted copy does not touch the open
    // match's entry.
    if (currentGame_ && currentGame_->getGameId() == game->getGameId()) return;  // the open match stays
    const auto mesmoId = [&](const auto& j) { return j && j->getGameId() == game->getGameId(); };
    // A match a player deleted leaves the list; it never comes back on it.
    if (!game->isActive) {
        gameList_.erase(std::remove_if(gameList_.begin(), gameList_.end(), mesmoId), gameList_.end());
        return;
    }
    // Above the limit, a match that is not waiting for the opponent takes the place of the first
    // one that is (sortGameList cuts the list back below the limit).
    if (gameList_.size() > limite && game->getCurrentState() != 1) {
        // With a limit of 400 and 401 matches listed, a new match in state 0 pushes out the first
        // one in state 1 and the size stays 401. With exactly 400 nothing is pushed out and the
        // list grows to 401, as it also does when no match is waiting.
        auto esperando = std::find_if(gameList_.begin(), gameList_.end(),
                                      [](const auto& j) { return j && j->getCurrentState() == 1; });
        if (esperando != gameList_.end()) gameList_.erase(esperando);
    }
    // The old entry with this id goes before the new one is appended, so this method leaves no
    // duplicate. The match moves to the end, which is why isSorted_ was cleared.
    if (auto mesmo = std::find_if(gameList_.begin(), gameList_.end(), mesmoId); mesmo != gameList_.end())
        gameList_.erase(mesmo);
    gameList_.push_back(std::move(game));
}

void GameLevelManager::removeGame(const std::shared_ptr<MultiplayerGame>& game) {
    std::lock_guard trava(listLock_);
    // Compares pointers, not game ids: another object for the same game stays on the list.
    gameList_.erase(std::remove(gameList_.begin(), gameList_.end(), game), gameList_.end());
    isSorted_ = false;
}

void GameLevelManager::clearAllGames() {
    totalWinsOffline_ = 0;
    std::lock_guard trava(listLock_);
    // While a match is open, the matches against its opponent survive the clearing, and
    // currentGame_ is left alone in either case. Empty entries are dropped.
    if (currentGame_) {
        const std::string outro = currentGame_->getOtherUser().getUserId();
        gameList_.erase(std::remove_if(gameList_.begin(), gameList_.end(),
                                       [&](const auto& j) { return !j || j->getOtherUser().getUserId() != outro; }),
                        gameList_.end());
    } else {
        gameList_.clear();
    }
    isSorted_ = false;
}

int GameLevelManager::compareGames(const MultiplayerGame& a, const MultiplayerGame& b) {
    const int ta = a.getMyWins() + a.getOpponnentWins();
    const int tb = b.getMyWins() + b.getOpponnentWins();
    // Negative puts a first, so the pair with more wins between them leads: 3+2 against 1+2
    // compares 5 with 3 and gives -1. Equal totals give 0 and keep their order in the stable sort.
    return ta > tb ? -1 : (ta < tb ? 1 : 0);
}

bool GameLevelManager::isId(const std::string& userId, const std::vector<std::string>* ids) {
    return ids && std::find(ids->begin(), ids->end(), userId) != ids->end();
}

bool GameLevelManager::isFriend(const std::string& userId) const {
    std::lock_guard trava(friendsLock_);
    // Until a friends list has been cached nobody counts as a friend, and sortGameList then uses
    // only the non-friend groups.
    return friendsIdCached_ && isId(userId, &*friendsIdCached_);
}

void GameLevelManager::setOpponentNames(const ZulFacebookUsers& users) {
    std::lock_guard trava(listLock_);
    for (const auto& jogo : gameList_) {
        if (!jogo) continue;
        // A reference into the match itself, so that setName below changes the stored opponent and
        // not a copy.
        User& outro = jogo->isUserCreator ? jogo->oponnentUser : jogo->creatorUser;
        const auto it = users.find(outro.getUserId());
        // An opponent missing from the map is given no name, even if he had one before.
        outro.setName(it == users.end() ? std::nullopt : it->second.name);
    }
}

void GameLevelManager::sortGameList() {
    if (isSorted_) return;
    PerformanceMeasure m("Sort Game List");
    const int limite = gameListLimit();
    // Works on a copy so that listLock_ is not held while isFriend takes friendsLock_ for each
    // match.
    const GameList lista = gameList();
    GameList grupos[4];
    for (const auto& jogo : lista) {
        if (!jogo) continue;
        const bool amigo = isFriend(jogo->getOtherUser().getUserId());
        // The group number is the sum of two choices: 0 player's turn against a friend, 1 player's
        // turn against someone else, 2 other states against a friend, 3 other states against
        // someone else.
        grupos[(vezDoJogador(*jogo) ? 0 : 2) + (amigo ? 0 : 1)].push_back(jogo);
    }
    const auto ordena = [](GameList& g) {
        std::stable_sort(g.begin(), g.end(), [](const auto& a, const auto& b) { return compareGames(*a, *b) < 0; });
    };
    GameList resultado;
    for (int g = 0; g < 4; ++g) {
        // Groups are appended whole in order of importance; once the limit is reached the later
        // ones are left out without being sorted.
        if (g > 0 && static_cast<int>(resultado.size()) >= limite) break;
        ordena(grupos[g]);
        resultado.insert(resultado.end(), grupos[g].begin(), grupos[g].end());
    }
    // Cuts to one below the limit, so that addGame, which refuses at the limit, has room again:
    // 405 matches with a limit of 400 become 399. Exactly 400 are left as they are.
    if (static_cast<int>(resultado.size()) > limite) resultado.resize(limite - 1);
    std::lock_guard trava(listLock_);
    gameList_ = std::move(resultado);
    isSorted_ = true;
}

void GameLevelManager::checkIfMaxGamesAchieved() {
    const int limite = gameListLimit();
    // Warns from one below the limit: with 400 the test is size > 398, so the 399 matches left
    // after a cut in sortGameList still bring up the notice.
    if (static_cast<int>(gameList().size()) > limite - 2)
        readHook<MultiplayerFlowHook>()->showPopUpWithTitle(
            "Max number of games",
            "You have reached the maximun number of games. Please delete a few games for a better Vantoro experience. (only " +
                std::to_string(limite) + " games are being displayed)",
            true);
}

void GameLevelManager::handleRemoveGamesWithoutOponnent(const std::vector<std::string>& opponentIds) {
    PerformanceMeasure m("Handle Remove Games Without Oponnent");
    std::lock_guard trava(listLock_);
    // The ids name the opponents to keep: a match goes when its opponent is not among them, so an
    // empty list of ids removes every match.
    gameList_.erase(std::remove_if(gameList_.begin(), gameList_.end(),
                                   [&](const auto& j) { return !j || !isId(j->getOtherUser().getUserId(), &opponentIds); }),
                    gameList_.end());
    isSorted_ = false;
}

std::vector<std::string> GameLevelManager::getAllUserIdsCurrentlyPlayingGames() const {
    std::vector<std::string> ids;
    // The player's own id comes first when there is one. An opponent met in several matches
    // appears once for each of them.
    if (const std::string eu = currentUserId(); !eu.empty()) ids.push_back(eu);
    for (const auto& jogo : gameList())
        if (jogo && !jogo->getOtherUser().getUserId().empty()) ids.push_back(jogo->getOtherUser().getUserId());
    return ids;
}

std::vector<User> GameLevelManager::getAllUserCurrentlyPlayingGames() const {
    std::vector<User> usuarios;
    if (auto eu = currentUser(); eu && !eu->getUserId().empty()) usuarios.push_back(*eu);
    for (const auto& jogo : gameList())
        if (jogo) usuarios.push_back(jogo->getOtherUser());
    return usuarios;
}

bool GameLevelManager::setCurrentGameBasedOnOtherPlayer(const std::string& userId) {
    // This check takes and releases listLock_ on its own, before the lock below is taken.
    if (getCurrentGame()) {
        readHook<MultiplayerFlowHook>()->showPopUpWithTitle(
            "Already in a game", "Already in a game, please finish before starting a new one", true, true);
        return false;
    }
    std::lock_guard trava(listLock_);
    // With several matches against the same opponent, the first in list order is opened.
    for (const auto& jogo : gameList_)
        if (jogo && jogo->getOtherUser().getUserId() == userId) {
            currentGame_ = jogo;
            return true;
        }
    return false;
}

bool GameLevelManager::hasPlayedMultiplayer() const {
    // Until a first synchronisation is on record the answer is yes, since an empty list proves
    // nothing yet. logout clears that record, so the same holds after it.
    if (!GameSyncronizer::checkIfSynchronizedGameDataAtLeastOneTime()) return true;
    if (currentUserId().empty()) return false;
    return !gameList().empty();
}

void GameLevelManager::addGame(std::shared_ptr<MultiplayerGame> game) {
    if (!game) return;
    std::lock_guard trava(listLock_);
    // Compares the opponents, not the game ids: while a match is open, no other match against the
    // same opponent is added by this path.
    if (currentGame_ && currentGame_->getOtherUser().getUserId() == game->getOtherUser().getUserId()) return;
    // At the limit the match is dropped without notice. Unlike replaceGame, nothing here looks for
    // an entry with the same id.
    if (gameList_.size() >= static_cast<size_t>(gameListLimit())) return;
    gameList_.push_back(std::move(game));
    isSorted_ = false;
}

void GameLevelManager::updateGameList(const GameList& games) {
    // A list that arrives when no synchronisation is running is ignored, for example one that
    // comes in after logout has cleared the flag.
    if (!isSyncing_) return;
    clearAllGames();
    // addGame applies the limit one match at a time: of 450 matches with a limit of 400 and none
    // open, the first 400 stay.
    for (const auto& jogo : games) addGame(jogo);
}

// --- Synchronisation ------------------------------------------------------------------------------------

void GameLevelManager::trySyncAllGames() {
    if (currentUserId().empty()) return;
    if (isSyncing_) {
        platform::logLine("multiplayer: a synchronisation is running already");
        return;
    }
    readHook<MultiplayerFlowHook>()->shouldShowLoadingOnMainScreen(0, 0);
    if (ZulFacebookManager::getInstance().checkIfUserIsCurrentlyLoggedIn()) sendPushToFriendsTellingItIsTheFirstTimePlaying();
    syncAllGames();
}

void GameLevelManager::syncAllGames() {
    const std::string eu = currentUserId();
    if (eu.empty()) return;
    // Raised before the synchroniser starts, because updateGameList throws away what it receives
    // while the flag is down.
    isSyncing_ = true;
    platform::logLine("multiplayer: synchronising the matches");
    PoorPlayerIndicatorManager::sharedPoorPlayerIndicatorManager().requestWinsErasedForUser(eu);
    sincronizador().syncAllGames(eu, this);
    ZulFacebookManager::getInstance().requestCurrentUserFriendsThatHaveTheAppWithPictures(false, this);
}

void GameLevelManager::handleReceiveGame(std::shared_ptr<MultiplayerGame> game, const std::string& userId) {
    if (!game) return;
    // A synchronisation may still deliver matches after the player has changed; a match meant for
    // another user id is taken off the list instead of being added.
    if (userId == currentUserId())
        replaceGame(std::move(game));
    else
        removeGame(game);
}

void GameLevelManager::handleUpdateInterface(int done, int total, const std::string& userId) {
    PerformanceMeasure m("Handle Update Interface");
    if (userId != currentUserId()) return;
    // Redraws for the first 200 matches and for the last few, and only moves the progress in
    // between: with a total of 300, done values 200 to 295 skip the redraw. This spares long
    // synchronisations a full refresh per match.
    const bool refaz = done < 200 || done > total - 5;
    platform::RunLoop::main().post([this, done, total, refaz] {
        if (refaz) updateMainScreen();
        readHook<MultiplayerFlowHook>()->shouldShowLoadingOnMainScreen(done, total);
    });
}

void GameLevelManager::handleTotalWins(int wins) { totalWinsOffline_ = wins; }

void GameLevelManager::handleFinishedSyncingForUserId(const std::string& userId) {
    // The end of an earlier player's synchronisation must not lower the flag of the one running
    // for the current player.
    if (userId == currentUserId()) finishedSyncingGames();
}

void GameLevelManager::finishedSyncingGames() {
    PerformanceMeasure m("Handle Finished Syncing Games");
    // Lowered before updateMainScreen, which hands this flag to the screen; otherwise the screen
    // could still be told that a synchronisation is running.
    isSyncing_ = false;
    platform::logf("multiplayer: synchronised, %zu matches", gameList().size());
    updateMainScreen();
    updateWinnings();
    platform::RunLoop::main().post([this] {
        updateFacebookFriendsAchievement();
        checkIfMaxGamesAchieved();
    });
}

void GameLevelManager::updateMainScreen() {
    // isSyncing_ is read when the task runs, not when it is posted, so the screen gets the state
    // of that moment.
    platform::RunLoop::main().post([this] { readHook<MultiplayerFlowHook>()->shouldUpdateMainScreen(isSyncing_); });
}

// --- The player and push registration -------------------------------------------------------------------

void GameLevelManager::requestCurrentUser() { requestCurrentUserAgain(); }

void GameLevelManager::requestCurrentUserAgain() {
    // A guest is known at once and continues directly. The Facebook path only asks here and
    // continues in handleReceivedCurrentUserInformation; any other login option does nothing.
    if (loginOption_ == kLoginGuest) {
        GuestManager& convidado = GuestManager::sharedGuestManager();
        // Without a guest id the user gets an empty one, which trySyncAllGames refuses, so no
        // synchronisation starts.
        setCurrentUser(User(convidado.getGuestId().value_or(""), convidado.getGuestName()));
        actionAfterGotUser();
    } else if (loginOption_ == kLoginFacebook) {
        readHook<MultiplayerFlowHook>()->showLoading("Checking with facebook");
        ZulFacebookManager::getInstance().requestCurrentUserInformationWithPicture(false, this);
    }
}

void GameLevelManager::handleReceivedCurrentUserInformation(const std::optional<ZulFacebookUser>& user) {
    // When no user arrives, the previous current user stays and only the loading notice is taken
    // down.
    if (user) {
        setCurrentUser(User(user->facebookId, user->name.value_or("")));
        if (!user->facebookId.empty()) actionAfterGotUser();
    }
    readHook<MultiplayerFlowHook>()->dismissLoading();
}

void GameLevelManager::actionAfterGotUser() {
    trySyncAllGames();
    const auto eu = currentUser();
    if (const auto token = MultiplayerGameState::pushToken(); token && eu)
        sincronizador().sendPushNotificationToken(eu->getUserId(), eu->getName(), *token);
}

void GameLevelManager::sendPushNotificationToken(const std::optional<std::string>& token) {
    if (!token) return;
    // The signed-in player has priority; the guest's id is used only when there is no current
    // user, and without either the token is not sent.
    if (const auto eu = currentUser()) {
        sincronizador().sendPushNotificationToken(eu->getUserId(), eu->getName(), *token);
        return;
    }
    GuestManager& convidado = GuestManager::sharedGuestManager();
    if (const auto& id = convidado.getGuestId())
        sincronizador().sendPushNotificationToken(*id, convidado.getGuestName(), *token);
}

void GameLevelManager::registerPushNotifications() {
    MultiplayerConfiguration& configuracao = MultiplayerConfiguration::sharedMultiplayerConfiguration();
    // The system is asked for permission once. Later calls, such as the one after each run, only
    // send the token again if there is one.
    if (configuracao.hasAskedForToken()) {
        if (const auto token = MultiplayerGameState::pushToken()) sendPushNotificationToken(*token);
        return;
    }
    PerformanceMeasure m("registerForRemoteNotificationTypes");
    platform::PushRegistration::registerForRemoteNotificationTypes(
        platform::kRemoteNotificationAlert | platform::kRemoteNotificationBadge | platform::kRemoteNotificationSound);
    // Saved at once, so that the question is not repeated after a restart.
    configuracao.setHasAskedForToken(true);
    configuracao.save();
}

void GameLevelManager::logout() {
    if (const auto eu = currentUser()) {
        // The synchroniser needs the user id for both calls, so they come before currentUser_ is
        // reset. userLock_ is taken only after them and is released at the end of this block,
        // before the list is cleared.
        sincronizador().logout(eu->getUserId());
        if (const auto token = MultiplayerGameState::pushToken())
            sincronizador().removePushNotificationToken(eu->getUserId(), *token);
        std::lock_guard trava(userLock_);
        currentUser_.reset();
    }
    clearAllGames();
    GameSyncronizer::clearSynchronizedGameDataAtLeastOneTime();
    // Lowering the flag also makes updateGameList ignore a list still on its way for the player
    // who left.
    isSyncing_ = false;
    isNewUserOfApp_ = false;
    for (const char* conquista : {"kAchivNumberOfFacebookFriends", "kAchivMultiplayerWins", "kAchivWinConsecutiveGames"})
        setAchievementByKey(conquista, 0);
}

// --- Turns ------------------------------------------------------------------------------------------------

void GameLevelManager::recoverAllInformationFromCurrentGame(bool afterResults) {
    const auto jogo = getCurrentGame();
    // No open match is treated like state 3, so the player returns to the main screen.
    const int estado = jogo ? jogo->getCurrentState() : 3;
    if (estado == 1 || estado == 3) {
        // The reminder goes out only after results, and only when both players are Facebook users,
        // since it is sent as a request to the opponent's user id.
        if (afterResults && jogo && jogo->areBothUsersFromFacebook())
            MultiplayerConfiguration::sharedMultiplayerConfiguration().tryToSendRequestToUser(
                jogo->getOtherUser().getUserId(), "It's your turn. Let's find out who is the fastest.");
        readHook<MultiplayerFlowHook>()->callMainController();
        return;
    }
    readHook<MultiplayerFlowHook>()->callNextControllerForCurrentGame();
}

void GameLevelManager::finishedRace(float time, RacePoints points, int moto, const std::optional<std::string>& comments,
                                    bool replaceLast) {
    const auto jogo = getCurrentGame();
    const auto eu = currentUser();
    if (!jogo) return;
    const int vitoriasDoOutro =
        RankingManager::sharedRankingManager().getCachedPlayerWins(jogo->getOtherUser().getUserId(), jogo->getCurrentUserId());
    // Counts against the player only when neither side has points in this match yet and the time
    // is negative, such as -1. It must run before syncSendPointsGame, which receives the match and
    // the new points.
    if (jogo->getMyPoints().empty() && jogo->getOtherUserPoints().empty() && time < 0 && eu)
        PoorPlayerIndicatorManager::sharedPoorPlayerIndicatorManager().increasePoorPlayerCountFor(eu->getUserId());
    if (eu) jogo->setMyUser(&*eu);
    // A negative number of cached wins is not passed on; 1000 is sent in its place. For example,
    // -1 becomes 1000, while 0 stays 0.
    sincronizador().syncSendPointsGame(jogo, time, std::move(points), moto, vitoriasDoOutro < 0 ? 1000 : vitoriasDoOutro,
                                       comments, replaceLast);
    updateWinnings();
    registerPushNotifications();
}

void GameLevelManager::sendFinishedTurn(std::function<void(GameSyncronizer::TurnState)> told) {
    const auto jogo = getCurrentGame();
    const std::string eu = currentUserId();
    // Without an open match or a player nothing is sent, and told is not called from here.
    if (jogo && !eu.empty()) sincronizador().syncSendTurn(eu, jogo->getGameId(), std::move(told));
}

void GameLevelManager::finishedViewingResults() {
    if (const std::string eu = currentUserId(); !eu.empty()) sincronizador().syncSendAllPendingUploadsByUserId(eu);
}

void GameLevelManager::updateComment(const std::string& comment) {
    if (const auto jogo = getCurrentGame()) {
        // The match takes the comment first, because the synchroniser is handed only the match and
        // not the text.
        jogo->updateComment(comment);
        sincronizador().updateCommentsToGame(jogo);
    }
}

void GameLevelManager::deleteGame(std::shared_ptr<MultiplayerGame> game) {
    if (!game) return;
    // Marked inactive before the synchroniser gets it, so that the match it receives already
    // carries the deletion. The parameter is a shared pointer held by value, which keeps the match
    // alive after the list and currentGame_ have let go of it.
    game->setStatus(false);
    sincronizador().syncDeleteGame(game);
    setCurrentGame(nullptr);
    removeGame(game);
    readHook<MultiplayerFlowHook>()->shouldUpdateMainScreen(false);
}

void GameLevelManager::hasPengindUploadForGame(const std::string& gameId, GameSyncronizerPendingUploadDelegate* delegate) {
    // Without a current player the question is not passed on, and the delegate gets no answer from
    // here.
    if (const std::string eu = currentUserId(); !eu.empty()) sincronizador().hasPengindUploadForGame(gameId, eu, delegate);
}
