// The game-session logic (see GameSessionLogic.h): pending writes, the upload of the queue and
// the reads of matches from the cloud.
#include "Multiplayer/GameSessionLogic.h"

#include <algorithm>

#include "Multiplayer/DataHelper.h"
#include "Multiplayer/DynamoDao.h"
#include "Multiplayer/DynamoGameSessionDao.h"
#include "Multiplayer/DynamoResult.h"
#include "Multiplayer/DynamoUserDao.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/MultiplayerDBManager.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "gamecore/turn_result.h"

namespace {

MultiplayerDBManager& banco() { return MultiplayerDBManager::sharedMultiplayerDBManager(); }

// The md5 of a match id is its range key: the same text goes into the item's `md5` field and into
// every write of that match. When no hash comes back, the key is an empty string.
std::string md5De(const std::string& texto) { return MultiplayerUtils::md5FromString(texto).value_or(""); }

bool contem(const std::vector<std::string>& lista, const std::string& texto) {
    return std::find(lista.begin(), lista.end(), texto) != lista.end();
}

// The item of a new match: its first turn, who wrote it, from which device and version.
ItemAttributes itemDoJogoNovo(const MultiplayerGame& jogo) {
    ItemAttributes item;
    // Numbers go into the item as decimal text, flags included: an active match is stored as "1".
    const auto inteiro = [](int v) { return std::to_string(v); };
    item["id"] = jogo.gameId;
    item["md5"] = md5De(jogo.gameId);
    item["gia"] = inteiro(jogo.isActive ? 1 : 0);
    item["cru"] = jogo.creatorUser.getUserId();
    item["cna"] = jogo.creatorUser.getName();
    item["cwc"] = "0";
    item["crv"] = inteiro(jogo.creatorVersion);
    item["opv"] = inteiro(jogo.oponnentVersion);
    item["opu"] = jogo.oponnentUser.getUserId();
    item["ona"] = jogo.oponnentUser.getName();
    item["owc"] = "0";
    item["ltn"] = "1";
    // A match without a first turn still yields an item, with `ltn` at "1" but none of the other
    // turn fields.
    if (const GameTurn* turno = jogo.minorTurn.get()) {
        item["ltw"] = inteiro(turno->getWorld());
        item["ltl"] = inteiro(turno->getLevel());
        item["ltcid"] = jogo.creatorUser.getUserId();
        item["ltct"] = keptTurnTimeText(turno->creatorTime);
        item["ltcm"] = inteiro(turno->creatorMoto);
        // The track is the one of the side this device plays, chosen by `isUserCreator`. If it
        // cannot be converted, `ltcd` is left out and the rest of the item is still written.
        const RacePoints& minha = turno->getMyPoints(jogo.isUserCreator);
        if (auto trilha = SerializedClassesHelper::convertDataPointsArrayToData(&minha)) item["ltcd"] = *trilha;
        if (!DataHelper::isEmpty(turno->creatorComments)) item["ltccm"] = *turno->creatorComments;
        if (!DataHelper::isEmpty(turno->oponnentComments)) item["ltocm"] = *turno->oponnentComments;
    }
    item["uuu"] = jogo.getCurrentUserId();
    item["ua"] = MultiplayerUtils::getCurrentTimeAsString();
    // The device type goes under the key of whichever side the current user is on, `crdp` for the
    // creator and `opdp` otherwise, so it never stands for the other player's device.
    item[jogo.getCurrentUserId() == jogo.creatorUser.getUserId() ? "crdp" : "opdp"] = MultiplayerUtils::deviceType();
    item["crav"] = MultiplayerUtils::appVersion();
    return item;
}

GenericDynamoRequest escrita(const std::string& hashKey, const std::string& rangeKey, int action,
                             std::optional<ItemAttributes> atributos = std::nullopt) {
    return GenericDynamoRequest(hashKey, rangeKey, action, std::move(atributos), 0);
}

// Puts and deletes of a match share this one key pair, the match id and its md5, the same that
// `createGame` gives its first put. A write under another pair would miss the item.
GenericDynamoRequest escritaDoJogo(const MultiplayerGame& jogo, int action) {
    return escrita(jogo.gameId, md5De(jogo.gameId), action, SerializedClassesHelper::createDictionaryFromGame(jogo));
}

}  // namespace

// Created at the first call and never destroyed, so a background queue still running while the
// program exits does not find it gone.
GameSessionLogic& GameSessionLogic::sharedGameSessionLogic() {
    static auto* logic = new GameSessionLogic();
    return *logic;
}

void GameSessionLogic::resetForTests() {
    GameSessionLogic& l = sharedGameSessionLogic();
    // The lock covers the refresh counter as well as the list, since `selectWithFacebookId`
    // changes the counter under it too.
    std::lock_guard trava(l.listLock_);
    l.gameNotSyncronizedList_.clear();
    l.selectCounter_ = 0;
}

// Returns a copy made under the lock, so the caller can walk it while an upload on another queue
// rebuilds the list.
std::vector<std::string> GameSessionLogic::gameNotSyncronizedList() const {
    std::lock_guard trava(listLock_);
    return gameNotSyncronizedList_;
}

// Only an upload fills this list. A write just queued by `updateGame` does not mark its match
// until an upload has tried it and failed, which is why readers of the cloud send the queue first.
bool GameSessionLogic::isNotSyncronized(const std::string& gameId) const {
    std::lock_guard trava(listLock_);
    return contem(gameNotSyncronizedList_, gameId);
}

// Only stores the write. It reaches the cloud when `uploadAllGamesInDBByUserId` next runs for the
// same `userId`; the result tells of the storing, not of the sending.
bool GameSessionLogic::queue(const std::string& userId, const std::string& hashKey, const std::string& rangeKey,
                             int action, std::optional<ItemAttributes> attributes) {
    return banco().insertPendingUpload(escrita(hashKey, rangeKey, action, std::move(attributes)), userId);
}

// --- Sending the queue ----------------------------------------------------------------------------

bool GameSessionLogic::uploadAllGamesInDBByUserId(const std::string& userId, PushService* pushService) {
    dynamo_result::forgetFailureSeen();  // what the writes left waiting meet is told after it
    {
        // The list is rebuilt by each upload. The lock is held just for the clearing, because the
        // writes below block on the network and readers on the other queue must not wait for them.
        std::lock_guard trava(listLock_);
        gameNotSyncronizedList_.clear();
    }
    const PendingRequests pendentes = banco().selectAllPendingUploadsByUserId(userId);
    const GameList jogos = banco().selectAllMultiplayerGamesUserId(userId);
    bool completo = true;
    for (const auto& pendente : pendentes) {
        if (!pendente) continue;
        GenericDynamoRequest& escrita = *pendente;
        // A write leaves the queue only after it was carried out. A failure does not end the loop:
        // the writes behind it are still tried in this pass.
        if (DynamoDao::execute(escrita, userId, &jogos, pushService)) {
            banco().deletePendingUpload(escrita);
            continue;
        }
        // A failed write with an empty hash key names nothing that could be marked as unsent, so
        // it is dropped and does not count as kept.
        if (escrita.hashKey.empty()) {
            banco().deletePendingUpload(escrita);
            continue;
        }
        std::lock_guard trava(listLock_);
        // The hash key is the match id for a write of the match, but a player id for a link or
        // unlink. Several failed writes with the same key leave one entry.
        if (!contem(gameNotSyncronizedList_, escrita.hashKey)) gameNotSyncronizedList_.push_back(escrita.hashKey);
        completo = false;
    }
    return completo;
}

// --- Changes of a match ---------------------------------------------------------------------------

bool GameSessionLogic::createGame(const MultiplayerGame& game, PushService* pushService) {
    const std::string eu = game.getCurrentUserId();
    // The check comes before anything is queued, so a refused match leaves no trace in the queue
    // or the database.
    if (eu == game.getOtherUser().getUserId()) return false;
    const std::string& criador = game.creatorUser.getUserId();
    const std::string& oponente = game.oponnentUser.getUserId();
    // The item is queued ahead of the links, so with the queue sent oldest first, the match is
    // tried before the two players are linked as opponents.
    queue(eu, game.gameId, md5De(game.gameId), GenericDynamoRequest::kPut, itemDoJogoNovo(game));
    queue(eu, criador, oponente, GenericDynamoRequest::kAssociate, std::nullopt);
    queue(eu, oponente, criador, GenericDynamoRequest::kAssociate, std::nullopt);
    // Must come before the upload, which loads the player's stored matches once at its start and
    // hands them to every write; a match stored later would not be among them.
    banco().insertMultiplayerGame(game);
    // The result is not passed on: `createGame` returns true even when the cloud is away, and the
    // writes then wait in the queue.
    uploadAllGamesInDBByUserId(eu, pushService);
    return true;
}

void GameSessionLogic::deleteGame(const MultiplayerGame& game, PushService* pushService) {
    const std::string eu = game.getCurrentUserId();
    const std::string& criador = game.creatorUser.getUserId();
    const std::string& oponente = game.oponnentUser.getUserId();
    // The inactive item goes first and the unlinks after it; the loops below keep this order
    // whether a write is done now or queued.
    std::vector<GenericDynamoRequest> escritas{escritaDoJogo(game, GenericDynamoRequest::kPut),
                                               escrita(criador, oponente, GenericDynamoRequest::kDissociate),
                                               escrita(oponente, criador, GenericDynamoRequest::kDissociate)};
    // Written one after another now; from the first that is not done, all are queued. These
    // direct writes notify nobody.
    size_t feitas = 0;
    while (feitas < escritas.size() && DynamoDao::execute(escritas[feitas], eu, nullptr, nullptr)) ++feitas;
    // If the put succeeds and the first unlink fails, `feitas` is 1: both unlinks are queued and
    // the put is not repeated. When all three succeed, nothing is queued.
    for (size_t i = feitas; i < escritas.size(); ++i) {
        escritas[i].errorCount = 0;  // a queued write starts afresh
        banco().insertPendingUpload(escritas[i], eu);
    }
    banco().updateMultiplayerGame(game);
    // Runs even when all direct writes succeeded, as older writes may be waiting. Writes queued
    // just above get a second try here, this time with the push service.
    uploadAllGamesInDBByUserId(eu, pushService);
}

bool GameSessionLogic::updateGame(const MultiplayerGame& game, bool replaceLast) {
    GenericDynamoRequest nova = escritaDoJogo(game, GenericDynamoRequest::kPut);
    const bool guardada = replaceLast ? banco().replacePendingUpload(nova, game.getCurrentUserId())
                                      : banco().insertPendingUpload(nova, game.getCurrentUserId());
    // The local copy is rewritten even when the queue could not keep the write, so the device
    // shows the finished turn either way; only the returned value tells the difference.
    banco().updateMultiplayerGame(game);
    return guardada;
}

void GameSessionLogic::updateGameComments(const MultiplayerGame& game, PushService*) {
    // Only the comment fields are sent, so a comment does not rewrite the turns in the cloud.
    // Nothing is uploaded here; the write goes with the next upload.
    queue(game.getCurrentUserId(), game.gameId, md5De(game.gameId), GenericDynamoRequest::kComments,
          SerializedClassesHelper::createDictionaryFromGameOnlyComments(game));
}

// --- Reading matches from the cloud ---------------------------------------------------------------

std::shared_ptr<MultiplayerGame> GameSessionLogic::getGameFromList(const std::string& gameId, const GameList& list) {
    for (const auto& jogo : list)
        if (jogo && jogo->getGameId() == gameId) return jogo;
    return nullptr;
}

std::shared_ptr<MultiplayerGame> GameSessionLogic::getGameFromDatabase(const std::string& gameId, const std::string& userId,
                                                                       bool forceCondition, int turnNumber, bool notPlayed) {
    if (forceCondition) {
        // Reads the turn number first, so that the whole match is fetched only when there is
        // something newer. An unreadable turn, or one without `ctn`, counts as 0.
        const auto turno = DynamoGameSessionDao::selectTurnWithGameId(gameId);
        int naNuvem = 0;
        if (turno)
            if (auto ctn = turno->find("ctn"); ctn != turno->end()) naNuvem = DataHelper::getInt(&ctn->second);
        // An unplayed local turn may have changed in the cloud under the same number, so it is
        // compared as one less. With local turn 5 and cloud turn 5, the match is read if 5 is
        // unplayed (5 > 4) and skipped if it was played (5 <= 5).
        const int local = notPlayed ? turnNumber - 1 : turnNumber;
        if (naNuvem <= local && naNuvem != 1) return nullptr;
    }
    const auto item = DynamoGameSessionDao::selectWithGameId(gameId);
    if (!item) return nullptr;
    return SerializedClassesHelper::deserializeGame(*item, userId);
}

GameList GameSessionLogic::getGamesOfUser(const std::string& userId, std::vector<std::string>& friends) {
    // Trims the caller's own vector, so afterwards it holds just the friends that were asked for.
    // Reading the others would overwrite local turns the cloud has not received.
    friends.erase(std::remove_if(friends.begin(), friends.end(),
                                 [&](const std::string& oponente) {
                                     return isNotSyncronized(MultiplayerUtils::getTableItemKey(userId, oponente));
                                 }),
                  friends.end());
    GameList jogos;
    const auto itens = DynamoGameSessionDao::selectGamesFromGameList(friends, userId);
    // A failed batch read returns an empty list, the same as a player without matches, and leaves
    // the database untouched.
    if (!itens) return jogos;
    for (const auto& item : *itens) {
        auto jogo = SerializedClassesHelper::deserializeGame(item, userId);
        // An item that cannot be read back, or has no id, is skipped without spoiling the rest of
        // the batch.
        if (!jogo || jogo->gameId.empty()) continue;
        jogos.push_back(std::move(jogo));
    }
    banco().updateInsertMultiplayerGames(jogos);
    return jogos;
}

void GameSessionLogic::selectWithFacebookId(const std::string& userId, GameList& list,
                                            const MultiplayerGame* currentGame, bool forceToBeFromServer,
                                            bool& internetProblem, PushService* pushService) {
    internetProblem = false;
    // Has to run before the loop: it renews the list of unsent matches that decides which local
    // copies must not be replaced from the cloud.
    uploadAllGamesInDBByUserId(userId, pushService);
    const auto oponentes = DynamoUserDao::findOpponentIds(userId);
    if (!oponentes) {
        // Without the opponents, a list already filled stays as it is. An empty one is filled from
        // the database, unless the caller insists on the cloud's data.
        if (list.empty() && !forceToBeFromServer) list = banco().selectAllMultiplayerGamesUserId(userId);
        internetProblem = true;
    } else {
        // Reached only with a real answer. Treating a failed read as "no opponents" would delete
        // every stored match of the player.
        banco().deleteMultiplayerGamesNotIn(*oponentes, userId);
        {
            std::lock_guard trava(listLock_);
            // Four refreshes raise the counter from 0 to 4; the fifth finds 4, resets it and
            // empties the list except for the current match. The loop below then picks the others
            // up again from the database or the cloud.
            if (selectCounter_ < 4) {
                ++selectCounter_;
            } else {
                selectCounter_ = 0;
                GameList soAtual;
                // The current match is found by address, not by id, so the very object the caller
                // is using stays in the list.
                if (currentGame)
                    for (const auto& jogo : list)
                        if (jogo.get() == currentGame) soAtual.push_back(jogo);
                list = std::move(soAtual);
            }
        }
        auto troca = [&list](const std::shared_ptr<MultiplayerGame>& velho, std::shared_ptr<MultiplayerGame> novo) {
            list.erase(std::remove(list.begin(), list.end(), velho), list.end());
            // A match that has become inactive takes the old copy out of the list and is not added
            // itself.
            if (novo && novo->isActive) list.push_back(std::move(novo));
        };
        for (const std::string& oponente : *oponentes) {
            const std::string g = MultiplayerUtils::getTableItemKey(oponente, userId);
            bool expirado = true;
            if (isNotSyncronized(g)) {
                // With writes still waiting, the local copy is the newer one: it is listed from
                // the database if need be, and the cloud is not asked.
                if (!getGameFromList(g, list))
                    if (auto guardado = banco().selectMultiplayerGameById(g, expirado)) list.push_back(guardado);
                continue;
            }
            std::shared_ptr<MultiplayerGame> m = getGameFromList(g, list);
            // The match in use is never exchanged, because the caller holds a pointer to it.
            if (m && m.get() == currentGame) continue;
            if (!m) {
                m = banco().selectMultiplayerGameById(g, expirado);
                if (!m) {
                    // Known neither to the list nor to the database, so it is read whole, without
                    // a turn condition. It is stored even when inactive, but listed only when
                    // active.
                    if (auto daNuvem = getGameFromDatabase(g, userId, false, 0, false)) {
                        banco().updateInsertMultiplayerGame(*daNuvem);
                        if (daNuvem->isActive) list.push_back(daNuvem);
                    } else {
                        internetProblem = true;
                    }
                    continue;
                }
                // An inactive stored match is not listed, yet it still goes through the checks
                // below and enters the list if the cloud's copy turns out active.
                if (m->isActive) list.push_back(m);
            }
            std::shared_ptr<MultiplayerGame> novo;
            bool leu = false;
            if (banco().hasGameExpired(g) || forceToBeFromServer) {
                novo = getGameFromDatabase(g, userId, false, 0, false);
                leu = true;
            } else if (m->getCurrentState() == 1) {
                // The turn compared with the cloud is the current one, or the previous one when
                // there is no current turn, or 0 when there is neither. Empty points of the player
                // mean he has not played it yet.
                const GameTurn* atual = m->biggerTurn ? m->biggerTurn.get() : m->minorTurn.get();
                novo = getGameFromDatabase(g, userId, true, atual ? atual->turn : 0, m->getMyPoints().empty());
                leu = true;
            }
            // Not expired, not forced and not in state 1: the local copy stands without any read.
            if (!leu) continue;
            if (novo) {
                banco().updateMultiplayerGame(*novo);
                troca(m, novo);
            } else {
                internetProblem = true;
            }
        }
    }
    // The first complete synchronisation switches the turn condition of later match writes on,
    // provided no match holds a current turn numbered at or below its previous one.
    MultiplayerConfiguration& configuracao = MultiplayerConfiguration::sharedMultiplayerConfiguration();
    if (!configuracao.hasSyncronizedAtLeastOnce()) {
        // Missing matches or turns do not count against it, so an empty list passes. Turns 3 and 2
        // pass; 3 and 3 do not, and the test is repeated at the next refresh.
        const bool coerente = std::all_of(list.begin(), list.end(), [](const std::shared_ptr<MultiplayerGame>& jogo) {
            return !jogo || !jogo->biggerTurn || !jogo->minorTurn || jogo->biggerTurn->turn > jogo->minorTurn->turn;
        });
        if (coerente) {
            configuracao.setHasSyncronizedAtLeastOnce(true);
            configuracao.save();
        }
    }
}

bool GameSessionLogic::checkIfUserExists(const std::string& userId) { return DynamoUserDao::checkIfUserExists(userId); }

bool GameSessionLogic::checkIfHasGameWithUser(const std::string& otherUserId, const std::string& currentUserId) {
    // Both an unreadable answer and an exception become false here, unlike `checkIfUserExists`,
    // which lets the exception through. False therefore does not prove that there is no match.
    try {
        const auto oponentes = DynamoUserDao::findOpponentIds(currentUserId);
        return oponentes && contem(*oponentes, otherUserId);
    } catch (const std::exception&) {
        return false;
    }
}

// --- Moving matches to another account ------------------------------------------------------------

bool GameSessionLogic::deletesGameListDiassociatingUsers(const GameList& games, const std::string& newUserId) {
    bool tudo = true;
    for (const auto& jogo : games) {
        if (!jogo) continue;
        const std::string& criador = jogo->creatorUser.getUserId();
        const std::string& oponente = jogo->oponnentUser.getUserId();
        // The chain stops at the first step that fails, and no later match is touched; what was
        // already queued stays queued. The local copy goes last, so it is deleted only once all
        // three of its cloud writes are stored.
        tudo = tudo && queue(newUserId, criador, oponente, GenericDynamoRequest::kDissociate, std::nullopt) &&
               queue(newUserId, oponente, criador, GenericDynamoRequest::kDissociate, std::nullopt) &&
               banco().insertPendingUpload(escritaDoJogo(*jogo, GenericDynamoRequest::kDelete), newUserId) &&
               banco().deleteMultiplayerGame(jogo.get());
    }
    return tudo;
}

bool GameSessionLogic::savesGameListAssociatingWithUsers(const GameList& games) {
    bool tudo = true;
    for (const auto& jogo : games) {
        if (!jogo) continue;
        const std::string eu = jogo->getCurrentUserId();
        const std::string& criador = jogo->creatorUser.getUserId();
        const std::string& oponente = jogo->oponnentUser.getUserId();
        // Queued under the match's own current user, item before links, and stored locally last.
        // As in the deletion, the first failure ends the work for all following matches without
        // undoing earlier ones.
        tudo = tudo && banco().insertPendingUpload(escritaDoJogo(*jogo, GenericDynamoRequest::kPutUnconditional), eu) &&
               queue(eu, criador, oponente, GenericDynamoRequest::kAssociate, std::nullopt) &&
               queue(eu, oponente, criador, GenericDynamoRequest::kAssociate, std::nullopt) &&
               banco().updateInsertMultiplayerGame(*jogo);
    }
    return tudo;
}

void GameSessionLogic::setGameListFromDBWithFacebookId(const std::string& userId, GameList& list) {
    const auto oponentes = DynamoUserDao::findOpponentIds(userId);
    // The pruning is skipped when the opponents cannot be read, and then every stored match of the
    // player is returned.
    if (oponentes) banco().deleteMultiplayerGamesNotIn(*oponentes, userId);
    // Adds to what the list already holds; it neither clears it nor looks for duplicates.
    for (auto& jogo : banco().selectAllMultiplayerGamesUserId(userId)) list.push_back(std::move(jogo));
}
