// The game synchroniser (see GameSyncronizer.h): requests as operations on the two named queues.
#include "Multiplayer/GameSyncronizer.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "Multiplayer/AmazonClientManager.h"
#include "Multiplayer/DynamoResult.h"
#include "Multiplayer/DynamoUserDao.h"
#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/GameSessionLogic.h"
#include "Multiplayer/GameThreadManager.h"
#include "Multiplayer/MultiplayerDBManager.h"
#include "Multiplayer/PoorPlayerIndicatorManager.h"
#include "Multiplayer/SQSUtilities.h"
#include "Multiplayer/MultiplayerFlowHook.h"
#include "base/SharedHook.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/device/settings.h"
#include "services/analytics/PerformanceManager.h"

namespace {

// Atomic because queue operations set it while checkIfSynchronizedGameDataAtLeastOneTime and
// clearSynchronizedGameDataAtLeastOneTime can be called from another thread.
std::atomic<bool>& entregouGuardados() {
    static std::atomic<bool> flag{false};
    return flag;
}

GameThreadManager& filas() { return GameThreadManager::sharedGameThreadManager(); }

// Adds the block to the general queue. The returned operation can be ignored, as most callers do,
// or used to make other work depend on it.
std::shared_ptr<GameOperation> noGeral(std::function<void()> bloco) {
    return filas().addBlock(std::move(bloco), GameSyncronizer::kOperationQueueId);
}
// The same for the send-points queue. syncSendPointsGame and the upload requests keep the returned
// operation and pass it to addDependencyFrom, so that work waiting on the general queue comes
// after it.
std::shared_ptr<GameOperation> noDePontos(std::function<void()> bloco) {
    return filas().addBlock(std::move(bloco), GameSyncronizer::kOperationQueueToSendPointsId);
}

// The main run loop of the request, for its answer.
platform::RunLoop::Handle principal() { return platform::RunLoop::main().handle(); }

MultiplayerDBManager& bancoLocal() { return MultiplayerDBManager::sharedMultiplayerDBManager(); }
GameSessionLogic& logica() { return GameSessionLogic::sharedGameSessionLogic(); }

// Waiting writes sent again (main thread only): the user whose writes wait, the pause before the
// next try and its timer, on the run loop they were scheduled on.
struct Resend {
    // Compared by address, not followed: a main run loop other than this one means the rest of the
    // record belongs to an earlier loop and must be discarded.
    const platform::RunLoop* loop = nullptr;
    std::string usuario;
    // Zero means no pause has been used since the last empty queue, so the next wait takes the
    // first pause instead of doubling.
    double pausa = 0;
    std::shared_ptr<platform::Timer> timer;
    // How many wait, and what the last upload's failures met.
    size_t esperando = 0;
    // May come from an earlier upload than the last one: while writes still wait, an upload that
    // reports no failure leaves the previous answer in place.
    std::optional<dynamo_result::FailureSeen> resposta;
};
// Allocated once and not deleted, so the timer and strings are not destroyed among the other
// statics at program exit.
Resend& reenvio() {
    static auto* r = new Resend();
    return *r;
}

// The watched turn (syncSendTurn), reached from both queues under its lock: whose, of which
// match, and who hears of it on which run loop. Whether it still waits or was sent is read from
// the queue after each upload; that it was lost is told where its write is dropped.
struct Watch {
    std::string usuario;
    std::string jogo;
    std::function<void(GameSyncronizer::TurnState)> conta;
    // Taken when syncSendTurn was called, so every state of this turn is posted to that same run
    // loop, even after uploads requested by the resend timer.
    platform::RunLoop::Handle volta;
};
// There is a single slot: watching another turn replaces the earlier watch, and later uploads no
// longer report to its callback.
struct Watching {
    std::mutex trava;
    std::optional<Watch> turno;
};
Watching& theWatch() {
    static auto* v = new Watching();
    return *v;
}

// Under the lock: the watched turn's state told; the watch ends once the turn was sent or lost.
void tellTheTurn(GameSyncronizer::TurnState state) {
    // Callers must have checked that a turn is watched, since the optional is dereferenced without
    // a test.
    std::optional<Watch>& turno = theWatch().turno;
    // The callback is copied into the posted block. It therefore runs without the lock, and it
    // survives the reset below, which destroys the watch's own copy.
    turno->volta.post([conta = turno->conta, state] { conta(state); });
    if (state != GameSyncronizer::TurnState::Waiting) turno.reset();
}

// The write of the match `gameId` was dropped unsent (given up, or a change the cloud's match
// had moved past): a watched turn of that match is lost.
void turnLost(const std::string& gameId) {
    std::lock_guard trava(theWatch().trava);
    // The match id alone decides here; the watched user is not compared. Once the watch is reset,
    // a second report for the same match finds nothing and is silent.
    if (theWatch().turno && theWatch().turno->jogo == gameId) tellTheTurn(GameSyncronizer::TurnState::Lost);
}

// After an upload of `userId`'s queue, which now holds `pending`: the watched turn waits while
// a write of its match is there; otherwise it was sent (the watch began after the turn was
// queued, so a write of the match missing from the queue has left it).
void tellWatchedTurn(const std::string& userId, const PendingRequests& pending) {
    std::lock_guard trava(theWatch().trava);
    const std::optional<Watch>& turno = theWatch().turno;
    // An upload of another player's queue says nothing about this turn. An empty userId must stop
    // here too: its list is empty because the database was not asked, and would otherwise pass for
    // a sent turn.
    if (!turno || userId.empty() || turno->usuario != userId) return;
    const bool waits = std::any_of(pending.begin(), pending.end(),
                                   [&](const auto& write) { return write && write->hashKey == turno->jogo; });
    // Sent is concluded from absence alone. A write dropped unsent must therefore go through
    // turnLost before this check runs, because that ends the watch; otherwise the missing write
    // would be told as sent.
    tellTheTurn(waits ? GameSyncronizer::TurnState::Waiting : GameSyncronizer::TurnState::Sent);
}

}  // namespace

// Works in two halves. On the queue it reads what is still stored and which failure the upload
// met; on the run loop of `volta` it updates the Resend record, which has no lock and so must be
// touched only there. Call it straight after the upload, on the same thread.
void GameSyncronizer::resendLaterIfWaiting(const std::string& userId, const platform::RunLoop::Handle& volta) {
    // An empty userId counts as nothing waiting. The posted half then also cancels a timer left by
    // the previous player.
    const PendingRequests pending =
        userId.empty() ? PendingRequests{} : bancoLocal().selectAllPendingUploadsByUserId(userId);
    tellWatchedTurn(userId, pending);
    const size_t esperando = pending.size();
    // What the writes left waiting met in the upload just made on this queue.
    const std::optional<dynamo_result::FailureSeen> resposta =
        esperando > 0 ? dynamo_result::lastFailureSeen() : std::nullopt;
    // Capturing `this` is sound because the singleton is not deleted. The count and answer travel
    // by value, so the posted block does not read the database or the queue's last failure.
    volta.post([this, userId, esperando, resposta] {
        Resend& r = reenvio();
        // A new main run loop or another player starts from a blank record, so one player's pause,
        // count and answer are not carried over to the next. The old timer is invalidated before
        // its pointer is dropped.
        if (r.loop != &platform::RunLoop::main() || r.usuario != userId) {
            if (r.timer) r.timer->invalidate();
            r = Resend{};
            r.loop = &platform::RunLoop::main();
            r.usuario = userId;
        }
        r.esperando = esperando;
        // An empty queue clears the answer; a failure replaces it. With writes waiting and no new
        // failure, the last known answer stays for waitingWrites to show.
        if (resposta || esperando == 0) r.resposta = resposta;
        if (esperando == 0) {
            // All sent: the next wait starts again from the shortest pause.
            if (r.timer) r.timer->invalidate();
            r.timer.reset();
            r.pausa = 0;
            return;
        }
        // Without this return, several uploads ending during one wait would each double the pause
        // and start another timer. With a 4-second try due, they leave it at 4.
        if (r.timer && r.timer->isValid()) return;  // a try is already due
        const auto [primeira, maior] = resendPauses();
        // With the default settings the pauses run 1, 2, 4, 8, 16, 32, then 60, because 64 is cut
        // to the longest, and stay at 60 until the queue empties.
        r.pausa = r.pausa <= 0 ? primeira : std::min(r.pausa * 2, maior);
        // Closes the cycle: the timer queues an upload, sendQueue ends in resendLaterIfWaiting,
        // and that sets the next timer. If another player is signed in by then, no upload is
        // queued and the cycle ends here.
        r.timer = platform::RunLoop::main().after(r.pausa, [this, userId] {
            // Only while that player is still the one signed in.
            const auto eu = GameLevelManager::sharedGameLevelManager().currentUser();
            if (eu && eu->getUserId() == userId) syncSendAllPendingUploadsByUserId(userId);
        });
    });
}

std::pair<double, double> GameSyncronizer::resendPauses() {
    // Settings may shorten them (a test of a long outage); never to a busy loop.
    const platform::Settings& ajustes = platform::Settings::shared();
    // The floor also keeps the first pause above zero, which resendLaterIfWaiting relies on: it
    // reads a pause of zero as none used yet. A setting of 0 gives 0.05 seconds.
    const double primeira = std::max(0.05, ajustes.number("cloudResendFirstPauseSeconds", kFirstResendPause));
    // The longest pause is raised to the first when set below it. Settings of 5 and 2 give {5, 5},
    // so doubling never shortens the wait.
    return {primeira, std::max(primeira, ajustes.number("cloudResendLongestPauseSeconds", kLongestResendPause))};
}

std::optional<GameSyncronizer::WaitingWrites> GameSyncronizer::waitingWrites() {
    const Resend& r = reenvio();
    // A record made under an earlier main run loop counts as nothing waiting, although it is not
    // cleared until the next upload reports.
    if (r.loop != &platform::RunLoop::main() || r.esperando == 0) return std::nullopt;
    WaitingWrites waiting{r.esperando};
    if (r.resposta) waiting.lastAnswer = {r.resposta->answer, r.resposta->answered, r.resposta->operation};
    return waiting;
}

double GameSyncronizer::nextResendPause() {
    const Resend& r = reenvio();
    // Gives the full length of the pause that is running, not the time left of it.
    return r.timer && r.timer->isValid() ? r.pausa : 0;
}

GameSyncronizer& GameSyncronizer::sharedGameSyncronizer() {
    // Built on first use and not deleted, because queued operations, posted blocks and the resend
    // timer hold a bare pointer to it.
    static auto* synchroniser = new GameSyncronizer();
    return *synchroniser;
}

// Runs inside the first sharedGameSyncronizer call, so the queue setting is in place before a
// request made through the singleton can add work there.
GameSyncronizer::GameSyncronizer() { filas().setCanSuspendThread(false, kOperationQueueToSendPointsId); }

bool GameSyncronizer::checkIfSynchronizedGameDataAtLeastOneTime() { return entregouGuardados(); }
// After this, the next syncAllGames hands the stored matches to its delegate again before it asks
// the cloud.
void GameSyncronizer::clearSynchronizedGameDataAtLeastOneTime() { entregouGuardados() = false; }

int GameSyncronizer::batchSize(int opponents) {
    // The division is cut down to a whole number before the limits apply: 57 opponents give 5, 30
    // give 3 and so 4, 400 give 40 and so 25.
    const int tamanho = static_cast<int>(opponents / 10.0);
    return tamanho < 4 ? 4 : (tamanho > 25 ? 25 : tamanho);
}

void GameSyncronizer::waitUntilIdle() {
    GameThreadUnit& geral = filas().getOperationById(kOperationQueueId);
    GameThreadUnit& pontos = filas().getOperationById(kOperationQueueToSendPointsId);
    // Work on one queue may add work to the other: settle until both stay idle.
    for (int vezes = 0; vezes < 2; ++vezes) {
        pontos.waitUntilAllOperationsAreFinished();
        geral.waitUntilAllOperationsAreFinished();
    }
}

// --- Full synchronisation ---------------------------------------------------------------------------

void GameSyncronizer::syncAllGames(const std::string& userId, GameLevelManagerReceiveGameDelegate* delegate) {
    PerformanceMeasure fora("SyncAllGames (Outside thread)");
    // Finished at the end of the first queued operation, so it includes the time spent waiting in
    // the queue but not the batches, which run afterwards.
    PerformanceManager::sharedPerformanceManager().startMeasure("SyncAllGames");
    // This operation does the stored matches, the opponents and the upload, and queues the batches
    // and a closing update from inside itself. On a serial queue those run after it ends, in the
    // order they were added.
    noGeral([this, userId, delegate, volta = principal()] {
        // Stored matches are handed out before the first cloud call, so the delegate has something
        // to show even when the cloud is slow or away. Later synchronisations skip this until the
        // flag is cleared.
        if (!entregouGuardados()) {
            PerformanceMeasure m("Getting All Games From DB");
            const GameList guardados = bancoLocal().selectAllMultiplayerGamesUserId(userId);
            if (!guardados.empty()) {
                PerformanceMeasure e("Sending Games from DB to Delegate");
                for (const auto& jogo : guardados) delegate->handleReceiveGame(jogo, userId);
                entregouGuardados() = true;
                delegate->handleUpdateInterface(0, 0, userId);
            }
        }
        const auto oponentes = [&] {
            PerformanceMeasure m("Getting oponnent Ids (SyncAllGames)");
            return DynamoUserDao::findOpponentIds(userId);
        }();
        // No list is different from an empty list. Without one, nothing is removed from the
        // database or the delegate and no batch is queued; the delegate is just told that the
        // synchronisation finished.
        if (!oponentes) {
            delegate->handleFinishedSyncingForUserId(userId);
        } else {
            {
                PerformanceMeasure m("Sync all games: inside oponnentsIds{}");
                // The database and the delegate are pruned with the same list, so both keep
                // matches with the same opponents.
                bancoLocal().deleteMultiplayerGamesNotIn(*oponentes, userId);
                delegate->handleRemoveGamesWithoutOponnent(*oponentes);
                delegate->handleUpdateInterface(0, 0, userId);
            }
            {
                PerformanceMeasure m("Sync all games: uploadAllGamesINDB");
                // Waiting writes go up before the batches read the matches, so that a turn sent
                // here can already be part of what they read.
                logica().uploadAllGamesInDBByUserId(userId, this);
            }
            PerformanceMeasure m("Sync all games: starting while");
            const int n = static_cast<int>(oponentes->size());
            const int tamanho = batchSize(n);
            auto vitorias = std::make_shared<int>(0);  // shared by the batches, which run one after another
            // With 57 opponents and batches of 5 the ranges are 0 to 5, 5 to 10 and so on, and the
            // twelfth is 55 to 57. Each batch is its own operation and owns its slice of the ids,
            // as the list itself ends with this operation.
            for (int inicio = 0; inicio < n; inicio += tamanho) {
                const int fim = std::min(n, inicio + tamanho);
                std::vector<std::string> lote(oponentes->begin() + inicio, oponentes->begin() + fim);
                noGeral([userId, delegate, lote = std::move(lote), fim, n, vitorias]() mutable {
                    for (const auto& jogo : logica().getGamesOfUser(userId, lote)) {
                        *vitorias += jogo->getMyWins();
                        delegate->handleReceiveGame(jogo, userId);
                    }
                    delegate->handleUpdateInterface(fim, n, userId);
                    // Only the last batch reaches `n`, and by then the earlier ones have added
                    // their wins to the shared total.
                    if (fim >= n) {
                        delegate->handleTotalWins(*vitorias);
                        delegate->handleFinishedSyncingForUserId(userId);
                    }
                });
            }
            // With no opponents the loop queues no batch, so the finish must be told here or the
            // delegate would wait for it.
            if (n == 0) delegate->handleFinishedSyncingForUserId(userId);
        }
        resendLaterIfWaiting(userId, volta);
        PerformanceManager::sharedPerformanceManager().finishMeasure("SyncAllGames", true);
        // Queued after the batches, so it runs behind them. It sets the flag also when the
        // database held no match or the opponent list did not come.
        noGeral([delegate, userId] {
            entregouGuardados() = true;
            delegate->handleUpdateInterface(0, 0, userId);
        });
    });
}

// --- A match's changes ------------------------------------------------------------------------------

void GameSyncronizer::syncDeleteGame(std::shared_ptr<MultiplayerGame> game) {
    if (!game) return;
    PerformanceMeasure fora("syncDeleteGame (outside thread)");
    // Copied on the calling thread, so what happens to the match after this call does not change
    // what the operation deletes.
    auto instantaneo = game->copiaInteira();
    noGeral([this, instantaneo, volta = principal()] {
        PerformanceMeasure m("syncDeleteGame");
        PoorPlayerIndicatorManager& indicadores = PoorPlayerIndicatorManager::sharedPoorPlayerIndicatorManager();
        // Both sides are recorded, each under its own user id: the player's wins under the current
        // user, the opponent's under the other user.
        indicadores.addWinsErased(instantaneo->getMyWins(), instantaneo->getCurrentUserId());
        indicadores.addWinsErased(instantaneo->getOpponnentWins(), instantaneo->getOtherUser().getUserId());
        logica().deleteGame(*instantaneo, this);
        resendLaterIfWaiting(instantaneo->getCurrentUserId(), volta);
    });
}

// The order matters: the race result is applied to the match first, then the copy is taken, so the
// stored turn includes it. Two operations follow on the send-points queue, one for the games
// manager and one for storage. This method asks for no upload; syncSendTurn or
// syncSendAllPendingUploadsByUserId does that.
void GameSyncronizer::syncSendPointsGame(std::shared_ptr<MultiplayerGame> game, float bestTime, RacePoints points, int moto,
                                         int otherVictories, const std::optional<std::string>& userComments,
                                         bool replaceLast) {
    if (!game) return;
    PerformanceMeasure fora("syncSendPointsGame (outside thread)");
    // The win rule and the next turn, here on the calling thread.
    game->finishedRace(bestTime, std::move(points), moto, userComments, replaceLast);
    game->adjustGameWithGameList(GameLevelManager::sharedGameLevelManager().gameList(), otherVictories);
    // The queues get a snapshot: the match itself stays the main thread's.
    auto instantaneo = game->copiaInteira();
    // Captures the match itself and not the copy, so the games manager ends up holding the same
    // object the caller has.
    noDePontos([game] {
        GameLevelManager& jogos = GameLevelManager::sharedGameLevelManager();
        jogos.replaceGame(game);
        jogos.updateMainScreen();
    });
    auto guarda = noDePontos([instantaneo, replaceLast, volta = principal()] {
        PerformanceMeasure m("syncSendPointsGame");
        // Starts as false so that an exception counts as not stored, just like a false result, and
        // leads to the same message to the player.
        bool guardada = false;
        try {
            guardada = logica().updateGame(*instantaneo, replaceLast);
        } catch (const std::exception& falha) {
            AmazonClientManager::exceptionHappened(falha);
        }
        // A turn the device could not store is never shown as sent: the player hears of it.
        if (!guardada)
            volta.post([outro = instantaneo->getOtherUser().getName()] {
                readHook<MultiplayerFlowHook>()->turnNotSaved(outro);
            });
    });
    // The operation that replaces the match was added earlier to the same serial queue, so general
    // work that waits for this one comes after both.
    filas().addDependencyFrom(guarda, kOperationQueueId);
}

// Also what the resend timer calls. Being on the send-points queue, the upload comes after turns
// whose storing was queued earlier.
void GameSyncronizer::syncSendAllPendingUploadsByUserId(const std::string& userId) {
    auto envio = noDePontos([this, userId, volta = principal()] { sendQueue(userId, volta); });
    filas().addDependencyFrom(envio, kOperationQueueId);
}

void GameSyncronizer::syncSendTurn(const std::string& userId, const std::string& gameId,
                                   std::function<void(TurnState)> told) {
    // On the send-points queue, after the operation that queued the turn's write.
    auto envio = noDePontos([this, userId, gameId, told = std::move(told), volta = principal()] {
        {
            // The watch is set inside the operation, not at the call. Set earlier, an upload
            // already in the queue could finish before the turn's write was stored, find no such
            // write and tell it as sent.
            std::lock_guard trava(theWatch().trava);
            theWatch().turno = Watch{userId, gameId, told, volta};
        }
        // Must stay outside the block above: the upload can reach turnLost, and tellWatchedTurn
        // follows it. Both take the same lock, and a std::mutex locked twice by one thread would
        // deadlock.
        sendQueue(userId, volta);
    });
    filas().addDependencyFrom(envio, kOperationQueueId);
}

void GameSyncronizer::sendQueue(const std::string& userId, const platform::RunLoop::Handle& volta) {
    try {
        // `this` goes along as the push service, through which gameChangedInCloud and turnNotSent
        // report. An exception is caught so that the steps below still run; without them no
        // further try would be scheduled and the watched turn would hear nothing.
        logica().uploadAllGamesInDBByUserId(userId, this);
    } catch (const std::exception& falha) {
        AmazonClientManager::exceptionHappened(falha);
    }
    resendLaterIfWaiting(userId, volta);
    GameLevelManager::sharedGameLevelManager().updateMainScreen();
}

void GameSyncronizer::syncCreateGame(std::shared_ptr<MultiplayerGame> game) {
    if (!game) return;
    PerformanceMeasure fora("syncCreateGame (outside thread)");
    auto instantaneo = game->copiaInteira();
    // On the send-points queue, so a turn raced in the new match and queued later is stored after
    // the creation.
    noDePontos([this, instantaneo, volta = principal()] {
        PerformanceMeasure m("syncCreateGame");
        logica().createGame(*instantaneo, this);
        resendLaterIfWaiting(instantaneo->getCurrentUserId(), volta);
    });
}

void GameSyncronizer::updateCommentsToGame(std::shared_ptr<MultiplayerGame> game) {
    if (!game) return;
    auto instantaneo = game->copiaInteira();
    // Runs behind turns queued earlier on the same queue. The device's copy is written first, then
    // the comments are passed on with this object as push service.
    noDePontos([this, instantaneo] {
        bancoLocal().updateMultiplayerGame(*instantaneo);
        logica().updateGameComments(*instantaneo, this);
    });
}

// --- Push tokens and push requests ------------------------------------------------------------------

void GameSyncronizer::sendPushNotificationToken(const std::string& userId, const std::string&, const std::string& token) {
    PerformanceMeasure fora("sendPushNotificationToken (outsideThread)");
    // The strings are copied into the operation, because the request returns before it runs and
    // the caller's references may be gone by then.
    noGeral([userId, token] {
        PerformanceMeasure m("sendPushNotificationToken");
        DynamoUserDao::associateFacebookId(userId, token);
    });
}

void GameSyncronizer::removePushNotificationToken(const std::string& userId, const std::string& token) {
    noGeral([userId, token] { DynamoUserDao::disassociateFacebookId(userId, token); });
}

void GameSyncronizer::sendPush(const User& sender, const User& opponent, int type) {
    PerformanceMeasure fora("sendPush (outside)");
    noGeral([sender, opponent, type] {
        PerformanceMeasure m("sendPush");
        // When no message is made for this pair and type, nothing is sent and nobody is told.
        if (auto mensagem = SQSUtilities::mensagemDePush(&sender, &opponent, type))
            SQSUtilities::sendPushNotification(*mensagem);
    });
}

// With `changeLost` false this just takes the match and refreshes the screen. With it true, the
// watch on that match also ends and the player gets a pop-up. It takes the watch's lock through
// turnLost, so it must not be called with that lock held.
void GameSyncronizer::gameChangedInCloud(const std::string& gameId, std::shared_ptr<MultiplayerGame> game,
                                         bool changeLost) {
    GameLevelManager& jogos = GameLevelManager::sharedGameLevelManager();
    // A null match leaves the games manager's own copy as it is; the pop-up then says "your
    // opponent" in place of a name.
    if (game) jogos.replaceGame(game);
    jogos.updateMainScreen();
    if (!changeLost) return;
    turnLost(gameId);
    const std::string outro = game ? game->getOtherUser().getName() : std::string("your opponent");
    platform::logf("multiplayer: a move in the game with %s could not be kept", outro.c_str());
    platform::RunLoop::main().post([outro] {
        readHook<MultiplayerFlowHook>()->showPopUpWithTitle(
            multiplayerflow::kGameChangedTitle, "The game with " + outro + " changed before your move reached it. Your move could not be kept.",
            true);
    });
}

// Ends the watch itself, because passing false makes gameChangedInCloud return before its own
// turnLost. The same false keeps the other pop-up away, so the player sees one message and not
// two.
void GameSyncronizer::turnNotSent(const std::string& gameId, std::shared_ptr<MultiplayerGame> game,
                                  const std::string& opponentName) {
    turnLost(gameId);
    gameChangedInCloud(gameId, std::move(game), false);
    // The name comes as an argument since the match may be null, and its pointer has been moved
    // away by this point.
    const std::string outro = opponentName.empty() ? std::string("your opponent") : opponentName;
    platform::logf("multiplayer: a turn in the game with %s could not be sent", outro.c_str());
    platform::RunLoop::main().post([outro] {
        // Over a race too (it pauses): the turn is lost unless raced again.
        readHook<MultiplayerFlowHook>()->showPopUpWithTitle(
            multiplayerflow::kTurnNotSentTitle, "Your turn in the game with " + outro + " could not be sent.", true,
            true);
    });
}

void GameSyncronizer::logout(const std::string& userId) {
    // Leaves the flag for handed-out matches alone; clearSynchronizedGameDataAtLeastOneTime resets
    // that separately.
    noGeral([userId] { bancoLocal().expireAllGames(userId); });
}

// --- Questions answered on the main queue -----------------------------------------------------------

void GameSyncronizer::tryToCreateGameWithUser(const std::string& otherUserId, const std::string& name,
                                              const std::string& currentUserId,
                                              std::function<void(const std::optional<SyncError>&)> block) {
    // Read on the calling thread, before queueing, so the answer returns to the run loop that was
    // main at the request and not at the time of the work.
    const auto volta = principal();
    noGeral([volta, otherUserId, name, currentUserId, block] {
        bool existe = false;
        try {
            existe = logica().checkIfUserExists(otherUserId);
        } catch (const std::exception&) {
            // A failed question is treated like an unknown user, so no match is created on a
            // guess. Here checkIfUserExists decides the other way and passes the error on.
            existe = false;
        }
        if (!existe) {
            volta.post([] { GameLevelManager::sharedGameLevelManager().finishedTryingToCreateGameWithError("No user found."); });
            return;
        }
        if (logica().checkIfHasGameWithUser(otherUserId, currentUserId)) {
            volta.post([otherUserId, block] {
                GameLevelManager& jogos = GameLevelManager::sharedGameLevelManager();
                // The match information is recovered only if the games manager could make a match
                // with this opponent current. The completion is told that the match already exists
                // in either case.
                if (jogos.setCurrentGameBasedOnOtherPlayer(otherUserId)) jogos.recoverAllInformationFromCurrentGame(false);
                jogos.finishedTryingToCreateGame();
                if (block) block(SyncError{kAlreadyHasGameError, 0});
            });
            return;
        }
        volta.post([otherUserId, name, block] {
            GameLevelManager& jogos = GameLevelManager::sharedGameLevelManager();
            jogos.createNewGameWith(otherUserId, name);
            jogos.finishedTryingToCreateGame();
            // An empty optional means a new match was created, and it comes after the games
            // manager has finished, so `block` can already use its state.
            if (block) block(std::nullopt);
        });
    });
}

void GameSyncronizer::requestIfUserHasGames(const std::string& userId, GameSyncronizerDelegate* delegate) {
    const auto volta = principal();
    noDePontos([volta, userId, delegate] {
        sendQueuedMoveWrites(userId);  // a move stopped half-way finishes first
        const auto oponentes = DynamoUserDao::findOpponentIds(userId);
        // A list that could not be had gives the same answer as an empty one: no games. The result
        // of sending the move's writes is not used either, so the answer comes even if some
        // remain.
        const bool tem = oponentes && !oponentes->empty();
        volta.post([delegate, tem] {
            if (delegate) delegate->handleUserHasGames(tem);
        });
    });
}

void GameSyncronizer::requestMigrateGuest(const User& guest, const User& facebookUser, GameSyncronizerDelegate* delegate) {
    const auto volta = principal();
    noGeral([volta, guest, facebookUser, delegate] {
        // moveGuestGames works on the thread that calls it, which here is the general queue, so
        // other general work waits until the move ends. Both users are copied for it.
        const bool movido = moveGuestGames(guest, facebookUser);
        volta.post([delegate, movido] {
            if (delegate) delegate->handleFinishedMigratingSucess(movido);
        });
    });
}

void GameSyncronizer::increaseBadPlayerIndicator(const std::string& userId) {
    noGeral([userId] { DynamoUserDao::increasePoorPlayerCount(userId); });
}

void GameSyncronizer::requestUserBadPlayerIndicator(const std::string& userId, GameSyncronizerBadIndicatorDelegate* delegate) {
    const auto volta = principal();
    noGeral([volta, userId, delegate] {
        const int nivel = DynamoUserDao::getPoorPlayerIndicator(userId);
        volta.post([delegate, nivel, userId] {
            // A null delegate is allowed: the question is still put, and the answer is dropped.
            // The other delegate answers in this group behave the same way.
            if (delegate) delegate->handleGotBadIndicator(nivel, userId);
        });
    });
}

void GameSyncronizer::requesIndicator(const std::string& key, const std::string& userId,
                                      GameSyncronizerIndicatorDelegate* delegate) {
    const auto volta = principal();
    noGeral([volta, key, userId, delegate] {
        const int valor = DynamoUserDao::getIndicator(key, userId);
        volta.post([delegate, key, valor, userId] {
            if (delegate) delegate->handleIndicatorKey(key, valor, userId);
        });
    });
}

// Uses the same serial queue as requesIndicator, so a value asked for after an increase is read
// once that increase has been tried.
void GameSyncronizer::increaseIndicator(const std::string& key, int value, const std::string& userId) {
    noGeral([key, value, userId] { DynamoUserDao::increaseValue(value, key, userId); });
}

void GameSyncronizer::hasPengindUploadForGame(const std::string& gameId, const std::string& userId,
                                              GameSyncronizerPendingUploadDelegate* delegate) {
    const auto volta = principal();
    noGeral([volta, gameId, userId, delegate] {
        bool tem = false;
        for (const auto& pendente : bancoLocal().selectAllPendingUploadsByUserId(userId))
            if (pendente && pendente->hashKey == gameId) tem = true;
        volta.post([delegate, tem] {
            if (delegate) delegate->handleHasPendingUpload(tem);
        });
    });
}

void GameSyncronizer::checkIfUserExists(const std::string& userId, CheckIfUserExistDelegate* delegate) {
    const auto volta = principal();
    noGeral([volta, userId, delegate] {
        bool existe = false;
        std::optional<SyncError> erro;
        try {
            existe = logica().checkIfUserExists(userId);
        } catch (const std::exception& falha) {
            // A failure answers true together with an error, so a delegate must look at the error
            // before it trusts the answer. The text is copied into SyncError because the exception
            // ends with this block while the answer is posted later.
            existe = true;
            erro = SyncError{falha.what(), -1009};
        }
        volta.post([delegate, existe, erro] {
            if (delegate) delegate->handleCheckIfUserExists(existe, erro);
        });
    });
}
