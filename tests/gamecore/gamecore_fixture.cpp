/*
 * Builds the surroundings of each game-core test, takes them down again, and gives tests the means
 * to start a level and step it. Setup points static hooks at objects the fixture owns, such as the
 * clock, run loop and random source, so teardown has to detach them before those members are
 * destroyed. A test hands a level builder to the start helper, which installs it as the level
 * table, loads the level and runs one frame; after that, time moves frame by frame.
 */
#include "gamecore_fixture.h"

#include "Multiplayer/MultiplayerConfiguration.h"
#include "base/ZulFileSaver.h"
#include "platform/services/leaderboard_service.h"
#include "platform/storage/profile.h"
#include "support/analytics_events.h"
#include "support/game_reset.h"

void GameCoreTest::SetUp() {
    perfilAnterior = platform::Profile::shared().root();
    platform::Profile::setShared(perfil.path());
    ZulFileSaver::setUserDefaults(&preferencias);
    platform::Clock::setShared(&relogio);
    loop = std::make_unique<platform::RunLoop>(relogio);
    platform::RunLoop::setMain(loop.get());
    GameLogic::setRandom(&aleatorio);
    GameLogic::setSoundObserver([this](std::string_view nome, std::string_view) { sons.emplace_back(nome); });
    testsupport::startLocalAnalytics();
    testsupport::resetGame();
    // Multiplayer is closed unless a test opens it.
    MultiplayerConfiguration::sharedMultiplayerConfiguration().setShouldUseMultiplayer(false);
    telaDoTeste = std::make_unique<GameViewController>();
    AppDelegate::shared().controladorJogo = telaDoTeste.get();
}

void GameCoreTest::TearDown() {
    GameLogic::setSoundObserver(nullptr);
    GameLogic::setLevelTable(nullptr);
    GameLogic::setRandom(nullptr);
    // The hook holds a raw pointer, so it is cleared before the loop is destroyed below.
    platform::RunLoop::setMain(nullptr);
    platform::Clock::setShared(nullptr);
    loop.reset();
    AppDelegate::shared().controladorJogo = nullptr;
    telaDoTeste.reset();
    platform::LeaderboardService::shared().resetSession();
    testsupport::resetAnalytics();
    ZulFileSaver::setUserDefaults(nullptr);
    platform::Profile::setShared(perfilAnterior);
}

// A failed ASSERT returns from this helper alone; the calling test carries on.
void GameCoreTest::comecaFase(void (*tabela)(), int mundo, int fase, int pinguim) {
    loja().usePenguin(pinguim);
    GameLogic::setLevelTable(tabela);
    ASSERT_TRUE(GameLogic::carregaFase(fase, mundo));
    GameLogic::touchesBegan();
    GameLogic::touchesEnded();
    quadro();
    ASSERT_EQ(s().gameState, kGameStateRodando);
    ASSERT_TRUE(s().initialZoomWasSet);
    sons.clear();
}

platform::AnalyticsServiceEvent GameCoreTest::ultimoEvento() {
    const auto eventos = testsupport::loggedEvents();
    return eventos.empty() ? platform::AnalyticsServiceEvent{} : eventos.back();
}

void GameCoreTest::quadro(double dt) {
    relogio.advance(dt);
    GameLogic::drawFrame(nullptr);
}

namespace {
void planoComum(GameCoreState& s) {
    // The finish is control point 2 * 20 - 2 = 38, at x = 38; two more points carry the ground
    // past it.
    s.numeroDeMontanhas = 20;
    for (int i = 0; i <= 40; ++i) {
        s.montanhasX[i] = static_cast<float>(i);
        s.montanhasY[i] = 0.0f;
    }
    s.tempoUmaEstrela = 30.0f;
    s.tempoDuasEstrelas = 20.0f;
    s.tempoTresEstrelas = 10.0f;
    s.numeroDePeixes = 0;
    s.montanhasVoadoras.clear();
    s.sPinguim = {1.0f, 0.5f};
    s.vPinguim = {0.2f, 1.5f};
}
}  // namespace

void GameCoreTest::nivelPlano() { planoComum(gameCore()); }

void GameCoreTest::nivelComIlha() {
    GameCoreState& s = gameCore();
    // Goes first because it empties the island list.
    planoComum(s);
    auto ilha = std::make_unique<FlyingMountain>(2.0f, true);
    // Hills 3, 4 and 5: a flat top 0.5 above the reference and an underside 0.5 below it.
    for (int i = 3; i <= 6; ++i) {
        // Island points share the ground's x positions: 6 and 7 for i = 3, up to 12 and 13 for i =
        // 6.
        ilha->addNewPointToMountainAtIndex(i, static_cast<float>(2 * i), 0.5f, -0.5f, static_cast<float>(2 * i + 1),
                                           0.5f, -0.5f);
    }
    s.montanhasVoadoras.push_back(std::move(ilha));
}
