// Whole matches between two profiles through one real vantoro-cloud, run as the built program
// runs them: `vantoro match` plays three turns (each player hearing the other's turn as a push
// through the relay) and both profiles' local databases and the cloud's item agree, checked
// again here by Python's sqlite3 and json; the same profiles play again after the cloud's data
// was replaced; a match whose command was killed is resumed and judged whole; and a player
// killed with SIGKILL between finishing a race and its cloud write sends that turn once when it
// starts again.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "commands/child_process.h"
#include "platform/data/json.h"
#include "support/cloud_process.h"
#include "support/python.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

using platform::Json;

std::string programa() { return std::string(std::getenv("VANTORO_BINARY_DIR")) + "/vantoro"; }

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
        const bool turnoCompleto = testsupport::waitUntil([&] {
            std::ifstream linhas(registro);
            for (std::string linha; std::getline(linhas, linha);)
                if (linha.find("match: B ") != std::string::npos && linha.find("\"event\":\"raced\"") != std::string::npos &&
                    linha.find("\"turn\":1") != std::string::npos)
                    return true;
            return false;
        });
        ASSERT_TRUE(turnoCompleto) << "B raced turn 1";
        primeira.kill();
    }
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
std::optional<Json> ate(ChildProcess& jogador, const std::string& tipo, double segundos = 300) {
    while (auto linha = jogador.readLine(segundos)) {
        auto evento = platform::parseJson(*linha);
        if (evento && evento->value("event", "") == tipo) return evento;
    }
    return std::nullopt;
}

TEST_F(Match, APlayerKilledBetweenItsRaceAndTheCloudWriteSendsTheTurnOnceWhenItStartsAgain) {
    ChildProcess b = ChildProcess::start(comando(perfilB.path(), {"match-player", "--turns", "1", "--name", "Bia"}));
    ChildProcess a = ChildProcess::start(comando(perfilA.path(), {"match-player", "--turns", "1", "--hold-after-race"}));
    const auto prontoB = ate(b, "ready");
    ASSERT_TRUE(prontoB && ate(a, "ready"));
    a.writeLine(Json{{"cmd", "create"}, {"id", (*prontoB)["id"]}, {"name", "Bia"}}.dump());
    const auto corrida = ate(a, "raced");
    ASSERT_TRUE(corrida);
    ASSERT_TRUE(ate(a, "held"));
    a.kill();  // SIGKILL: the turn is stored as a pending write, not yet in the cloud
    const std::string id = [&] {
        const auto tabelas = platform::parseJson(cloud.command({"tables"}));
        return (*tabelas)["revarid_uvar_ivazovod_arod"][0]["id"]["S"].get<std::string>();
    }();
    EXPECT_EQ(banco(perfilA.path(), id), "1 stored\n");
    EXPECT_EQ(itemNaNuvem(id)["ltcd"], "null") << "the new match is there, without the run";

    // Started again, it synchronises at once, and the write goes out; B hears it and races.
    ChildProcess deNovo = ChildProcess::start(comando(perfilA.path(), {"match-player", "--turns", "1"}));
    ASSERT_TRUE(ate(deNovo, "ready"));
    ASSERT_TRUE(ate(b, "done"));
    deNovo.writeLine(R"({"cmd": "sync"})");
    ASSERT_TRUE(ate(deNovo, "done"));
    deNovo.writeLine(R"({"cmd": "report"})");
    const auto relatorio = ate(deNovo, "report");
    ASSERT_TRUE(relatorio);
    EXPECT_EQ((*relatorio)["pending"], 0);
    EXPECT_EQ((*relatorio)["local"], (*relatorio)["cloud"]);
    const Json item = itemNaNuvem(id);
    EXPECT_NE(item["ltcd"], "null") << "A's run";
    EXPECT_NE(item["ltod"], "null") << "B's run against it";
    EXPECT_NEAR(std::stod(item["ltct"].get<std::string>()), (*corrida)["time"].get<double>(), 0.001)
        << "the time A raced before it was killed";
    for (ChildProcess* p : {&deNovo, &b}) {
        p->writeLine(R"({"cmd": "quit"})");
        EXPECT_EQ(p->wait(30), 0);
    }
}

}  // namespace
