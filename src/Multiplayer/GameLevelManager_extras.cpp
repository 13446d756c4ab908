// The games manager's new games, game links and short links, nudges, the first-play notice to
// friends, the wins total and the multiplayer achievements (see GameLevelManager.h).
#include <algorithm>

#include "social/ZulFacebookManager.h"
#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "Multiplayer/PoorPlayerIndicatorManager.h"
#include "Multiplayer/RankingManager.h"
#include "Multiplayer/MultiplayerFlowHook.h"
#include "base/SharedHook.h"
#include "Multiplayer/WebLinkToGame.h"
#include "platform/cloud/cloud_signature.h"
#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "progression/Achievement.h"
#include "progression/AchievementsManager.h"
#include "services/analytics/PerformanceManager.h"

namespace {

GameSyncronizer& oSincronizador() { return GameSyncronizer::sharedGameSyncronizer(); }

// With nothing pending under the id the list comes back empty, and the loops of the callers then
// do nothing.
std::vector<std::shared_ptr<Achievement>> pendentes(const char* id) {
    return AchievementsManager::sharedAchievementsManager().getPendingAchievement(id);
}

}  // namespace

// --- New games --------------------------------------------------------------------------------------------

void GameLevelManager::tryToCreateGameWithUser(const User& user, GameCompletion block) {
    // The player may still be signing in when the request comes, so a missing player leads to a
    // few delayed retries before the player sees an error.
    const auto eu = currentUser();
    if (!eu || eu->getUserId().empty()) {
        // The counter is a member because each retry is a fresh call of this method. Four calls
        // without a player schedule another; the fifth resets the counter and shows the message,
        // so a later request gets its full set of retries.
        if (waitsForPlayer_ < 4) {
            ++waitsForPlayer_;
            // Waits 0, 1, 1 and 2 s (the counter times 0.5 s, in whole seconds) for a player,
            // then asks again on the main run loop.
            const int segundos = static_cast<int>(waitsForPlayer_ * 0.5);
            // The user and the block are captured by copy, since the caller's reference may be
            // gone when the timer fires. The bare this holds because the manager is the one
            // instance for the run.
            platform::RunLoop::main().after(segundos, [this, user, block] { tryToCreateGameWithUser(user, block); });
            return;
        }
        waitsForPlayer_ = 0;
        readHook<MultiplayerFlowHook>()->showPopUpWithTitle(
            multiplayerflow::kUserNotLoggedTitle, "Couldn't create the new game because no user is logged. Please login and try again.", true);
        return;
    }
    waitsForPlayer_ = 0;
    if (user.getUserId() == eu->getUserId()) {
        readHook<MultiplayerFlowHook>()->showPopUpWithTitle(multiplayerflow::kRacingYourselfTitle,
                                                            "Do you want to race against yourself? Sorry that can't happen.", true);
        return;
    }
    // The loading notice stays up until finishedTryingToCreateGame or
    // finishedTryingToCreateGameWithError dismisses it.
    readHook<MultiplayerFlowHook>()->showLoading("Creating new game with " + user.getName());
    oSincronizador().tryToCreateGameWithUser(user.getUserId(), user.getName(), eu->getUserId(), std::move(block));
}

// False means that nothing was created, because the list is full or there is no player. True
// covers both the match opened at once and the one only announced.
bool GameLevelManager::createNewGameWith(const std::string& userId, const std::string& name) {
    const int limite = gameListLimit();
    // The limit itself is already too many: with a limit of 100, 99 matches let one more in and
    // 100 are refused.
    if (static_cast<int>(gameList().size()) >= limite) {
        readHook<MultiplayerFlowHook>()->showPopUpWithTitle(
            multiplayerflow::kCannotCreateGameTitle, "You have reached the max number of games. Please delete some to be able to create more.",
            true);
        return false;
    }
    const auto eu = currentUser();
    if (!eu) return false;
    User oponente(userId, name);
    // The match id is derived from the two user ids, the current player's first.
    const std::string gameId = MultiplayerUtils::getTableItemKey(eu->getUserId(), oponente.getUserId());
    int fase = 1, mundo = 1;
    MultiplayerUtils::randomLevel(fase, mundo, gameList(), 0, eu->getUserId(), oponente.getUserId(), nullptr);
    auto turno = std::make_shared<GameTurn>(1, fase, mundo, 0.0f, 0.0f, eu->getUserId(), 0, 0);
    auto jogo = std::make_shared<MultiplayerGame>(gameId, *eu, oponente, turno, nullptr, true, 0, 0, true, 1, 0);
    {
        // The block ends before the synchroniser and the flow are called, so the list lock is not
        // held during those calls. The match goes to the end of the list, which is why the sorted
        // mark is cleared with it.
        std::lock_guard trava(listLock_);
        gameList_.push_back(jogo);
        isSorted_ = false;
    }
    oSincronizador().syncCreateGame(jogo);
    // A match already open is not displaced: the new one waits in the list and a notice names the
    // opponent. With none open, the new match becomes the current one before the flow is asked to
    // show it.
    if (getCurrentGame()) {
        readHook<MultiplayerFlowHook>()->showPopUpWithTitle(
            "New game", "A new game with " + oponente.getName() + " is available for you on multiplayer.", false, true);
    } else {
        setCurrentGame(jogo);
        readHook<MultiplayerFlowHook>()->shouldCallGameController();
    }
    return true;
}

void GameLevelManager::finishedTryingToCreateGame() { readHook<MultiplayerFlowHook>()->dismissLoading(); }

void GameLevelManager::finishedTryingToCreateGameWithError(const std::string& message) {
    readHook<MultiplayerFlowHook>()->dismissLoading();
    readHook<MultiplayerFlowHook>()->showPopUpWithTitle(multiplayerflow::kCouldNotCreateGameTitle, message, true);
}

// --- Game links and short links -------------------------------------------------------------------------

std::string GameLevelManager::gameLinkFor(const std::string& userId, const std::string& name) {
    // Encoding keeps a name from breaking the query: "A&B" travels as "A%26B" and does not start a
    // new parameter.
    return "vantoro://newgame?id=" + platform::cloudUriEncode(userId) + "&name=" + platform::cloudUriEncode(name);
}

// The delegate gets its answer at once when the short link is known, otherwise from
// responseLocationReceived or errorOnGettingShortUrl. Without a player it hears nothing.
void GameLevelManager::tryToSetLinkToDelegate(GameLevelManagerGetLinkDelegate* delegate) {
    const auto eu = currentUser();
    if (!eu) return;
    const std::string longo = gameLinkFor(eu->getUserId(), eu->getName());
    // The service's answers do not carry the long link, so it is kept here for the callbacks to
    // pair with the short one and for the retries to post again.
    uriLinkToCreateGame_ = longo;
    // Forgets a screen left waiting by an earlier request, so that this request's answer cannot
    // reach it.
    linkDelegate_ = nullptr;
    const auto conhecidos = MultiplayerConfiguration::sharedMultiplayerConfiguration().shortLinkList();
    // The list keeps each short link under its long link.
    if (auto it = conhecidos.find(longo); it != conhecidos.end()) {
        // linkDelegate_ stays null on this path, so the answer to the request below does not call
        // the delegate a second time.
        if (delegate) delegate->setLink(longo, it->second);
    } else {
        linkDelegate_ = delegate;
    }
    // The request goes out even for a known link; its answer then stores the short link again.
    AsyncronousConnection::sharedAsyncronousConnection().httpRequestPost(shortLinkServiceURL(), longo, this);
}

void GameLevelManager::responseLocationReceived(const std::string& location) {
    // An unusable address counts as a failure and goes through the same retries as no answer.
    if (!MultiplayerUtils::isValidUrl(location) || !uriLinkToCreateGame_) {
        errorOnGettingShortUrl();
        return;
    }
    shortLinkFailures_ = 0;
    if (linkDelegate_) linkDelegate_->setLink(*uriLinkToCreateGame_, location);
    // The pointer is not owned, so it is dropped as soon as the link is delivered and no later
    // answer uses it.
    linkDelegate_ = nullptr;
    MultiplayerConfiguration::sharedMultiplayerConfiguration().setShortUrl(location, *uriLinkToCreateGame_);  // saved at once
}

// Each failure posts the long link again until the counter reaches 5. From 0, failures one to five
// each retry, and the sixth resets the counter and stops: six requests in all.
void GameLevelManager::errorOnGettingShortUrl() {
    if (shortLinkFailures_ > 4) {
        shortLinkFailures_ = 0;
        return;
    }
    // Only the first failure hands over the long link alone, so the screen need not wait for the
    // retries. The delegate stays registered, so a retry that succeeds calls setLink again with
    // the short link.
    if (shortLinkFailures_ == 0 && linkDelegate_ && uriLinkToCreateGame_) linkDelegate_->setLink(*uriLinkToCreateGame_, std::nullopt);
    ++shortLinkFailures_;
    if (uriLinkToCreateGame_)
        AsyncronousConnection::sharedAsyncronousConnection().httpRequestPost(shortLinkServiceURL(), *uriLinkToCreateGame_,
                                                                             this);
}

// --- Nudges and the first-play notice -------------------------------------------------------------------

void GameLevelManager::sendNudgeToOpponent(const User* opponent) {
    PerformanceManager::sharedPerformanceManager().startMeasure("Send Nudge To Oponnent");
    const auto eu = currentUser();
    if (opponent && !opponent->getUserId().empty() && eu) {
        const double agora = platform::Clock::shared().now();
        auto it = oponnentsNudgeList_.find(opponent->getUserId());
        // A first nudge always passes; later ones need a gap of more than 2.0 for the same
        // opponent. After one at 10.0, a nudge at 12.0 is dropped and one at 12.5 is sent.
        if (it == oponnentsNudgeList_.end() || agora - it->second > 2.0) {
            // The time is stored only when a nudge goes out, so dropped attempts do not lengthen
            // the wait.
            oponnentsNudgeList_[opponent->getUserId()] = agora;
            oSincronizador().sendPush(*eu, *opponent, 0);
        }
    }
    PerformanceManager::sharedPerformanceManager().finishMeasure("Send Nudge To Oponnent", true);
}

// Starts a chain of callbacks: handleCheckIfUserExists takes the answer, asks for the friends if
// the player is new, and handleReceivedCurrentUserFriends sends the notices.
void GameLevelManager::sendPushToFriendsTellingItIsTheFirstTimePlaying() {
    const std::string eu = currentUserId();
    if (eu.empty() || MultiplayerConfiguration::sharedMultiplayerConfiguration().checkIfHasSendNotificationToFriends(eu))
        return;
    oSincronizador().checkIfUserExists(eu, this);
}

void GameLevelManager::handleCheckIfUserExists(bool exists, const std::optional<SyncError>& error) {
    // An error with exists false matches neither branch: nothing is sent or recorded, and a later
    // call can ask again.
    if (!error && !exists) {
        // Set before the request, because handleReceivedCurrentUserFriends reads it to tell this
        // delivery from an ordinary one.
        isNewUserOfApp_ = true;
        ZulFacebookManager::getInstance().requestCurrentUserFriendsThatHaveTheAppWithPictures(false, this);
        return;
    }
    if (exists) {
        const std::string eu = currentUserId();
        if (!eu.empty()) MultiplayerConfiguration::sharedMultiplayerConfiguration().setHasCheckNotificationForUserId(eu);
    }
}

void GameLevelManager::handleReceivedCurrentUserFriends(const ZulFacebookUsers& friends) {
    {
        std::lock_guard trava(friendsLock_);
        std::vector<std::string> ids;
        for (const auto& [id, amigo] : friends) ids.push_back(id);
        // The cache is replaced whole, not merged, so someone missing from the new delivery is no
        // longer in it.
        friendsIdCached_ = std::move(ids);
    }
    isSorted_ = false;
    if (isNewUserOfApp_) {
        sendPushNotificationAlertingFriendsThatStartedPlaying(friends);
        // Cleared after the notices, so later friend deliveries only refresh the cache.
        isNewUserOfApp_ = false;
    }
}

void GameLevelManager::sendPushNotificationAlertingFriendsThatStartedPlaying(const ZulFacebookUsers& friends) {
    const auto eu = currentUser();
    if (!eu) return;
    for (const auto& [id, amigo] : friends) {
        const User usuario(amigo.facebookId, amigo.name);
        bool temJogo = false;
        {
            // The lock is taken anew for each friend and released before the push, so no push is
            // sent while the list is held.
            std::lock_guard trava(listLock_);
            temJogo = std::any_of(gameList_.begin(), gameList_.end(), [&](const auto& j) {
                return j && j->getOtherUser().getUserId() == usuario.getUserId();
            });
        }
        // A friend who already has a match with the player gets no notice.
        if (!temJogo) oSincronizador().sendPush(*eu, usuario, 2);
    }
    // Reached with an empty friend map too, so the check is recorded even when nobody was
    // notified.
    MultiplayerConfiguration::sharedMultiplayerConfiguration().setHasCheckNotificationForUserId(eu->getUserId());
}

// --- Wins total and achievements ------------------------------------------------------------------------

void GameLevelManager::updateWinnings() {
    PerformanceManager::sharedPerformanceManager().startMeasure("updateWinnings");
    int soma = 0;
    {
        std::lock_guard trava(listLock_);
        for (const auto& jogo : gameList_)
            if (jogo) soma += jogo->getMyWins();
    }
    const std::string eu = currentUserId();
    const int apagadas = eu.empty() ? 0 : PoorPlayerIndicatorManager::sharedPoorPlayerIndicatorManager().getWinsErasedForUser(eu);
    // The larger of the list's sum and the stored total counts, not both, and the erased wins come
    // on top. With 12 in the list, 15 stored and 3 erased the total is max(12, 15) + 3 = 18.
    const int total = std::max(soma, totalWinsOffline_.load()) + apagadas;
    // The total is set, not added, so running this again does not count wins twice. Without a
    // player the achievements are still set, but the ranking is left alone.
    for (const auto& conquista : pendentes("kAchivMultiplayerWins")) conquista->setNumber(total);
    if (!eu.empty()) RankingManager::sharedRankingManager().updateRankingForId(eu, total);
    PerformanceManager::sharedPerformanceManager().finishMeasure("updateWinnings", true);
}

void GameLevelManager::updateFacebookFriendsAchievement() {
    // A negative count from the flow is stored as 0.
    setAchievementByKey("kAchivNumberOfFacebookFriends",
                        std::max(0, readHook<MultiplayerFlowHook>()->numberOfFriendsPlayingWith()));
}

void GameLevelManager::setAchievementByKey(const std::string& achievementId, int value) {
    std::lock_guard trava(listLock_);
    for (const auto& conquista : pendentes(achievementId.c_str())) conquista->setNumber(value);
}

void GameLevelManager::addOneToAllAchivements(const std::vector<std::shared_ptr<Achievement>>& achievements) {
    for (const auto& conquista : achievements)
        if (conquista) conquista->addNumber();
}

bool GameLevelManager::checkIfHasWonMinorTurn(const MultiplayerGame& game) const {
    if (!game.minorTurn) return false;
    const float meu = game.minorTurn->getMyTime(game.isUserCreator);
    const float outro = game.minorTurn->getOtherTime(game.isUserCreator);
    // A time of 0 or less means no time. 41.2 against 43.0 wins, and so does 41.2 against 0; equal
    // times do not win, nor does a player without a time of his own.
    return (meu > 0 && outro <= 0) || (meu > 0 && outro > 0 && meu < outro);
}

// Both callers pass the opponent's getOtherMoto value as otherPenguin, and that is what the table
// below is matched against.
void GameLevelManager::updateAchievements(bool won, int otherPenguin) {
    const auto seguidas = pendentes("kAchivWinConsecutiveGames");
    if (!seguidas.empty()) {
        if (won)
            addOneToAllAchivements(seguidas);
        else
            for (const auto& conquista : seguidas) conquista->setNumber(0);
    }
    if (!won) return;
    static const std::pair<int, const char*> kVencidos[] = {{2, "kAchivBeatSuperBike"},  {7, "kAchivBeatBronzeBike"},
                                                          {8, "kAchivBeatNinjaBike"},  {10, "kAchivBeatCopBike"},
                                                          {11, "kAchivBeatSilverBike"}, {13, "kAchivBeatGhostBike"}};
    // The numbers in the table are all different, so at most one row matches; a value not listed,
    // such as 5, adds nothing.
    for (const auto& [pinguim, id] : kVencidos)
        if (pinguim == otherPenguin) addOneToAllAchivements(pendentes(id));
}

void GameLevelManager::updateAchievementsFinishedViewingResults() {
    const auto jogo = getCurrentGame();
    if (!jogo || !jogo->minorTurn) return;
    const int turno = jogo->minorTurn->turn;
    MultiplayerConfiguration& configuracao = MultiplayerConfiguration::sharedMultiplayerConfiguration();
    // Match id and turn together mark a race as counted, so opening the same results again changes
    // no achievement.
    if (configuracao.hasRaceAlreadyBeenConsideredForAchievements(jogo->getGameId(), turno)) return;
    configuracao.insertRaceToBeConsideredInAchievements(jogo->getGameId(), turno);
    updateAchievements(checkIfHasWonMinorTurn(*jogo), static_cast<int>(jogo->minorTurn->getOtherMoto(jogo->isUserCreator)));
}

void GameLevelManager::updateAchievementsWhenFinishedRace() {
    const auto jogo = getCurrentGame();
    if (!jogo || !jogo->minorTurn) return;
    const GameTurn* novo = jogo->biggerTurn.get();
    const GameTurn* velho = jogo->minorTurn.get();
    const bool novoVazio = !novo || (novo->creatorPoints.empty() && novo->oponnentPoints.empty());
    // Goes on only when the race has just completed the older turn: both players have points there
    // and the newer turn is missing or has none.
    if (!novoVazio || velho->creatorPoints.empty() || velho->oponnentPoints.empty()) return;
    MultiplayerConfiguration::sharedMultiplayerConfiguration().removeRaceToBeConsideredInAchievements(jogo->getGameId());
    updateAchievements(checkIfHasWonMinorTurn(*jogo), static_cast<int>(velho->getOtherMoto(jogo->isUserCreator)));
}

void GameLevelManager::updateAchievementSendSMSorEmailWithFriends(const std::optional<ZulFacebookUsers>& friends) {
    const auto jogo = getCurrentGame();
    if (!jogo || !jogo->minorTurn) return;
    const GameTurn* novo = jogo->biggerTurn.get();
    const GameTurn* velho = jogo->minorTurn.get();
    const bool novoVazio = !novo || (novo->creatorPoints.empty() && novo->oponnentPoints.empty());
    // The moment sought is the opponent having raced the older turn while the player has not, with
    // no points in the newer turn.
    if (!novoVazio || velho->getOtherUserPoints(jogo->isUserCreator).empty() ||
        !velho->getMyPoints(jogo->isUserCreator).empty())
        return;
    MultiplayerConfiguration& configuracao = MultiplayerConfiguration::sharedMultiplayerConfiguration();
    const auto comFacebook = pendentes("kAchivCreateGameWithFacebook");
    // Facebook is tried first, then SMS, then email, and the first that qualifies ends the method,
    // so one match raises at most one kind. If any condition here fails, the next kind is tried.
    if (!comFacebook.empty() && friends && friends->count(jogo->getOtherUser().getUserId()) &&
        configuracao.hasPendingFBAchievementCount()) {
        addOneToAllAchivements(comFacebook);
        return;
    }
    const auto porSMS = pendentes("kAchivCreateGameWithSMS");
    if (!porSMS.empty() && configuracao.hasPendingSMSAchievementCount()) {
        addOneToAllAchivements(porSMS);
        return;
    }
    const auto porEmail = pendentes("kAchivCreateGameWithEmail");
    if (!porEmail.empty() && configuracao.hasPendingEmailAchievementCount()) addOneToAllAchivements(porEmail);
}
