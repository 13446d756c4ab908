// What a game-core benchmark runs in: a profile of its own (finished levels save the progress
// file), its own user defaults, a manual clock with a main run loop over it and a seeded
// random source, as the headless race runner has. Everything is put back when it ends.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/AppDelegate.h"
#include "base/ZulFileSaver.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "platform/core/clock.h"
#include "platform/core/random.h"
#include "platform/core/run_loop.h"
#include "platform/services/analytics_service.h"
#include "platform/storage/profile.h"
#include "platform/storage/user_defaults.h"
#include "services/analytics/ZulAnalytics.h"

struct GameEnvironment {
    std::filesystem::path perfilAnterior = platform::Profile::shared().root();
    std::filesystem::path perfil = perfilNovo();
    platform::UserDefaults preferencias{perfil / "Library" / "Preferences" / "defaults.plist"};
    platform::ManualClock relogio{400000000.0};
    platform::RunLoop loop{relogio};
    platform::Random aleatorio{7};

    GameEnvironment() {
        // The analytics stores are opened in this profile, and closed before it goes.
        esqueceAnalytics();
        ZulFileSaver::setUserDefaults(&preferencias);
        platform::Clock::setShared(&relogio);
        platform::RunLoop::setMain(&loop);
        GameLogic::setRandom(&aleatorio);
        resetGameCore();
        AppDelegate::resetForTests();
        AppDelegate::shared().playMusic = false;
    }
    ~GameEnvironment() {
        GameLogic::termina();
        GameLogic::setRandom(nullptr);
        platform::RunLoop::setMain(nullptr);
        platform::Clock::setShared(nullptr);
        ZulFileSaver::setUserDefaults(nullptr);
        esqueceAnalytics();
        platform::Profile::setShared(perfilAnterior);
        std::error_code ec;
        std::filesystem::remove_all(perfil, ec);
    }
    GameEnvironment(const GameEnvironment&) = delete;
    GameEnvironment& operator=(const GameEnvironment&) = delete;

    // The benchmark's profile, made the shared one with its folders before anything is kept in it.
    static std::filesystem::path perfilNovo() {
        const std::filesystem::path pasta =
            std::filesystem::temp_directory_path() / ("vantoro-bench-" + std::to_string(::getpid()));
        platform::Profile::setShared(pasta);
        platform::Profile::shared().ensureFolders();
        return pasta;
    }

    static void esqueceAnalytics() {
        ZulAnalytics::resetForTests();
        platform::AnalyticsService::resetShared();
    }

    // Starts the level with the finger held down from the first frame.
    void comeca(int mundo, int fase) {
        GameLogic::termina();
        GameLogic::carregaFase(fase, mundo);
        GameLogic::touchesBegan();
    }
};
