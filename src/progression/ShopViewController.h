// ShopViewController: the shop (the application delegate's controladorLoja). Its state and
// stored form are ShopState's; this class adds what the rest of the game calls on the shop.
//
// For now it is the shop in its least form: the shop screen, the purchase engine and the offers
// after levels are still to come, so the offer hooks the game core calls at a level end and
// when the fish run out schedule nothing and answer NO. They are the places those offers
// plug in. A completed achievement group unlocks its outfit here already (without the
// unlock animation and the shop screen's refresh, which come with the shop screen).
// Main thread only.
// Depends on: ShopState, the achievements (AchievementCompletedDelegate).
#pragma once
#include <functional>
#include <string>

#include "progression/AchievementsManager.h"
#include "progression/ShopState.h"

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
};
