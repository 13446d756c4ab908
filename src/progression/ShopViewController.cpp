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
