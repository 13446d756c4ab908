// ShopViewController: the shop (the application delegate's controladorLoja). Its state and
// stored form are ShopState's; this class adds what the rest of the game calls on the shop.
//
// For now it is the shop in its least form: the shop screen, the store and its purchase engine
// and the offers after levels are still to come. The offer hooks the game core calls at a level
// end and when the fish run out schedule nothing and answer NO; a purchase (buyProduct and the
// world and no-ads purchases built on it) buys nothing and ends as failed on the next turn of
// the main run loop, so a screen waiting for it stops waiting. They are the places the store
// and the offers plug in. The listeners of purchases are real. A completed achievement group
// unlocks its outfit here already (without the unlock animation and the shop screen's refresh,
// which come with the shop screen).
// Main thread only.
// Depends on: ShopState, the achievements (AchievementCompletedDelegate), platform core (run
// loop, log).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "progression/AchievementsManager.h"
#include "progression/ShopState.h"

// Who wants to hear when a purchase ends (success NO for a failed or cancelled one).
class ShopEventListener {
public:
    virtual ~ShopEventListener() = default;
    virtual void handleOnShopTransactionCompleted(const std::string& productId, bool withSuccess) {}
};

class ShopViewController : public ShopState, public AchievementCompletedDelegate {
public:
    ShopViewController() = default;

    // --- Outfits won with achievements ----------------------------------------------------------
    // A completed group's outfit becomes the player's (not put in use) once, with the event
    // "Shop Completed Achievement - <outfit>"; the progress is then saved.
    void hasCompletedAchievementGroup(const std::string& groupId) override;
    // The outfit a group unlocks (5 to 13); 0 for a group without an outfit.
    static PenguinType penguinDoGrupo(const std::string& groupId);
    // Saves the progress file (the application delegate's saveRecords); set by the delegate.
    std::function<void()> salvaProgresso;

    // --- Offers after levels (least form: no offer is ever scheduled) ----------------------------
    // After every cleared single-player level; YES when an offer was scheduled.
    bool clearedFase(int fase, int mundo, bool isDisplayingPopup);
    // After every single-player game over; YES when an offer was scheduled.
    bool gameOverFase(int fase, int mundo);
    // When a super boost spends the last fish.
    void ranOutOfFish();

    // --- Purchases (least form: see above) --------------------------------------------------------
    void buyProduct(const std::string& productId, int fromOrigin);
    // World 2 to 6 ("dedozedezoz.sahara" ... "dedozedezoz.flyingmountains"); any other number
    // starts nothing.
    void tryToBuyWorld(int mundo);
    void buyNoAds();
    // A store that never answers, for the screens' time-outs (tests); the least form answers.
    bool leastFormAnswersPurchases = true;

    // --- Purchase listeners ----------------------------------------------------------------------
    // A listener is kept once however often it registers (null is ignored); deregistering
    // removes it. Not owned: a listener deregisters before it goes.
    void registerShopEventListener(ShopEventListener* listener);
    void deregisterShopEventListener(ShopEventListener* listener);
    bool isRegistered(const ShopEventListener* listener) const;
    // Tells the listeners, in the order they registered, that the purchase of `productId`
    // ended. A listener that deregisters meanwhile is not told any more; one that registers
    // meanwhile hears of the next purchase.
    void transactionFinishedWithSuccess(bool success, const std::string& productId);

private:
    std::vector<ShopEventListener*> listeners_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for answers on the run loop
};
