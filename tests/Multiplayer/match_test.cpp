// Whole matches between two profiles through one real vantoro-cloud, run as the built program
// runs them: `vantoro match` plays three turns (each player hearing the other's turn as a push
// through the relay) and both profiles' local databases and the cloud's item agree, checked
// again here by Python's sqlite3 and json; the same profiles play again after the cloud's data
// was replaced; a match whose command was killed is resumed and judged whole; and a player
// killed with SIGKILL between finishing a race and its cloud write sends that turn once when it
// starts again, also when the cloud answers 503 for longer than four tries of it, or a proxy in
// front of it answers "try later" with pages of its own; a turn the cloud refuses for good is
// told and raced again. A turn of equal times is judged as the match counts it. Matches beside
// other matches: a second match against another player after a finished one, the same pair
// again, three matches at once; a match whose other side never answers ends naming the step it
// stopped at, one whose player's game gave up a step (a match not created, a turn not sent) ends
// at once with the alert that told it, one whose turns cannot reach the cloud (a gateway's 502s,
// the cloud killed) ends naming that, and stray lines of a player keep no step waiting.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <httplib.h>

#include <signal.h>

#include <atomic>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <mutex>

#include "Multiplayer/MultiplayerUtils.h"
#include "commands/child_process.h"
#include "commands/match_talk.h"
#include "platform/data/json.h"
#include "platform/storage/profile_lock.h"
#include "support/cloud_process.h"
#include "support/python.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

using platform::Json;

// A small proxy in front of the cloud's database on 127.0.0.1: each request goes on to the cloud
// as it came (the Host it was signed for included; the cloud checks the signature against what
// arrives), unless `responde` answers it first with a status, a body and its type. It counts
// the match writes (PutItem on the match table) it answered itself.
class DatabaseProxy {
public:
    struct Reply {
        int status;
        std::string body;
        std::string type = "application/x-amz-json-1.0";
    };
    using Answer = std::optional<Reply>;
    // Called with the request and whether it is a match write; any thread of the proxy.
    using Answers = std::function<Answer(const httplib::Request&, bool escritaDePartida)>;

    DatabaseProxy(int portaDaNuvem, Answers responde) : portaDaNuvem_(portaDaNuvem), responde_(std::move(responde)) {
        const auto trata = [this](const httplib::Request& pedido, httplib::Response& resposta) { repassa(pedido, resposta); };
        servidor_.Post(".*", trata);
        servidor_.Get(".*", trata);
        porta_ = servidor_.bind_to_any_port("127.0.0.1");  // listening: connections wait for the thread
        thread_ = std::thread([this] { servidor_.listen_after_bind(); });
    }
    ~DatabaseProxy() {
        servidor_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(porta_); }
    int escritasRespondidas() const { return respondidas_; }

private:
    void repassa(const httplib::Request& pedido, httplib::Response& resposta) {
        const bool escritaDePartida = pedido.get_header_value("X-Amz-Target").ends_with(".PutItem") &&
                                      pedido.body.find("\"revarid_uvar_ivazovod_arod\"") != std::string::npos;
        if (const Answer propria = responde_(pedido, escritaDePartida)) {
            if (escritaDePartida) ++respondidas_;
            resposta.status = propria->status;
            resposta.set_content(propria->body, propria->type);
            return;
        }
        httplib::Request adiante;
        adiante.method = pedido.method;
        adiante.path = pedido.target;
        adiante.body = pedido.body;
        for (const auto& [nome, valor] : pedido.headers)
            if (nome != "REMOTE_ADDR" && nome != "REMOTE_PORT" && nome != "LOCAL_ADDR" && nome != "LOCAL_PORT")
                adiante.headers.emplace(nome, valor);
        httplib::Client cliente("127.0.0.1", portaDaNuvem_);
        cliente.set_read_timeout(120);
        httplib::Response daNuvem;
        httplib::Error erro = httplib::Error::Success;
        if (!cliente.send(adiante, daNuvem, erro)) {
            resposta.status = 502;
            return;
        }
        resposta.status = daNuvem.status;
        for (const auto& [nome, valor] : daNuvem.headers)
            if (nome != "Content-Length" && nome != "Transfer-Encoding" && nome != "Connection" && nome != "Content-Type")
                resposta.headers.emplace(nome, valor);
        resposta.set_content(daNuvem.body, daNuvem.get_header_value("Content-Type").c_str());
    }

    int portaDaNuvem_;
    Answers responde_;
    httplib::Server servidor_;
    int porta_ = 0;
    std::thread thread_;
    std::atomic<int> respondidas_{0};
};

std::string programa() { return std::string(std::getenv("VANTORO_BINARY_DIR")) + "/vantoro"; }

// Whether the log of `vantoro match` has player `lado`'s event `evento` of turn `turno`.
bool registroTem(const std::filesystem::path& registro, const std::string& lado, const std::string& evento, int turno) {
    std::ifstream linhas(registro);
    for (std::string linha; std::getline(linhas, linha);)
        if (linha.find("match: " + lado + " ") != std::string::npos &&
            linha.find("\"event\":\"" + evento + "\"") != std::string::npos &&
            linha.find("\"turn\":" + std::to_string(turno)) != std::string::npos)
            return true;
    return false;
}

std::optional<Json> ate(ChildProcess& jogador, const std::string& tipo, double segundos = 300);

class Match : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cloud.running());
        Json ajustes = Json::object();
        for (const char* chave : {"fileServerURL", "tokenVendingHost", "cloudDatabaseEndpoint", "cloudQueueEndpoint",
                                  "pushRelayURL", "makerWebSiteURL"})
            ajustes[chave] = cloud.url();
        ajustes["shortLinkServiceURL"] = cloud.url("/");
        ajustes["analyticsServerDomain"] = "";  // analytics stay in the profiles
        ajustes["analyticsServiceURL"] = "";
        testsupport::writeFile(arquivoDeAjustes(), ajustes.dump());
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    std::filesystem::path arquivoDeAjustes() const { return pasta / "settings.json"; }
    // The settings with the database behind `proxy` and the pauses between a waiting write's
    // tries short (a fifth of a second doubling to a second), in a file of their own.
    std::filesystem::path ajustesComProxy(const DatabaseProxy& proxy) const {
        auto ajustes = platform::parseJson(testsupport::readFile(arquivoDeAjustes()));
        (*ajustes)["cloudDatabaseEndpoint"] = proxy.url();
        (*ajustes)["cloudResendFirstPauseSeconds"] = 0.2;
        (*ajustes)["cloudResendLongestPauseSeconds"] = 1;
        const auto arquivo = pasta / "settings-proxy.json";
        testsupport::writeFile(arquivo, ajustes->dump());
        return arquivo;
    }
    // B starts and waits for its turn; A creates a match against B, races its first turn and is
    // killed with the turn kept as a pending write, not yet in the cloud. The match's id and A's
    // "raced" event.
    struct HeldTurn {
        std::string id;
        Json corrida;
    };
    std::optional<HeldTurn> turnoRetido(ChildProcess& b) {
        b = ChildProcess::start(comando(perfilB.path(), {"match-player", "--turns", "1", "--name", "Bia"}));
        ChildProcess a = ChildProcess::start(comando(perfilA.path(), {"match-player", "--turns", "1", "--hold-after-race"}));
        const auto prontoB = ate(b, "ready");
        if (!prontoB || !ate(a, "ready")) return std::nullopt;
        a.writeLine(Json{{"cmd", "create"}, {"id", (*prontoB)["id"]}, {"name", "Bia"}}.dump());
        const auto corrida = ate(a, "raced");
        if (!corrida || !ate(a, "held")) return std::nullopt;
        a.kill();  // SIGKILL: the turn is stored as a pending write, not yet in the cloud
        const auto tabelas = platform::parseJson(cloud.command({"tables"}));
        return HeldTurn{(*tabelas)["revarid_uvar_ivazovod_arod"][0]["id"]["S"].get<std::string>(), *corrida};
    }
    // A, started again as `deNovo`, sends the kept turn: B hears it and races against it; A's
    // database, the cloud and the time A raced agree. Both players end.
    void turnoChega(ChildProcess& deNovo, ChildProcess& b, const HeldTurn& retido) {
        ASSERT_TRUE(ate(deNovo, "ready"));
        ASSERT_TRUE(ate(b, "done")) << "B heard the turn and raced against it";
        deNovo.writeLine(R"({"cmd": "sync"})");
        ASSERT_TRUE(ate(deNovo, "done"));
        deNovo.writeLine(R"({"cmd": "report"})");
        const auto relatorio = ate(deNovo, "report");
        ASSERT_TRUE(relatorio);
        EXPECT_EQ((*relatorio)["pending"], 0);
        EXPECT_EQ((*relatorio)["local"], (*relatorio)["cloud"]);
        const Json item = itemNaNuvem(retido.id);
        EXPECT_NE(item["ltcd"], "null") << "A's run";
        EXPECT_NE(item["ltod"], "null") << "B's run against it";
        EXPECT_NEAR(std::stod(item["ltct"].get<std::string>()), retido.corrida["time"].get<double>(), 0.001)
            << "the time A raced before it stopped";
        for (ChildProcess* p : {&deNovo, &b}) {
            p->writeLine(R"({"cmd": "quit"})");
            EXPECT_EQ(p->wait(120), 0);
        }
    }
    // B's player started once and ended, so that B is a player of the cloud: its "ready" event
    // (with B's id), nothing when it did not start and end as it should.
    std::optional<Json> bComoJogador() {
        ChildProcess b = ChildProcess::start(comando(perfilB.path(), {"match-player", "--turns", "1", "--name", "Bia"}));
        const auto pronto = ate(b, "ready");
        b.writeLine(R"({"cmd": "quit"})");
        const int fim = b.wait(120);
        EXPECT_EQ(fim, 0);
        return fim == 0 ? pronto : std::nullopt;
    }
    std::vector<std::string> comandoCom(const std::filesystem::path& ajustes, const std::filesystem::path& perfil,
                                        std::vector<std::string> palavras) const {
        std::vector<std::string> a = comando(perfil, std::move(palavras));
        a[4] = ajustes.string();  // after "--settings"
        return a;
    }
    std::vector<std::string> comando(const std::filesystem::path& perfil, std::vector<std::string> palavras) const {
        std::vector<std::string> a{programa(), "--data-dir", perfil.string(), "--settings", arquivoDeAjustes().string()};
        a.insert(a.end(), palavras.begin(), palavras.end());
        return a;
    }
    // The match item in the cloud (`vantoro-cloud tables`), as {"attribute": "text"}.
    Json itemNaNuvem(const std::string& id) {
        const auto tabelas = platform::parseJson(cloud.command({"tables"}));
        for (const auto& item : (*tabelas)["revarid_uvar_ivazovod_arod"])
            if (item["id"]["S"] == id) {
                Json textos = Json::object();
                for (const auto& [k, v] : item.items()) textos[k] = v["S"];
                return textos;
            }
        return Json();
    }
    // Rows of the profile's multiplayer database, read by Python's sqlite3: pending writes, and
    // the stored match's previous-turn number and wins.
    std::string banco(const std::filesystem::path& perfil, const std::string& id) {
        return testsupport::runPython(R"PY(
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
pending = db.execute('SELECT count(*) FROM pending_uploads').fetchone()[0]
row = db.execute('SELECT blob_string FROM game_history WHERE game_id = ?', (sys.argv[2],)).fetchone()
print(pending, 'stored' if row else 'missing')
)PY",
                                       {(perfil / "Library" / "Caches" / ".multiplayerDB" / "multiplayerDB.sqlite").string(), id})
            .output;
    }

    testsupport::CloudProcess cloud;
    testsupport::TempDir pasta, perfilA, perfilB;
};

TEST_F(Match, TwoProfilesPlayThreeTurnsAndTheirDatabasesAndTheCloudAgree) {
    const auto r = testsupport::runCommand(comando(perfilA.path(), {"match", "--with", perfilB.path().string()}));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto partida = platform::parseJson(r.output.substr(r.output.find('{')));
    ASSERT_TRUE(partida) << r.output;
    EXPECT_EQ((*partida)["agree"], true);
    const Json& turnos = (*partida)["turns"];
    ASSERT_EQ(turnos.size(), 3u);
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(turnos[t]["turn"], t + 1);
        EXPECT_TRUE(turnos[t].contains("A") && turnos[t].contains("B")) << turnos[t].dump();
        EXPECT_TRUE(turnos[t].contains("winner"));
    }
    EXPECT_EQ((*partida)["wins"], (*partida)["winsByTheRule"]);

    // Checked again from outside: the cloud's item holds the wins, both databases the match and
    // no unsent write.
    const std::string id = (*partida)["game"];
    const Json item = itemNaNuvem(id);
    ASSERT_TRUE(item.is_object()) << id;
    EXPECT_EQ(item["cru"], (*partida)["players"]["A"]["id"]);
    EXPECT_EQ(std::stoi(item["cwc"].get<std::string>()), (*partida)["wins"]["A"].get<int>());
    EXPECT_EQ(std::stoi(item["owc"].get<std::string>()), (*partida)["wins"]["B"].get<int>());
    EXPECT_EQ(item["ltn"], "3") << "turn 3 complete; turn 4 opened";
    EXPECT_EQ(banco(perfilA.path(), id), "0 stored\n");
    EXPECT_EQ(banco(perfilB.path(), id), "0 stored\n");
}

// The cloud's data replaced by a new, empty folder (a reset service that knows no device, no
// player and no match) between two matches of the same profiles: both complete, the second
// registering the devices again.
TEST_F(Match, TheSameProfilesPlayAgainAfterTheCloudsDataWasReplaced) {
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        if (vez == 2) {
            cloud.stop();
            for (const auto& entrada : std::filesystem::directory_iterator(cloud.dataDir()))
                std::filesystem::remove_all(entrada.path());
            ASSERT_TRUE(cloud.start(true));
        }
        const auto r = testsupport::runCommand(
            comando(perfilA.path(), {"match", "--with", perfilB.path().string(), "--turns", "1"}));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const auto partida = platform::parseJson(r.output.substr(r.output.find('{')));
        ASSERT_TRUE(partida) << r.output;
        EXPECT_EQ((*partida)["agree"], true);
        EXPECT_EQ((*partida)["turns"].size(), 1u);
    }
}

// `vantoro match` killed once the first turn is complete, then run again on the same profiles:
// the match goes on and is judged whole, the turn raced before the kill included.
TEST_F(Match, AMatchResumedAfterItsCommandWasKilledIsJudgedWhole) {
    const std::vector<std::string> palavras{"match", "--with", perfilB.path().string(), "--turns", "2"};
    {
        ChildProcess primeira = ChildProcess::start(comando(perfilA.path(), palavras));
        const auto registro = perfilA.path() / "Library" / "Logs" / "match.log";
        const bool turnoCompleto = testsupport::waitUntil([&] { return registroTem(registro, "B", "raced", 1); });
        ASSERT_TRUE(turnoCompleto) << "B raced turn 1";
        primeira.kill();
    }
    // Its players see it gone and end in their own time (a busy machine's may take longer than
    // a new player waits for its profile): the match starts again once both profiles are free.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (const auto* perfil : {&perfilA, &perfilB}) {
            platform::ProfileLock::Outcome outcome;
            if (!platform::ProfileLock::tryAcquire(perfil->path(), &outcome)) return false;
        }
        return true;
    })) << "the killed match's players never ended";
    const auto r = testsupport::runCommand(comando(perfilA.path(), palavras));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto partida = platform::parseJson(r.output.substr(r.output.find('{')));
    ASSERT_TRUE(partida) << r.output;
    EXPECT_EQ((*partida)["agree"], true);
    const Json& turnos = (*partida)["turns"];
    ASSERT_EQ(turnos.size(), 2u) << r.output;
    for (const Json& t : turnos) EXPECT_TRUE(t.contains("A") && t.contains("B") && t.contains("winner")) << t.dump();
    EXPECT_EQ((*partida)["wins"], (*partida)["winsByTheRule"]);
}

// Events of a match player until one of type `tipo` (nothing when it ends first).
std::optional<Json> ate(ChildProcess& jogador, const std::string& tipo, double segundos) {
    while (auto linha = jogador.readLine(segundos)) {
        auto evento = platform::parseJson(*linha);
        if (evento && evento->value("event", "") == tipo) return evento;
    }
    return std::nullopt;
}

TEST_F(Match, APlayerKilledBetweenItsRaceAndTheCloudWriteSendsTheTurnOnceWhenItStartsAgain) {
    ChildProcess b;
    const auto retido = turnoRetido(b);
    ASSERT_TRUE(retido);
    EXPECT_EQ(banco(perfilA.path(), retido->id), "1 stored\n");
    EXPECT_EQ(itemNaNuvem(retido->id)["ltcd"], "null") << "the new match is there, without the run";

    // Started again, it synchronises at once, and the write goes out; B hears it and races.
    ChildProcess deNovo = ChildProcess::start(comando(perfilA.path(), {"match-player", "--turns", "1"}));
    turnoChega(deNovo, b, *retido);
}

// The cloud answers 503 (every database request) for longer than a waiting write's first four
// tries, which once gave the turn up: started again behind a proxy that answers so for ten tries
// of the turn's write, the player keeps it waiting and it arrives once the cloud answers; B races
// against it.
TEST_F(Match, ATurnTheCloudAnswers503ForLongerThanFourTriesArrivesAtTheEnd) {
    ChildProcess b;
    const auto retido = turnoRetido(b);
    ASSERT_TRUE(retido);
    constexpr int kRecusas = 10 * 4;  // ten tries; the client tries each 5xx four times
    std::atomic<int> recusadas{0};
    DatabaseProxy proxy(cloud.port(), [&](const httplib::Request&, bool escritaDePartida) -> DatabaseProxy::Answer {
        if (recusadas >= kRecusas) return std::nullopt;
        if (escritaDePartida) ++recusadas;
        return DatabaseProxy::Reply{503, R"({"__type": "com.amazonaws.dynamodb.v20111205#ServiceUnavailableException",)"
                                         R"( "message": "Service unavailable"})"};
    });
    ChildProcess deNovo = ChildProcess::start(comandoCom(ajustesComProxy(proxy), perfilA.path(), {"match-player", "--turns", "1"}));
    turnoChega(deNovo, b, *retido);
    EXPECT_EQ(proxy.escritasRespondidas(), kRecusas) << "every one of the ten tries answered 503";
}

// A proxy or gateway in front of the cloud that answers "try later" in its own way, with pages
// of its own instead of the service's errors, each way for four tries of the waiting turn (a
// rate limit's 429 with an HTML page, a 408 in plain text, a 403 page, a 400 in plain text, a
// 404 with no body, a 502 page): none of it counts toward giving the turn up, and the turn, as
// it was raced, arrives once the proxy lets it through; B races against it.
TEST_F(Match, ATurnBehindAProxyAnsweringTryLaterWithPagesOfItsOwnIsKeptUntilItArrives) {
    ChildProcess b;
    const auto retido = turnoRetido(b);
    ASSERT_TRUE(retido);
    struct Way {
        DatabaseProxy::Reply reply;
        int writes;  // the match writes it answers: a client tries 429, 408 and 5xx four times itself
    };
    const Way ways[] = {
        {{429, "<html><head><title>429 Too Many Requests</title></head><body>Slow down.</body></html>", "text/html"}, 16},
        {{408, "Request Timeout", "text/plain"}, 16},
        {{403, "<!DOCTYPE html><html><body><h1>403 Forbidden</h1></body></html>", "text/html"}, 4},
        {{400, "Bad Request", "text/plain"}, 4},
        {{404, "", "text/plain"}, 4},
        {{502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html"}, 16},
    };
    int total = 0;
    for (const Way& w : ways) total += w.writes;
    std::mutex trava;
    int escritas = 0;
    // Every request gets the way of the moment, until the match writes have had them all.
    DatabaseProxy proxy(cloud.port(), [&](const httplib::Request&, bool escritaDePartida) -> DatabaseProxy::Answer {
        std::lock_guard guarda(trava);
        int antes = escritas;
        for (const Way& w : ways) {
            if (antes < w.writes) {
                if (escritaDePartida) ++escritas;
                return w.reply;
            }
            antes -= w.writes;
        }
        return std::nullopt;
    });
    ChildProcess deNovo = ChildProcess::start(comandoCom(ajustesComProxy(proxy), perfilA.path(), {"match-player", "--turns", "1"}));
    turnoChega(deNovo, b, *retido);
    EXPECT_EQ(proxy.escritasRespondidas(), total) << "every way answered its tries";
    const std::string registro = testsupport::readFile(perfilA.path() / "Library" / "Logs" / "vantoro.log");
    EXPECT_EQ(registro.find("given up"), std::string::npos) << "the turn's write was never given up";
    EXPECT_EQ(registro.find("could not be sent"), std::string::npos);
}

// A turn the cloud refuses for good (a 400 that is neither throttling nor a credential or clock
// matter) is given up after its fourth try: the player is told, and the match is back at his
// move, as the cloud holds it: he races the turn again.
TEST_F(Match, ATurnTheCloudRefusesForGoodIsToldAndTheMatchIsThePlayersMoveAgain) {
    ChildProcess b;
    const auto retido = turnoRetido(b);
    ASSERT_TRUE(retido);
    DatabaseProxy proxy(cloud.port(), [](const httplib::Request&, bool escritaDePartida) -> DatabaseProxy::Answer {
        if (!escritaDePartida) return std::nullopt;
        return DatabaseProxy::Reply{400, R"({"__type": "com.amazon.coral.validate#ValidationException",)"
                                         R"( "message": "One or more parameter values were invalid"})"};
    });
    ChildProcess deNovo = ChildProcess::start(comandoCom(ajustesComProxy(proxy), perfilA.path(), {"match-player", "--turns", "1"}));
    ASSERT_TRUE(ate(deNovo, "ready"));
    const auto aviso = ate(deNovo, "alert");
    ASSERT_TRUE(aviso);
    EXPECT_EQ((*aviso)["title"], "Turn not sent");
    EXPECT_EQ((*aviso)["message"], "Your turn in the game with Bia could not be sent.");
    EXPECT_EQ(proxy.escritasRespondidas(), 4) << "four tries";
    const auto deNovoNaVez = ate(deNovo, "raced");
    ASSERT_TRUE(deNovoNaVez) << "the match is the player's move again";
    EXPECT_EQ((*deNovoNaVez)["turn"], 1);
    EXPECT_EQ(itemNaNuvem(retido->id)["ltcd"], "null") << "nothing of the run reached the cloud";
    for (ChildProcess* p : {&deNovo, &b}) {
        p->writeLine(R"({"cmd": "quit"})");
        EXPECT_EQ(p->wait(120), 0);
    }
}

// --- Matches beside other matches, and steps that wait ----------------------------------------------------------

// The JSON object `vantoro match` printed, or nothing.
std::optional<Json> partidaDe(const testsupport::ProcessResult& r) {
    const size_t inicio = r.output.find("{\n");
    return inicio == std::string::npos ? std::nullopt : platform::parseJson(r.output.substr(inicio));
}

// A turn both players race alike (the same rhythm of dives and glides): equal times. Their players
// run on their own first (A creates the match and races it, B races it against A's ghost), then
// `vantoro match` judges the match whole, as the game's win rule and the match's count have it:
// finished, a win for B, who raced the turn second; on a level that rhythm does not finish (the
// level is drawn at random), two runs failed at the time limit, nobody's win.
TEST_F(Match, ATurnOfEqualTimesIsJudgedAsTheMatchCountsIt) {
    ChildProcess b = ChildProcess::start(
        comando(perfilB.path(), {"match-player", "--turns", "1", "--name", "Bia", "--touches", "rhythm"}));
    ChildProcess a = ChildProcess::start(comando(perfilA.path(), {"match-player", "--turns", "1", "--touches", "rhythm"}));
    const auto prontoB = ate(b, "ready");
    ASSERT_TRUE(prontoB && ate(a, "ready"));
    a.writeLine(Json{{"cmd", "create"}, {"id", (*prontoB)["id"]}, {"name", "Bia"}}.dump());
    ASSERT_TRUE(ate(b, "done")) << "B heard of A's race and raced against it";
    a.writeLine(R"({"cmd": "sync"})");  // the player who completed the turn sends no push
    ASSERT_TRUE(ate(a, "done"));
    for (ChildProcess* p : {&a, &b}) {
        p->writeLine(R"({"cmd": "quit"})");
        ASSERT_EQ(p->wait(120), 0);
    }

    const auto r = testsupport::runCommand(
        comando(perfilA.path(), {"match", "--with", perfilB.path().string(), "--turns", "1"}));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto partida = partidaDe(r);
    ASSERT_TRUE(partida) << r.output;
    ASSERT_EQ((*partida)["turns"].size(), 1u) << r.output;
    const Json& turno = (*partida)["turns"][0];
    EXPECT_EQ(turno["A"], turno["B"]) << "equal times: " << r.output;
    const bool terminadas = turno["A"].get<double>() > 0.0;
    EXPECT_EQ(turno["winner"], terminadas ? Json("B") : Json(nullptr)) << r.output;
    EXPECT_EQ((*partida)["wins"], (Json{{"A", 0}, {"B", terminadas ? 1 : 0}}));
    EXPECT_EQ((*partida)["winsByTheRule"], (*partida)["wins"]);
    EXPECT_EQ((*partida)["agree"], true);
}

// Each profile plays a match against another after one it finished (A against C, then against a
// new player B), both sides beside other matches (B against C), and the same pair again: when
// their match is complete it is judged as it is, with more turns it goes on. Every match is the
// one between its two players, and a later match leaves the earlier ones as they were.
TEST_F(Match, ASecondMatchAgainstAnotherPlayerAndTheSamePairAgainPlayToTheirEnd) {
    testsupport::TempDir perfilC;
    struct Case {
        const char* what;
        const testsupport::TempDir* a;
        const testsupport::TempDir* b;
        int turns;
    } casos[] = {
        {"A's first match, against C", &perfilA, &perfilC, 1},
        {"A against a new player after a finished match", &perfilA, &perfilB, 1},
        {"both players beside other matches", &perfilB, &perfilC, 1},
        {"the same pair again, its match complete", &perfilA, &perfilB, 1},
        {"the same pair again, with one more turn", &perfilA, &perfilB, 2},
    };
    std::map<std::string, Json> itens;  // each match's cloud item when its run ended
    for (const Case& c : casos) {
        SCOPED_TRACE(c.what);
        const auto r = testsupport::runCommand(
            comando(c.a->path(), {"match", "--with", c.b->path().string(), "--turns", std::to_string(c.turns)}));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const auto partida = partidaDe(r);
        ASSERT_TRUE(partida) << r.output;
        EXPECT_EQ((*partida)["agree"], true);
        EXPECT_EQ((*partida)["turns"].size(), static_cast<size_t>(c.turns));
        EXPECT_EQ((*partida)["wins"], (*partida)["winsByTheRule"]);
        const std::string idA = (*partida)["players"]["A"]["id"], idB = (*partida)["players"]["B"]["id"];
        EXPECT_EQ((*partida)["game"], MultiplayerUtils::getTableItemKey(idA, idB)) << "the match of these two";
        // The matches this run did not play are as their own runs left them.
        for (const auto& [id, item] : itens)
            if (id != (*partida)["game"]) EXPECT_EQ(itemNaNuvem(id), item) << id;
        itens[(*partida)["game"]] = itemNaNuvem((*partida)["game"]);
    }
    EXPECT_EQ(itens.size(), 3u);
}

// Three matches at once over three profiles (A against B, B against C, C against A): each ends
// with its result, or, when a profile it needs is in use by another match's player longer than a
// headless command waits, with the step it stopped at; none waits without a word. Three at once
// over three pairs of their own all play to their end.
TEST_F(Match, ThreeMatchesAtOnceEachEndWithItsResultOrTheStepItStoppedAt) {
    testsupport::TempDir perfilC, perfilD, perfilE, perfilF;
    using Pares = std::vector<std::pair<const testsupport::TempDir*, const testsupport::TempDir*>>;
    const std::pair<const char*, Pares> rodadas[] = {
        {"three profiles", {{&perfilA, &perfilB}, {&perfilB, &perfilC}, {&perfilC, &perfilA}}},
        {"three pairs", {{&perfilA, &perfilD}, {&perfilB, &perfilE}, {&perfilC, &perfilF}}},
    };
    for (const auto& [rodada, pares] : rodadas) {
        SCOPED_TRACE(rodada);
        std::vector<std::future<testsupport::ProcessResult>> partidas;
        for (const auto& [a, b] : pares)
            partidas.push_back(std::async(std::launch::async, [this, a = a, b = b] {
                return testsupport::runCommand(comando(a->path(), {"match", "--with", b->path().string(), "--turns", "2"}));
            }));
        for (auto& f : partidas) {
            const auto r = f.get();
            if (r.exitCode == 0) {
                const auto partida = partidaDe(r);
                ASSERT_TRUE(partida) << r.output;
                EXPECT_EQ((*partida)["agree"], true);
                EXPECT_EQ((*partida)["turns"].size(), 2u);
                continue;
            }
            EXPECT_EQ(rodada, std::string("three profiles")) << "three pairs of their own need nothing of each other\n" << r.output;
            EXPECT_EQ(r.exitCode, 1) << r.output;
            EXPECT_NE(r.output.find("is in use by another vantoro"), std::string::npos) << r.output;
            EXPECT_NE(r.output.find("vantoro match: the players' start: player "), std::string::npos) << r.output;
        }
    }
}

// The multiplayer settings with one key of another kind (the count of cancelled requests a
// text) and no copy beside them: `vantoro match-player` keeps every other key (short links, poke
// days, counters), puts that one back to its default, tells which (in the log, as on standard
// error), and writes what it read back in the file's place at once, the damaged file kept aside;
// the next run reads the file whole and keeps the same, never the defaults of a file left aside.
TEST_F(Match, AMatchPlayerKeepsEverySettingButTheDamagedOne) {
    testsupport::TempDir perfil;
    const std::filesystem::path arquivo = perfil / "Documents" / "multiplayerConfig.plist";
    std::filesystem::create_directories(arquivo.parent_path());
    ASSERT_EQ(testsupport::runPython("import plistlib, sys\n"
                                     "plistlib.dump({'shortLinkList': {'vantoro://newgame?id=1&name=A': 'http://s/1'},"
                                     " 'lastPokeDay': {'1_2': 15}, 'triedToSendRequestCounter': 2,"
                                     " 'numberOfCancelPressedOnFacebookRequest': '3'}, open(sys.argv[1], 'wb'))\n",
                                     {arquivo.string()})
                  .exitCode,
              0);
    const std::string kept = "{'vantoro://newgame?id=1&name=A': 'http://s/1'} {'1_2': 15} 2 0\n";
    const auto lido = [&] {
        return testsupport::runPython("import plistlib, sys\nd = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                      "print(d['shortLinkList'], d['lastPokeDay'], d['triedToSendRequestCounter'],"
                                      " d['numberOfCancelPressedOnFacebookRequest'])\n",
                                      {arquivo.string()})
            .output;
    };
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez == 1 ? "the run that finds the damage" : "the next run");
        ChildProcess a = ChildProcess::start(comando(perfil.path(), {"match-player", "--turns", "1", "--step-limit", "15"}));
        ASSERT_TRUE(ate(a, "ready"));
        a.writeLine(R"({"cmd": "quit"})");
        EXPECT_EQ(a.wait(120), 0);
        EXPECT_EQ(lido(), kept);
        if (vez == 1) EXPECT_FALSE(std::filesystem::exists(arquivo.string() + ".bak0")) << "no copy of what was repaired";
    }
    EXPECT_TRUE(std::filesystem::exists(arquivo.string() + ".damaged")) << "what was there is kept aside";
    const std::string log = testsupport::readFile(perfil / "Library" / "Logs" / "vantoro.log");
    const std::string told = "Your multiplayer settings were damaged and no good copy was left: the count of Facebook "
                             "requests you cancelled went back to its default; everything else was kept.";
    EXPECT_NE(log.find(told), std::string::npos) << log;
    EXPECT_EQ(log.find(told), log.rfind(told)) << "told once: the next run read the file whole";
}

// The players' own waits for the other side end at the step limit with an error naming what did
// not come (a limit that the player's own steps, its start and its cloud calls, keep well inside
// on a busy machine): a match that never reaches the player (one named by "play", or any), and the
// opponent's race of a match this player created and raced.
TEST_F(Match, APlayersWaitForTheOtherSideEndsAtItsStepLimit) {
    const auto prontoB = bComoJogador();
    ASSERT_TRUE(prontoB);
    struct Case {
        const char* what;
        std::optional<Json> comando;
        const char* erro;
    } casos[] = {
        {"any match", std::nullopt, "no match reached this player within 15 s"},
        {"the match with a player who never creates it", Json{{"cmd", "play"}, {"id", (*prontoB)["id"]}, {"name", "Bia"}},
         "the match with Bia did not reach this player within 15 s"},
        {"the opponent's race", Json{{"cmd", "create"}, {"id", (*prontoB)["id"]}, {"name", "Bia"}},
         "turn 1: Bia did not race within 15 s"},
    };
    for (const Case& c : casos) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir perfil;
        ChildProcess a = ChildProcess::start(comando(perfil.path(), {"match-player", "--turns", "1", "--step-limit", "15"}));
        ASSERT_TRUE(ate(a, "ready"));
        if (c.comando) a.writeLine(c.comando->dump());
        const auto erro = ate(a, "error");
        ASSERT_TRUE(erro);
        EXPECT_EQ((*erro)["message"], c.erro);
        a.writeLine(R"({"cmd": "quit"})");
        EXPECT_EQ(a.wait(120), 0);
    }
}

// A player whose game gives up what its step needs ends the match at once, with the step and the
// alert that told it, instead of waiting out the step limit and naming another cause: the match's
// creation, when a gateway in front of the cloud answers 502 with a page of its own to the
// opponent's lookup for the lookup's four tries (as one answering so for half a second does), and
// turn 1, when the cloud refuses the turn's write for good for its four tries.
TEST_F(Match, AMatchEndsAtOnceWithTheAlertOfAStepItsPlayerGaveUp) {
    const auto prontoB = bComoJogador();
    ASSERT_TRUE(prontoB);
    const std::string idB = (*prontoB)["id"];
    struct Case {
        const char* what;
        DatabaseProxy::Answers proxy;
        const char* step;
        const char* alert;
    };
    std::atomic<int> respondidas{0};
    std::filesystem::path registro;  // the match's log
    const Case casos[] = {
        {"the opponent's lookup answered 502 by a gateway",
         [&](const httplib::Request& pedido, bool) -> DatabaseProxy::Answer {
             // Whether B is a player: his row of the player table, read whole, once B is ready (B
             // reads it too, to know that the cloud knows him).
             const bool busca = pedido.get_header_value("X-Amz-Target").ends_with(".Query") &&
                                testsupport::readFile(registro).find("match: B {\"event\":\"ready\"") != std::string::npos &&
                                pedido.body.find("{\"S\":\"" + idB + "\"}") != std::string::npos &&
                                pedido.body.find("RangeKeyCondition") != std::string::npos &&
                                pedido.body.find("AttributesToGet") == std::string::npos;
             if (!busca || respondidas >= 4) return std::nullopt;
             ++respondidas;
             return DatabaseProxy::Reply{502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html"};
         },
         "the match's creation", "\"Could not create game\": No user found."},
        {"the turn's write refused for good",
         [&](const httplib::Request& pedido, bool escritaDePartida) -> DatabaseProxy::Answer {
             // The match's first write makes it; the turn's write follows.
             if (!escritaDePartida || respondidas++ == 0 || respondidas > 5) return std::nullopt;
             return DatabaseProxy::Reply{400, R"({"__type": "com.amazon.coral.validate#ValidationException",)"
                                              R"( "message": "One or more parameter values were invalid"})"};
         },
         "turn 1", "\"Turn not sent\": Your turn in the game with "},
    };
    for (const Case& c : casos) {
        SCOPED_TRACE(c.what);
        respondidas = 0;
        testsupport::TempDir perfil;
        registro = perfil / "Library" / "Logs" / "match.log";
        DatabaseProxy proxy(cloud.port(), c.proxy);
        const auto r = testsupport::runCommand(comandoCom(ajustesComProxy(proxy), perfil.path(),
                                                          {"match", "--with", perfilB.path().string(), "--turns", "1",
                                                           "--step-limit", "120"}));
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(std::string("vantoro match: ") + c.step + ": A's game gave up: " + c.alert), std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("within 120 s"), std::string::npos) << r.output;
    }
}

// Lines of a player that are none of its messages (text, JSON without an event, an event it
// never sends) do not keep a step waiting: with a player that says nothing else after it is
// ready, the match's creation ends at its step limit, naming it.
TEST(MatchTalkSteps, StrayLinesOfAPlayerDoNotKeepItsStepWaiting) {
    const std::string pronto = R"({"event":"ready","id":"p1","name":"P"})";
    MatchSide lados[2] = {
        {"A", ChildProcess::start({"/bin/sh", "-c",
                                   "echo '" + pronto + "'; while :; do echo 'a line of its own'; echo '{\"x\": 1}'; "
                                   "echo '{\"event\": \"hello\"}'; sleep 0.1; done"})},
        {"B", ChildProcess::start({"/bin/sh", "-c", "echo '" + pronto + "'; while read -r palavra; do :; done"})},
    };
    MatchTalk conversa(lados, 1, 3);
    auto fim = std::async(std::launch::async, [&] { return conversa.play(); });
    const bool acabou = testsupport::waitUntil([&] { return fim.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    if (!acabou) lados[0].process.kill();  // let the talk end
    ASSERT_TRUE(acabou) << "the stray lines kept the step waiting";
    EXPECT_FALSE(fim.get());
    EXPECT_EQ(conversa.error(), "the match's creation: A did not create the match within 3 s");
}

// B's player stops answering once it is ready (SIGSTOP): A creates the match and races turn 1,
// and the match ends when B has not raced it within the step limit, with a message that names
// the step and status 1; B's player is not left behind.
TEST_F(Match, AMatchWhoseOtherSideNeverAnswersEndsNamingTheStep) {
    auto partida = std::async(std::launch::async, [this] {
        return testsupport::runCommand(
            comando(perfilA.path(), {"match", "--with", perfilB.path().string(), "--turns", "1", "--step-limit", "60"}));
    });
    const auto registro = perfilA.path() / "Library" / "Logs" / "match.log";
    const auto linhas = [&] {
        std::ifstream arquivo(registro);
        return std::string(std::istreambuf_iterator<char>(arquivo), {});
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return linhas().find("match: B {\"event\":\"ready\"") != std::string::npos; }))
        << "B got ready";
    platform::ProfileLock::Outcome outcome;
    long jogadorB = 0;
    ASSERT_FALSE(platform::ProfileLock::tryAcquire(perfilB.path(), &outcome, &jogadorB));
    ASSERT_GT(jogadorB, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(jogadorB), SIGSTOP), 0);
    const auto r = partida.get();
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("turn 1: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" did not race within 60 s"), std::string::npos) << r.output;
    EXPECT_NE(linhas().find("match: A {\"event\":\"raced\""), std::string::npos) << "A raced turn 1";
    EXPECT_TRUE(platform::ProfileLock::tryAcquire(perfilB.path(), &outcome)) << "B's player was ended";
}

// A match whose turns cannot reach the cloud ends at its step limit naming that cause, not what
// the other side therefore never saw: behind a gateway that answers every PutItem with a 502 page
// of its own (the game keeps the turns and tries them again, however long), the creator's turns
// are not reaching the cloud, with the last answer it met; with the cloud killed once turn 1 is
// complete (both players raced it, A watched it), the cloud stopped answering.
TEST_F(Match, AMatchEndsNamingTurnsThatDoNotReachTheCloudOrACloudThatStoppedAnswering) {
    {
        SCOPED_TRACE("a gateway answering 502 to every PutItem");
        DatabaseProxy proxy(cloud.port(), [](const httplib::Request& pedido, bool) -> DatabaseProxy::Answer {
            if (!pedido.get_header_value("X-Amz-Target").ends_with(".PutItem")) return std::nullopt;
            return DatabaseProxy::Reply{502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html"};
        });
        const auto r = testsupport::runCommand(comandoCom(ajustesComProxy(proxy), perfilA.path(),
                                                          {"match", "--with", perfilB.path().string(), "--turns", "1",
                                                           "--step-limit", "60"}));
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("vantoro match: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(": A's turns are not reaching the cloud ("), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("; the last answer to database PutItem: HTTP 502"), std::string::npos) << r.output;
        EXPECT_GT(proxy.escritasRespondidas(), 0);
    }
    {
        SCOPED_TRACE("the cloud killed after turn 1");
        testsupport::TempDir a, b;
        auto partida = std::async(std::launch::async, [&] {
            return testsupport::runCommand(
                comando(a.path(), {"match", "--with", b.path().string(), "--turns", "3", "--step-limit", "60"}));
        });
        const auto registro = a.path() / "Library" / "Logs" / "match.log";
        const bool turnoVisto = testsupport::waitUntil([&] { return registroTem(registro, "A", "watched", 1); });
        if (turnoVisto) cloud.stop();
        const auto r = partida.get();
        ASSERT_TRUE(turnoVisto) << "A watched turn 1\n" << r.output;
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("vantoro match: turn "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(": the cloud stopped answering"), std::string::npos) << r.output;
    }
}

}  // namespace
