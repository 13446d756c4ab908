// A stored game read from its text gives the same game as the JSON tree read of that text,
// for the texts the game writes and for texts edited, damaged or written by an older build.
#include <gtest/gtest.h>

#include <cmath>

#include "Multiplayer/SerializedClassesHelper.h"
#include "platform/core/log.h"

namespace {

using platform::Json;

// The game as the tree reader gives it, or nothing.
std::shared_ptr<MultiplayerGame> pelaArvore(const std::string& texto) {
    auto json = platform::parseJson(texto);
    return json ? SerializedClassesHelper::deserializeMultiplayerGame(*json) : nullptr;
}

std::string comoTexto(const std::shared_ptr<MultiplayerGame>& jogo) {
    return jogo ? platform::writeJson(*SerializedClassesHelper::serializeMultiplayerGame(jogo.get())) : "(none)";
}

RacePoints corrida(int amostras, float fase) {
    RacePoints c;
    for (int i = 0; i < amostras; ++i) {
        const float t = static_cast<float>(i) * 0.1f + fase;
        c.emplace_back(t * 4.5f, 1.5f + std::sin(t) * 0.8f, -4.5f + std::cos(t), std::cos(t) * 1e-7f,
                       std::atan2(std::cos(t), 4.5f) * 57.29578f, i % 7);
    }
    return c;
}

std::string jogoEscrito() {
    auto anterior = std::make_shared<GameTurn>(3, 2, 1, 41.5f, 39.25f, "111", 2, 4);
    anterior->creatorPoints = corrida(50, 0.0f);
    anterior->oponnentPoints = corrida(40, 1.0f);
    anterior->creatorComments = "nice \"run\" t_creatorPoints:[{}]";
    auto atual = std::make_shared<GameTurn>(4, 3, 1, 38.0f, 0.0f, "222", 1, 0);
    atual->creatorPoints = corrida(30, 2.0f);
    const MultiplayerGame jogo("111_222", User("111", "Ana"), User("222", "Bruno"), anterior, atual, true, 1, 2, true, 1, 1);
    return platform::writeJson(*SerializedClassesHelper::serializeMultiplayerGame(&jogo));
}

// A game with the run member `run` of its previous turn written as given.
std::string comCorrida(const std::string& run, const std::string& extra = "") {
    return R"({"g_id":"1_2","g_isactive":true,"g_minorTurn":{"t_turn":1,"t_creatorPoints":)" + run + extra +
           R"(},"g_creatorUser":{"u_userId":"1","u_name":"A"}})";
}

TEST(StoredGame, ReadsEveryTextAsTheJsonTreeDoes) {
    platform::setLogSink([](std::string_view) {});
    const std::string amostra = R"({"d_angle":1.5,"d_bikeX":-2.25,"d_bikeY":3,"d_state":5,"d_velocityX":1e-3,"d_velocityY":-0})";
    const std::string casos[] = {
        jogoEscrito(),
        comCorrida("[" + amostra + "," + amostra + "]"),
        // Blanks everywhere, members in another order, some missing.
        comCorrida(" [ { \"d_state\" : 3 ,\n\t\"d_bikeX\":\r1.25 } , { } ] "),
        // Numbers at the edges: huge integers, exponents, a double out of range, underflow.
        comCorrida(R"([{"d_bikeX":18446744073709551615,"d_bikeY":-9223372036854775808,"d_state":4294967296}])"),
        comCorrida(R"([{"d_bikeX":123456789012345678901234567890,"d_state":-1e300}])"),
        comCorrida(R"([{"d_bikeX":1e400,"d_bikeY":4.9e-330,"d_angle":2.5E+3}])"),
        // Other members and other kinds of values in a sample; entries that are no sample.
        comCorrida(R"([{"d_bikeX":1,"d_other":[1,{"a":2}]}])"),
        comCorrida(R"([{"d_bikeX":"3","d_bikeY":true,"d_state":null}])"),
        comCorrida("[1, " + amostra + ", \"x\", null]"),
        // Repeated names: the last one counts.
        comCorrida("[" + amostra + R"(])", R"(,"t_creatorPoints":[{"d_bikeX":9}])"),
        comCorrida(R"([{"d_bikeX":1,"d_bikeX":2}])"),
        R"({"g_minorTurn":{"t_creatorPoints":[{"d_bikeX":1}]},"g_minorTurn":{"t_creatorPoints":[{"d_bikeX":2}]}})",
        // An escaped name, nested turns, empty and missing runs.
        comCorrida(R"([{"d_bikeX":1}])", R"(,"t_creator\u0050oints":[{"d_bikeX":7}])"),
        comCorrida("[]", R"(,"t_oponnentPoints":null,"t_fase":{"t_creatorPoints":[{"d_bikeX":5}]})"),
        R"({"g_biggerTurn":{"t_oponnentPoints":[{"d_state":2}]},"g_minorTurn":null})",
        // Damaged texts.
        comCorrida(R"([{"d_bikeX":1.}])"),
        comCorrida(R"([{"d_bikeX":01}])"),
        comCorrida(R"([{"d_bikeX":1}]")"),
        comCorrida(R"([{"d_bikeX":1})"),
        comCorrida(R"([{"d_bikeX":1}])") + " x",
        jogoEscrito().substr(0, 900),
        "",
        "[]",
    };
    for (const std::string& texto : casos) {
        SCOPED_TRACE(texto.substr(0, 300));
        EXPECT_EQ(comoTexto(SerializedClassesHelper::deserializeStoredMultiplayerGame(texto)), comoTexto(pelaArvore(texto)));
    }
    platform::setLogSink({});
}

TEST(StoredGame, KeepsEverySampleOfAWrittenGame) {
    const std::string texto = jogoEscrito();
    auto jogo = SerializedClassesHelper::deserializeStoredMultiplayerGame(texto);
    ASSERT_TRUE(jogo && jogo->minorTurn && jogo->biggerTurn);
    EXPECT_EQ(jogo->minorTurn->creatorPoints, corrida(50, 0.0f));
    EXPECT_EQ(jogo->minorTurn->oponnentPoints, corrida(40, 1.0f));
    EXPECT_EQ(jogo->biggerTurn->creatorPoints, corrida(30, 2.0f));
    EXPECT_TRUE(jogo->biggerTurn->oponnentPoints.empty());
    EXPECT_EQ(jogo->minorTurn->creatorComments, "nice \"run\" t_creatorPoints:[{}]");
}

}  // namespace
