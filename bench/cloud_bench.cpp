// Cloud benchmarks.
//   SignRequest: Signature Version 4 of a PutItem of a match item (aim: under 20 µs).
//   PutItemRoundTrip, QueryRoundTrip: one signed PutItem / Query of a match item answered by
//   vantoro-cloud on 127.0.0.1 (aim: under 2 ms each).
//   EightClientsWriteMatches: 8 clients, each on its own thread with its own credentials, writing
//   250 match items each; items per second count only the writes the cloud acknowledged (each
//   on the disk before its answer) and that are read back afterwards (aim: 2,000 or more);
//   "failed" counts refused writes and "lost" acknowledged ones not read back (both must stay 0);
//   "cloud_cpu_us" is the processor time vantoro-cloud spent on each acknowledged write, user and
//   system, which a busy machine changes less than the rate.
//   EightClientsWriteMatchesBesideSlowClients: the same while 100 slow connections from another
//   address stay open (aim: within 20 % of the above).
//   ConfigBesideSlowClientsAndLongPolls/S/P: a request for the configuration document on a
//   connection of its own, timed from connecting to the answer's end, while S slow connections
//   (each from an address of its own, a request's head a byte every 200 ms) and P long-polls of
//   the push relay (from 127.0.0.1, as the games wait) stay open (aim: under 0.1 s each with 200
//   and 200); "failed" counts answers other than 200, "slowest_ms" the slowest.
//   ConfigAndPushWaitBesideHeavyQueries: the same request and a push wait that need not wait,
//   while 16 clients keep sending the social service heavy queries (three lists of 9,999
//   values); the time is the configuration's, "wait_ms" the push wait's on average,
//   "slowest_ms" the slowest of either.
//   MemoryAfterInflatedUploads: vantoro-cloud's resident memory ("resident_mb") after 100
//   analytics uploads sent with Content-Encoding gzip, each a batch of records inflating to
//   7.5 MB under an application key of its own, from 16 clients at once (aim: back under 100 MB),
//   and the size of its store's files then ("store_mb": its bound of 64 MiB and what SQLite
//   keeps besides; aim: under 200 MB).
//   ConfigBesideIdleConnectionsPastTheCap: a request for the configuration document, as above,
//   while an idle crowd of 4,100 connections (past the cap of 4,000; half never speak, half
//   were answered and are kept alive) is kept up, each closed one opened again (aim: under 0.1
//   s; "failed" must stay 0).
//   ConfigBesideReconnectingHalfHeads/CAP/N, ConfigBesideSlowBodies/CAP/N,
//   ConfigBesideStalledReaders/CAP/N, ConfigBesideAMixedCrowd/CAP/N: the same request (aim:
//   "within_2s", the requests answered within 2 s, 19 or more of 20) beside a crowd of N
//   connections past the cap of CAP (--connections; 4,000 is the default), each opened again as
//   soon as it is closed: half a request's head each; bodies of 100,000 bytes sent a byte every
//   0.5 s after their head; clients that ask for a hundred configurations at once through a
//   small window and never read an answer; and every slow kind mixed (those two, half heads,
//   silent and kept-alive connections, one device's BatchGetItem of about 1 MB asked again every
//   0.5 s and never read, its receives of the exchange queue that wait), beside long polls of
//   the push relay (a twentieth of N, from 127.0.0.1). The requests begin 5 s after the crowd
//   came (past the burst of its first connections, each of which the cloud serves as far as it
//   reads). "send_queues_mb": what the system then holds of the cloud's answers not yet taken;
//   "resident_mb": the cloud's memory.
//   ConfigBesideUnreadAnswers/CAP/N/AGAIN: the same beside N connections of one device asking
//   through a small window for a BatchGetItem of about 1 MB, again every 0.5 s on the same
//   connection (AGAIN 1) or once a connection (0), never reading.
//   ConfigBesideOneDevicesLongPolls/CAP/N/KIND: the same beside N long polls of one device from
//   127.0.0.1, waits of the push relay each on a token of its own (KIND 0) or receives of the
//   exchange queue waiting 20 s (1); "polls_refused" counts those refused (each asks again a
//   second later).
//   ConfigBesideRefusedBodies/CAP/N, ConfigBesideDelayedAds/CAP/N: the same beside N connections
//   each saying a body of 100 MB (refused at once) and keeping their side open, or each asking
//   an ad network whose answers come 60 s late (--answer-delay); each opened again when closed.
//   OrdinaryBesideBusyHandlers/CAP/N/THERE: the ordinary player's signed GetItem and PutItem of a
//   turn, in turn (aim: "within_2s" 19 or more of 20), beside a crowd at 127.0.0.2 of N kept-alive
//   connections that keep the handler threads busy, each asking again as soon as its answer
//   came: one device's Query and BatchGetItem of about 1 MB, its small GetItem four at a time,
//   its PutItem of 60 KB and a heavy social query (the threads aside); the player at 127.0.0.1
//   (THERE 0) or at the crowd's address (1).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Multiplayer/AmazonKeyChainWrapper.h"
#include "Multiplayer/AmazonTVMClient.h"
#include "Multiplayer/DynamoBatch.h"
#include "Multiplayer/DynamoGameSessionDao.h"
#include "Multiplayer/GenericDynamoRequest.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "cloud_process.h"
#include "loaded_clients.h"
#include "slow_clients.h"
#include "social_sign_in.h"
#include "platform/data/gzip.h"
#include "platform/cloud/cloud_transport.h"
#include "platform/cloud/queue_client.h"
#include "platform/core/log.h"
#include "platform/storage/keychain.h"
#include "platform/storage/profile.h"

namespace {

using benchsupport::Cloud;
using benchsupport::scratchFolder;

constexpr const char* kRegiao = "us-east-1";

// The throughput of the writes themselves: no bound on each device's rate nor on the new
// devices' together (every writer here is a new device), nor a store, a device's share or an
// address's (every writer is on 127.0.0.1) too small for every run's items (all still counted and
// checked); every benchmark's new devices register from 127.0.0.1, held to the cloud's bound only;
// the games' long polls beside slow clients are one device's, from one address, and all held.
Cloud& nuvem() {
    static Cloud cloud(VANTORO_CLOUD_PROGRAM, "cloud",
                       {"--device-write-rate", "0", "--new-devices-write-rate", "0", "--database-bytes", "17179869184",
                        "--device-bytes", "17179869184", "--address-bytes", "17179869184",
                        "--registrations-per-address", "100", "--device-long-polls", "1000", "--address-long-polls", "1000"});
    return cloud;
}

// A device's credentials from the token-vending server of the cloud on `porta` (0: the shared
// cloud), through the game's own client (a fresh identity each call, in the scratch profile's
// keychain).
std::optional<platform::CloudCredentials> credenciais(int porta = 0) {
    static const bool perfil = [] {
        platform::setLogSink([](std::string_view) {});
        platform::Profile::setShared(scratchFolder() / "profile");
        platform::Profile::shared().ensureFolders();
        return true;
    }();
    (void)perfil;
    AmazonKeyChainWrapper::wipeKeyChain();
    AmazonTVMClient tvm("127.0.0.1:" + std::to_string(porta != 0 ? porta : nuvem().port), false);
    if (!tvm.anonymousRegister()->wasSuccessful() || !tvm.getToken()->wasSuccessful()) return std::nullopt;
    return AmazonKeyChainWrapper::getCredentialsFromKeyChain();
}

RacePoints corrida(int amostras) {
    RacePoints c;
    for (int i = 0; i < amostras; ++i) {
        const float t = static_cast<float>(i) * 0.1f;
        c.emplace_back(t * 4.5f, 1.5f + std::sin(t) * 0.8f, 4.5f, std::cos(t) * 0.8f, 10.0f, i % 7);
    }
    return c;
}

// The item of a match in its second turn, both runs of 300 samples, as the game writes it.
platform::CloudItem itemDaPartida(const std::string& gameId) {
    static const ItemAttributes modelo = [] {
        auto anterior = std::make_shared<GameTurn>(1, 3, 1, 30.0f, 31.0f, "1", 0, 0);
        anterior->creatorPoints = corrida(300);
        anterior->oponnentPoints = corrida(300);
        auto atual = std::make_shared<GameTurn>(2, 5, 1, 29.0f, 0.0f, "1", 0, 0);
        atual->creatorPoints = corrida(300);
        const MultiplayerGame jogo("1_2", User("1", "Ana"), User("2", "Bia"), anterior, atual, true, 1, 0, true, 1, 1);
        return SerializedClassesHelper::createDictionaryFromGame(jogo);
    }();
    const std::string md5 = *MultiplayerUtils::md5FromString(gameId);
    platform::CloudItem item = GenericDynamoRequest(gameId, md5, GenericDynamoRequest::kPutUnconditional, modelo, 0)
                                   .getDynamoPropertiesDictionary();
    item["id"] = platform::CloudAttributeValue::string(gameId);
    item["md5"] = platform::CloudAttributeValue::string(md5);
    return item;
}

platform::CloudKey chave(const std::string& gameId) {
    return {platform::CloudAttributeValue::string(gameId),
            platform::CloudAttributeValue::string(*MultiplayerUtils::md5FromString(gameId))};
}

std::optional<platform::CloudDatabaseClient> cliente(benchmark::State& state) {
    if (nuvem().port == 0) {
        state.SkipWithError("vantoro-cloud did not start");
        return std::nullopt;
    }
    auto c = credenciais();
    if (!c) {
        state.SkipWithError("no credentials from the token-vending server");
        return std::nullopt;
    }
    return platform::CloudDatabaseClient(nuvem().url(), kRegiao, *c);
}

void SignRequest(benchmark::State& state) {
    const platform::CloudCredentials c{"ASIAEXAMPLEKEY000001", "secret/key+example0000000000000000000000",
                                       std::string(600, 't')};
    const platform::CloudDatabaseClient db("http://127.0.0.1:8080", kRegiao, c);
    platform::Json corpo = platform::Json::object();
    corpo["TableName"] = DynamoGameSessionDao::kTabela;
    corpo["Item"] = platform::Json::object();
    for (const auto& [nome, valor] : itemDaPartida("1_2")) corpo["Item"][nome] = {{"S", *valor.s}};
    const platform::HttpRequest modelo = db.makeRequest("PutItem", corpo);
    state.counters["body_bytes"] = static_cast<double>(modelo.body.size());
    for (auto _ : state) {
        platform::HttpRequest pedido = modelo;
        platform::signCloudRequest(pedido, c, kRegiao, "dynamodb", 1.8e9);
        benchmark::DoNotOptimize(pedido);
    }
}
BENCHMARK(SignRequest)->Unit(benchmark::kMicrosecond);

void PutItemRoundTrip(benchmark::State& state) {
    auto db = cliente(state);
    if (!db) return;
    const platform::CloudItem item = itemDaPartida("10_20");
    for (auto _ : state) benchmark::DoNotOptimize(db->putItem(DynamoGameSessionDao::kTabela, item));
}
BENCHMARK(PutItemRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void QueryRoundTrip(benchmark::State& state) {
    auto db = cliente(state);
    if (!db) return;
    db->putItem(DynamoGameSessionDao::kTabela, itemDaPartida("30_40"));
    const platform::CloudKey k = chave("30_40");
    for (auto _ : state) {
        auto resposta = db->query(DynamoGameSessionDao::kTabela, k.hashKeyElement, k.rangeKeyElement);
        if (resposta.items.size() != 1) {
            state.SkipWithError("the match is not found");
            return;
        }
    }
}
BENCHMARK(QueryRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 8 clients write 250 match items each; only writes the cloud acknowledged and that are read
// back afterwards count.
void escrevemOitoClientes(benchmark::State& state) {
    constexpr int kClientes = 8, kPorCliente = 250;
    std::vector<platform::CloudDatabaseClient> clientes;
    for (int i = 0; i < kClientes; ++i) {
        auto db = cliente(state);
        if (!db) return;
        clientes.push_back(std::move(*db));
    }
    static int rodada = 0;  // every run writes items of its own
    std::atomic<int> falhas{0};
    std::vector<std::vector<platform::CloudKey>> aceitas(kClientes);
    const double cpuAntes = nuvem().cpuSeconds();
    for (auto _ : state) {
        ++rodada;
        std::vector<std::thread> linhas;
        for (int c = 0; c < kClientes; ++c) {
            linhas.emplace_back([&, c] {
                for (int i = 0; i < kPorCliente; ++i) {
                    const std::string id = std::to_string(rodada * 100000 + c * 1000 + i) + "_9";
                    try {
                        clientes[c].putItem(DynamoGameSessionDao::kTabela, itemDaPartida(id));
                        aceitas[c].push_back(chave(id));
                    } catch (const std::exception&) {
                        ++falhas;
                    }
                }
            });
        }
        for (auto& linha : linhas) linha.join();
    }
    const double cpu = nuvem().cpuSeconds() - cpuAntes;
    std::vector<platform::CloudKey> escritas;
    for (const auto& chaves : aceitas) escritas.insert(escritas.end(), chaves.begin(), chaves.end());
    float lido = 0;
    const auto lidos = dynamo_batch::leTodos(clientes[0], DynamoGameSessionDao::kTabela, escritas, {"id"}, &lido);
    state.SetItemsProcessed(static_cast<int64_t>(lidos.size()));
    state.counters["failed"] = falhas.load();
    state.counters["lost"] = static_cast<double>(escritas.size() - lidos.size());
    if (!escritas.empty()) state.counters["cloud_cpu_us"] = cpu * 1e6 / static_cast<double>(escritas.size());
}

void EightClientsWriteMatches(benchmark::State& state) { escrevemOitoClientes(state); }
BENCHMARK(EightClientsWriteMatches)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same while 100 slow connections from another address stay open.
void EightClientsWriteMatchesBesideSlowClients(benchmark::State& state) {
    benchsupport::SlowClients lentas(nuvem().port, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    escrevemOitoClientes(state);
}
BENCHMARK(EightClientsWriteMatchesBesideSlowClients)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string kConfigRequest = "GET /vantoro/config.json HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

// The exchanges of a benchmark: how many failed, the slowest, and their time in all.
struct Timings {
    int failed = 0, withinTwoSeconds = 0;
    double slowest = 0, total = 0;
    void note(const benchsupport::Exchange& e) {
        if (e.status != 200) ++failed;
        if (e.status == 200 && e.seconds <= 2) ++withinTwoSeconds;
        slowest = std::max(slowest, e.seconds);
        total += e.seconds;
    }
};

// A request for the configuration on a connection of its own each iteration, 100 ms apart, timed
// from connecting to the answer's end; "failed" counts answers other than 200 (none within
// `timeoutSeconds` included), "slowest_ms" the slowest.
void timeConfigRequests(benchmark::State& state, int port, double timeoutSeconds = 60) {
    Timings t;
    for (auto _ : state) {
        const auto e = benchsupport::exchange(port, kConfigRequest, timeoutSeconds);
        t.note(e);
        state.SetIterationTime(e.seconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    state.counters["failed"] = t.failed;
    state.counters["slowest_ms"] = t.slowest * 1000;
    state.counters["within_2s"] = t.withinTwoSeconds;
}

void ConfigBesideSlowClientsAndLongPolls(benchmark::State& state) {
    if (nuvem().port == 0) return state.SkipWithError("vantoro-cloud did not start");
    const auto c = credenciais();
    if (!c) return state.SkipWithError("no credentials from the token-vending server");
    std::optional<benchsupport::SlowClients> lentas;
    if (state.range(0) > 0) lentas.emplace(nuvem().port, static_cast<int>(state.range(0)), true);
    benchsupport::LongPolls esperas(nuvem().port, *c, static_cast<int>(state.range(1)));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    timeConfigRequests(state, nuvem().port);
    state.counters["polls_refused"] = esperas.refused();
}
BENCHMARK(ConfigBesideSlowClientsAndLongPolls)
    ->Args({200, 0})
    ->Args({0, 200})
    ->Args({200, 200})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A query of the social service that makes it work hard: three lists of 9,999 values, as long
// as a query may be.
std::string consultaPesada() {
    const auto lista = [](int first) {
        std::string text = "(";
        for (int i = 0; i < 9999; ++i) text += (i ? "," : "") + std::to_string((first + i) % 10);
        return text + ")";
    };
    return "SELECT uid, name FROM user WHERE uid IN " + lista(1) + " AND name IN " + lista(2) +
           " AND is_app_user NOT IN " + lista(3);
}

void ConfigAndPushWaitBesideHeavyQueries(benchmark::State& state) {
    if (nuvem().port == 0) return state.SkipWithError("vantoro-cloud did not start");
    const auto c = credenciais();
    const auto token = benchsupport::socialSignIn(nuvem().port, 100000000000001);
    if (!c || !token) return state.SkipWithError("no credentials from the cloud");
    const std::string consulta = consultaPesada();
    std::atomic<bool> parar{false};
    std::atomic<int> consultas{0};
    std::vector<std::thread> pesadas;
    for (int i = 0; i < 16; ++i) {
        pesadas.emplace_back([&] {
            httplib::Client client("127.0.0.1", nuvem().port);
            client.set_read_timeout(120, 0);
            const std::string alvo = "/graph/fql?access_token=" + *token;
            while (!parar) {
                client.Post(alvo.c_str(), consulta, "text/plain");
                ++consultas;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Timings configuracao, espera;
    for (auto _ : state) {
        const auto e = benchsupport::exchange(nuvem().port, kConfigRequest);
        configuracao.note(e);
        state.SetIterationTime(e.seconds);
        espera.note(benchsupport::exchange(nuvem().port, benchsupport::signedWait(nuvem().port, *c, benchsupport::benchToken(-1), 0)));
    }
    parar = true;
    for (auto& t : pesadas) t.join();
    state.counters["failed"] = configuracao.failed + espera.failed;
    state.counters["wait_ms"] = espera.total / static_cast<double>(state.iterations()) * 1000;
    state.counters["slowest_ms"] = std::max(configuracao.slowest, espera.slowest) * 1000;
    state.counters["heavy_queries"] = consultas.load();
}
BENCHMARK(ConfigAndPushWaitBesideHeavyQueries)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void MemoryAfterInflatedUploads(benchmark::State& state) {
    Cloud nuvemPropria(VANTORO_CLOUD_PROGRAM, "uploads");
    if (nuvemPropria.port == 0) return state.SkipWithError("vantoro-cloud did not start");
    // Upload n: a batch of its own whose records inflate to 7.5 MB, under a key of its own.
    const auto pedido = [](int n) {
        std::string texto = "{\"seq\":1,\"dt\":\"h\",\"u\":\"batch-" + std::to_string(n) + "\"}\n";
        const std::string registro = "{\"dt\":\"e\",\"n\":\"" + std::string(1000, 'x') + "\"}\n";
        while (texto.size() < 7 * 1024 * 1024 + 512 * 1024) texto += registro;
        const auto corpo = platform::gzipCompress(texto);
        return "POST /api/v2/applications/bench-" + std::to_string(n) + "/uploads HTTP/1.1\r\nHost: 127.0.0.1\r\n"
               "Content-Type: application/x-gzip\r\nContent-Encoding: gzip\r\nConnection: close\r\n"
               "Content-Length: " + std::to_string(corpo ? corpo->size() : 0) + "\r\n\r\n" + corpo.value_or("");
    };
    std::atomic<int> feitas{0}, respondidas{0}, guardadas{0};
    for (auto _ : state) {
        std::vector<std::thread> clientes;
        for (int i = 0; i < 16; ++i)
            clientes.emplace_back([&] {
                for (int n; (n = feitas++) < 100;) {
                    const auto resposta = benchsupport::exchange(nuvemPropria.port, pedido(n), 300);
                    if (resposta.status != 0) ++respondidas;
                    if (resposta.status == 200) ++guardadas;
                }
            });
        for (auto& t : clientes) t.join();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    state.counters["resident_mb"] = benchsupport::residentMegabytes(nuvemPropria.pid);
    state.counters["answered"] = respondidas.load();
    state.counters["kept"] = guardadas.load();
    std::error_code semTamanho;
    double bytes = 0;
    for (const char* arquivo : {"cloud.sqlite", "cloud.sqlite-wal"})
        bytes += static_cast<double>(std::filesystem::file_size(nuvemPropria.dataDir() / arquivo, semTamanho));
    state.counters["store_mb"] = bytes / (1024 * 1024);
}
BENCHMARK(MemoryAfterInflatedUploads)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// How a member of a crowd goes on after its opening: it reads its answers (and drops them), sends
// a byte of its body every 0.5 s (reading its answers too), never reads (through a small
// window, so that the cloud's writes to it stall soon), never reads and sends its opening
// again every 0.5 s on the same connection, or reads its answers and sends its opening again as
// soon as one has come whole.
enum class Pace { reads, trickles, neverReads, asksAgain, asksOnAnswer };
struct Member {
    std::string opening;  // a request, half a request's head, a body's head, nothing
    Pace pace = Pace::reads;
};

// The answers that came whole on a connection whose bytes are dropped as they come.
class AnswerCount {
public:
    // Takes `n` more bytes; how many answers they ended.
    int take(const char* bytes, size_t n) {
        int ended = 0;
        while (n > 0) {
            if (bodyLeft_ > 0) {
                const size_t skipped = std::min(n, bodyLeft_);
                bytes += skipped;
                n -= skipped;
                if ((bodyLeft_ -= skipped) == 0) ++ended;
                continue;
            }
            head_.append(bytes, 1);
            ++bytes;
            --n;
            if (!head_.ends_with("\r\n\r\n")) continue;
            size_t at = head_.find("\r\nContent-Length:");
            if (at == std::string::npos) at = head_.find("\r\ncontent-length:");
            bodyLeft_ = at == std::string::npos ? 0 : std::strtoull(head_.c_str() + at + 17, nullptr, 10);
            head_.clear();
            if (bodyLeft_ == 0) ++ended;
        }
        return ended;
    }

private:
    std::string head_;
    size_t bodyLeft_ = 0;
};

// A crowd of connections kept up past the cloud's cap: each opened as `member` says for it, and
// each one the cloud closes opened again at once (from a thread of its own). Its members come
// each from an address of its own, or all from `from`.
class Crowd {
public:
    Crowd(int port, int count, std::function<Member(size_t)> member, std::string from = "")
        : port_(port), from_(std::move(from)), sockets_(static_cast<size_t>(count), -1) {
        for (size_t i = 0; i < sockets_.size(); ++i) members_.push_back(member(i));
        for (size_t i = 0; i < sockets_.size(); ++i) sockets_[i] = open(i);
        thread_ = std::thread([this] {
            std::vector<pollfd> prontas(sockets_.size());
            auto proximoByte = std::chrono::steady_clock::now();
            while (running_) {
                if (std::chrono::steady_clock::now() >= proximoByte) {
                    proximoByte += std::chrono::milliseconds(500);
                    for (size_t i = 0; i < sockets_.size(); ++i)
                        if (members_[i].pace == Pace::trickles && sockets_[i] >= 0 &&
                            ::send(sockets_[i], "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1)
                            reopen(i);
                        else if (members_[i].pace == Pace::asksAgain && sockets_[i] >= 0 && !askAgain(i))
                            reopen(i);
                }
                for (size_t i = 0; i < sockets_.size(); ++i)
                    prontas[i] = {sockets_[i], static_cast<short>(reads(i) ? POLLIN : POLLRDHUP), 0};
                if (::poll(prontas.data(), prontas.size(), 20) <= 0) continue;
                for (size_t i = 0; i < sockets_.size(); ++i) {
                    if (prontas[i].fd >= 0 && prontas[i].revents == 0) continue;
                    char sobra[65536];  // an answer is read and dropped; a close is seen as nothing to read
                    const ssize_t lidos = prontas[i].fd >= 0 && reads(i) ? ::recv(prontas[i].fd, sobra, sizeof sobra, 0) : 0;
                    if (lidos > 0 && members_[i].pace == Pace::asksOnAnswer) {
                        bool segue = true;
                        for (int n = contas_[i].take(sobra, static_cast<size_t>(lidos)); n > 0 && segue; --n) segue = askAgain(i);
                        if (!segue) reopen(i);
                        continue;
                    }
                    if (lidos > 0) continue;
                    reopen(i);
                }
            }
        });
    }
    ~Crowd() {
        running_ = false;
        thread_.join();
        for (int s : sockets_)
            if (s >= 0) ::close(s);
    }
    int reopened() const { return reopened_; }

private:
    bool reads(size_t i) const { return members_[i].pace != Pace::neverReads && members_[i].pace != Pace::asksAgain; }
    int open(size_t i) {
        const Member& m = members_[i];
        const int s = benchsupport::connectFrom(from_.empty() ? benchsupport::loopbackAddress(static_cast<int>(i)) : from_,
                                                port_, !reads(i));
        if (s >= 0 && !m.opening.empty()) (void)::send(s, m.opening.data(), m.opening.size(), MSG_NOSIGNAL);
        unsent_[i].clear();
        contas_[i] = AnswerCount();
        return s;
    }
    void reopen(size_t i) {
        if (sockets_[i] >= 0) ::close(sockets_[i]);
        sockets_[i] = open(i);
        ++reopened_;
    }
    // The opening once more, after what is still to go of the last ones (no request is cut in
    // two); false when the connection no longer takes bytes.
    bool askAgain(size_t i) {
        std::string& unsent = unsent_[i];
        if (unsent.size() < 64 * 1024) unsent += members_[i].opening;
        const ssize_t sent = ::send(sockets_[i], unsent.data(), unsent.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        unsent.erase(0, static_cast<size_t>(sent));
        return true;
    }

    int port_;
    std::string from_;
    std::vector<Member> members_;
    std::vector<int> sockets_;
    std::vector<std::string> unsent_ = std::vector<std::string>(sockets_.size());
    std::vector<AnswerCount> contas_ = std::vector<AnswerCount>(sockets_.size());
    std::atomic<bool> running_{true};
    std::atomic<int> reopened_{0};
    std::thread thread_;
};

constexpr const char* kHalfHead = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n";

// Room for a crowd of 4,200, the long polls beside it and the requests among this program's
// descriptors.
void roomForACrowd() {
    if (rlimit arquivos{}; getrlimit(RLIMIT_NOFILE, &arquivos) == 0 && arquivos.rlim_cur < 6000) {
        arquivos.rlim_cur = std::min<rlim_t>(arquivos.rlim_max, 6000);
        setrlimit(RLIMIT_NOFILE, &arquivos);
    }
}

void ConfigBesideIdleConnectionsPastTheCap(benchmark::State& state) {
    roomForACrowd();
    Cloud nuvemPropria(VANTORO_CLOUD_PROGRAM, "crowd");
    if (nuvemPropria.port == 0) return state.SkipWithError("vantoro-cloud did not start");
    // Half never speak; half had an answer and are kept alive.
    Crowd multidao(nuvemPropria.port, 4100, [](size_t i) {
        return Member{i % 2 == 0 ? std::string("GET /vantoro/ab.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") : std::string()};
    });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    timeConfigRequests(state, nuvemPropria.port, 10);
    state.counters["crowd_reopened"] = multidao.reopened();
}
BENCHMARK(ConfigBesideIdleConnectionsPastTheCap)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// What one device of a crowd asks, signed: a BatchGetItem of sixteen items of 60 KB it wrote
// (about 1 MB of answer), and a receive of the random-opponent exchange that waits 20 s.
struct DeviceRequests {
    platform::CloudCredentials credentials;
    std::string batchGet, queuePoll;
};
std::optional<DeviceRequests> deviceRequests(int port) {
    const auto c = credenciais(port);
    if (!c) return std::nullopt;
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    platform::CloudDatabaseClient db(url + "/", kRegiao, *c);
    platform::Json keys = platform::Json::array();
    for (int i = 0; i < 16; ++i) {
        const auto s = platform::CloudAttributeValue::string;
        db.putItem(DynamoGameSessionDao::kTabela, {{"id", s("large")}, {"md5", s(std::to_string(i))}, {"ltcd", s(std::string(60 * 1024, 'r'))}});
        keys.push_back({{"HashKeyElement", {{"S", "large"}}}, {"RangeKeyElement", {{"S", std::to_string(i)}}}});
    }
    platform::HttpRequest batch = db.makeRequest("BatchGetItem", {{"RequestItems", {{DynamoGameSessionDao::kTabela, {{"Keys", keys}}}}}});
    platform::signCloudRequest(batch, *c, kRegiao, "dynamodb", platform::cloudSigningTime());
    platform::HttpRequest poll = platform::CloudQueueClient(kRegiao, *c).makeRequest(
        url + "/000000000000/zirudov_iveriv_ovar_uru_vavi", {{"Action", "ReceiveMessage"}, {"WaitTimeSeconds", "20"}});
    platform::signCloudRequest(poll, *c, kRegiao, "sqs", platform::cloudSigningTime());
    return DeviceRequests{*c, benchsupport::requestText(batch), benchsupport::requestText(poll)};
}

// The members of the crowds past the cap beside slow bodies, stalled readers and a mix.
Member slowBody() { return {"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n", Pace::trickles}; }
Member stalledReader() {
    std::string requests;
    for (int i = 0; i < 100; ++i) requests += "GET /vantoro/config.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    return {requests, Pace::neverReads};
}
// Every slow kind: those above, half heads, silent and kept-alive connections, the database's
// large answers asked again every 0.5 s and never read, and the queues' receives that wait.
Member mixed(size_t i, const DeviceRequests& device) {
    switch (i % 7) {
        case 0: return slowBody();
        case 1: return stalledReader();
        case 2: return {kHalfHead};
        case 3: return {};
        case 4: return {device.batchGet, Pace::asksAgain};
        case 5: return {device.queuePoll};
        default: return {"GET /vantoro/ab.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"};
    }
}

// A cloud of its own for a crowd past a cap of state.range(0) (4,000: the default).
Cloud crowdCloud(benchmark::State& state, const std::string& folder) {
    roomForACrowd();
    std::vector<std::string> opcoes;
    if (state.range(0) != 4000) opcoes = {"--connections", std::to_string(state.range(0))};
    return Cloud(VANTORO_CLOUD_PROGRAM, folder + std::to_string(state.range(0)) + "-" + std::to_string(state.range(1)),
                 opcoes);
}

// The configuration's requests 5 s after `crowd` came (past the burst of its first connections),
// and what the cloud holds then.
void timeBesideACrowd(benchmark::State& state, const Cloud& cloud, const Crowd* crowd) {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    timeConfigRequests(state, cloud.port, 10);
    if (crowd) state.counters["crowd_reopened"] = crowd->reopened();
    state.counters["send_queues_mb"] = benchsupport::sendQueuesMegabytes(cloud.port);
    state.counters["resident_mb"] = benchsupport::residentMegabytes(cloud.pid);
}

// The configuration's requests beside a crowd of state.range(1) made by `member`, past a cap of
// state.range(0), with long polls of the push relay besides when `polls`.
void configBesideACrowd(benchmark::State& state, const char* folder,
                        std::function<Member(size_t, const DeviceRequests&)> member, bool polls) {
    const Cloud nuvemPropria = crowdCloud(state, folder);
    if (nuvemPropria.port == 0) return state.SkipWithError("vantoro-cloud did not start");
    std::optional<benchsupport::LongPolls> esperas;
    DeviceRequests device;
    if (polls) {
        auto pedidos = deviceRequests(nuvemPropria.port);
        if (!pedidos) return state.SkipWithError("no credentials from the token-vending server");
        device = std::move(*pedidos);
        esperas.emplace(nuvemPropria.port, device.credentials, static_cast<int>(state.range(1) / 20));
    }
    Crowd multidao(nuvemPropria.port, static_cast<int>(state.range(1)),
                   [&](size_t i) { return member(i, device); });
    timeBesideACrowd(state, nuvemPropria, &multidao);
}

void ConfigBesideReconnectingHalfHeads(benchmark::State& state) {
    configBesideACrowd(state, "half-heads", [](size_t, const DeviceRequests&) { return Member{kHalfHead}; }, false);
}
BENCHMARK(ConfigBesideReconnectingHalfHeads)->Args({4000, 4100})->Args({400, 450})->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void ConfigBesideSlowBodies(benchmark::State& state) {
    configBesideACrowd(state, "slow-bodies", [](size_t, const DeviceRequests&) { return slowBody(); }, false);
}
BENCHMARK(ConfigBesideSlowBodies)->Args({4000, 4200})->Args({400, 450})->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void ConfigBesideStalledReaders(benchmark::State& state) {
    configBesideACrowd(state, "stalled-readers", [](size_t, const DeviceRequests&) { return stalledReader(); }, false);
}
BENCHMARK(ConfigBesideStalledReaders)->Args({4000, 4200})->Args({400, 450})->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void ConfigBesideAMixedCrowd(benchmark::State& state) { configBesideACrowd(state, "mixed-crowd", mixed, true); }
BENCHMARK(ConfigBesideAMixedCrowd)->Args({4000, 4200})->Args({400, 450})->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// One device's large answers never read: state.range(1) connections (each from an address of
// its own, a small window) asking for about 1 MB of its items, again every 0.5 s on the same
// connection (state.range(2) 1) or once a connection (0), each opened again when it is cut.
void ConfigBesideUnreadAnswers(benchmark::State& state) {
    const Cloud nuvemPropria = crowdCloud(state, state.range(2) ? "unread-again" : "unread-once");
    if (nuvemPropria.port == 0) return state.SkipWithError("vantoro-cloud did not start");
    const auto device = deviceRequests(nuvemPropria.port);
    if (!device) return state.SkipWithError("no credentials from the token-vending server");
    Crowd multidao(nuvemPropria.port, static_cast<int>(state.range(1)), [&](size_t) {
        return Member{device->batchGet, state.range(2) ? Pace::asksAgain : Pace::neverReads};
    });
    timeBesideACrowd(state, nuvemPropria, &multidao);
}
BENCHMARK(ConfigBesideUnreadAnswers)
    ->Args({4000, 100, 1})
    ->Args({4000, 450, 1})
    ->Args({400, 450, 1})
    ->Args({400, 450, 0})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One device's long polls from 127.0.0.1: state.range(1) waits of the push relay, each for a
// token of its own (state.range(2) 0), or receives of the exchange queue that wait 20 s (1);
// each refused one asks again a second later.
void ConfigBesideOneDevicesLongPolls(benchmark::State& state) {
    const Cloud nuvemPropria = crowdCloud(state, state.range(2) ? "queue-polls" : "push-waits");
    if (nuvemPropria.port == 0) return state.SkipWithError("vantoro-cloud did not start");
    const auto device = deviceRequests(nuvemPropria.port);
    if (!device) return state.SkipWithError("no credentials from the token-vending server");
    const int count = static_cast<int>(state.range(1));
    std::optional<benchsupport::LongPolls> esperas;
    if (state.range(2))
        esperas.emplace(nuvemPropria.port, [&] { return device->queuePoll; }, count);
    else
        esperas.emplace(nuvemPropria.port, device->credentials, count);
    timeBesideACrowd(state, nuvemPropria, nullptr);
    state.counters["polls_refused"] = esperas->refused();
}
BENCHMARK(ConfigBesideOneDevicesLongPolls)
    ->Args({4000, 450, 0})
    ->Args({4000, 450, 1})
    ->Args({400, 450, 0})
    ->Args({400, 450, 1})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Refused bodies thrown away: state.range(1) connections each saying a body of 100 MB (refused
// at once, 413) and keeping their side open, each opened again when the cloud closes it.
void ConfigBesideRefusedBodies(benchmark::State& state) {
    configBesideACrowd(state, "refused-bodies", [](size_t, const DeviceRequests&) {
        return Member{"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000000\r\n\r\n", Pace::neverReads};
    }, false);
}
BENCHMARK(ConfigBesideRefusedBodies)->Args({4000, 4200})->Args({400, 450})->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// Delayed answers: an ad network answering 60 s late (--answer-delay), asked by state.range(1)
// connections at once, each opened again when the cloud closes it.
void ConfigBesideDelayedAds(benchmark::State& state) {
    const Cloud nuvemPropria = crowdCloud(state, "delayed-ads");
    if (nuvemPropria.port == 0) return state.SkipWithError("vantoro-cloud did not start");
    const std::string configurar = std::string(VANTORO_CLOUD_PROGRAM) + " ads-provider chartboost --answer-delay 60 --data-dir '" +
                                   (benchsupport::scratchFolder() / nuvemPropria.folder).string() + "' >/dev/null";
    if (std::system(configurar.c_str()) != 0) return state.SkipWithError("the ad network's delay was not set");
    Crowd multidao(nuvemPropria.port, static_cast<int>(state.range(1)), [](size_t) {
        return Member{"GET /ads/v1/ad?provider=chartboost&kind=interstitial&app=vantoro HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"};
    });
    timeBesideACrowd(state, nuvemPropria, &multidao);
}
BENCHMARK(ConfigBesideDelayedAds)->Args({4000, 4200})->Args({400, 450})->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// A crowd at one address that keeps the handler threads busy: state.range(1) kept-alive
// connections from 127.0.0.2, each reading its answers and asking again as soon as one came: one
// device's Query and BatchGetItem of its sixteen items of 60 KB (about 1 MB of answer each), its
// GetItem of a small item four at a time on the connection, its PutItem of one of those items
// again, and a heavy social query (the threads aside). Beside it the ordinary player's signed
// GetItem and PutItem of a turn, in turn, each on a connection of its own from 127.0.0.1
// (state.range(2) 0) or from the crowd's own address (1), past a cap of state.range(0).
void OrdinaryBesideBusyHandlers(benchmark::State& state) {
    const Cloud nuvemPropria = crowdCloud(state, state.range(2) ? "busy-handlers-there" : "busy-handlers");
    if (nuvemPropria.port == 0) return state.SkipWithError("vantoro-cloud did not start");
    const auto device = deviceRequests(nuvemPropria.port);
    const auto jogador = credenciais(nuvemPropria.port);
    const auto token = benchsupport::socialSignIn(nuvemPropria.port, 100000000000001);
    if (!device || !jogador || !token) return state.SkipWithError("no credentials from the cloud");
    const std::string url = "http://127.0.0.1:" + std::to_string(nuvemPropria.port) + "/";
    const auto assinado = [&](const platform::CloudCredentials& c, const char* operacao, const platform::Json& corpo) {
        platform::HttpRequest r = platform::CloudDatabaseClient(url, kRegiao, c).makeRequest(operacao, corpo);
        platform::signCloudRequest(r, c, kRegiao, "dynamodb", platform::cloudSigningTime());
        return benchsupport::requestText(r);
    };
    const auto chaveDe = [](const std::string& hash, const std::string& range) {
        return platform::Json{{"HashKeyElement", {{"S", hash}}}, {"RangeKeyElement", {{"S", range}}}};
    };
    const std::string consulta = assinado(device->credentials, "Query",
                                          {{"TableName", DynamoGameSessionDao::kTabela}, {"HashKeyValue", {{"S", "large"}}}});
    const std::string pequeno = assinado(device->credentials, "GetItem",
                                         {{"TableName", DynamoGameSessionDao::kTabela}, {"Key", chaveDe("small", "0")}});
    const std::string envio = assinado(device->credentials, "PutItem",
                                       {{"TableName", DynamoGameSessionDao::kTabela},
                                        {"Item", {{"id", {{"S", "large"}}}, {"md5", {{"S", "0"}}},
                                                  {"ltcd", {{"S", std::string(60 * 1024, 'r')}}}}}});
    const std::string pesada = consultaPesada();
    const std::string social = "POST /graph/fql?access_token=" + *token + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Content-Type: text/plain\r\nContent-Length: " + std::to_string(pesada.size()) +
                               "\r\n\r\n" + pesada;
    Crowd multidao(nuvemPropria.port, static_cast<int>(state.range(1)), [&](size_t i) {
        switch (i % 5) {
            case 0: return Member{consulta, Pace::asksOnAnswer};
            case 1: return Member{device->batchGet, Pace::asksOnAnswer};
            case 2: return Member{pequeno + pequeno + pequeno + pequeno, Pace::asksOnAnswer};
            case 3: return Member{envio, Pace::asksOnAnswer};
            default: return Member{social, Pace::asksOnAnswer};
        }
    }, "127.0.0.2");
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const std::string de = state.range(2) ? "127.0.0.2" : "127.0.0.1";
    Timings t;
    int vez = 0;
    for (auto _ : state) {
        const std::string turno = "turn-" + std::to_string(vez);
        const std::string pedido =
            vez++ % 2 ? assinado(*jogador, "GetItem", {{"TableName", DynamoGameSessionDao::kTabela}, {"Key", chaveDe(turno, "0")}})
                      : assinado(*jogador, "PutItem", {{"TableName", DynamoGameSessionDao::kTabela},
                                                       {"Item", {{"id", {{"S", turno}}}, {"md5", {{"S", "0"}}},
                                                                 {"ltcd", {{"S", std::string(2000, 't')}}}}}});
        const auto e = benchsupport::exchange(nuvemPropria.port, pedido, 60, de);
        t.note(e);
        state.SetIterationTime(e.seconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    state.counters["failed"] = t.failed;
    state.counters["slowest_ms"] = t.slowest * 1000;
    state.counters["within_2s"] = t.withinTwoSeconds;
    state.counters["crowd_reopened"] = multidao.reopened();
    state.counters["resident_mb"] = benchsupport::residentMegabytes(nuvemPropria.pid);
}
BENCHMARK(OrdinaryBesideBusyHandlers)
    ->Args({4000, 100, 0})
    ->Args({4000, 400, 0})
    ->Args({400, 450, 0})
    ->Args({4000, 400, 1})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
