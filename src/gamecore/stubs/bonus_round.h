// Minimal stand-in for the bonus-round wheel's manager, until the bonus round lands: the wheel
// is never due, so the level end goes on to the "LevelCleared" interstitial.
#pragma once

class GameViewController;

namespace gamecore_stubs {

class BonusRoundToViewManager {
public:
    // Presents the wheel over the screen when it is due; YES when it was presented.
    static bool showBonusRoundOnTopOfController(GameViewController* controller, int FinishedLevel, int OfWorld) {
        return false;
    }
};

}  // namespace gamecore_stubs

using gamecore_stubs::BonusRoundToViewManager;
