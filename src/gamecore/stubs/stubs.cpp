// Minimal stand-ins for the services of other subsystems (see the headers in this folder).
#include <mutex>
#include <vector>

#include "gamecore/stubs/analytics.h"
#include "gamecore/stubs/interstitials.h"
#include "platform/core/run_loop.h"

namespace gamecore_stubs {

namespace {
std::mutex gEventos;
std::string gUltimoEvento;
Parametros gUltimosParametros;
std::vector<std::string>& registroDeEventos() {
    static auto* eventos = new std::vector<std::string>();
    return *eventos;
}
std::vector<std::string>& registroDeLocais() {
    static auto* locais = new std::vector<std::string>();
    return *locais;
}
}  // namespace

void GameAnalytics::sendEvent(const std::string& nome, const Parametros* withParameters) {
    std::lock_guard lock(gEventos);
    gUltimoEvento = nome;
    gUltimosParametros = withParameters ? *withParameters : Parametros{};
    registroDeEventos().push_back(nome);
}
std::vector<std::string> GameAnalytics::eventosEnviados() {
    std::lock_guard lock(gEventos);
    return registroDeEventos();
}
void GameAnalytics::limpaEventos() {
    std::lock_guard lock(gEventos);
    registroDeEventos().clear();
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

}  // namespace gamecore_stubs
