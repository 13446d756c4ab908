// Shared fixture of the game-core tests: a manual clock with a run loop over it, a seeded
// random source, fresh core state and stand-ins, a new profile for the progress file, and a
// few hand-built levels.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "gamecore/screens/GameViewController.h"
#include "platform/core/clock.h"
#include "platform/core/random.h"
#include "platform/core/run_loop.h"
#include "platform/storage/user_defaults.h"
#include "progression/Records.h"
#include "progression/screens/ShopViewController.h"
#include "platform/services/analytics_service.h"
#include "support/temp_dir.h"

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
    GameViewController& tela() { return *telaDoTeste; }
    GameCoreState& s() { return gameCore(); }

    // Starts a level built by `tabela` in `mundo` and runs it: first touch, then one frame
    // so the next frame step integrates.
    void comecaFase(void (*tabela)(), int mundo = 1, int fase = 1, int pinguim = 0);
    // Advances the clock by dt and runs one frame step.
    void quadro(double dt = 1.0 / 60.0);
    // The last event the game logged, with its parameters.
    static platform::AnalyticsServiceEvent ultimoEvento();


    // The profile the game keeps its progress in (a new one for every test).
    testsupport::TempDir perfil;
    std::filesystem::path perfilAnterior;
    platform::UserDefaults preferencias{perfil.path() / "Library" / "Preferences" / "defaults.plist"};
    // The game screen, as the application delegate holds it.
    std::unique_ptr<GameViewController> telaDoTeste;
    platform::ManualClock relogio{kInicio};
    std::unique_ptr<platform::RunLoop> loop;
    platform::Random aleatorio{1234};
    std::vector<std::string> sons;
};
