// Races on recorded runs outside the multiplayer flow (see recorded_race.h).
#include "gamecore/recorded_race.h"

#include <algorithm>

#include "gamecore/game_logic.h"

// Starts a race on a recorded run through the multiplayer level loader. The opponent buffer is
// cleared before the copy, so a 300-frame ghost leaves default frames from index 300 on, not an
// earlier run's; frames beyond 1200 are dropped.
bool comecaCorridaGravada(int fase, int mundo, const std::vector<RaceFrame>* fantasma, float tempoDoFantasma) {
    std::fill(std::begin(corridaDoAdversario), std::end(corridaDoAdversario), RaceFrame{});
    if (fantasma != nullptr) {
        const size_t quadros = std::min(fantasma->size(), static_cast<size_t>(kTamanhoDaCorrida));
        std::copy_n(fantasma->begin(), quadros, corridaDoAdversario);
    }
    return GameLogic::carregaMultiplayerFase(fase, mundo, fantasma != nullptr, corridaDoAdversario,
                                             fantasma != nullptr ? tempoDoFantasma : 0.0f, "Player", "Ghost",
                                             kPenguinClassic, nullptr, nullptr, 0, 0, {}, {});
}
