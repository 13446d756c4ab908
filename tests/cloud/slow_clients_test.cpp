// vantoro-cloud against slow and idle clients, its resident memory watched throughout: a request
// sent a byte at a time is cut at its read time-out; one client address holds at most 32
// connections, the rest answered 503 at once; while 100 slow connections from one address are
// open, a client on another still gets its answers within a second; idle connections close.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "raw_http.h"
#include "support/cloud_process.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kSlowAddress = "127.0.0.2";

// A cloud whose memory is watched through the test.
class WatchedCloud : public ::testing::Test {
protected:
    explicit WatchedCloud(std::vector<std::string> options = {}) : cloud(std::move(options)) {}
    void SetUp() override { ASSERT_TRUE(cloud.running()); }
    void TearDown() override { EXPECT_LT(memory.largestMegabytes(), 200) << "vantoro-cloud's resident memory"; }

    testsupport::CloudProcess cloud;
    cloudtest::ResidentMemoryWatch memory{cloud.pid()};
};

// With a read time-out of 2 seconds, so that slow requests are cut soon.
class SlowClients : public WatchedCloud {
protected:
    SlowClients() : WatchedCloud({"--read-timeout", "2"}) {}
};

// With its own read time-out of 10 seconds: slow connections stay held through the test.
using CrowdedAddress = WatchedCloud;

TEST_F(SlowClients, ARequestSentAByteAtATimeIsCutAtItsReadTimeOut) {
    // What is sent at once, then what follows a byte every 200 ms: a head, a body.
    const std::pair<std::string, std::string> casos[] = {
        {"", "GET /vantoro/config.json HTTP/1.1\r\nHost: x\r\nX-Padding: aaaaaaaaaaaaaaaaaaaa\r\n\r\n"},
        {"POST /analytics-service/v1/events HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n\r\n",
         "{\"events\": [                          ]}"},
    };
    for (const auto& [inicio, gotas] : casos) {
        cloudtest::RawConnection connection(cloud.port());
        const auto started = std::chrono::steady_clock::now();
        connection.send(inicio);
        bool cut = false;
        for (char c : gotas) {
            if (!connection.send(std::string(1, c)) || connection.closedWithin(0.2)) {
                cut = true;
                break;
            }
        }
        EXPECT_TRUE(cut) << "the whole request got through, " << gotas.size() * 0.2 << " s after it began";
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_GT(took, 1500ms);
        EXPECT_LT(took, 6s) << "cut near its 2 s read time-out";
    }
}

TEST_F(CrowdedAddress, OthersAreAnsweredWhileOneAddressHoldsAHundredSlowConnections) {
    const auto lenta = [&] {
        cloudtest::RawConnection c(cloud.port(), kSlowAddress);
        c.send("GET /vantoro/config.json HTTP/1.1\r\n");
        return c;
    };
    std::vector<cloudtest::RawConnection> lentas;
    for (int i = 0; i < 100; ++i) {
        lentas.push_back(lenta());
        ASSERT_TRUE(lentas.back().connected());
    }
    // Those past the first 32 are refused; the 32 stay open until their read time-out.
    std::vector<bool> recusada(lentas.size(), false);
    int recusadas = 0;
    const auto contaRecusadas = [&] {
        for (size_t i = 0; i < lentas.size(); ++i) {
            if (recusada[i]) continue;
            const auto answer = lentas[i].answer(0.001);
            if ((answer && answer->status == 503) || lentas[i].closedWithin(0.001)) {
                recusada[i] = true;
                ++recusadas;
            }
        }
    };
    const auto prazo = std::chrono::steady_clock::now() + 5s;
    while (recusadas < 100 - 32 && std::chrono::steady_clock::now() < prazo) contaRecusadas();
    contaRecusadas();  // and none more
    EXPECT_EQ(recusadas, 100 - 32) << "one address holds 32 connections at most";

    // The slow client keeps its 100 connections open, each sending a byte of a header now and
    // then, and opening a new one for each that is cut or refused.
    std::atomic<bool> parar{false};
    std::thread atacante([&] {
        while (!parar) {
            for (auto& c : lentas)
                if (!c.send("X") || c.closedWithin(0.001)) c = lenta();
            std::this_thread::sleep_for(200ms);
        }
    });
    // Meanwhile another client gets every answer within a second.
    const auto until = std::chrono::steady_clock::now() + 5s;
    int respostas = 0;
    while (std::chrono::steady_clock::now() < until) {
        const auto started = std::chrono::steady_clock::now();
        const auto answer = cloudtest::rawExchange(cloud.port(), "GET /vantoro/config.json HTTP/1.1\r\nHost: x\r\n\r\n", 5);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
        ++respostas;
        std::this_thread::sleep_for(100ms);
    }
    parar = true;
    atacante.join();
    EXPECT_GT(respostas, 10);
}

TEST_F(CrowdedAddress, IdleConnectionsAreClosed) {
    cloudtest::RawConnection ociosa(cloud.port());
    EXPECT_TRUE(ociosa.closedWithin(10)) << "a connection that never sends is closed after 5 s";
    cloudtest::RawConnection mantida(cloud.port());
    ASSERT_TRUE(mantida.send("GET /vantoro/ab.json HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_TRUE(mantida.answer());
    EXPECT_TRUE(mantida.closedWithin(10)) << "nor one kept alive after its answer";
}

}  // namespace
