// Minimal stand-ins for the services of other subsystems (see the headers in this folder).
#include <algorithm>
#include <vector>

#include "gamecore/stubs/analytics.h"
#include "gamecore/stubs/interstitials.h"
#include "gamecore/stubs/multiplayer_flow.h"
#include "platform/core/run_loop.h"

namespace gamecore_stubs {

namespace {
std::string gUltimoEvento;
Parametros gUltimosParametros;
std::vector<std::string>& registroDeLocais() {
    static auto* locais = new std::vector<std::string>();
    return *locais;
}
}  // namespace

void GameAnalytics::sendEvent(const std::string& nome, const Parametros* withParameters) {
    gUltimoEvento = nome;
    gUltimosParametros = withParameters ? *withParameters : Parametros{};
}
const std::string& GameAnalytics::ultimoEvento() { return gUltimoEvento; }
const Parametros& GameAnalytics::ultimosParametros() { return gUltimosParametros; }

GameAnalyticsOneTimeEvents& GameAnalyticsOneTimeEvents::sharedInstance() {
    static auto* instance = new GameAnalyticsOneTimeEvents();
    return *instance;
}

void InterstitialsManager::showInterstitial(const std::string& location, double) {
    // 0.3 s later whatever delay is asked, as the gate does.
    platform::RunLoop::main().after(0.3, [location] { showInterstitial(location); });
}

void InterstitialsManager::showInterstitial(const std::string& location) {
    // No ads controller yet: nothing is shown.
    registroDeLocais().push_back(location);
}

const std::vector<std::string>& InterstitialsManager::locaisMostrados() { return registroDeLocais(); }
void InterstitialsManager::limpaParaTestes() { registroDeLocais().clear(); }

MultiplayerFlowManager& MultiplayerFlowManager::sharedFlowManager() {
    static auto* flow = new MultiplayerFlowManager();
    return *flow;
}

void MultiplayerFlowManager::finishedRaceWithBestTime(float tempo, const RaceFrame* corrida, int vectorSize, int moto,
                                                      const std::string*, bool) {
    CorridaEntregue entregue;
    entregue.tempo = tempo;
    entregue.moto = moto;
    const int quadros = corrida ? std::clamp(vectorSize, 0, kTamanhoDaCorrida) : 0;
    entregue.corrida.assign(corrida, corrida + quadros);
    ultimaCorrida = std::move(entregue);
    ++corridasEntregues;
}

void MultiplayerFlowManager::limpaParaTestes() { *this = MultiplayerFlowManager(); }

GameThreadManager& GameThreadManager::sharedGameThreadManager() {
    static auto* manager = new GameThreadManager();
    return *manager;
}

PerformanceManager& PerformanceManager::sharedPerformanceManager() {
    static auto* manager = new PerformanceManager();
    return *manager;
}

}  // namespace gamecore_stubs
