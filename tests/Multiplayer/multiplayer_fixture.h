// Shared fixture of the multiplayer tests: a fresh profile in a temporary folder, a manual
// clock on a known day with a main run loop over it, a seeded random source, a phone in UTC,
// every multiplayer singleton and stand-in back to its first-use state, and the recording
// stand-in for the flow above the models (`fluxo`) as their hook.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/MultiplayerDBManager.h"
#include "Multiplayer/MultiplayerGame.h"
#include "Multiplayer/MultiplayerLocalDB.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/GameSessionLogic.h"
#include "Multiplayer/GameSyncronizer.h"
#include "Multiplayer/PoorPlayerIndicatorManager.h"
#include "Multiplayer/RandomGameManager.h"
#include "Multiplayer/RankingManager.h"
#include "platform/net/reachability.h"
#include "progression/AchievementsManager.h"
#include "social/ZulFacebookManager.h"
#include "base/ZulFileSaver.h"
#include "platform/services/store.h"
#include "platform/core/calendar.h"
#include "platform/core/clock.h"
#include "platform/core/random.h"
#include "platform/core/run_loop.h"
#include "recording_flow.h"
#include "platform/device/device_profile.h"
#include "platform/storage/profile.h"
#include "platform/storage/user_defaults.h"
#include "services/remote_config/RemoteConfig.h"
#include "services/remote_config/ZoraduvAROverEvedeza.h"
#include "support/game_reset.h"
#include "support/temp_dir.h"

class MultiplayerTest : public ::testing::Test {
protected:
    // 15 May 2013, noon UTC.
    static double meioDia() { return platform::referenceFromLocal(2013, 5, 15, 12, 0, 0, "UTC"); }

    void SetUp() override {
        perfilAnterior = platform::Profile::shared().root();
        platform::Profile::setShared(perfil.path());
        platform::Profile::shared().ensureFolders();
        ZulFileSaver::setUserDefaults(&preferencias);
        dispositivoAnterior = platform::DeviceProfile::current();
        auto telefone = platform::DeviceProfile::make(platform::DeviceKind::Phone);
        telefone.timeZone = "UTC";
        platform::DeviceProfile::setCurrent(telefone);
        relogio.set(meioDia());
        platform::Clock::setShared(&relogio);
        platform::RunLoop::setMain(&loop);
        loop.adoptCurrentThread();
        platform::Random::shared().reseed(2013);
        // No cloud unless a test starts one: nothing here reaches a server of this machine.
        alcancavelAntes = platform::Reachability::shared().isReachable();
        platform::Reachability::shared().setReachable(false);
        zeraSingletons();
        fluxo.install();  // after the game's reset, which connects the real flow
    }

    void TearDown() override {
        GameSyncronizer::waitUntilIdle();  // work of this test ends before the next one starts
        zeraSingletons();
        platform::Reachability::shared().setReachable(alcancavelAntes);
        platform::RunLoop::setMain(nullptr);
        platform::Clock::setShared(nullptr);
        platform::DeviceProfile::setCurrent(dispositivoAnterior);
        ZulFileSaver::setUserDefaults(nullptr);
        platform::Profile::setShared(perfilAnterior);
    }

    // The new game's shop stays aside: these tests wait for no store.
    static void zeraSingletons() { testsupport::resetGame({.shopAside = true}); }

    // Puts the player into `group` of the A/B test `testKey`.
    static void grupoAB(const std::string& testKey, int group) {
        auto& testes = ZoraduvAROverEvedeza::sharedABTestManager();
        testes.setNewUserOfApp(true);
        static int versao = 0;  // each call a newer version of the test, which may move the player
        testes.processGroupForTest(testKey, ++versao, true, platform::Json{{std::to_string(group), 100}});
        ASSERT_EQ(testes.getTestForTestKey(testKey), group);
    }

    static MultiplayerConfiguration& configuracao() { return MultiplayerConfiguration::sharedMultiplayerConfiguration(); }

    testsupport::TempDir perfil;
    std::filesystem::path perfilAnterior;
    platform::UserDefaults preferencias{perfil.path() / "Library" / "Preferences" / "defaults.plist"};
    platform::DeviceProfile dispositivoAnterior;
    platform::ManualClock relogio;
    platform::RunLoop loop{relogio};
    bool alcancavelAntes = true;
    // What the models asked of the flow above them.
    RecordingFlow fluxo;
};

// Samples of a run for tests: `n` samples at x = 0, 1, 2, ... with state 1.
inline RacePoints corridaDe(int n, float inicio = 0.0f) {
    RacePoints c;
    for (int i = 0; i < n; ++i) c.emplace_back(inicio + static_cast<float>(i), 0.5f, 3.0f, -1.0f, 12.0f, 1);
    return c;
}
