// vantoro-cloud's database against clients that would fill it: one device writing as fast as it
// can is throttled as the service throttles (ProvisionedThroughputExceededException, 400, which
// the game's client takes for "try later") and writes again after a pause while other devices
// write on; many devices together fill the store to its bound and are then refused by a clear
// error (LimitExceededException naming the setting) until deletes free room, a write over an
// item that does not grow is still taken, and the count survives a restart, also of a store
// made before it; a game's writes (a turn of a match, a player row) stay far inside the default
// bounds. Requests are signed by the platform's client, as botocore signs them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "cloud_test_support.h"
#include "platform/cloud/cloud_errors.h"
#include "platform/cloud/cloud_transport.h"
#include "platform/cloud/database_client.h"
#include "support/python.h"

namespace {

using V = platform::CloudAttributeValue;
using namespace std::chrono_literals;

const char* kJogos = "revarid_uvar_ivazovod_arod";
const char* kJogadores = "ravivev_uzuru_zuri";

// A match item of about `bytes` bytes.
platform::CloudItem partida(const std::string& id, size_t bytes) {
    return {{"id", V::string(id)}, {"md5", V::string("M" + id)}, {"ltcd", V::string(std::string(bytes, 'r'))}};
}
platform::CloudKey chave(const std::string& id) { return {V::string(id), V::string("M" + id)}; }

struct Refusal {
    std::string name, message;
    int status = 0;
};
// The refusal of a call that fails, or nothing.
template <typename F>
std::optional<Refusal> recusa(F&& chamada) {
    try {
        chamada();
    } catch (const platform::CloudServiceError& e) {
        return Refusal{e.errorName(), e.what(), e.status()};
    }
    return std::nullopt;
}

// A game's turn: the match item as big as the game makes one (two runs of a race), and the
// player row's update of its opponents.
void escreveUmTurno(platform::CloudDatabaseClient& db, const std::string& id) {
    db.putItem(kJogos, partida(id, 40 * 1024));
    db.updateItem(kJogadores, {V::string("p" + id), V::string("Mp" + id)}, {{"ops", {V::stringSet({"2", "3"}), "ADD"}}});
}

TEST(DatabaseBounds, ADeviceWritingFastIsThrottledAndWritesAgainAfterAPause) {
    // 16 KB a second, 512 KB at once: about eight items of 60 KB, then one every four seconds.
    testsupport::CloudProcess cloud{{"--device-write-rate", "16"}};
    ASSERT_TRUE(cloud.running());
    platform::CloudDatabaseClient inundador(cloud.url("/"), "us-east-1", cloudtest::issueCredentials(cloud));
    const auto inicio = std::chrono::steady_clock::now();
    std::optional<Refusal> freada;
    int aceitas = 0;
    for (int i = 0; i < 40 && !freada; ++i) {
        freada = recusa([&] { inundador.putItem(kJogos, partida("f" + std::to_string(i), 60000)); });
        if (!freada) ++aceitas;
    }
    const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    ASSERT_TRUE(freada) << "40 items of 60 KB as fast as they go, none throttled";
    EXPECT_EQ(freada->name, "ProvisionedThroughputExceededException");
    EXPECT_EQ(freada->status, 400);
    EXPECT_NE(freada->message.find("--device-write-rate"), std::string::npos) << freada->message;
    EXPECT_TRUE(platform::isRetryableCloudFailure(freada->status, freada->name)) << "the game's client tries again later";
    EXPECT_LE(aceitas, 9 + static_cast<int>(segundos * 16 / 59) + 1) << "in " << segundos << " s";

    // Another device writes meanwhile: a game's turn.
    platform::CloudDatabaseClient jogo(cloud.url("/"), "us-east-1", cloudtest::issueCredentials(cloud));
    EXPECT_FALSE(recusa([&] { escreveUmTurno(jogo, "1_2"); }));

    // Tried again after pauses, the flood's next item goes in.
    const bool aceita = testsupport::waitUntil(
        [&] {
            if (!recusa([&] { inundador.putItem(kJogos, partida("depois", 60000)); })) return true;
            std::this_thread::sleep_for(1s);
            return false;
        });
    EXPECT_TRUE(aceita) << "the throttled device writes again after a pause";
    EXPECT_NE(cloud.command({"tables"}).find("Mdepois"), std::string::npos);
}

TEST(DatabaseBounds, ManyDevicesFillTheStoreToItsBoundAndDeletesFreeRoom) {
    testsupport::CloudProcess cloud{{"--database-bytes", "1000000"}};
    ASSERT_TRUE(cloud.running());
    std::vector<platform::CloudDatabaseClient> aparelhos;
    for (int i = 0; i < 4; ++i) aparelhos.emplace_back(cloud.url("/"), "us-east-1", cloudtest::issueCredentials(cloud));

    // Turn by turn, each device writes items of 60 KB until the store refuses.
    std::optional<Refusal> cheio;
    std::vector<std::string> escritas;
    for (int i = 0; i < 40 && !cheio; ++i) {
        const std::string id = "d" + std::to_string(i);
        cheio = recusa([&] { aparelhos[i % 4].putItem(kJogos, partida(id, 60000)); });
        if (!cheio) escritas.push_back(id);
    }
    ASSERT_TRUE(cheio) << "40 items of 60 KB fit in a store of 1 MB";
    EXPECT_EQ(cheio->name, "LimitExceededException");
    EXPECT_EQ(cheio->status, 400);
    EXPECT_NE(cheio->message.find("--database-bytes"), std::string::npos) << cheio->message;
    EXPECT_FALSE(platform::isRetryableCloudFailure(cheio->status, cheio->name)) << "not throttling";
    EXPECT_GE(escritas.size(), 14u);
    EXPECT_LE(escritas.size(), 16u);
    for (auto& aparelho : aparelhos) {
        const auto outra = recusa([&] { aparelho.putItem(kJogos, partida("x", 60000)); });
        ASSERT_TRUE(outra) << "every device is refused";
        EXPECT_EQ(outra->name, "LimitExceededException");
    }
    auto jogo = recusa([&] { escreveUmTurno(aparelhos[0], "1_2"); });
    ASSERT_TRUE(jogo);
    EXPECT_EQ(jogo->name, "LimitExceededException") << "a new match too";
    // An item written over without growing takes no more room: a match's next turn.
    EXPECT_FALSE(recusa([&] { aparelhos[1].putItem(kJogos, partida(escritas[0], 59990)); }));
    EXPECT_FALSE(recusa([&] {
        aparelhos[2].updateItem(kJogos, chave(escritas[1]), {{"ltcd", {V::string(std::string(60000, 's')), "PUT"}}});
    }));

    // Restarted, the store still knows what it keeps; two deletes make room for a new item.
    cloud.stop();
    ASSERT_TRUE(cloud.start());
    platform::CloudDatabaseClient depois(cloud.url("/"), "us-east-1", cloudtest::issueCredentials(cloud));
    EXPECT_TRUE(recusa([&] { depois.putItem(kJogos, partida("x", 60000)); }));
    depois.deleteItem(kJogos, chave(escritas[2]));
    depois.deleteItem(kJogos, chave(escritas[3]));
    EXPECT_FALSE(recusa([&] { depois.putItem(kJogos, partida("x", 60000)); }));
    EXPECT_FALSE(recusa([&] { escreveUmTurno(depois, "1_2"); })) << "room for a game's turn";

    // A store made before the count (its count taken away while it was stopped) is counted at
    // the next start.
    cloud.stop();
    const auto antiga = testsupport::runSqlite((cloud.dataDir() / "cloud.sqlite").string(),
                                               "DROP TRIGGER IF EXISTS database_size_on_insert; "
                                               "DROP TRIGGER IF EXISTS database_size_on_update; "
                                               "DROP TRIGGER IF EXISTS database_size_on_delete; "
                                               "DROP TABLE IF EXISTS database_size;");
    ASSERT_EQ(antiga.exitCode, 0) << antiga.output;
    ASSERT_TRUE(cloud.start());
    platform::CloudDatabaseClient recontada(cloud.url("/"), "us-east-1", cloudtest::issueCredentials(cloud));
    const auto outraVez = recusa([&] { recontada.putItem(kJogos, partida("y", 60000)); });
    ASSERT_TRUE(outraVez) << "the store is full again, counted at start";
    EXPECT_EQ(outraVez->name, "LimitExceededException");
}

TEST(DatabaseBounds, AGamesWritesStayFarInsideTheDefaultBounds) {
    // A game that comes back online sends what it could not: twenty turns at once, each a match
    // item and a player row, from one device, as fast as the cloud answers.
    testsupport::CloudProcess cloud;
    ASSERT_TRUE(cloud.running());
    platform::CloudDatabaseClient jogo(cloud.url("/"), "us-east-1", cloudtest::issueCredentials(cloud));
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const auto falha = recusa([&] { escreveUmTurno(jogo, "1_" + std::to_string(i + 2)); });
        EXPECT_FALSE(falha) << falha->name << ": " << falha->message;
    }
}

}  // namespace

namespace {

// A player who was already playing: a device registered two days ago (its registration moved back
// in the store before it asks for credentials).
platform::CloudCredentials jogadorAntigo(testsupport::CloudProcess& cloud) {
    const cloudtest::Device aparelho = cloudtest::newDevice();
    EXPECT_EQ(cloudtest::registerDevice(cloud, aparelho).status, 200);
    const auto antes = testsupport::runSqlite((cloud.dataDir() / "cloud.sqlite").string(),
                                              "UPDATE tvm_devices SET registered = registered - 2 * 86400 WHERE uid = '" +
                                                  aparelho.uid + "'");
    EXPECT_EQ(antes.exitCode, 0) << antes.output;
    return cloudtest::credentialsFor(cloud, aparelho);
}

// What the database keeps now, as `vantoro-cloud tables` prints it: items and their bytes.
std::pair<size_t, size_t> guardado(testsupport::CloudProcess& cloud) {
    const auto tabelas = platform::parseJson(cloud.command({"tables"}));
    size_t itens = 0, bytes = 0;
    if (tabelas)
        for (const auto& [nome, lista] : tabelas->items())
            for (const auto& item : lista) {
                ++itens;
                bytes += item.dump().size() + 64;
            }
    return {itens, bytes};
}

}  // namespace

// Forty new devices write items of 60 KB until they are refused: they fill the store only up to
// its reserve (LimitExceededException naming it), and a player registered before them still
// races his turn, registers his device token and starts a match from the reserve, while a new
// device's writes that would keep more are refused and its write over its own item is taken.
TEST(DatabaseBounds, NewDevicesFillTheStoreOnlyUpToTheReserveOfThoseAlreadyPlaying) {
    testsupport::CloudProcess cloud{{"--database-bytes", "2000000", "--database-reserve", "500000",
                                     "--new-devices-write-rate", "0"}};
    ASSERT_TRUE(cloud.running());
    platform::CloudDatabaseClient jogador(cloud.url("/"), "us-east-1", jogadorAntigo(cloud));
    jogador.putItem(kJogos, partida("1_2", 20000));
    jogador.updateItem(kJogadores, {V::string("1"), V::string("M1")}, {{"ops", {V::stringSet({"2"}), "ADD"}}});

    std::vector<platform::CloudDatabaseClient> estranhos;
    for (int i = 0; i < 40; ++i) estranhos.emplace_back(cloud.url("/"), "us-east-1", cloudtest::issueCredentials(cloud));
    std::optional<Refusal> cheio;
    int aceitas = 0;
    for (int volta = 0; volta < 3; ++volta)
        for (size_t i = 0; i < estranhos.size(); ++i) {
            const auto recusada =
                recusa([&] { estranhos[i].putItem(kJogos, partida("e" + std::to_string(volta) + "_" + std::to_string(i), 60000)); });
            if (recusada) cheio = recusada;
            else ++aceitas;
        }
    ASSERT_TRUE(cheio) << "120 items of 60 KB fit in a store of 2 MB";
    EXPECT_EQ(cheio->name, "LimitExceededException");
    EXPECT_NE(cheio->message.find("--database-reserve"), std::string::npos) << cheio->message;
    EXPECT_FALSE(platform::isRetryableCloudFailure(cheio->status, cheio->name));
    EXPECT_GE(aceitas, 22);
    EXPECT_LE(guardado(cloud).second, 1500000u) << "the new devices left the reserve alone";

    struct Case {
        const char* nome;
        platform::CloudDatabaseClient* quem;
        std::function<void(platform::CloudDatabaseClient&)> escrita;
        bool aceita;
    } casos[] = {
        {"the player races his turn, his match growing to 60 KB", &jogador,
         [](auto& db) { db.putItem(kJogos, partida("1_2", 60000)); }, true},
        {"the player registers his device token", &jogador,
         [](auto& db) { db.updateItem(kJogadores, {V::string("1"), V::string("M1")}, {{"dts", {V::stringSet({std::string(64, 'a')}), "ADD"}}}); },
         true},
        {"the player starts a match", &jogador, [](auto& db) { db.putItem(kJogos, partida("1_3", 60000)); }, true},
        {"a new device starts a match", &estranhos[0], [](auto& db) { db.putItem(kJogos, partida("8_9", 1000)); }, false},
        {"a new device registers its token", &estranhos[1],
         [](auto& db) { db.updateItem(kJogadores, {V::string("8"), V::string("M8")}, {{"dts", {V::stringSet({std::string(64, 'b')}), "ADD"}}}); },
         false},
        {"a new device writes over its own item, not growing", &estranhos[2],
         [](auto& db) { db.putItem(kJogos, partida("e0_2", 59000)); }, true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const auto recusada = recusa([&] { caso.escrita(*caso.quem); });
        EXPECT_EQ(!recusada, caso.aceita) << (recusada ? recusada->message : "taken");
        if (recusada) EXPECT_EQ(recusada->name, "LimitExceededException");
    }
}

// One device's items keep at most its share (--device-bytes): past it its writes are refused
// naming the setting, a write over its own item that does not grow is taken, a delete makes
// room; a player who was already playing is held to the same share, and other devices write on.
TEST(DatabaseBounds, OneDevicesItemsKeepAtMostItsShare) {
    testsupport::CloudProcess cloud{{"--device-bytes", "300000"}};
    ASSERT_TRUE(cloud.running());
    platform::CloudDatabaseClient antigo(cloud.url("/"), "us-east-1", jogadorAntigo(cloud));
    platform::CloudDatabaseClient estranho(cloud.url("/"), "us-east-1", cloudtest::issueCredentials(cloud));
    for (auto* aparelho : {&estranho, &antigo}) {
        SCOPED_TRACE(aparelho == &antigo ? "a player already playing" : "a new device");
        const std::string quem = aparelho == &antigo ? "a" : "n";
        int aceitas = 0;
        std::optional<Refusal> recusada;
        for (int i = 0; i < 10 && !recusada; ++i) {
            recusada = recusa([&] { aparelho->putItem(kJogos, partida(quem + std::to_string(i), 60000)); });
            if (!recusada) ++aceitas;
        }
        EXPECT_EQ(aceitas, 4);
        ASSERT_TRUE(recusada);
        EXPECT_EQ(recusada->name, "LimitExceededException");
        EXPECT_NE(recusada->message.find("--device-bytes"), std::string::npos) << recusada->message;
        EXPECT_FALSE(recusa([&] { aparelho->putItem(kJogos, partida(quem + "0", 60000)); })) << "written over, not growing";
        aparelho->deleteItem(kJogos, chave(quem + "1"));
        EXPECT_FALSE(recusa([&] { aparelho->putItem(kJogos, partida(quem + "9", 60000)); })) << "room after a delete";
    }
    platform::CloudDatabaseClient outro(cloud.url("/"), "us-east-1", cloudtest::issueCredentials(cloud));
    EXPECT_FALSE(recusa([&] { escreveUmTurno(outro, "5_6"); }));
}

// New devices together write at most their common rate (--new-devices-write-rate; 32 seconds'
// worth at once): ten new devices writing as fast as they can are throttled as a crowd
// (ProvisionedThroughputExceededException naming the setting, which the game tries again),
// each write later goes in, and a player who was already playing writes meanwhile unthrottled.
TEST(DatabaseBounds, NewDevicesTogetherWriteAtTheirCommonRate) {
    // 8 KB a second, 256 KB at once: about eight items of 30 KB, then one every four seconds.
    testsupport::CloudProcess cloud{{"--new-devices-write-rate", "8"}};
    ASSERT_TRUE(cloud.running());
    platform::CloudDatabaseClient antigo(cloud.url("/"), "us-east-1", jogadorAntigo(cloud));
    std::vector<platform::CloudDatabaseClient> estranhos;
    for (int i = 0; i < 10; ++i) estranhos.emplace_back(cloud.url("/"), "us-east-1", cloudtest::issueCredentials(cloud));

    const auto inicio = std::chrono::steady_clock::now();
    std::optional<Refusal> freada;
    int aceitas = 0;
    for (int i = 0; i < 40 && !freada; ++i) {
        freada = recusa([&] { estranhos[i % 10].putItem(kJogos, partida("t" + std::to_string(i), 30000)); });
        if (!freada) ++aceitas;
    }
    const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    ASSERT_TRUE(freada) << "ten new devices wrote 40 items of 30 KB as fast as they go";
    EXPECT_EQ(freada->name, "ProvisionedThroughputExceededException");
    EXPECT_NE(freada->message.find("--new-devices-write-rate"), std::string::npos) << freada->message;
    EXPECT_TRUE(platform::isRetryableCloudFailure(freada->status, freada->name));
    EXPECT_LE(aceitas, 9 + static_cast<int>(segundos * 8 / 30) + 1) << "in " << segundos << " s";
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(recusa([&] { escreveUmTurno(antigo, "1_" + std::to_string(i + 2)); })) << "the player's turn " << i;

    const bool entrou = testsupport::waitUntil([&] {
        if (!recusa([&] { estranhos[3].putItem(kJogos, partida("depois", 30000)); })) return true;
        std::this_thread::sleep_for(1s);
        return false;
    });
    EXPECT_TRUE(entrou) << "a new device's write goes in after a pause";
}
