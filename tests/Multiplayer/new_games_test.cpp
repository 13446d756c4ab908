// New matches, game links and short links, nudges and the first-play notice, against a real
// vantoro-cloud: the link is built percent-encoded and reads back through the shell's link
// check; its short link is made once by the cloud, kept in the multiplayer configuration, given
// at once the next time; nudges are spaced by 2 s; creating a match waits 0, 1, 1 and 2 s for a
// player before telling; nobody races against himself.
#include "base/GameLink.h"
#include "Multiplayer/SQSUtilities.h"
#include "platform/device/settings.h"
#include "platform/net/http_client.h"
#include "sync_fixture.h"

namespace {

class LinkScreen : public GameLevelManagerGetLinkDelegate {
public:
    void setLink(const std::string& link, const std::optional<std::string>& ShortLink) override {
        recebidos.emplace_back(link, ShortLink);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> recebidos;
};

class NewGames : public SyncTest {
protected:
    NewGames() : SyncTest({"--no-push-relay"}) {}
    void SetUp() override {
        SyncTest::SetUp();
        anterior = platform::Settings::shared().string("shortLinkServiceURL");
        platform::Settings::shared().setString("shortLinkServiceURL", cloud.url("/"));
    }
    void TearDown() override {
        platform::Settings::shared().setString("shortLinkServiceURL", anterior);
        SyncTest::TearDown();
    }
    size_t pushesNaFila() { return platform::parseJson(cloud.command({"queue", SQSUtilities::kFilaDePush}))->size(); }
    std::string anterior;
};

TEST(GameLinks, ALinkIsPercentEncodedAndReadsBackAsItWasMade) {
    for (auto [id, nome] : {std::pair{"100000000000001", "Ana Lima"}, {"b9F2C-41", "Zoë & Bia/?=#"}, {"7", "%s%n"}}) {
        const std::string link = GameLevelManager::gameLinkFor(id, nome);
        EXPECT_TRUE(link.starts_with("vantoro://newgame?id=")) << link;
        EXPECT_EQ(link.find(' '), std::string::npos) << link;
        const auto lido = parseGameLink(link);
        ASSERT_TRUE(lido) << link;
        EXPECT_EQ(lido->id, id);
        EXPECT_EQ(lido->name, nome);
    }
    EXPECT_EQ(GameLevelManager::gameLinkFor("b1", "A&id=2"), "vantoro://newgame?id=b1&name=A%26id%3D2");
}

TEST_F(NewGames, AShortLinkIsMadeOnceKeptAndGivenAtOnceTheNextTime) {
    LinkScreen tela;
    jogos().tryToSetLinkToDelegate(&tela);
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return !tela.recebidos.empty(); }));
    const auto [longo, curto] = tela.recebidos[0];
    EXPECT_EQ(longo, GameLevelManager::gameLinkFor(kEu, "Ana L."));
    ASSERT_TRUE(curto);
    EXPECT_TRUE(curto->starts_with(cloud.url("/s/"))) << *curto;
    EXPECT_TRUE(MultiplayerUtils::isValidUrl(*curto));
    platform::HttpRequest abre;
    abre.url = *curto;
    EXPECT_EQ(platform::HttpClient::shared().perform(abre).headers.value("Location"), longo) << "the short link leads to the game link";
    // Kept with the configuration, across its next load.
    MultiplayerConfiguration::sharedMultiplayerConfiguration().load();
    EXPECT_EQ(MultiplayerConfiguration::sharedMultiplayerConfiguration().shortLinkList().at(longo), *curto);

    // The next time: at once, while a request still refreshes the pair.
    LinkScreen outra;
    jogos().tryToSetLinkToDelegate(&outra);
    ASSERT_EQ(outra.recebidos.size(), 1u) << "given before any answer";
    EXPECT_EQ(outra.recebidos[0].second, curto);
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([] { return !AsyncronousConnection::sharedAsyncronousConnection().isUploading(); }));
    EXPECT_EQ(outra.recebidos.size(), 1u) << "the answer only refreshes the pair";
    EXPECT_EQ(MultiplayerConfiguration::sharedMultiplayerConfiguration().shortLinkList().size(), 1u);
}

TEST_F(NewGames, WithoutAShortLinkTheScreenGetsTheLongOne) {
    platform::Settings::shared().setString("shortLinkServiceURL", cloud.url("/no/such/service"));
    LinkScreen tela;
    jogos().tryToSetLinkToDelegate(&tela);
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return !tela.recebidos.empty(); }));
    EXPECT_EQ(tela.recebidos[0].second, std::nullopt);
    EXPECT_EQ(tela.recebidos[0].first, *jogos().uriLinkToCreateGame());
    EXPECT_TRUE(MultiplayerConfiguration::sharedMultiplayerConfiguration().shortLinkList().empty());
}

TEST_F(NewGames, NudgesToOneOpponentAreAtLeastTwoSecondsApart) {
    const User bia(kOutro, "Bia");
    jogos().sendNudgeToOpponent(&bia);
    relogio.advance(1.5);
    jogos().sendNudgeToOpponent(&bia);  // too soon
    relogio.advance(1.0);
    jogos().sendNudgeToOpponent(&bia);
    jogos().sendNudgeToOpponent(nullptr);
    const User semId("", "X");
    jogos().sendNudgeToOpponent(&semId);
    assenta();
    EXPECT_EQ(pushesNaFila(), 2u);
}

TEST_F(NewGames, CreatingAMatchWaitsForAPlayerThenTellsAndNobodyRacesHimself) {
    jogos().logout();  // no player yet
    assenta();
    int completados = 0;
    jogos().tryToCreateGameWithUser(User(kOutro, "Bia"), [&](const std::optional<SyncError>&) { ++completados; });
    auto alertas = [&] {
        loop.runOnce();
        return fluxo.popUps.size();
    };
    for (double espera : {0.0, 1.0, 1.0}) {
        loop.advance(espera);
        EXPECT_EQ(alertas(), 0u) << "still waiting";
    }
    loop.advance(1.9);
    EXPECT_EQ(alertas(), 0u);
    loop.advance(0.2);  // the fourth wait was 2 s
    ASSERT_EQ(alertas(), 1u);
    EXPECT_EQ(fluxo.popUps[0].first, "User not logged");
    EXPECT_EQ(completados, 0);

    jogos().setCurrentUser(User(kEu, "Ana"));
    jogos().tryToCreateGameWithUser(User(kEu, "Ana"), [&](const std::optional<SyncError>&) { ++completados; });
    ASSERT_EQ(alertas(), 2u);
    EXPECT_EQ(fluxo.popUps[1].first, "Racing against yourself?");
    assenta();
    EXPECT_EQ(completados, 0);
    EXPECT_EQ(pendentes(), 0u) << "nothing was sent";
}

TEST_F(NewGames, ANewPlayersFriendsWithoutAMatchHearThatHeStartedPlaying) {
    ZulFacebookUsers amigos{{"300", {"300", "Cid Nunes"}}, {kOutro, {kOutro, "Bia Reis"}}};
    jogos().replaceGame(partida(kEu, kOutro, 1, kEu));  // already in a match with Bia
    jogos().handleCheckIfUserExists(false, std::nullopt);  // the cloud does not know the player
    jogos().handleReceivedCurrentUserFriends(amigos);
    assenta();
    const auto fila = platform::parseJson(cloud.command({"queue", SQSUtilities::kFilaDePush}));
    ASSERT_EQ(fila->size(), 1u);
    EXPECT_EQ(platform::parseJson((*fila)[0]["Body"].get<std::string>())->at("mt"), "newuser");
    EXPECT_TRUE(MultiplayerConfiguration::sharedMultiplayerConfiguration().checkIfHasSendNotificationToFriends(kEu));
    // The next friends answer sends nothing.
    jogos().handleReceivedCurrentUserFriends(amigos);
    assenta();
    EXPECT_EQ(pushesNaFila(), 1u);
}

}  // namespace
