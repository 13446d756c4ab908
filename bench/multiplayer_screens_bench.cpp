// The multiplayer home screen, headless: from the main menu to the home screen with 400 games
// listed (the games stored in the local database and delivered by a synchronisation before the
// clock starts; the screen and its navigation controller made anew, presented over the main
// menu and its slide run to its end at 60 frames a second), and one frame of the home screen
// while its 400 rows scroll, at 1136x640 (a four-inch phone at scale 2).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/GameSyncronizer.h"
#include "Multiplayer/MultiplayerDBManager.h"
#include "Multiplayer/screens/MultiplayerInitialViewController.h"
#include "Multiplayer/MultiplayerLocalDB.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "headless_game.h"
#include "platform/device/settings.h"
#include "platform/gfx/gl_context.h"
#include "platform/ui/window.h"

namespace {

constexpr int kJogos = 400;

// 400 matches of the player "1" stored locally, delivered by an (offline) synchronisation. The
// social network's requests of the screen go nowhere (nobody listens on port 1).
void jogosSincronizados(platform::HeadlessHost& host) {
    for (const char* key : {"socialGraphURL", "socialDialogURL", "tokenVendingHost", "cloudDatabaseEndpoint", "cloudQueueEndpoint"})
        platform::Settings::shared().setString(key, "http://127.0.0.1:1");
    MultiplayerDBManager::resetForTests();
    MultiplayerLocalDB::resetForTests();
    GameLevelManager::resetForTests();
    GameSyncronizer::clearSynchronizedGameDataAtLeastOneTime();
    GameLevelManager& jogos = GameLevelManager::sharedGameLevelManager();
    jogos.setCurrentUser(User("1", "Ana Lima"));
    for (int i = 0; i < kJogos; ++i) {
        const std::string outro = std::to_string(1000 + i);
        auto turno = std::make_shared<GameTurn>(1 + i % 7, 2, 1, 0.0f, 0.0f, "1", 0, 0);
        if (i % 3 == 1) turno->creatorPoints = RacePoints(5, DataPoints(1.0f, 0.5f, 3.0f, -1.0f, 12.0f, 1));
        MultiplayerGame jogo(MultiplayerUtils::getTableItemKey("1", outro), User("1", "Ana"), User(outro, "Player " + outro),
                             turno, nullptr, true, i % 4, i % 3, true, 1, 0);
        MultiplayerDBManager::sharedMultiplayerDBManager().insertMultiplayerGame(jogo);
    }
    jogos.trySyncAllGames();
    GameSyncronizer::waitUntilIdle();
    host.advance(0.1);
}

std::shared_ptr<RotavoViewController> multiplayerNavigation() {
    auto casa = std::make_shared<MultiplayerInitialViewController>();
    casa->setLoginType(MultiplayerInitialViewController::kLoginGuest);
    return std::make_shared<RotavoViewController>(casa);
}

void BM_MainMenuToHomeScreenWith400Games(benchmark::State& state) {
    BenchProfile profile("vantoro-bench-multiplayer-screens");
    auto host = launchedOnTheMainMenu();
    jogosSincronizados(*host);
    platform::ViewController* menu = host->window().topViewController();
    int linhas = 0;
    for (auto _ : state) {
        auto navegacao = multiplayerNavigation();
        menu->present(navegacao, true);
        for (double t = 0; t < platform::ViewController::kTransitionSeconds + 0.05; t += 1.0 / 60) host->advance(1.0 / 60);
        auto* casa = dynamic_cast<MultiplayerInitialViewController*>(navegacao->topViewController());
        linhas = casa && casa->gameTable ? casa->gameTable->numberOfRows(0) : 0;
        state.PauseTiming();
        menu->dismiss(false);
        host->advance(0.1);
        state.ResumeTiming();
    }
    if (linhas != kJogos) state.SkipWithError("the home screen does not list the 400 games");
    state.SetLabel(std::to_string(linhas) + " games");
}
BENCHMARK(BM_MainMenuToHomeScreenWith400Games)->Unit(benchmark::kMillisecond);

void BM_HomeScreenFrameScrolling400Rows(benchmark::State& state) {
    BenchProfile profile("vantoro-bench-multiplayer-screens", platform::DeviceKind::Phone4);
    auto host = launchedOnTheMainMenu(2);
    jogosSincronizados(*host);
    auto navegacao = multiplayerNavigation();
    host->window().topViewController()->present(navegacao, false);
    host->advance(0.5);
    auto* casa = dynamic_cast<MultiplayerInitialViewController*>(navegacao->topViewController());
    if (!casa || !casa->gameTable || casa->gameTable->numberOfRows(0) != kJogos) {
        state.SkipWithError("the home screen does not list the 400 games");
        return;
    }
    platform::TableView& tabela = *casa->gameTable;
    const float fim = tabela.maximumOffset().y;
    float y = 0;
    for (auto _ : state) {
        y += 7;  // a brisk scroll: every frame shows new rows now and then
        if (y > fim) y = 0;
        tabela.setContentOffset({0, y});
        host->drawFrame();
    }
    state.SetLabel(std::to_string(host->context().pixelWidth()) + "x" + std::to_string(host->context().pixelHeight()));
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HomeScreenFrameScrolling400Rows)->Unit(benchmark::kMillisecond);

}  // namespace
