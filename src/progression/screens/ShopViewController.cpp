#include "progression/screens/ShopViewController.h"

#include "app/util/SharedHook.h"
#include "gamecore/game_logic.h"
#include "progression/ProgressionGameState.h"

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

namespace {
const ShopGameState& shopGameState() { return hookSlot<ShopGameState>(); }
}  // namespace

void ShopViewController::setGameState(ShopGameState state) { hookSlot<ShopGameState>() = std::move(state); }

ShopViewController* ShopViewController::shopScreen() {
    return dynamic_cast<ShopViewController*>(ProgressionGameState::shop());
}

std::string ShopViewController::currentUserName() {
    const auto& s = shopGameState();
    std::optional<std::string> nome = s.currentUserName ? s.currentUserName() : std::nullopt;
    return nome.value_or("Player");
}

bool ShopViewController::isUsingSeparateLayoutForShopAndAchievements() {
    const auto& s = shopGameState();
    return s.isUsingSeparateLayoutForShopAndAchievements && s.isUsingSeparateLayoutForShopAndAchievements();
}
