// The poor-player levels and erased wins (see PoorPlayerIndicatorManager.h).
#include "Multiplayer/PoorPlayerIndicatorManager.h"

#include <random>

#include "platform/storage/profile.h"
#include "platform/storage/property_list.h"
#include "services/analytics/PerformanceManager.h"

namespace {

// Keeps two numbers per player, the poor-player level and the erased wins, each in its own map
// under its own lock. Reads answer from the maps at once and may ask the synchroniser for a newer
// value, handing it this object; the two handlers put the values they are given into the maps.
// Local increases change the map first and then go to the synchroniser. Both maps share one
// property list file, read when the manager is made.
constexpr const char* kArquivo = "poorPlayerIndicator.plist";
constexpr const char* kNiveis = "poorPlayerIndicatorDictionary";
constexpr const char* kApagadas = "winsErasedIndicatorDictionary";

platform::Value paraValor(const std::map<std::string, int>& mapa) {
    platform::Value::Dict d;
    for (const auto& [id, n] : mapa) d[id] = platform::Value(static_cast<std::int64_t>(n));
    return platform::Value(std::move(d));
}

std::map<std::string, int> doValor(const platform::Value& valor) {
    std::map<std::string, int> mapa;
    for (const auto& [id, n] : valor.asDict()) mapa[id] = static_cast<int>(n.asInteger());
    return mapa;
}

GameSyncronizer& sincronizador() { return GameSyncronizer::sharedGameSyncronizer(); }

}  // namespace

PoorPlayerIndicatorManager& PoorPlayerIndicatorManager::sharedPoorPlayerIndicatorManager() {
    // Made once and never destroyed, so the pointer handed to the synchroniser with each request
    // stays valid.
    static auto* manager = new PoorPlayerIndicatorManager();
    return *manager;
}

PoorPlayerIndicatorManager::PoorPlayerIndicatorManager() { load(); }

void PoorPlayerIndicatorManager::resetForTests() {
    PoorPlayerIndicatorManager& m = sharedPoorPlayerIndicatorManager();
    {
        // Both locks are taken together, without a deadlock whatever order others use, and
        // released before load, which takes them itself.
        std::scoped_lock trava(m.poorLock_, m.erasedLock_);
        m.poorPlayerIndicatorDictionary_.clear();
        m.winsErasedIndicatorDictionary_.clear();
    }
    m.load();
}

std::filesystem::path PoorPlayerIndicatorManager::filePath() { return platform::Profile::shared().documents() / kArquivo; }

void PoorPlayerIndicatorManager::save() {
    platform::Value::Dict raiz;
    {
        // Both maps are copied under one hold, so the file shows them at the same moment; the
        // writing happens after the release and keeps no reader waiting for the disk.
        std::scoped_lock trava(poorLock_, erasedLock_);
        raiz[kNiveis] = paraValor(poorPlayerIndicatorDictionary_);
        raiz[kApagadas] = paraValor(winsErasedIndicatorDictionary_);
    }
    platform::writePropertyListFile(filePath(), platform::Value(std::move(raiz)));
}

void PoorPlayerIndicatorManager::load() {
    std::error_code erro;
    // The error code form does not throw; a failed check counts as no file, and the maps stay as
    // they are.
    if (!std::filesystem::exists(filePath(), erro)) return;
    auto lido = platform::readPropertyListFile(filePath());
    if (!lido || !lido->isDict()) return;
    const platform::Value::Dict& raiz = lido->asDict();
    // Each dictionary is taken on its own: if one is missing or of another type, the other still
    // loads. A loaded one replaces its whole map.
    if (auto it = raiz.find(kNiveis); it != raiz.end() && it->second.isDict()) {
        std::lock_guard trava(poorLock_);
        poorPlayerIndicatorDictionary_ = doValor(it->second);
    }
    if (auto it = raiz.find(kApagadas); it != raiz.end() && it->second.isDict()) {
        std::lock_guard trava(erasedLock_);
        winsErasedIndicatorDictionary_ = doValor(it->second);
    }
}

int PoorPlayerIndicatorManager::getCachedPoorPlayerIndicator(const std::string& userId) const {
    std::lock_guard trava(poorLock_);
    auto it = poorPlayerIndicatorDictionary_.find(userId);
    return it == poorPlayerIndicatorDictionary_.end() ? 0 : it->second;
}

int PoorPlayerIndicatorManager::returnLevelOfPoorPlayerForUser(const std::string& userId) {
    // Read before the request, so the answer is the level known so far, 0 for an unknown player.
    const int nivel = getCachedPoorPlayerIndicator(userId);
    requestNewPoorPlayerForUser(userId);
    return nivel;
}

void PoorPlayerIndicatorManager::increasePoorPlayerCountFor(const std::string& userId) {
    if (userId.empty()) return;
    PerformanceManager::sharedPerformanceManager().startMeasure("increasePoorPlayerCountFor");
    {
        std::lock_guard trava(poorLock_);
        // An unknown player starts at 0 and becomes 1. The lock must end before save, which takes
        // it again.
        poorPlayerIndicatorDictionary_[userId] += 1;
    }
    save();
    requestIncreasePoorPlayerCount(userId);
    PerformanceManager::sharedPerformanceManager().finishMeasure("increasePoorPlayerCountFor", true);
}

void PoorPlayerIndicatorManager::requestNewPoorPlayerForUser(const std::string& userId) {
    if (!userId.empty()) sincronizador().requestUserBadPlayerIndicator(userId, this);
}

void PoorPlayerIndicatorManager::requestIncreasePoorPlayerCount(const std::string& userId) {
    sincronizador().increaseBadPlayerIndicator(userId);
}

void PoorPlayerIndicatorManager::handleGotBadIndicator(int level, const std::string& userId) {
    // Zero and negative levels are ignored, so such a reply cannot erase a level counted locally.
    if (userId.empty() || level <= 0) return;
    std::lock_guard trava(poorLock_);
    poorPlayerIndicatorDictionary_[userId] = level;
}

void PoorPlayerIndicatorManager::requestWinsErasedForUser(const std::string& userId) {
    if (!userId.empty()) sincronizador().requesIndicator(kWinsErased, userId, this);
}

void PoorPlayerIndicatorManager::handleIndicatorKey(const std::string& key, int value, const std::string& userId) {
    // Unlike the poor-player level, 0 is accepted here and overwrites the stored number.
    if (key != kWinsErased || value < 0) return;
    std::lock_guard trava(erasedLock_);
    winsErasedIndicatorDictionary_[userId] = value;
}

void PoorPlayerIndicatorManager::addWinsErased(int wins, const std::string& userId) {
    // Read before taking the lock, because the getter takes the same one. With 3 stored and 2
    // added the map holds 5, while the synchroniser receives only the increase of 2.
    const int atual = getWinsErasedForUser(userId);
    {
        std::lock_guard trava(erasedLock_);
        winsErasedIndicatorDictionary_[userId] = atual + wins;
    }
    sincronizador().increaseIndicator(kWinsErased, wins, userId);
}

int PoorPlayerIndicatorManager::getWinsErasedForUser(const std::string& userId) {
    std::optional<int> guardado;
    {
        std::lock_guard trava(erasedLock_);
        if (auto it = winsErasedIndicatorDictionary_.find(userId); it != winsErasedIndicatorDictionary_.end())
            guardado = it->second;
    }
    // An unknown player is always requested, a known one only on some calls. The empty optional
    // keeps a stored 0 apart from no entry.
    if (!guardado || shouldUpdateValue()) requestWinsErasedForUser(userId);
    return guardado.value_or(0);
}

bool PoorPlayerIndicatorManager::shouldUpdateValue() const {
    // Asked from the main thread and the synchroniser's queue: a generator of its own.
    static std::mutex trava;
    static std::minstd_rand gerador{std::random_device{}()};
    std::lock_guard guarda(trava);
    // 40 of the 100 remainders pass, so about two calls in five ask for a refresh.
    return gerador() % 100 < 40;
}
