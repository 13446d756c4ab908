#include "progression/ProgressionGameState.h"

#include <utility>

namespace {
ProgressionGameState& progressionState() {
    static auto* state = new ProgressionGameState();
    return *state;
}
}  // namespace

void ProgressionGameState::set(ProgressionGameState state) { progressionState() = std::move(state); }

const ProgressionGameState& ProgressionGameState::current() { return progressionState(); }

Records* ProgressionGameState::records() {
    const auto& s = progressionState();
    return s.recordsJogo ? s.recordsJogo() : nullptr;
}

ShopState* ProgressionGameState::shop() {
    const auto& s = progressionState();
    return s.controladorLoja ? s.controladorLoja() : nullptr;
}

bool ProgressionGameState::save() {
    const auto& s = progressionState();
    return s.saveRecords ? s.saveRecords() : false;
}

bool ProgressionGameState::multiplayerAvailable() {
    const auto& s = progressionState();
    return s.isMultiplayerModeAvailable ? s.isMultiplayerModeAvailable() : false;
}

void ProgressionGameState::event(const std::string& name) {
    const auto& s = progressionState();
    if (s.eventoFlurryE) s.eventoFlurryE(name);
}
