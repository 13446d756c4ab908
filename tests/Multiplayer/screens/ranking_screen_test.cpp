// The ranking screen on the headless host: the loading view until a list arrives, the rows
// with names, wins and the first three trophies (read back as pixels), the two tabs, Esc.
#include "screens_fixture.h"

#include "Multiplayer/screens/RankingViewController.h"
#include "support/card_layout.h"

namespace {

class RankingScreen : public ScreensTest {
protected:
    RankingViewController& ranking() {
        auto screen = std::make_shared<RankingViewController>(kEu);
        mostra(screen);
        return *screen;
    }
    static RankingViewCell* linha(RankingViewController& tela, int row) {
        return dynamic_cast<RankingViewCell*>(tela.rankingTable->cellForRow({0, row}));
    }
};

TEST_F(RankingScreen, RowsShowNamesWinsAndTrophiesForTheFirstThree) {
    abre();
    // Reached from the home screen, through the flow.
    entra(MultiplayerInitialViewController::kLoginFacebook);
    MultiplayerFlowManager::sharedFlowManager().showRanking();
    host->advance(0.5);
    auto* naTela = dynamic_cast<RankingViewController*>(naFrente());
    ASSERT_NE(naTela, nullptr);
    auto& tela = *naTela;
    // No list yet: the loading view, the friends' tab.
    EXPECT_FALSE(tela.loadingView->isHidden());
    EXPECT_TRUE(tela.rankingView->isHidden());
    EXPECT_EQ(tela.imgTabHeader->imageName(), "PDMulti_player-topoA.png");
    EXPECT_EQ(tela.rankingTable->numberOfRows(0), 0);

    tela.handleReceiveGeneralRankingList(
        {RankingUnit("1", "Ana", 9), RankingUnit("b2", "Guest_2", 7), RankingUnit("3", "Caio", 5), RankingUnit("4", "Duda", 2)});
    assenta();
    ASSERT_TRUE(tela.isLoaded());
    EXPECT_TRUE(tela.loadingView->isHidden());
    EXPECT_FALSE(tela.rankingView->isHidden());
    ASSERT_EQ(tela.rankingTable->numberOfRows(0), 4);
    const char* tacas[] = {"multi_taca-1.png", "multi_taca-2.png", "multi_taca-3.png"};
    for (int i = 0; i < 4; ++i) {
        auto* c = linha(tela, i);
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(c->outlets().imgPositionOnRanking->isHidden(), i == 3) << i;
        if (i < 3) EXPECT_EQ(c->outlets().imgPositionOnRanking->imageName(), tacas[i]);
        EXPECT_EQ(c->outlets().imgRanking->imageName(), "PDMulti_barra-avatar.png") << "no picture: the default";
    }
    EXPECT_EQ(linha(tela, 0)->outlets().lblName->text() + " " + linha(tela, 0)->outlets().lblWins->text(), "Ana 9");
    EXPECT_EQ(linha(tela, 3)->outlets().lblName->text() + " " + linha(tela, 3)->outlets().lblWins->text(), "Duda 2");
    // Read back: the gold trophy of the first row is yellow; the fourth row has none there.
    const platform::Image foto = host->snapshot();
    guarda("multiplayer_ranking");
    auto noEcra = [&](int row) {
        const platform::Rect t = linha(tela, row)->outlets().imgPositionOnRanking->frame();
        const platform::Point o = linha(tela, row)->convertToWindow({t.minX() + t.size.width / 2 - 1, t.minY() + t.size.height * 0.5f - 1});
        return mediaEm(foto, {o.x, o.y, 2, 2});
    };
    const auto ouro = noEcra(0);
    EXPECT_GT(ouro[0], 180);
    EXPECT_GT(ouro[1], 140);
    EXPECT_LT(ouro[2], ouro[0] - 60);
    const auto sem = noEcra(3);
    EXPECT_GT(sem[2], sem[0] - 60) << "no gold on the fourth row";

    // The other tab: the loading view and its header until a list arrives; an empty one is no list.
    tela.showGameFriendsRanking();
    EXPECT_EQ(tela.currentRankingType(), 1);
    EXPECT_EQ(tela.imgTabHeader->imageName(), "PDMulti_player-topoB.png");
    EXPECT_FALSE(tela.loadingView->isHidden());
    tela.handleReceiveGeneralRankingList({});
    EXPECT_FALSE(tela.isLoaded());
    EXPECT_TRUE(tela.rankingView->isHidden());
    // Esc goes back to the home screen.
    EXPECT_TRUE(host->pressBack());
    host->advance(0.5);
    EXPECT_EQ(naFrente(), static_cast<platform::ViewController*>(MultiplayerFlowManager::sharedFlowManager().rootController.get()));
}

TEST_F(RankingScreen, OnEachDeviceTheScreenFitsAndTheRowsLieInTheTable) {
    for (auto [aparelho, nome] : {std::pair{platform::DeviceKind::Phone, "phone"}, {platform::DeviceKind::Phone4, "phone4"},
                                  {platform::DeviceKind::Pad, "pad"}}) {
        SCOPED_TRACE(nome);
        if (host) host->window().setRootViewController(nullptr);
        tela.reset();
        host.reset();
        abre(aparelho);
        auto& r = ranking();
        r.handleReceiveGeneralRankingList({RankingUnit("1", "Ana Lima", 12), RankingUnit("3", "Caio", 5)});
        assenta();
        const platform::Rect janela = host->window().bounds();
        const platform::Point canto = r.rankingTable->convertToWindow({r.rankingTable->bounds().maxX(), 0});
        EXPECT_LE(canto.x, janela.maxX() + 0.5f);
        EXPECT_GE(r.imgTabHeader->convertToWindow({0, 0}).x, 0.0f);
        auto* c = linha(r, 0);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(testsupport::labelsCutShort({c}).empty()) << testsupport::join(testsupport::labelsCutShort({c}));
        guarda(std::string("multiplayer_ranking_") + nome);
    }
}

}  // namespace
