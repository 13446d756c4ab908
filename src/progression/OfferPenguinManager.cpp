/*
 * Keeps three counters per level and world, loaded from user defaults when the single instance is
 * made and written back after each change. Failures raise the total and the consecutive count; a
 * finish clears only the consecutive one. The offer decision reads those counts together with the
 * remote thresholds and the shop's purchases.
 */
#include "progression/OfferPenguinManager.h"

#include <cstdio>

#include "base/ZulFileSaver.h"
#include "platform/storage/user_defaults.h"
#include "progression/GameProgress.h"
#include "progression/ShopState.h"
#include "services/remote_config/RemoteConfig.h"
#include "progression/ShopProducts.h"

namespace {

constexpr const char* kTotal = "offerBike_totalTimesFailedLevel";
constexpr const char* kConsecutivas = "offerBike_consecutiveTimesFailedLevel";
constexpr const char* kTerminadas = "offerBike_timesFinishedLevel";

OfferPenguinManager*& instancia() {
    static OfferPenguinManager* i = nullptr;
    return i;
}

// A stored dictionary of counts; entries that are not numbers are skipped.
std::map<std::string, int> carrega(const char* chave) {
    std::map<std::string, int> m;
    const platform::Value v = ZulFileSaver::userDefaults().object(chave);
    if (!v.isDict()) return m;
    for (const auto& [k, n] : v.asDict())
        if (n.isNumber()) m[k] = static_cast<int>(n.asInteger());
    return m;
}

void guarda(const char* chave, const std::map<std::string, int>& m) {
    platform::Value::Dict d;
    for (const auto& [k, n] : m) d[k] = platform::Value(n);
    ZulFileSaver::userDefaults().setObject(chave, platform::Value(std::move(d)));
}

}  // namespace

OfferPenguinManager& OfferPenguinManager::getInstance() {
    if (instancia() == nullptr) instancia() = new OfferPenguinManager();
    return *instancia();
}

void OfferPenguinManager::resetForTests() {
    // Nothing needs saving first, since failedLevel and finishedLevel save at once. References
    // taken earlier from getInstance() dangle after this.
    delete instancia();
    instancia() = nullptr;
}

OfferPenguinManager::OfferPenguinManager()
    : totalTimesFailedLevel(carrega(kTotal)),
      consecutiveTimesFailedLevel(carrega(kConsecutivas)),
      timesFinishedLevel(carrega(kTerminadas)) {}

std::string OfferPenguinManager::getKeyByLevel(int level, int world) {
    char chave[32];
    // The level comes first: level 3 of world 1 gives "03_01". These keys are in the stored
    // dictionaries, so another format would orphan the existing counts.
    std::snprintf(chave, sizeof chave, "%02d_%02d", level, world);
    return chave;
}

int OfferPenguinManager::conta(const std::map<std::string, int>& m, int level, int world) {
    // Uses find because operator[] would add a zero entry, and cannot be called on a const map.
    auto it = m.find(getKeyByLevel(level, world));
    return it == m.end() ? 0 : it->second;
}

void OfferPenguinManager::failedLevel(int level, int world) {
    const std::string k = getKeyByLevel(level, world);
    ++totalTimesFailedLevel[k];
    ++consecutiveTimesFailedLevel[k];
    save();
}

void OfferPenguinManager::finishedLevel(int level, int world) {
    const std::string k = getKeyByLevel(level, world);
    ++timesFinishedLevel[k];
    consecutiveTimesFailedLevel[k] = 0;
    save();
}

void OfferPenguinManager::save() {
    guarda(kTotal, totalTimesFailedLevel);
    guarda(kConsecutivas, consecutiveTimesFailedLevel);
    guarda(kTerminadas, timesFinishedLevel);
}

std::string OfferPenguinManager::bikeToOfferForLevel(int level, int) const {
    const ShopState* loja = GameProgress::shared().shop;
    std::vector<std::string> lista;
    // Without a shop nothing counts as bought, so all three penguins are candidates.
    if (!loja || !loja->comprouMagicPenguin) lista.push_back(ShopProducts::kMagicPenguin);
    if (!loja || !loja->comprouSuperPenguin) lista.push_back(ShopProducts::kSuperPenguin);
    if (!loja || !loja->comprouKidsMode) lista.push_back(ShopProducts::kKidsMode);
    if (lista.empty()) return "";
    const int n = static_cast<int>(lista.size());
    // The second modulo keeps the index in range for negative levels: with n = 3, level 7 gives 1
    // and level -1 gives 2. Purchases shorten the list, so a level's offer can change: once magic
    // is bought, level 7 moves from super to kids mode.
    return lista[((level % n) + n) % n];
}

bool OfferPenguinManager::shouldShowBikeOfferForLevel(int level, int world) {
    const RemoteConfig& rc = RemoteConfig::sharedInstance();
    if (rc.useRecommendedPenguinBanner == 0) return false;
    if (bikeToOfferForLevel(level, world).empty()) return false;
    if (level < rc.offerMinLevelToShowOffer) return false;
    if (world < rc.offerMinWorldToShowOffer) return false;
    if (totalTimesFailed(level, world) < rc.offerMinTimesToDieBeforeShowOffer) return false;
    // Both minimums must be met: fail, fail, finish, fail leaves a total of 3 but a consecutive
    // count of 1.
    return consecutiveTimesFailed(level, world) >= rc.offerMinTimesToDieConsecutivelyBeforeShowOffer;
}
