// GameLogic's analytics helpers: events with the standard parameter set of the player's
// progress, events decorated with the world and level, one-time events, and the coarse
// range labels for counts and times.
#include <cmath>
#include <cstdio>

#include "progression/GameProgress.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "services/analytics/GameAnalytics.h"
#include "progression/Records.h"
#include "progression/ShopState.h"

namespace {
std::string numero(int n) { return std::to_string(n); }

// Builds an event name from a printf format. `textoPrimeiro` must agree with `formato`: true when
// %s comes before the two %d, false when it comes after, since a mismatch passes the arguments in
// the wrong order. The result is cut at 511 characters, so with the text first a very long text
// pushes out the numbers.
std::string decorado(const char* formato, const std::string& texto, int a, int b, bool textoPrimeiro) {
    char nome[512];
    if (textoPrimeiro) {
        std::snprintf(nome, sizeof nome, formato, texto.c_str(), a, b);
    } else {
        std::snprintf(nome, sizeof nome, formato, a, b, texto.c_str());
    }
    return nome;
}
}  // namespace

// Takes a fresh reading of the game state and progress on each call. With no records or shop
// object the counts fall back to 0, so in the result that looks the same as a real zero.
Parameters GameLogic::parametros() {
    const GameCoreState& s = gameCore();
    const Records* r = GameProgress::shared().records;
    const ShopState* loja = GameProgress::shared().shop;
    const int fase = s.faseAtual;
    const int mundo = s.mundoAtual;
    // Zero in either number means no level is selected, and the per-level entries become "N/A".
    // The world's star count needs only the world, so it tests `mundo` alone.
    const bool semFase = (fase == 0 || mundo == 0);
    Parameters p;
    p["Quantas vezes abriu o app"] = stringWithN(r ? r->nActive : 0);
    p["Quantas vezes jogou a fase"] = semFase ? "N/A" : stringWithN(r ? r->vezesJogadasFase(fase, mundo) : 0);
    p["Quantas vezes jogou a fase desde a ultima estrela"] =
        semFase ? "N/A" : stringWithN(r ? r->vezesJogadasDesdeUltimaEstrelaFase(fase, mundo) : 0);
    p["Quantas estrelas tem na fase"] = semFase ? "N/A" : numero(r ? r->nEstrelasFase(fase, mundo) : 0);
    p["Quantas estrelas tem no mundo"] = mundo == 0 ? "N/A" : numero(r ? r->nEstrelasMundo(mundo) : 0);
    p["Quantas estrelas tem"] = numero(r ? r->nEstrelas() : 0);
    p["Tempo para terminar a fase"] = stringWithTempo(static_cast<float>(s.tempoPassado));
    p["Ultima fase carregada"] = numero(fase);
    p["Ultimo mundo carregado"] = numero(mundo);
    p["Dolares gastos"] = numero(loja ? loja->gasto : 0);
    return p;
}

void GameLogic::eventoFlurryE(const std::string& nome) {
    const Parameters p = parametros();
    GameAnalytics::sendEvent(nome, &p);
}

// Sends the caller's parameters as they are; the progress set from parametros() is not added.
void GameLogic::eventoFlurryE(const std::string& nome, const Parameters* withParameters) {
    GameAnalytics::sendEvent(nome, withParameters);
}

// World 2, level 5 and text "X" give "Mundo 2; fase 5; X".
void GameLogic::eventoFlurryMFE(const std::string& texto) {
    const GameCoreState& s = gameCore();
    const Parameters p = parametros();
    GameAnalytics::sendEvent(decorado("Mundo %d; fase %d; %s", texto, s.mundoAtual, s.faseAtual, false), &p);
}

void GameLogic::eventoFlurryEMF(const std::string& texto) {
    const GameCoreState& s = gameCore();
    const Parameters p = parametros();
    GameAnalytics::sendEvent(decorado("%s; Mundo %d; fase %d", texto, s.mundoAtual, s.faseAtual, true), &p);
}

// World 2, level 5 and text "X" give "X_2_5", without the progress set.
void GameLogic::novoEventoFlurryEMF(const std::string& texto, const Parameters* comParametros) {
    const GameCoreState& s = gameCore();
    GameAnalytics::sendEvent(decorado("%s_%d_%d", texto, s.mundoAtual, s.faseAtual, true), comParametros);
}

// The world and level are part of the name, so the same text gives a different one-time event name
// in each level.
void GameLogic::novoEventoFlurryUnicoEMF(const std::string& texto, const Parameters* comParametros) {
    const GameCoreState& s = gameCore();
    GameAnalyticsOneTimeEvents::sharedInstance().sendOneTimeEvent(
        decorado("%s_%d_%d", texto, s.mundoAtual, s.faseAtual, true), comParametros);
}

// The tests run in ascending order, each relying on the ones before it: 4 gives "2 - 4", 5 gives
// "5 - 9", and 1000 still gives "100 - 1000".
std::string GameLogic::stringWithN(int n) {
    if (n < 0) return "< 0";
    if (n == 0) return "0";
    if (n == 1) return "1";
    if (n <= 4) return "2 - 4";
    if (n <= 9) return "5 - 9";
    if (n <= 19) return "10 - 19";
    if (n <= 99) return "20 - 99";
    if (n <= 1000) return "100 - 1000";
    return "> 1000";
}

std::string GameLogic::stringWithTempo(float t) {
    // Tested first because every comparison with NaN is false: it would otherwise fall through to
    // " > 240".
    if (std::isnan(t)) return "nao pertence a R";
    if (t <= 0.0f) return " <= 0s ";
    static const struct {
        float limite;
        const char* rotulo;
    } kFaixas[] = {{10, "00 - 10s"}, {20, "10 - 20s"}, {30, "20 - 30s"}, {40, "30 - 40s"},
                   {50, "40 - 50s"}, {60, "50 - 60s"}, {70, "60 - 70s"}, {80, "70 - 80s"},
                   {90, "80 - 90s"}, {120, "90 - 120s"}, {240, "120 - 240s"}};
    for (const auto& faixa : kFaixas) {
        // Upper limits are exclusive and the table must stay ascending: 10.0 gives "10 - 20s", and
        // exactly 240 passes every row to " > 240".
        if (t < faixa.limite) return faixa.rotulo;
    }
    return " > 240";
}
