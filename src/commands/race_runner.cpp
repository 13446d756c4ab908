// The headless race runner (see race_runner.h).
#include "commands/race_runner.h"

#include "commands/command_words.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "app/AppDelegate.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "gamecore/recorded_race.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/run_loop.h"
#include "platform/data/json.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/output_file.h"
#include "platform/storage/profile.h"
#include "progression/ShopViewController.h"

namespace {

// The longest race the runner plays: beyond the kids mode's 3000 s time limit.
constexpr double kDuracaoMaxima = 3100.0;

bool leInteiro(const std::string& texto, long long* valor) {
    const char* fim = texto.data() + texto.size();
    auto [ptr, ec] = std::from_chars(texto.data(), fim, *valor);
    return ec == std::errc() && ptr == fim;
}

bool leReal(const std::string& texto, double* valor) {
    char* fim = nullptr;
    *valor = std::strtod(texto.c_str(), &fim);
    return !texto.empty() && fim == texto.c_str() + texto.size() && std::isfinite(*valor);
}

// Race time as the frame step will see it now.
double tempoDeCorrida(const GameCoreState& s, double agora) {
    double t = s.tempoPassado;
    if (s.gameState == kGameStateRodando && !s.jaTerminou && s.initialZoomWasSet) t += std::max(0.0, agora - s.ultimoPlay);
    return t;
}

// Installs a clock, a run loop and a random source for the race; puts the old ones back. The
// race runs on virtual time, but the calendar keeps the date of the clock it stands in for, and
// the game runs as a headless run (see AppDelegate::headlessRun).
struct AmbienteDaCorrida {
    platform::Clock* relogioAnterior;
    const platform::Clock* relogioDoJogoAnterior;
    platform::RunLoop* loopAnterior;
    platform::Random* aleatorioAnterior;
    bool semJanelaAntes;
    platform::ManualClock relogio;
    platform::RunLoop loop;
    platform::Random aleatorio;
    explicit AmbienteDaCorrida(const RaceOptions& o)
        : relogioAnterior(&platform::Clock::shared()), relogioDoJogoAnterior(GameLogic::relogio()),
          loopAnterior(&platform::RunLoop::main()), aleatorioAnterior(&GameLogic::random()),
          semJanelaAntes(AppDelegate::shared().headlessRun), relogio(o.startTime), loop(relogio), aleatorio(o.seed) {
        relogio.setCalendar(relogioAnterior);
        platform::Clock::setShared(&relogio);
        GameLogic::setRelogio(&relogio);  // the race's frames are this clock's, at --fps
        platform::RunLoop::setMain(&loop);
        GameLogic::setRandom(&aleatorio);
        AppDelegate::shared().headlessRun = true;
    }
    ~AmbienteDaCorrida() {
        AppDelegate::shared().headlessRun = semJanelaAntes;
        GameLogic::setRandom(aleatorioAnterior);
        platform::RunLoop::setMain(loopAnterior);
        GameLogic::setRelogio(relogioDoJogoAnterior);
        platform::Clock::setShared(relogioAnterior);
    }
};

}  // namespace

std::optional<std::vector<ToqueProgramado>> leScriptDeToques(const std::string& texto, std::string* erro) {
    std::vector<ToqueProgramado> toques;
    std::istringstream linhas(texto);
    std::string linha;
    int numero = 0;
    while (std::getline(linhas, linha)) {
        ++numero;
        if (const size_t c = linha.find('#'); c != std::string::npos) linha.resize(c);
        std::istringstream palavras(linha);
        std::string tempo, acao, sobra;
        if (!(palavras >> tempo)) continue;  // blank line
        ToqueProgramado toque;
        if (!(palavras >> acao) || (palavras >> sobra) || !leReal(tempo, &toque.tempo) || toque.tempo < 0.0 ||
            (acao != "down" && acao != "up")) {
            if (erro) *erro = "touch script line " + std::to_string(numero) + ": expected \"SECONDS down\" or \"SECONDS up\"";
            return std::nullopt;
        }
        toque.desce = (acao == "down");
        toques.push_back(toque);
    }
    // Played in race-time order; equal times keep their order in the file.
    std::stable_sort(toques.begin(), toques.end(),
                     [](const ToqueProgramado& a, const ToqueProgramado& b) { return a.tempo < b.tempo; });
    return toques;
}

std::optional<RaceOptions> parseRaceArguments(const std::vector<std::string>& palavras, std::string* erro) {
    const std::vector<std::string> argumentos = splitFlagValues(palavras);
    RaceOptions o;
    bool temMundo = false, temFase = false, temTempoDoFantasma = false;
    auto falha = [&](const std::string& mensagem) -> std::optional<RaceOptions> {
        if (erro) *erro = mensagem;
        return std::nullopt;
    };
    for (size_t i = 0; i < argumentos.size(); ++i) {
        const std::string& flag = argumentos[i];
        if (!isFlagWord(flag)) return falha(unexpectedArgumentMessage(flag));
        if (i + 1 >= argumentos.size()) return falha(flag + " needs a value");
        const std::string& valor = argumentos[++i];
        long long inteiro = 0;
        if (flag == "--world" || flag == "--level" || flag == "--penguin") {
            if (!leInteiro(valor, &inteiro) || inteiro < 0 || inteiro > 1000) return falha(flag + ": not a number: " + valor);
            if (flag == "--world") {
                o.world = static_cast<int>(inteiro);
                temMundo = true;
            } else if (flag == "--level") {
                o.level = static_cast<int>(inteiro);
                temFase = true;
            } else {
                if (!isKnownPenguin(inteiro)) return falha(penguinRangeMessage());
                o.penguin = static_cast<int>(inteiro);
            }
        } else if (flag == "--touches") {
            if (valor == "hold") {
                o.toques = {ToqueProgramado{0.0, true}};
            } else {
                // Only a file: a folder or a pipe in its place is refused, not read as no touches.
                const std::optional<std::string> texto = platform::readWholeFile(valor);
                if (!texto) return falha("cannot read the touch script " + valor + " (it must be a file)");
                std::string mensagem;
                auto toques = leScriptDeToques(*texto, &mensagem);
                if (!toques) return falha(mensagem);
                o.toques = std::move(*toques);
            }
        } else if (flag == "--fps") {
            if (!leReal(valor, &o.fps) || o.fps < 1.0 || o.fps > 1000.0) return falha("--fps: between 1 and 1000 frames a second");
        } else if (flag == "--seed") {
            if (!leInteiro(valor, &inteiro) || inteiro < 0) return falha("--seed: not a number: " + valor);
            o.seed = static_cast<uint64_t>(inteiro);
        } else if (flag == "--data-dir") {
            o.dataDir = valor;
        } else if (flag == "--record") {
            // Checked now, so that a race is not run for a run that cannot be kept.
            if (auto alvo = platform::outputFileTarget(valor); !alvo) return falha("--record: " + alvo.error());
            o.record = valor;
        } else if (flag == "--ghost") {
            std::string mensagem;
            if (!(o.ghost = leArquivoDeCorrida(valor, &mensagem))) return falha(mensagem);
        } else if (flag == "--ghost-time") {
            double tempo = 0.0;
            if (!leReal(valor, &tempo)) return falha("--ghost-time: not a time in seconds: " + valor);
            o.ghostTime = static_cast<float>(tempo);
            temTempoDoFantasma = true;
        } else {
            return falha("unknown race option " + flag);
        }
    }
    if (!temMundo || !temFase) return falha("race needs --world W and --level L");
    if (o.world < 1 || o.world > 6) return falha("--world: worlds are 1 to 6");
    if (o.level < 1 || o.level > 8) return falha("--level: levels are 1 to 8");
    if (o.ghost.has_value() != temTempoDoFantasma) return falha("--ghost FILE and --ghost-time T go together");
    return o;
}

RaceResult corre(const RaceOptions& opcoes, const std::function<bool()>& depoisDoQuadro) {
    RaceResult resultado;
    AmbienteDaCorrida ambiente(opcoes);
    resetGameCore();
    // The player's progress as the launch loads it: the leaderboard player signed in, the
    // record and the shop from the profile's progress file, the star-time table with the stored
    // remote configuration (a race never downloads).
    AppDelegate& app = AppDelegate::shared();
    const int falhasAntes = app.failedSaves();
    app.authenticateLocalPlayer();
    const bool cenaRealcada = app.useEnhancedGraphics;  // the caller's choice, not the launch's
    app.initializeRecords();
    app.useEnhancedGraphics = cenaRealcada;
    app.applyStoredRemoteConfig();
    // The race's penguin is for this race only: the player's own choice is put back afterwards.
    ShopViewController* loja = app.controladorLoja;
    const PenguinType pinguimDoJogador = loja ? loja->getCurrentlyUsedPenguin() : kPenguinClassic;
    if (loja) loja->usePenguin(opcoes.penguin);
    auto devolvePinguim = [&] {
        if (loja == nullptr || loja->getCurrentlyUsedPenguin() == pinguimDoJogador) return;
        loja->usePenguin(pinguimDoJogador);
        if (resultado.finished) app.saveRecords();  // the finish saved the race's penguin
    };

    const bool multiplayer = opcoes.record || opcoes.ghost;
    const std::vector<RaceFrame>* fantasma = opcoes.ghost ? &*opcoes.ghost : nullptr;
    if (!(multiplayer ? comecaCorridaGravada(opcoes.level, opcoes.world, fantasma, opcoes.ghostTime)
                      : GameLogic::carregaFase(opcoes.level, opcoes.world))) {
        devolvePinguim();
        return resultado;
    }
    resultado.started = true;
    GameCoreState& s = gameCore();

    const long maximoDeQuadros = static_cast<long>(std::ceil(kDuracaoMaxima * opcoes.fps));
    size_t proximo = 0;
    const std::vector<ToqueProgramado>& toques = opcoes.toques;
    // The first touch starts the race: a tap unless the script begins with the finger down.
    const bool comecaComToque = !toques.empty() && toques.front().desce && toques.front().tempo <= 0.0;
    bool primeiroQuadro = true;

    for (long quadro = 0; quadro < maximoDeQuadros; ++quadro) {
        // Frame n's time comes from the frame count, so it stays on the frame grid.
        ambiente.loop.runUntil(opcoes.startTime + static_cast<double>(quadro + 1) / opcoes.fps);
        const double agora = ambiente.relogio.now();
        if (primeiroQuadro) {
            GameLogic::touchesBeganAt(0, 0);
            if (!comecaComToque) GameLogic::touchesEnded();
            primeiroQuadro = false;
        }
        const double t = tempoDeCorrida(s, agora);
        for (; proximo < toques.size() && toques[proximo].tempo <= t; ++proximo) {
            if (toques[proximo].desce) {
                GameLogic::touchesBeganAt(0, 0);
            } else {
                GameLogic::touchesEnded();
            }
        }
        GameLogic::drawFrame(nullptr);
        resultado.frames = quadro + 1;
        const bool parar = depoisDoQuadro && depoisDoQuadro();
        // (A multiplayer race that runs out of time is ended as well as over.)
        if (s.gameState == kGameStateTerminado) {
            resultado.gameOver = true;
            resultado.raceTime = s.tempoSoFar;
            break;
        }
        if (s.chegouNoFimDaFase) {
            resultado.finished = true;
            resultado.raceTime = s.tempoPassado;
            resultado.stars = GameLogic::estrelasParaTempo(s.tempoPassado);
            break;
        }
        if (parar) break;
    }
    if (!resultado.finished && !resultado.gameOver) resultado.raceTime = s.tempoSoFar;
    resultado.x = s.sPinguim.x;
    resultado.y = s.sPinguim.y;
    if (opcoes.record) {
        std::string erro;
        resultado.recordWritten =
            platform::writeOutputFile(*opcoes.record, bytesDaCorrida(s.corridaMinhaBest, kTamanhoDaCorrida), &erro);
        if (!resultado.recordWritten) platform::logf("the run could not be written: %s", erro.c_str());
    }
    // The level end's timers (the star line, the interstitial gate) and the leaderboard answers
    // run on the run loop; the level then closes as the level-end buttons would close it.
    ambiente.loop.advance(1.0);
    GameLogic::termina();
    devolvePinguim();
    resultado.saved = app.failedSaves() == falhasAntes;
    return resultado;
}

std::string raceResultJson(const RaceOptions& opcoes, const RaceResult& r) {
    platform::Json j;
    j["world"] = opcoes.world;
    j["level"] = opcoes.level;
    j["penguin"] = opcoes.penguin;
    j["result"] = r.finished ? "finished" : (r.gameOver ? "game over" : "unfinished");
    j["time"] = r.raceTime;
    // A multiplayer race earns no stars: none are claimed.
    if (!opcoes.record && !opcoes.ghost) j["stars"] = r.stars;
    j["frames"] = r.frames;
    j["x"] = static_cast<double>(r.x);
    j["y"] = static_cast<double>(r.y);
    return platform::writeJson(j);
}

int raceCommand(const std::vector<std::string>& argumentos, CommandStart& start) {
    // A headless race makes no sound, whatever the player's music and sound switches say.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string erro;
    const std::optional<RaceOptions> opcoes = parseRaceArguments(argumentos, &erro);
    if (!opcoes) {
        std::fprintf(stderr, "vantoro race: %s\n", erro.c_str());
        return 2;
    }
    if (auto estado = start.headless("race")) return *estado;
    if (opcoes->dataDir) platform::Profile::setShared(*opcoes->dataDir);
    const RaceResult resultado = corre(*opcoes);
    if (!resultado.started) {
        std::fprintf(stderr, "vantoro race: world %d level %d cannot be started\n", opcoes->world, opcoes->level);
        return 2;
    }
    std::printf("%s\n", raceResultJson(*opcoes, resultado).c_str());
    std::fflush(stdout);
    int estado = 0;
    if (opcoes->record && !resultado.recordWritten) {
        std::fprintf(stderr, "vantoro race: the run could not be written to %s\n", opcoes->record->c_str());
        estado = 1;
    }
    if (!resultado.saved) {
        std::fprintf(stderr, "vantoro race: the race could not be saved in the profile %s\n",
                     platform::Profile::shared().root().c_str());
        estado = 1;
    }
    return estado;
}
