// ShopViewController: the shop (the application delegate's controladorLoja). Its state and
// stored form are ShopState's; this class adds what the rest of the game calls on the shop.
//
// For now it is the shop in its least form: the shop screen, the purchase engine and the offers
// after levels are still to come, so the offer hooks the game core calls at a level end and
// when the fish run out schedule nothing and answer NO. They are the places those offers
// plug in.
// Main thread only.
// Depends on: ShopState.
#pragma once
#include "progression/ShopState.h"

class ShopViewController : public ShopState {
public:
    ShopViewController() = default;

    // --- Offers after levels (least form: no offer is ever scheduled) ----------------------------
    // After every cleared single-player level; YES when an offer was scheduled.
    bool clearedFase(int fase, int mundo, bool isDisplayingPopup);
    // After every single-player game over; YES when an offer was scheduled.
    bool gameOverFase(int fase, int mundo);
    // When a super boost spends the last fish.
    void ranOutOfFish();
};
