#include "progression/ShopViewController.h"

#include <algorithm>

#include "gamecore/game_logic.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"

// Stand-ins until the offers after levels land: nothing is scheduled, so the level end goes on
// to the bonus round or the interstitial.
bool ShopViewController::clearedFase(int, int, bool) { return false; }
bool ShopViewController::gameOverFase(int, int) { return false; }
void ShopViewController::ranOutOfFish() {}

// Stand-in until the store lands: nothing can be bought yet.
void ShopViewController::buyProduct(const std::string& productId, int) {
    platform::logf("the store is not available yet: %s was not bought", productId.c_str());
    if (!leastFormAnswersPurchases) return;
    platform::RunLoop::main().post([this, alive = std::weak_ptr<bool>(alive_), productId] {
        if (alive.lock()) transactionFinishedWithSuccess(false, productId);
    });
}

void ShopViewController::tryToBuyWorld(int mundo) {
    static const char* const produtos[] = {"dedozedezoz.sahara", "dedozedezoz.brazil", "dedozedezoz.rainbow",
                                           "dedozedezoz.hawaii", "dedozedezoz.flyingmountains"};
    if (mundo < 2 || mundo > 6) return;
    buyProduct(produtos[mundo - 2], 0);
}

void ShopViewController::buyNoAds() { buyProduct("zadovivuvur.avOde", 0); }

void ShopViewController::registerShopEventListener(ShopEventListener* listener) {
    if (listener == nullptr || isRegistered(listener)) return;
    listeners_.push_back(listener);
}

void ShopViewController::deregisterShopEventListener(ShopEventListener* listener) { std::erase(listeners_, listener); }

bool ShopViewController::isRegistered(const ShopEventListener* listener) const {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
}

void ShopViewController::transactionFinishedWithSuccess(bool success, const std::string& productId) {
    const std::vector<ShopEventListener*> copia = listeners_;
    for (ShopEventListener* listener : copia)
        if (isRegistered(listener)) listener->handleOnShopTransactionCompleted(productId, success);
}

PenguinType ShopViewController::penguinDoGrupo(const std::string& groupId) {
    // The outfit cards' order: Easy, Retro, Bronze, Ninja, CreateGame, Police, Silver,
    // BeatOthers, Ghost are types 5 to 13.
    static const char* const kGrupos[] = {"kAchivGroupEasyBike",       "kAchivGroupRetroBike",   "kAchivGroupBronzeBike",
                                          "kAchivGroupNinjaBike",      "kAchivGroupCreateGameBike", "kAchivGroupPoliceBike",
                                          "kAchivGroupSilverBike",     "kAchivGroupBeatOthersBike", "kAchivGroupGhostBike"};
    for (int i = 0; i < 9; ++i)
        if (groupId == kGrupos[i]) return kPenguinSoldier + i;
    return kPenguinClassic;
}

void ShopViewController::hasCompletedAchievementGroup(const std::string& groupId) {
    static bool ShopState::* const kComprou[] = {
        &ShopState::comprouSoldierPenguin, &ShopState::comprouNinjaPenguin,    &ShopState::comprouGreaserPenguin,
        &ShopState::comprouZombiePenguin,  &ShopState::comprouPunkPenguin,     &ShopState::comprouVikingPenguin,
        &ShopState::comprouFirefighterPenguin, &ShopState::comprouBearSuitPenguin, &ShopState::comprouSpacemanPenguin};
    const PenguinType tipo = penguinDoGrupo(groupId);
    if (tipo >= kPenguinSoldier && !(this->*kComprou[tipo - kPenguinSoldier])) {
        this->*kComprou[tipo - kPenguinSoldier] = true;
        GameLogic::eventoFlurryE("Shop Completed Achievement - " + getPenguinName(tipo));
    }
    if (salvaProgresso) salvaProgresso();
}
