// Best times and the leaderboards: the sums a world's board and the overall board receive, in
// hundredths, only on an improvement; failed reports; and the leaderboard screen with its
// one-time explanation.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/services/leaderboard_catalog.h"
#include "platform/services/leaderboard_screen.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"
#include "platform/ui/alert.h"
#include "progression_fixture.h"

namespace {

using platform::LeaderboardService;

class LeaderboardTest : public progtest::ProgressionTest {
protected:
    void SetUp() override {
        ProgressionTest::SetUp();
        records.reset();
        LeaderboardService::shared().authenticateLocalPlayer({});
        loop.runOnce();
    }
    // (category, value) of every report accepted so far.
    static std::vector<std::pair<std::string, long long>> reportados() {
        std::vector<std::pair<std::string, long long>> r;
        for (const auto& s : LeaderboardService::shared().reportedScores()) r.emplace_back(s.category, s.value);
        return r;
    }
};

TEST_F(LeaderboardTest, ImprovedBestTimeReportsTheWorldAndTheOverallSums) {
    records.fezTempo(25.5f, 3, 2);
    const long long mundo2 = Records::valorDoScore(25.5f + 7 * 60.0f);
    const long long geral = Records::valorDoScore(25.5f + 7 * 60.0f + 4 * 480.0f);
    EXPECT_EQ(mundo2, 44550);
    EXPECT_EQ(geral, 236550);
    using R = std::vector<std::pair<std::string, long long>>;
    EXPECT_EQ(reportados(), (R{{"dedozedezoz.mundo2", mundo2}, {"razevevudev.arazed", geral}}));
    EXPECT_EQ(records.melhorTempoFase(3, 2), 25.5f);

    // No improvement, nothing sent: the same time, a worse one, zero, a negative time.
    for (float t : {25.5f, 30.0f, 0.0f, -4.0f}) records.fezTempo(t, 3, 2);
    EXPECT_EQ(reportados().size(), 2u);
    EXPECT_EQ(records.melhorTempoFase(3, 2), 25.5f);

    // World 6 has its own board and stays out of the overall sum.
    records.fezTempo(20.0f, 1, 6);
    EXPECT_EQ(reportados().back(), (std::pair<std::string, long long>{"razevevudev.arazed", geral}));
    EXPECT_EQ(reportados()[2], (std::pair<std::string, long long>{"dedozedezoz.mundo6", 44000}));

    // Worlds outside 1-8 store nothing.
    records.fezTempo(10.0f, 1, 9);
    EXPECT_EQ(reportados().size(), 4u);
}

TEST_F(LeaderboardTest, ScoreValuesAreHundredthsCutTowardZero) {
    EXPECT_EQ(Records::valorDoScore(480.0f), 48000);
    EXPECT_EQ(Records::valorDoScore(10.01f), 1001);
    EXPECT_EQ(Records::valorDoScore(-1.239f), -123);
    EXPECT_EQ(Records::valorDoScore(3e9f), 2147483647);  // saturates instead of wrapping
    EXPECT_EQ(Records::valorDoScore(NAN), 0);
    EXPECT_EQ(Records::categoriaMundo(0), "razevevudev.arazed");
    EXPECT_EQ(Records::categoriaMundo(6), "dedozedezoz.mundo6");
    EXPECT_EQ(Records::categoriaMundo(7), "");
}

TEST_F(LeaderboardTest, FailedReportKeepsTheBestTimeAndNothingIsSentWithoutTheService) {
    LeaderboardService::shared().failNextReports(2, {3, "LeaderboardService", "offline"});
    records.fezTempo(40.0f, 1, 1);
    loop.runOnce();
    EXPECT_TRUE(reportados().empty());
    EXPECT_EQ(records.melhorTempoFase(1, 1), 40.0f);
    records.fezTempo(39.0f, 2, 1);  // the next improvement sends the sums again, with both times
    EXPECT_EQ(reportados().size(), 2u);
    EXPECT_EQ(reportados()[0].second, Records::valorDoScore(40.0f + 39.0f + 6 * 60.0f));

    LeaderboardService::shared().setAvailable(false);
    EXPECT_FALSE(isGameCenterAPIAvailable());
    records.fezTempo(30.0f, 1, 1);
    EXPECT_EQ(reportados().size(), 2u);
    EXPECT_EQ(records.melhorTempoFase(1, 1), 30.0f);
}

TEST_F(LeaderboardTest, FirstRequestExplainsThenOpensTheRememberedBoard) {
    auto menu = std::make_shared<platform::ViewController>();
    window->setRootViewController(menu);
    loop.runOnce();

    records.showLeaderboard(4, menu.get());
    platform::Alert* alerta = window->topAlert();
    ASSERT_NE(alerta, nullptr);
    EXPECT_EQ(alerta->title(), "Leaderboard warning");
    EXPECT_TRUE(records.mostrouPopupGameCenter);
    ASSERT_TRUE(alerta->clickButton(0));
    loop.advance(1);
    auto* tela = dynamic_cast<platform::LeaderboardScreen*>(menu->presentedViewController());
    ASSERT_NE(tela, nullptr);
    EXPECT_EQ(tela->category, "dedozedezoz.mundo4");

    tela->done();  // the screen reports its closing; the record dismisses it
    loop.advance(1);
    EXPECT_EQ(menu->presentedViewController(), nullptr);

    records.showLeaderboard(0, menu.get());  // directly now
    EXPECT_EQ(window->topAlert(), nullptr);
    loop.advance(1);
    tela = dynamic_cast<platform::LeaderboardScreen*>(menu->presentedViewController());
    ASSERT_NE(tela, nullptr);
    EXPECT_EQ(tela->category, "razevevudev.arazed");
}

// The board's page names the world and writes its scores as times, never the board's id or a raw
// count of hundredths; Esc closes it like Done.
TEST_F(LeaderboardTest, TheBoardShowsTheWorldsNameAndItsTimesAsTheGameWritesThem) {
    auto menu = std::make_shared<platform::ViewController>();
    window->setRootViewController(menu);
    loop.runOnce();
    LeaderboardService::shared().reportScore("dedozedezoz.mundo1", 44839, {});
    LeaderboardService::shared().reportScore("dedozedezoz.mundo1", 45012, {});
    loop.advance(1);
    records.mostrouPopupGameCenter = true;
    records.showLeaderboard(1, menu.get());
    loop.advance(1);
    auto* tela = dynamic_cast<platform::LeaderboardScreen*>(menu->presentedViewController());
    ASSERT_NE(tela, nullptr);
    std::vector<std::string> textos;
    std::function<void(platform::View*)> junta = [&](platform::View* v) {
        if (auto* l = dynamic_cast<platform::Label*>(v); l && !l->text().empty()) textos.push_back(l->text());
        for (const auto& c : v->subviews()) junta(c.get());
    };
    junta(tela->view());
    auto tem = [&](const std::string& t) { return std::find(textos.begin(), textos.end(), t) != textos.end(); };
    EXPECT_TRUE(tem("Antarctic"));
    EXPECT_TRUE(tem("448.39 s"));  // the best, the lower time
    EXPECT_TRUE(tem("450.12 s"));
    for (const std::string& t : textos) {
        EXPECT_EQ(t.find("dedozedezoz"), std::string::npos) << t;
        EXPECT_EQ(t.find("44839"), std::string::npos) << t;
    }
    EXPECT_EQ(platform::formatLeaderboardScore(nullptr, 44839), "44839");
    EXPECT_TRUE(window->backAction());
    loop.advance(1);
    EXPECT_EQ(menu->presentedViewController(), nullptr);
}

TEST_F(LeaderboardTest, WithoutTheServiceEveryRequestSaysItIsNotSupported) {
    auto menu = std::make_shared<platform::ViewController>();
    window->setRootViewController(menu);
    LeaderboardService::shared().setAvailable(false);
    for (int i = 0; i < 2; ++i) {
        records.showLeaderboard(1, menu.get());
        platform::Alert* alerta = window->topAlert();
        ASSERT_NE(alerta, nullptr);
        EXPECT_EQ(alerta->title(), "Game Center not supported");
        alerta->clickButton(0);
        loop.advance(1);
        EXPECT_EQ(menu->presentedViewController(), nullptr);
    }
    EXPECT_FALSE(records.mostrouPopupGameCenter);
}

}  // namespace
