// A whole headless match between two profiles (see match_command.h).
#include "commands/match_command.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

#include "commands/child_process.h"
#include "commands/command_words.h"
#include "platform/core/console_log.h"
#include "platform/core/log.h"
#include "platform/data/json.h"
#include "platform/storage/profile.h"

namespace {

using platform::Json;

constexpr double kLongestMatchSeconds = 600.0;

struct Lado {
    std::string rotulo;  // "A" or "B"
    ChildProcess processo;
    std::string id, nome;
    bool pronto = false, terminou = false;
    std::optional<Json> relatorio;
};

struct Corrida {
    std::string lado;
    double tempo = 0;
    int mundo = 0, fase = 0;
    bool fantasma = false;  // raced against the other's run: the second of its turn
};

int falha(const std::string& mensagem) {
    std::fprintf(stderr, "vantoro match: %s\n", mensagem.c_str());
    return 1;
}

// The winner of a turn by the win rule: the second racer wins on equal times; a failed run
// (negative time) loses to a finished one; two failed runs win nothing.
std::string vencedor(const Corrida& primeiro, const Corrida& segundo) {
    if (primeiro.tempo < 0 && segundo.tempo < 0) return "";
    if (primeiro.tempo < 0) return segundo.lado;
    if (segundo.tempo < 0) return primeiro.lado;
    return segundo.tempo <= primeiro.tempo ? segundo.lado : primeiro.lado;
}

}  // namespace

int matchCommand(const std::vector<std::string>& arguments, const platform::LaunchOptions& launch) {
    const std::vector<std::string> palavras = splitFlagValues(arguments);
    std::optional<std::filesystem::path> outro;
    int turnos = 3;
    for (size_t i = 0; i < palavras.size(); i += 2) {  // an option and its value
        if (!isFlagWord(palavras[i]))
            return (std::fprintf(stderr, "vantoro match: %s\n", unexpectedArgumentMessage(palavras[i]).c_str()), 2);
        if (i + 1 >= palavras.size()) return (std::fprintf(stderr, "vantoro match: %s needs a value\n", palavras[i].c_str()), 2);
        const std::string& valor = palavras[i + 1];
        if (palavras[i] == "--with") {
            outro = valor;
        } else if (palavras[i] == "--turns") {
            const auto [fim, erro] = std::from_chars(valor.data(), valor.data() + valor.size(), turnos);
            if (erro != std::errc() || fim != valor.data() + valor.size() || turnos < 1 || turnos > 20)
                return (std::fputs("vantoro match: --turns: 1 to 20\n", stderr), 2);
        } else {
            return (std::fprintf(stderr, "vantoro match: unknown option %s\n", palavras[i].c_str()), 2);
        }
    }
    if (!outro) return (std::fputs("vantoro match: give the other profile: --with DIR\n", stderr), 2);
    const std::filesystem::path meu = platform::Profile::shared().root();
    if (std::filesystem::weakly_canonical(*outro) == std::filesystem::weakly_canonical(meu))
        return (std::fputs("vantoro match: the two players need two profiles\n", stderr), 2);
    // The match takes no profile lock (player A is a run of its own on this profile); its lines
    // go to a log of their own there, standard error only with --verbose.
    const auto log = meu / "Library" / "Logs" / "match.log";
    if (!platform::openConsoleLog(log, launch.verbose))
        std::fprintf(stderr, "vantoro match: cannot write the log %s; its lines go to standard error\n", log.c_str());
    signal(SIGPIPE, SIG_IGN);

    const std::string programa = std::filesystem::read_symlink("/proc/self/exe").string();
    auto jogador = [&](const std::filesystem::path& perfil, const char* nome, const char* toques) {
        std::vector<std::string> a{programa, "--data-dir", perfil.string(), "--device", launch.device};
        if (launch.settingsFile) a.insert(a.end(), {"--settings", launch.settingsFile->string()});
        if (launch.verbose) a.push_back("--verbose");
        a.insert(a.end(), {"match-player", "--turns", std::to_string(turnos), "--name", nome, "--touches", toques});
        return ChildProcess::start(a);
    };
    Lado lados[2];
    lados[0].rotulo = "A";
    lados[1].rotulo = "B";
    lados[0].processo = jogador(meu, "Player A", "hold");
    lados[1].processo = jogador(*outro, "Player B", "rhythm");
    if (!lados[0].processo.running() || !lados[1].processo.running()) return falha("cannot start the players");

    bool criado = false;
    std::string erro;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::duration<double>(kLongestMatchSeconds);
    auto envia = [](Lado& l, const Json& pedido) { l.processo.writeLine(pedido.dump()); };
    auto todos = [&](auto condicao) { return condicao(lados[0]) && condicao(lados[1]); };

    // Events until every player has said what the phase waits for.
    auto ouve = [&](auto fim) -> bool {
        while (!fim()) {
            if (std::chrono::steady_clock::now() > limite) {
                erro = "the match took too long";
                return false;
            }
            pollfd fds[2] = {{lados[0].processo.outputDescriptor(), POLLIN, 0},
                             {lados[1].processo.outputDescriptor(), POLLIN, 0}};
            poll(fds, 2, 200);
            for (int i = 0; i < 2; ++i) {
                Lado& l = lados[i];
                Lado& o = lados[1 - i];
                const bool vivo = l.processo.pump();
                while (l.processo.hasLine()) {
                    const auto linha = l.processo.readLine(0);
                    const auto evento = linha ? platform::parseJson(*linha, "match-player event") : std::nullopt;
                    if (!evento || !evento->is_object()) continue;
                    const std::string tipo = evento->value("event", "");
                    platform::logf("match: %s %s", l.rotulo.c_str(), linha->c_str());
                    if (tipo == "ready") {
                        l.pronto = true;
                        l.id = evento->value("id", "");
                        l.nome = evento->value("name", "");
                    } else if (tipo == "done") {
                        // The player who completed the last turn sends no push: the other looks.
                        if (!l.terminou && !o.terminou) envia(o, {{"cmd", "sync"}});
                        l.terminou = true;
                    } else if (tipo == "created") {
                        criado = true;
                    } else if (tipo == "report") {
                        l.relatorio = *evento;
                    } else if (tipo == "error") {
                        erro = l.rotulo + ": " + evento->value("message", "");
                        return false;
                    }
                }
                if (!vivo) {
                    erro = "player " + l.rotulo + " ended early";
                    return false;
                }
            }
        }
        return true;
    };

    bool certo = ouve([&] { return todos([](const Lado& l) { return l.pronto; }); });
    if (certo) {
        envia(lados[0], {{"cmd", "create"}, {"id", lados[1].id}, {"name", lados[1].nome}});
        certo = ouve([&] { return criado && todos([](const Lado& l) { return l.terminou; }); });
    }
    if (certo) {
        for (Lado& l : lados) envia(l, {{"cmd", "report"}});
        certo = ouve([&] { return todos([](const Lado& l) { return l.relatorio.has_value(); }); });
    }
    for (Lado& l : lados) {
        envia(l, {{"cmd", "quit"}});
        l.processo.wait(30.0);
    }
    if (!certo) return falha(erro);

    // The turns of the whole match (a match resumed by another run counts the races of the
    // earlier runs too), as each player kept its races: by turn, in the order they were raced.
    const Json& relA = *lados[0].relatorio;
    const Json& relB = *lados[1].relatorio;
    std::map<int, std::vector<Corrida>> corridas;
    for (const auto& [lado, relatorio] : {std::pair{"A", &relA}, {"B", &relB}})
        for (const Json& c : relatorio->value("races", Json::array()))
            corridas[c.value("turn", 0)].push_back(
                {lado, c.value("time", 0.0), c.value("world", 0), c.value("level", 0), c.value("ghost", false)});
    for (auto& [numero, lista] : corridas)
        std::stable_sort(lista.begin(), lista.end(), [](const Corrida& a, const Corrida& b) { return !a.fantasma && b.fantasma; });
    // The turns by the win rule, against the wins the match holds.
    Json turnosJson = Json::array();
    std::map<std::string, int> esperadas{{"A", 0}, {"B", 0}};
    for (const auto& [numero, lista] : corridas) {
        Json t{{"turn", numero}, {"world", lista.front().mundo}, {"level", lista.front().fase}};
        for (const Corrida& c : lista) t[c.lado] = c.tempo;
        if (lista.size() >= 2) {
            const std::string v = vencedor(lista[0], lista[1]);
            t["winner"] = v.empty() ? Json(nullptr) : Json(v);
            if (!v.empty()) ++esperadas[v];
        }
        turnosJson.push_back(std::move(t));
    }
    const Json nuvem = relA.value("cloud", Json());
    const bool concordam = nuvem.is_object() && relA.value("local", Json()) == nuvem &&
                           relB.value("local", Json()) == nuvem && relB.value("cloud", Json()) == nuvem &&
                           relA.value("pending", 1) == 0 && relB.value("pending", 1) == 0;
    const bool aEhCriador = nuvem.is_object() && nuvem.value("cru", "") == lados[0].id;
    auto vitorias = [&](const char* chave) { return std::stoi(nuvem.is_object() ? nuvem.value(chave, "0") : "0"); };
    const std::map<std::string, int> vitoriasDoJogo{{"A", vitorias(aEhCriador ? "cwc" : "owc")},
                                                    {"B", vitorias(aEhCriador ? "owc" : "cwc")}};
    // Where a store differs from the cloud's item: attribute names (runs are long).
    Json diferencas = Json::array();
    auto compara = [&](const char* quem, const Json& copia) {
        if (!copia.is_object() || !nuvem.is_object()) {
            diferencas.push_back(std::string(quem) + ": missing");
            return;
        }
        for (const auto& [chave, valor] : nuvem.items())
            if (!copia.contains(chave) || copia[chave] != valor) diferencas.push_back(std::string(quem) + " " + chave);
        for (const auto& [chave, valor] : copia.items())
            if (!nuvem.contains(chave)) diferencas.push_back(std::string(quem) + " " + chave);
    };
    compara("A local", relA.value("local", Json()));
    compara("B local", relB.value("local", Json()));
    compara("B cloud", relB.value("cloud", Json()));
    Json resultado{{"game", relA.value("game", "")},
                         {"players",
                          {{"A", {{"id", lados[0].id}, {"name", lados[0].nome}, {"profile", meu.string()}}},
                           {"B", {{"id", lados[1].id}, {"name", lados[1].nome}, {"profile", outro->string()}}}}},
                         {"turns", turnosJson},
                         {"wins", vitoriasDoJogo},
                         {"winsByTheRule", esperadas},
                         {"agree", concordam}};
    if (!diferencas.empty()) resultado["differences"] = diferencas;
    std::puts(resultado.dump(2).c_str());
    return concordam && vitoriasDoJogo == esperadas ? 0 : 1;
}
