/*
 * Turns games into JSON text and pending cloud writes into archived bytes, hands them to the local
 * database and rebuilds the objects on the way out. Changes to pending writes take the database's
 * lock, drop the cached list and then touch the store or the writes held in memory, so the next
 * read builds the list from both. An insert that cannot be archived or stored goes to memory under
 * a negative id, and the sign of that id later steers update, delete and replace. Methods here
 * call one another with the lock held, so it must be one that its owner can take again.
 */
#include "Multiplayer/MultiplayerDBManager.h"

#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/MultiplayerLocalDB.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/storage/keyed_archive.h"

namespace {

// Used both to write and to read the archive; with a different key, rows already on the device
// would not be found under it.
constexpr const char* kChaveDoArquivo = "gameDictionary";

MultiplayerLocalDB& banco() { return MultiplayerLocalDB::sharedMultiplayerLocalDB(); }
double agora() { return platform::Clock::shared().now(); }

// Gives nothing when the game does not serialise; insert and update then return false without
// touching the database.
std::optional<std::string> textoDoJogo(const MultiplayerGame& game) {
    auto json = SerializedClassesHelper::serializeMultiplayerGame(&game);
    if (!json) return std::nullopt;
    return platform::writeJson(*json);
}

std::optional<platform::Bytes> arquivoDoPedido(const GenericDynamoRequest& request) {
    platform::Value::Dict raiz{{kChaveDoArquivo, SerializedClassesHelper::serializeDynamoRequest(request)}};
    auto bytes = platform::archiveToBytes(platform::Value(std::move(raiz)));
    if (!bytes) return std::nullopt;
    return std::move(bytes).value();
}

std::shared_ptr<GenericDynamoRequest> pedidoDoArquivo(const platform::Bytes& bytes) {
    auto raiz = platform::unarchiveBytes(bytes);
    if (!raiz) return nullptr;
    return SerializedClassesHelper::deserializeDynamoRequest((*raiz)[kChaveDoArquivo]);
}

// The comparison is strict: with the default expiry of 2 s, a game stamped at 100 is still fresh
// at 102 and expired at 102.5. A stamp of 0, as expireAllGames writes, is expired once the clock
// reads more than the expiry time.
bool expirou(double gravadoEm) {
    return agora() - gravadoEm > MultiplayerConfiguration::sharedMultiplayerConfiguration().gameLocalDBExpirationTime();
}

// The same attribute in both writes: present in both with equal texts, or (when `ambosFaltando`
// counts) missing from both.
bool mesmoAtributo(const GenericDynamoRequest& a, const GenericDynamoRequest& b, const char* chave, bool ambosFaltando) {
    // A pointer rather than a text, so that a missing attribute stays distinct from an empty one.
    auto valor = [chave](const GenericDynamoRequest& r) -> const std::string* {
        if (!r.attributtes) return nullptr;
        auto it = r.attributtes->find(chave);
        return it == r.attributtes->end() ? nullptr : &it->second;
    };
    const std::string* va = valor(a);
    const std::string* vb = valor(b);
    if (!va || !vb) return ambosFaltando && !va && !vb;
    return *va == *vb;
}

}  // namespace

MultiplayerDBManager& MultiplayerDBManager::sharedMultiplayerDBManager() {
    // Created once and never deleted, so no destructor runs at exit while another thread may still
    // be using it.
    static auto* manager = new MultiplayerDBManager();
    return *manager;
}

void MultiplayerDBManager::resetForTests() {
    // Without the database's lock: asking for it would open the store before the test lays its
    // files out.
    MultiplayerDBManager& m = sharedMultiplayerDBManager();
    m.cachedPendingUploadList_ = {};
    m.heldInMemory_.clear();
}

void MultiplayerDBManager::esqueceLista() {
    std::lock_guard lock(banco().dbLock());
    cachedPendingUploadList_ = {};
}

bool MultiplayerDBManager::insertMultiplayerGame(const MultiplayerGame& game) {
    auto texto = textoDoJogo(game);
    if (!texto) return false;
    return banco().insertNewGameById(game.getGameId(), *texto, game.getCurrentUserId(), agora());
}

bool MultiplayerDBManager::updateMultiplayerGame(const MultiplayerGame& game) {
    auto texto = textoDoJogo(game);
    if (!texto) return false;
    return banco().updateGameById(game.getGameId(), *texto, agora());
}

bool MultiplayerDBManager::updateInsertMultiplayerGame(const MultiplayerGame& game) {
    // Held over both the test and the write, so no other holder of this lock can add or delete the
    // row in between.
    std::lock_guard lock(banco().dbLock());
    return banco().hasGameInDatabase(game.getGameId()) ? updateMultiplayerGame(game) : insertMultiplayerGame(game);
}

void MultiplayerDBManager::updateInsertMultiplayerGames(const GameList& games) {
    std::lock_guard lock(banco().dbLock());
    const bool emUma = banco().startTransaction();
    for (const auto& game : games) updateInsertMultiplayerGame(*game);
    // Closes the transaction only if this call opened it. When startTransaction() returns false
    // the games are still written, one by one. The list must hold no null pointers.
    if (emUma) banco().finishedTransaction(true);
}

bool MultiplayerDBManager::hasGameExpired(const std::string& gameId) { return expirou(banco().selectUploadDate(gameId)); }

bool MultiplayerDBManager::expireAllGames(const std::string& userId) { return banco().updateTimeByUser(userId, 0.0); }

std::shared_ptr<MultiplayerGame> MultiplayerDBManager::selectMultiplayerGameById(const std::string& gameId,
                                                                                 bool& isExpired) {
    double gravadoEm = 0.0;
    const std::string texto = banco().selectGameById(gameId, gravadoEm);
    // Set before the test for a missing text, so the caller gets an answer in isExpired even when
    // no game is returned.
    isExpired = expirou(gravadoEm);
    if (texto.empty()) return nullptr;
    return SerializedClassesHelper::deserializeStoredMultiplayerGame(texto);
}

GameList MultiplayerDBManager::selectAllMultiplayerGamesUserId(const std::string& userId) {
    GameList jogos;
    banco().forEachGameUserId(userId, [&](std::string_view texto) {
        auto jogo = SerializedClassesHelper::deserializeStoredMultiplayerGame(texto);
        // Texts that do not decode and inactive games are left out of the result, but their rows
        // stay in the database.
        if (jogo && jogo->isActive) jogos.push_back(std::move(jogo));
    });
    return jogos;
}

bool MultiplayerDBManager::deleteMultiplayerGamesNotIn(const std::vector<std::string>& opponentIds,
                                                        const std::string& userId) {
    std::vector<std::string> ids;
    ids.reserve(opponentIds.size());
    for (const std::string& oponente : opponentIds) ids.push_back(MultiplayerUtils::getTableItemKey(userId, oponente));
    // No opponents keep no game.
    if (ids.empty()) ids.push_back("eu");
    return banco().deleteGameByNotIds(ids);
}

bool MultiplayerDBManager::deleteMultiplayerGame(const MultiplayerGame* game) {
    if (!game || game->getGameId().empty()) return false;
    return banco().deleteGameById(game->getGameId());
}

void MultiplayerDBManager::keepInMemory(const GenericDynamoRequest& request, const std::string& userId) {
    platform::logf("multiplayerDB: a pending write of %s could not be stored; it waits in memory until sent",
                   request.hashKey.c_str());
    GenericDynamoRequest pedido = request;
    // Ids run -1, -2 and so on and are not reused during the run. The sign alone tells a held
    // write from a stored row.
    pedido.genericId = --lastInMemoryId_;
    heldInMemory_.push_back({userId, std::move(pedido)});
}

bool MultiplayerDBManager::apagaDaMemoria(int genericId) {
    for (auto it = heldInMemory_.begin(); it != heldInMemory_.end(); ++it)
        if (it->pedido.genericId == genericId) {
            heldInMemory_.erase(it);
            return true;
        }
    return false;
}

// False does not mean the write is lost: it is then held in memory and still appears in
// selectAllPendingUploadsByUserId.
bool MultiplayerDBManager::insertPendingUpload(const GenericDynamoRequest& request, const std::string& userId) {
    std::lock_guard lock(banco().dbLock());
    esqueceLista();
    auto bytes = arquivoDoPedido(request);
    if (bytes && banco().insertPendingUploadWithBlob(*bytes, userId)) return true;
    keepInMemory(request, userId);
    return false;
}

bool MultiplayerDBManager::updatePendingUpload(const GenericDynamoRequest& request) {
    std::lock_guard lock(banco().dbLock());
    esqueceLista();
    if (request.genericId < 0) {
        for (InMemory& guardado : heldInMemory_)
            if (guardado.pedido.genericId == request.genericId) guardado.pedido = request;
        // False even when the held copy was replaced, as the write is still not in the database.
        return false;
    }
    auto bytes = arquivoDoPedido(request);
    // A request that cannot be archived leaves the stored row as it was.
    return bytes && banco().updatePendingUploadWithBlob(*bytes, request.genericId);
}

bool MultiplayerDBManager::deletePendingUpload(const GenericDynamoRequest& request) {
    std::lock_guard lock(banco().dbLock());
    esqueceLista();
    if (request.genericId < 0) return apagaDaMemoria(request.genericId);
    return banco().deleteUploadByBlobString(request.genericId);
}

bool MultiplayerDBManager::replacePendingUpload(GenericDynamoRequest& request, const std::string& userId) {
    std::lock_guard lock(banco().dbLock());
    esqueceLista();
    // Walks its own copy of the list, so dropping the cache or erasing a held write inside the
    // loop does not disturb it.
    for (const auto& guardado : selectAllPendingUploadsByUserId(userId)) {
        // "ltn" must be present in both and equal, while "ctn" may also be missing from both. Two
        // writes with "ltn" 4 and no "ctn" match; if just one of them has a "ctn" they do not, and
        // a write without "ltn" matches nothing and is added as new.
        if (guardado->hashKey != request.hashKey || !mesmoAtributo(*guardado, request, "ltn", false) ||
            !mesmoAtributo(*guardado, request, "ctn", true))
            continue;
        if (guardado->genericId < 0) {
            apagaDaMemoria(guardado->genericId);  // the store may take its successor
            break;
        }
        // Taking over the row id rewrites that row instead of adding one. The caller sees the new
        // id, because the request is passed by reference.
        request.genericId = guardado->genericId;
        return updatePendingUpload(request);
    }
    return insertPendingUpload(request, userId);
}

PendingRequests MultiplayerDBManager::selectAllPendingUploadsByUserId(const std::string& userId) {
    std::lock_guard lock(banco().dbLock());
    // `cheia` tells an empty list that has been read from no list at all, so a player without
    // pending writes is served from the cache too. The returned vector is a copy but its requests
    // are shared with the cache: a change made through them shows in later reads until the list is
    // dropped.
    if (cachedPendingUploadList_.cheia && cachedPendingUploadList_.usuario == userId) return cachedPendingUploadList_.lista;
    std::vector<platform::Bytes> arquivos;
    std::vector<int> ids;
    banco().selectAllPendingUploadsList(arquivos, ids, userId);
    PendingRequests lista;
    for (size_t i = 0; i < arquivos.size(); ++i) {
        auto pedido = pedidoDoArquivo(arquivos[i]);
        if (!pedido) {
            platform::logf("multiplayerDB: pending write %d does not decode", ids[i]);
            // The row is skipped but not deleted, so it is logged again whenever the list is
            // rebuilt.
            continue;
        }
        // The id comes from the row, since an insert archives its request before the row exists.
        pedido->genericId = ids[i];
        lista.push_back(std::move(pedido));
    }
    for (const InMemory& guardado : heldInMemory_)
        if (guardado.usuario == userId) lista.push_back(std::make_shared<GenericDynamoRequest>(guardado.pedido));
    cachedPendingUploadList_ = {true, userId, lista};
    return lista;
}
