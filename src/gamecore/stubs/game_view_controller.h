// Minimal stand-in for the game screen, until the screen lands: the visibility of the views
// the core shows and hides, and the hooks it calls. No drawing, no layout.
#pragma once
#include <string>

class GameViewController {
public:
    std::string waitingText = "Touch to start!";
    bool waitingTextVisible = false;
    std::string bestTimeInitialText;
    bool bestTimeInitialTextVisible = false;
    bool fimDaFaseViewVisible = false;
    bool fimDaFaseMultiplayerViewVisible = false;
    bool skipWatchButtonVisible = false;
    bool pauseButtonVisible = true;
    bool superFishButtonVisible = true;
    bool offeringProduct = false;

    void removeOfferProductOnGameplay() { offeringProduct = false; }
    void offerProductOnGameplay() { offeringProduct = true; }
    void finishedLevel() {}
    void failedLevel() {}
};
