// Minimal stand-in for the shop, until progression and the shop land: the flags and the fish
// stock the game core reads, with neutral answers for the offer hooks.
#pragma once

namespace gamecore_stubs {

class ShopViewController {
public:
    bool useSuperPenguin = false;
    bool useKidsMode = false;
    bool useMagicPenguin = false;
    bool comprouNoAds = false;
    int estoqueDePeixes = 0;
    int gasto = 0;
    int penguinInUse = 0;  // PenguinType answered by getCurrentlyUsedPenguin

    int getCurrentlyUsedPenguin() const { return penguinInUse; }
    void setEstoqueDePeixes(int n) { estoqueDePeixes = n; }
    void ranOutOfFish() {}
    bool clearedFase(int fase, int mundo, bool isDisplayingPopup) { return false; }
    bool gameOverFase(int fase, int mundo) { return false; }

    // Sets the outfit flags as the mode selection would for a PenguinType.
    void usePenguin(int tipo) {
        penguinInUse = tipo;
        useSuperPenguin = tipo == 2;
        useKidsMode = tipo == 1;
        useMagicPenguin = tipo == 4;
    }
};

}  // namespace gamecore_stubs

using gamecore_stubs::ShopViewController;
