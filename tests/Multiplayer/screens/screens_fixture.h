// Fixture of the multiplayer screens' tests: the multiplayer fixture (fresh profile, the
// singletons at their start, offline) and a headless host for the device asked, with virtual
// time from the fixture's noon, a screen shown as the window's root, matches stored in the local
// multiplayer database and delivered by a synchronisation, and the screen read back as pixels.
#pragma once
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Multiplayer/multiplayer_fixture.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "Multiplayer/screens/MultiplayerInitialViewController.h"
#include "Multiplayer/GenericDynamoRequest.h"
#include "app/AppDelegate.h"
#include "base/SharedHook.h"
#include "platform/device/settings.h"
#include "platform/host/application.h"
#include "platform/host/device_screen.h"
#include "platform/host/headless_host.h"
#include "platform/ui/window.h"

class ScreensTest : public MultiplayerTest {
protected:
    static constexpr const char* kEu = "1";

    void SetUp() override {
        MultiplayerTest::SetUp();
        // The screens' models reach the game's own flow, as the application delegate connects it.
        setHook<MultiplayerFlowHook>([]() -> MultiplayerFlowHook& { return MultiplayerFlowManager::sharedFlowManager(); });
        MultiplayerInitialViewController::resetBandCounterForTests();
        // No request of these tests reaches a server of this machine: nobody listens on port 1.
        for (const char* key : kServiceKeys) {
            servicosAntes.push_back(platform::Settings::shared().string(key));
            platform::Settings::shared().setString(key, "http://127.0.0.1:1");
        }
    }
    void TearDown() override {
        assenta();
        if (host) host->window().setRootViewController(nullptr);
        tela.reset();
        host.reset();
        for (size_t i = 0; i < servicosAntes.size(); ++i) platform::Settings::shared().setString(kServiceKeys[i], servicosAntes[i]);
        MultiplayerTest::TearDown();
    }
    static constexpr const char* kServiceKeys[] = {"socialGraphURL", "socialDialogURL", "tokenVendingHost",
                                                   "cloudDatabaseEndpoint", "cloudQueueEndpoint", "fileServerURL"};
    std::vector<std::string> servicosAntes;

    // The host of `kind` (phone, four-inch phone, pad), its frames drawn as time goes; virtual
    // time from `inicio` (the fixture's noon by default).
    void abre(platform::DeviceKind kind = platform::DeviceKind::Phone, double inicio = 0) {
        auto aparelho = platform::DeviceProfile::make(kind);
        aparelho.timeZone = "UTC";
        platform::DeviceProfile::setCurrent(aparelho);
        platform::HeadlessHost::Options opcoes;
        opcoes.metrics = platform::screenMetricsFor(aparelho);
        opcoes.startTime = inicio > 0 ? inicio : meioDia();
        host = platform::HeadlessHost::create(opcoes);
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(host->launch(aplicativo));
    }
    // `screen` as the window's root, its appearance run to its end.
    void mostra(std::shared_ptr<platform::ViewController> screen) {
        tela = std::move(screen);
        host->window().setRootViewController(tela);
        host->advance(0.5);
    }
    // The background queues' work and what it handed to the main run loop.
    void assenta() {
        GameSyncronizer::waitUntilIdle();
        if (!host) return;
        while (host->runLoop().runOnce() > 0) {
        }
        host->window().layoutIfNeeded();
    }

    // A match of the player ("1", its creator) against `outro` named `nome`, on turn `turno`:
    // state 0 (the player races) or 1 (raced: the opponent's move); the wins of both.
    static std::shared_ptr<MultiplayerGame> partida(const std::string& outro, const std::string& nome, int estado,
                                                    int minhas = 0, int dele = 0, int turno = 1,
                                                    const std::string& eu = kEu) {
        auto t = std::make_shared<GameTurn>(turno, 2, 1, 0.0f, 0.0f, eu, 0, 0);
        if (estado == 1) t->creatorPoints = corridaDe(5);
        return std::make_shared<MultiplayerGame>(MultiplayerUtils::getTableItemKey(eu, outro), User(eu, "Ana"),
                                                 User(outro, nome), t, nullptr, true, minhas, dele, true, 1, 0);
    }
    // Stores the matches in the local database and lets an (offline) synchronisation deliver them.
    void sincronizaCom(const std::vector<std::shared_ptr<MultiplayerGame>>& partidas) {
        for (const auto& p : partidas) MultiplayerDBManager::sharedMultiplayerDBManager().insertMultiplayerGame(*p);
        GameLevelManager::sharedGameLevelManager().trySyncAllGames();
        assenta();
        // Offline, the cloud's credentials could not be had: the game says so once; closed here.
        while (host && host->topAlert() && host->topAlert()->title() == "Problem connecting") host->answerAlert(0);
    }
    // A pending write of the match `gameId` in the local database.
    static void pendente(const std::string& gameId) {
        GenericDynamoRequest pedido(gameId, "", GenericDynamoRequest::kPut, ItemAttributes{{"id", gameId}}, 0);
        MultiplayerDBManager::sharedMultiplayerDBManager().insertPendingUpload(pedido, kEu);
    }
    // A finger on the middle of `view`; false when the view is hidden or missing.
    bool toca(platform::View* view) {
        if (!view || !view->isVisibleInTree()) return false;
        const platform::Rect b = view->bounds();
        host->tapAt(view->convertToWindow({b.minX() + b.size.width / 2, b.minY() + b.size.height / 2}));
        return true;
    }
    // Keeps the screen as <build>/screenshots/<name>.png for a look.
    void guarda(const std::string& name) {
        const char* build = std::getenv("VANTORO_BINARY_DIR");
        const std::filesystem::path pasta = std::filesystem::path(build ? build : ".") / "screenshots";
        std::filesystem::create_directories(pasta);
        EXPECT_TRUE(host->saveSnapshot(pasta / (name + ".png"))) << name;
    }
    // Multiplayer entered through its flow as a Facebook player (login 0) or a guest (1): the
    // flow's navigation controller is the window's root, its home screen in front.
    MultiplayerInitialViewController& entra(int login) {
        MultiplayerFlowManager& fluxo = MultiplayerFlowManager::sharedFlowManager();
        EXPECT_EQ(fluxo.tryToStartMultiplayer(login), 0);
        mostra(fluxo.navigationController);
        return *fluxo.rootController;
    }
    // The multiplayer screen in front (the top of the flow's navigation controller).
    static platform::ViewController* naFrente() {
        const auto& nav = MultiplayerFlowManager::sharedFlowManager().navigationController;
        return nav ? nav->topViewController() : nullptr;
    }
    // The mean colour of a box of the screen (points), from the pixels read back.
    std::array<double, 3> mediaEm(const platform::Image& foto, platform::Rect caixa) const {
        const float s = host->window().metrics().scale;
        std::array<double, 3> soma{};
        int n = 0;
        for (int y = static_cast<int>(caixa.minY() * s); y < static_cast<int>(caixa.maxY() * s); ++y)
            for (int x = static_cast<int>(caixa.minX() * s); x < static_cast<int>(caixa.maxX() * s); ++x, ++n)
                for (int c = 0; c < 3; ++c) soma[c] += foto.pixel(x, y)[c];
        for (auto& v : soma) v /= std::max(1, n);
        return soma;
    }

    platform::ApplicationDelegate aplicativo;  // an application with nothing of its own; outlives the host
    std::unique_ptr<platform::HeadlessHost> host;
    std::shared_ptr<platform::ViewController> tela;
};
