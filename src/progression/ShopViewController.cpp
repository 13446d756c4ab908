#include "progression/ShopViewController.h"

#include "gamecore/game_logic.h"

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
