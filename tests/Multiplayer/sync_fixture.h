// Fixture of the synchronisation tests: the cloud fixture (a real vantoro-cloud, the manual
// clock at the real time) with the player "100" (Ana Lima) signed in to the games manager, and
// helpers that put matches into the cloud as the other player's device would, read them back,
// and let the synchroniser's queues and the main run loop settle.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Multiplayer/DynamoGameSessionDao.h"
#include "Multiplayer/DynamoUserDao.h"
#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/GameSessionLogic.h"
#include "Multiplayer/GameSyncronizer.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "cloud_fixture.h"

class SyncTest : public CloudTest {
protected:
    static constexpr const char* kEu = "100";
    static constexpr const char* kOutro = "200";

    explicit SyncTest(std::vector<std::string> cloudOptions = {}) : CloudTest(std::move(cloudOptions)) {}

    void SetUp() override {
        CloudTest::SetUp();
        jogos().setCurrentUser(User(kEu, "Ana Lima"));
    }

    static GameLevelManager& jogos() { return GameLevelManager::sharedGameLevelManager(); }
    static GameSessionLogic& logica() { return GameSessionLogic::sharedGameSessionLogic(); }
    static GameSyncronizer& sincronizador() { return GameSyncronizer::sharedGameSyncronizer(); }

    // The queues and the main run loop, until nothing is left to run.
    void assenta() {
        for (int i = 0; i < 4; ++i) {
            GameSyncronizer::waitUntilIdle();
            while (loop.runOnce() > 0) {
            }
        }
    }

    // A new match of `criador` against `outro` on level `fase` of world 1, seen by `visto`.
    static std::shared_ptr<MultiplayerGame> partida(const std::string& criador, const std::string& outro, int fase,
                                                    const std::string& visto) {
        auto turno = std::make_shared<GameTurn>(1, fase, 1, 0.0f, 0.0f, criador, 0, 0);
        return std::make_shared<MultiplayerGame>(MultiplayerUtils::getTableItemKey(criador, outro),
                                                 User(criador, criador == kEu ? "Ana Lima" : "Bia Reis"),
                                                 User(outro, outro == kEu ? "Ana Lima" : "Bia Reis"), turno, nullptr,
                                                 visto == criador, 0, 0, true, 1, 0);
    }
    // The local player of `jogo` races its shown turn in `tempo` seconds, with the roll after it.
    static void corre(MultiplayerGame& jogo, float tempo, int amostras = 120) {
        jogo.finishedRace(tempo, corridaDe(amostras, tempo), 0, std::nullopt, false);
        jogo.adjustGameWithGameList({}, 1000);
    }
    // The match item as the device of its current user writes it, without condition, with
    // both players linked as opponents.
    static void naNuvem(const MultiplayerGame& jogo) {
        const auto item = GenericDynamoRequest(jogo.gameId, *MultiplayerUtils::md5FromString(jogo.gameId), 0,
                                               SerializedClassesHelper::createDictionaryFromGame(jogo), 0)
                              .getDynamoPropertiesDictionary();
        ASSERT_EQ(DynamoGameSessionDao::putWithExpected(jogo.gameId, *MultiplayerUtils::md5FromString(jogo.gameId), item, {}), 0);
        ASSERT_EQ(DynamoUserDao::associateOpponent(jogo.creatorUser.getUserId(), jogo.oponnentUser.getUserId()), 0);
        ASSERT_EQ(DynamoUserDao::associateOpponent(jogo.oponnentUser.getUserId(), jogo.creatorUser.getUserId()), 0);
    }
    // A match in the cloud whose turn the player then raced and saved on the device, with the
    // cloud stopped before that turn is written: its write waits in the queue.
    void jogadaComANuvemParada() {
        auto jogo = partida(kEu, kOutro, 3, kEu);
        naNuvem(*jogo);
        corre(*jogo, 40.0f);
        logica().updateGame(*jogo, false);
        cloud.stop();
    }
    static std::shared_ptr<MultiplayerGame> daNuvem(const std::string& gameId, const std::string& visto = kEu) {
        const auto item = DynamoGameSessionDao::selectWithGameId(gameId);
        return item ? SerializedClassesHelper::deserializeGame(*item, visto) : nullptr;
    }
    static std::shared_ptr<MultiplayerGame> guardado(const std::string& gameId) {
        bool expirado = false;
        return MultiplayerDBManager::sharedMultiplayerDBManager().selectMultiplayerGameById(gameId, expirado);
    }
    static size_t pendentes(const std::string& userId = kEu) {
        return MultiplayerDBManager::sharedMultiplayerDBManager().selectAllPendingUploadsByUserId(userId).size();
    }
    static std::string id() { return MultiplayerUtils::getTableItemKey(kEu, kOutro); }
};
