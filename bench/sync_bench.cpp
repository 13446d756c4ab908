// Synchronisation benchmarks against vantoro-cloud on 127.0.0.1, through the game's own code.
//   FullSynchronisation400: a player with 400 matches in the cloud, synchronised whole (the
//   opponents read, 16 batch reads, every match stored locally) (aim: under 1 s).
//   FinishedRaceToCloudWrite: the end of a race (win rule, next turn, the turn stored as a
//   pending write) to its write acknowledged by the cloud once the result panel is left (aim:
//   under 50 ms).
//   PushToSynchronisation: the sender's turn write to the recipient's synchronisation start: the
//   challenge push request, the relay, the recipient's long-lived request and the shell's remote
//   notification (aim: under 200 ms).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Multiplayer/AmazonClientManager.h"
#include "Multiplayer/DynamoGameSessionDao.h"
#include "Multiplayer/DynamoUserDao.h"
#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/GameSessionLogic.h"
#include "Multiplayer/GameThreadManager.h"
#include "Multiplayer/MultiplayerDBManager.h"
#include "Multiplayer/MultiplayerLocalDB.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "cloud_process.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/device/settings.h"
#include "platform/host/application.h"
#include "platform/services/push_relay.h"
#include "platform/storage/profile.h"

namespace {

using benchsupport::Cloud;
using benchsupport::scratchFolder;

Cloud& nuvem() {
    static Cloud cloud(VANTORO_CLOUD_PROGRAM);
    return cloud;
}

// The game's settings and profile pointed at the bench's cloud, once.
void prepara() {
    static const bool pronto = [] {
        platform::setLogSink([](std::string_view) {});
        platform::Profile::setShared(scratchFolder() / "profile");
        platform::Profile::shared().ensureFolders();
        for (const char* chave : {"tokenVendingHost", "cloudDatabaseEndpoint", "cloudQueueEndpoint"})
            platform::Settings::shared().setString(chave, nuvem().url());
        platform::RunLoop::main().adoptCurrentThread();
        return true;
    }();
    (void)pronto;
}

RacePoints corrida(int amostras) {
    RacePoints c;
    for (int i = 0; i < amostras; ++i) {
        const float t = static_cast<float>(i) * 0.1f;
        c.emplace_back(t * 4.5f, 1.5f + std::sin(t) * 0.8f, 4.5f, std::cos(t) * 0.8f, 10.0f, i % 7);
    }
    return c;
}

// A match of `criador` against `outro` in which the creator raced turn 1 (400 samples).
std::shared_ptr<MultiplayerGame> partida(const std::string& criador, const std::string& outro, const std::string& visto) {
    auto turno = std::make_shared<GameTurn>(1, 3, 1, 40.0f, 0.0f, criador, 0, 0);
    turno->creatorPoints = corrida(400);
    return std::make_shared<MultiplayerGame>(MultiplayerUtils::getTableItemKey(criador, outro), User(criador, "Ana"),
                                             User(outro, "Bia"), turno, nullptr, visto == criador, 0, 0, true, 1, 0);
}

// Written as the other device writes it: no condition.
void naNuvem(const MultiplayerGame& jogo) {
    const std::string md5 = *MultiplayerUtils::md5FromString(jogo.gameId);
    DynamoGameSessionDao::putWithExpected(
        jogo.gameId, md5,
        GenericDynamoRequest(jogo.gameId, md5, 0, SerializedClassesHelper::createDictionaryFromGame(jogo), 0)
            .getDynamoPropertiesDictionary(),
        {});
}

void esperaPontos() {
    GameThreadManager::sharedGameThreadManager().getOperationById(GameSyncronizer::kOperationQueueToSendPointsId)
        .waitUntilAllOperationsAreFinished();
}

class End : public GameLevelManagerReceiveGameDelegate {
public:
    void handleReceiveGame(std::shared_ptr<MultiplayerGame>, const std::string&) override { ++jogos; }
    void handleRemoveGamesWithoutOponnent(const std::vector<std::string>&) override {}
    void handleTotalWins(int) override {}
    void handleUpdateInterface(int, int, const std::string&) override {}
    void handleFinishedSyncingForUserId(const std::string&) override {
        std::lock_guard trava(lock);
        acabou = true;
        sinal.notify_all();
    }
    void espera() {
        std::unique_lock trava(lock);
        sinal.wait(trava, [&] { return acabou; });
        acabou = false;
    }
    std::atomic<int> jogos{0};
    std::mutex lock;
    std::condition_variable sinal;
    bool acabou = false;
};

void BM_FullSynchronisation400(benchmark::State& state) {
    prepara();
    static const bool semeado = [] {
        for (int i = 0; i < 400; ++i) {
            const std::string outro = std::to_string(100000 + i);
            naNuvem(*partida(outro, "7", outro));
            DynamoUserDao::associateOpponent("7", outro);
        }
        return true;
    }();
    (void)semeado;
    End fim;
    for (auto _ : state) {
        GameSyncronizer::clearSynchronizedGameDataAtLeastOneTime();  // straight to the cloud each time
        GameSyncronizer::sharedGameSyncronizer().syncAllGames("7", &fim);
        fim.espera();
        GameSyncronizer::waitUntilIdle();
    }
    state.counters["matches"] = static_cast<double>(fim.jogos) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FullSynchronisation400)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FinishedRaceToCloudWrite(benchmark::State& state) {
    prepara();
    GameLevelManager& jogos = GameLevelManager::sharedGameLevelManager();
    jogos.setCurrentUser(User("8", "Bia"));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new opponent each time: a match that waits for this player's run.
        const std::string outro = std::to_string(200000 + n++);
        auto jogo = partida(outro, "8", "8");
        naNuvem(*jogo);
        MultiplayerDBManager::sharedMultiplayerDBManager().updateInsertMultiplayerGame(*jogo);
        jogos.replaceGame(jogo);
        jogos.setCurrentGame(jogo);
        const RacePoints minha = corrida(380);
        state.ResumeTiming();
        jogos.finishedRace(38.0f, minha, 0, std::nullopt, false);
        jogos.finishedViewingResults();
        esperaPontos();
        state.PauseTiming();
        jogos.setCurrentGame(nullptr);
        GameSyncronizer::waitUntilIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FinishedRaceToCloudWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// The recipient: the shell's remote-notification path starts its synchronisation.
class Recipient : public platform::ApplicationDelegate {
public:
    void didReceiveRemoteNotification(platform::Application&, const nlohmann::json&) override { ++recebidos; }
    int recebidos = 0;
};

void BM_PushToSynchronisation(benchmark::State& state) {
    prepara();
    static Recipient destinatario;
    platform::Application& app = platform::Application::shared();
    app.setDelegate(&destinatario);
    app.launch();
    const std::string token(64, 'c');
    DynamoUserDao::associateFacebookId("9", token);
    platform::PushRelay::shared().start(nuvem().url(), token);
    platform::RunLoop& loop = platform::RunLoop::main();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new sender each time: its first run of a new match, which then waits for "9", who
        // is challenged.
        const std::string remetente = std::to_string(300000 + n++);
        // The match is in the cloud first, as the sender's first write put it there: a queued
        // write of a match the cloud no longer holds is dropped, and no push would follow.
        auto jogo = partida(remetente, "9", remetente);
        naNuvem(*jogo);
        MultiplayerDBManager::sharedMultiplayerDBManager().updateInsertMultiplayerGame(*jogo);
        GameSessionLogic::sharedGameSessionLogic().updateGame(*jogo, false);
        const int antes = destinatario.recebidos;
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        state.ResumeTiming();
        GameSessionLogic::sharedGameSessionLogic().uploadAllGamesInDBByUserId(remetente, &GameSyncronizer::sharedGameSyncronizer());
        while (destinatario.recebidos == antes && std::chrono::steady_clock::now() < limite)
            if (loop.runOnce() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (destinatario.recebidos == antes) {
            state.SkipWithError("no push reached the recipient within 60 s");
            break;
        }
    }
    platform::PushRelay::shared().stop();
    app.terminate();
}
BENCHMARK(BM_PushToSynchronisation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
