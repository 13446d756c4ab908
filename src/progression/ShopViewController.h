// ShopViewController: the shop (the application delegate's controladorLoja). Its state and
// stored form are ShopState's; this class adds what the rest of the game calls on the shop.
//
// The offers after levels (a counter of cleared levels and game overs, game-over streaks, an
// empty fish stock and the minute after a purchase) are in ShopViewController_offers.cpp.
// A completed achievement group unlocks its outfit here.
// Main thread only.
// Depends on: ShopState, the achievements (AchievementCompletedDelegate).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "progression/AchievementsManager.h"
#include "platform/ui/alert.h"
#include "progression/PopUpPersonalizadoViewController.h"
#include "progression/ShopState.h"

class ShopViewController : public ShopState,
                           public AchievementCompletedDelegate,
                           public PopUpPersonalizadoDelegate,
                           public platform::AlertDelegate {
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

    // --- Offers after levels (ShopViewController_offers.cpp) --------------------------------------
    // After every cleared single-player level; YES when an offer was scheduled.
    bool clearedFase(int fase, int mundo, bool isDisplayingPopup);
    // After every single-player game over; YES when an offer was scheduled.
    bool gameOverFase(int fase, int mundo);
    // When a super boost spends the last fish: the fish offer waits for the next level end.
    void ranOutOfFish();
    // The 60-second timer after a purchase: one product of the cycle is offered.
    void tryOfferSomeProduct();
    // The product the level counter names, or "" (the flag: counted at a game over).
    std::string getProductIdToBeOfferedWithLevelsPlayed(int levels, bool inGameOver) const;
    // Shows the offer of `productId` at once: the alert, or the pop-up with the remote switch.
    void offerProduct(const std::string& productId);
    void offerProduct(const std::string& productId, double afterDelay);
    void offerFish();
    // During a race the product waits for the level end; otherwise it is offered at once.
    void tryOfferProduct(const std::string& productId);
    // YES when nothing waits; otherwise shows the waiting offer and answers NO.
    bool noPendingOffer();

    // The offer alert's answer ("Get it!" is button 0).
    void alertButtonClicked(platform::Alert& alert, int buttonIndex) override;
    // The pop-up's answers.
    void handleTriedToBuyProduct(const std::string& productId) override;
    void handlePopupWasDimissed() override;

    int gameOvers = 0;         // game overs since the last cleared level
    int gameOverOffers = 0;    // fish offers made at a game over this run
    int countDownOffers = 0;   // position in the cycle of post-purchase offers
    bool wasDisplayingPopUpDuringLastOffer = false;
    std::shared_ptr<PopUpPersonalizadoViewController> controller;  // the offer pop-up held
    std::shared_ptr<platform::Alert> offerAlert;                   // the offer alert on show

    // The purchases the offers start: the shop's card actions (origin 0, "Shop View").
    void buy3Fishes();
    void buy15Fishes();
    void buy50Fishes();
    void buySuperPenguin();
    void buyPenguinGirl();
    void buyKidsMode();
    void buyMagicPenguin();
    void buyProduct(const std::string& productId, int fromOrigin);
    void requestProductData();
};
