// Minimal stand-in for the application delegate, until the application shell lands: it holds
// what the game core reaches through the delegate (the shop, the progress record, the game
// screen, the star-time table, the music and sound flags). Nothing here is the shell's
// behaviour; the shell replaces this file.
#pragma once

class GameViewController;
class WorldInfoManager;

// The stand-ins live in their own namespace so that they can never be mistaken, at link time,
// for the real classes of the subsystems that replace them.
namespace gamecore_stubs {

class ShopViewController;
class Records;

class AppDelegate {
public:
    static AppDelegate& shared();

    ShopViewController* controladorLoja = nullptr;
    Records* recordsJogo = nullptr;
    GameViewController* controladorJogo = nullptr;
    WorldInfoManager* worldInfoManager = nullptr;  // set by whoever makes the star-time table
    bool playMusic = true;
    bool playSoundFX = true;
    bool useEnhancedGraphics = false;

    void saveRecords() {}

    // Puts the stand-ins back to their start state (tests).
    static void resetForTests();
};

}  // namespace gamecore_stubs

using gamecore_stubs::AppDelegate;
using gamecore_stubs::Records;
using gamecore_stubs::ShopViewController;
