// Fixture of the multiplayer cloud tests: the multiplayer fixture (temporary profile, manual
// clock, main run loop) with a real vantoro-cloud behind the token-vending host, the database and
// the queues, the manual clock at the real time (the cloud checks signing times against its
// own clock), and the cloud client manager and what the models asked of the flow back to their
// start.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "Multiplayer/AmazonClientManager.h"
#include "Multiplayer/AmazonKeyChainWrapper.h"
#include "multiplayer_fixture.h"
#include "platform/cloud/cloud_transport.h"
#include "platform/device/settings.h"
#include "support/analytics_events.h"
#include "support/cloud_process.h"
#include "support/python.h"

class CloudTest : public MultiplayerTest {
protected:
    explicit CloudTest(std::vector<std::string> cloudOptions = {}) : cloud(std::move(cloudOptions)) {}

    void SetUp() override {
        MultiplayerTest::SetUp();
        relogio.set(agoraDeVerdade());
        for (const char* chave : kChaves) {
            anteriores.push_back(platform::Settings::shared().string(chave));
            platform::Settings::shared().setString(chave, cloud.url());
        }
        platform::Reachability::shared().setReachable(true);
        platform::setCloudClockSkew(0);
        AmazonClientManager::resetForTests();
        fluxo.clear();
        testsupport::startLocalAnalytics();
    }

    void TearDown() override {
        AmazonClientManager::resetForTests();
        platform::setCloudClockSkew(0);
        for (size_t i = 0; i < std::size(kChaves); ++i) platform::Settings::shared().setString(kChaves[i], anteriores[i]);
        MultiplayerTest::TearDown();
    }

    // The real time now, in the game's seconds since 2001.
    static double agoraDeVerdade() {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
               platform::kReferenceDateUnixSeconds;
    }

    // One number from the cloud's store (a SELECT of one value), read by Python's sqlite3.
    int contaNaNuvem(const std::string& sql) {
        const auto r = testsupport::runPython(
            "import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute(sys.argv[2]).fetchone()[0])",
            {(cloud.dataDir() / "cloud.sqlite").string(), sql});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return std::atoi(r.output.c_str());
    }
    int credenciaisEmitidas() { return contaNaNuvem("SELECT count(*) FROM tvm_credentials"); }

    // The cloud's analytics events logged so far (they are sent on the main run loop).
    std::vector<std::string> eventos() {
        loop.runOnce();
        std::vector<std::string> lista;
        for (const auto& nome : testsupport::loggedEventNames())
            if (nome.starts_with("AWS: ")) lista.push_back(nome);
        return lista;
    }
    std::vector<std::pair<std::string, std::string>> avisos() {
        loop.runOnce();
        return fluxo.popUps;
    }

    static constexpr const char* kChaves[] = {"tokenVendingHost", "cloudDatabaseEndpoint", "cloudQueueEndpoint"};
    testsupport::CloudProcess cloud;
    std::vector<std::string> anteriores;
};
