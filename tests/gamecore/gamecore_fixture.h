// Shared fixture of the game-core tests: a manual clock with a run loop over it, a seeded
// random source, fresh core state and stand-ins, and a few hand-built levels.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "gamecore/stubs/app_delegate.h"
#include "gamecore/stubs/game_view_controller.h"
#include "gamecore/stubs/records.h"
#include "gamecore/stubs/shop_view_controller.h"
#include "platform/core/clock.h"
#include "platform/core/random.h"
#include "platform/core/run_loop.h"

class GameCoreTest : public ::testing::Test {
public:
    // Hand-built levels: flat ground at height 0, control points one unit apart from x = 0
    // (N = 20); and the same with one floating island over hills 3 to 5.
    static void nivelPlano();
    static void nivelComIlha();

protected:
    static constexpr double kInicio = 1000.0;

    void SetUp() override;
    void TearDown() override;

    ShopViewController& loja() { return *AppDelegate::shared().controladorLoja; }
    Records& records() { return *AppDelegate::shared().recordsJogo; }
    GameViewController& tela() { return *AppDelegate::shared().controladorJogo; }
    GameCoreState& s() { return gameCore(); }

    // Starts a level built by `tabela` in `mundo` and runs it: first touch, then one frame
    // so the next frame step integrates.
    void comecaFase(void (*tabela)(), int mundo = 1, int fase = 1, int pinguim = 0);
    // Advances the clock by dt and runs one frame step.
    void quadro(double dt = 1.0 / 60.0);


    platform::ManualClock relogio{kInicio};
    std::unique_ptr<platform::RunLoop> loop;
    platform::Random aleatorio{1234};
    std::vector<std::string> sons;
};
