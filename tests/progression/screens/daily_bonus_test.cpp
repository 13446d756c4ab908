// The daily bonus: the next-day rule and the streak over real dates, the reward going into the
// fish stock and the saved progress, the alert, and the day-card screen (cards by streak day,
// collecting, closing, replacing).
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "progression/screens/DailyBonusManager.h"
#include "progression/screens/DailyBonusViewController.h"
#include "progression/progression_fixture.h"
#include "services/remote_config/RemoteConfig.h"
#include "support/log_capture.h"

namespace {

using platform::Value;

class DailyBonusTest : public progtest::ProgressionTest {
protected:
    void SetUp() override {
        ProgressionTest::SetUp();
        RemoteConfig::resetForTests();
        DailyBonusManager::resetForTests();
    }
    void TearDown() override {
        DailyBonusManager::resetForTests();
        RemoteConfig::resetForTests();
        ProgressionTest::TearDown();
    }
    void hoje(int ano, int mes, int dia) { clock.set(platform::referenceFromLocal(ano, mes, dia, 12, 0, 0, "UTC")); }
    DailyBonusViewController* telaDeCartas() { return DailyBonusManager::sharedInstance().controller.get(); }
    size_t cartasNaJanela() const {
        size_t n = 0;
        for (const auto& v : window->subviews())
            if (v->viewWithOutlet("day1Card") != nullptr) ++n;
        return n;
    }
    // Taps the centre of a card, as a finger on the window would.
    void toca(DailyBonusCardView* carta) {
        window->layoutIfNeeded();
        window->tap(carta->convertToWindow(carta->bounds().center()));
    }
};

TEST_F(DailyBonusTest, TheStreakFollowsTheNextDayRuleAcrossMonthsAndYears) {
    // (last check, today) -> streak after a stored streak of 5, reward due, console line.
    struct Case {
        int ultimoDia, ultimoMes;
        int ano, mes, dia;
        int dias;
        bool recompensa;
        const char* linha;
    };
    const Case casos[] = {
        {14, 5, 2013, 5, 15, 6, true, "mais um dia"},
        {15, 5, 2013, 5, 15, 5, false, "mesmo dia"},
        {13, 5, 2013, 5, 15, 1, true, "nova sequencia"},
        {30, 4, 2013, 5, 1, 6, true, "mais um dia"},       // a 30-day month
        {30, 5, 2013, 6, 1, 6, true, "mais um dia"},       // forgiving: 31 May was skipped
        {31, 5, 2013, 6, 1, 6, true, "mais um dia"},
        {29, 5, 2013, 6, 1, 1, true, "nova sequencia"},
        {28, 2, 2013, 3, 1, 6, true, "mais um dia"},
        {29, 2, 2012, 3, 1, 6, true, "mais um dia"},       // leap year
        {28, 2, 2012, 3, 1, 6, true, "mais um dia"},       // forgiving: 29 February was skipped
        {27, 2, 2013, 3, 1, 1, true, "nova sequencia"},
        {28, 3, 2013, 4, 1, 1, true, "nova sequencia"},    // 28 or 29 only count after February
        {31, 12, 2013, 1, 1, 6, true, "mais um dia"},      // the turn of the year
        {30, 12, 2013, 1, 1, 1, true, "nova sequencia"},
        {14, 5, 2013, 6, 15, 1, true, "nova sequencia"},   // a month later
        {0, 0, 2013, 5, 15, 1, true, "nova sequencia"},    // never checked: a streak of 1
    };
    for (const Case& c : casos) {
        SCOPED_TRACE(std::to_string(c.ultimoDia) + "/" + std::to_string(c.ultimoMes) + " -> " +
                     std::to_string(c.dia) + "/" + std::to_string(c.mes));
        hoje(c.ano, c.mes, c.dia);
        Records r(&loja);
        r.ultimoDia = c.ultimoDia;
        r.ultimoMes = c.ultimoMes;
        r.diasSeguidos = c.ultimoDia == 0 ? 0 : 5;
        testsupport::LogCapture log;
        EXPECT_EQ(r.checkDiasSeguidos(), c.recompensa);
        EXPECT_EQ(r.diasSeguidos, c.dias);
        EXPECT_EQ(r.ultimoDia, c.dia);
        EXPECT_EQ(r.ultimoMes, c.mes);
        EXPECT_TRUE(log.contains(c.linha));
        EXPECT_TRUE(log.contains("dia = " + std::to_string(c.dia) + "; mes = " + std::to_string(c.mes)));
        EXPECT_TRUE(log.contains("ultimo dia = " + std::to_string(c.ultimoDia) + "; ultimo mes = " +
                                 std::to_string(c.ultimoMes)));
    }
    // The rule ignores the year: the same pair of days a year apart continues the streak.
    EXPECT_TRUE(Records::dia(15, 5, 14, 5));
}

TEST_F(DailyBonusTest, TheRewardIsInTheStockBeforeTheAlertAndTravelsWithTheNextSave) {
    records.reset();
    records.resetouRecords = true;
    loja.estoqueDePeixes = 4;
    records.ultimoDia = 14;
    records.ultimoMes = 5;
    records.diasSeguidos = 6;
    testsupport::LogCapture log;
    records.verificaRecompensaPorDiasSeguidos();  // day 7: 8 fish
    EXPECT_EQ(records.diasSeguidos, 7);
    EXPECT_EQ(loja.estoqueDePeixes, 12);
    EXPECT_TRUE(log.contains("recompensa dias seguidos"));
    ASSERT_NE(window->topAlert(), nullptr);
    EXPECT_EQ(window->topAlert()->title(), "Congratulations!");
    EXPECT_EQ(window->topAlert()->message(),
              "You just won 8 super fishes!\n Come back tomorrow for an even bigger prize!");
    EXPECT_EQ(window->topAlert()->buttonTitles(), std::vector<std::string>{"OK"});
    EXPECT_TRUE(window->topAlert()->clickButton(0));

    // The saved progress holds the stock and the streak.
    const Value salvo = records.toObject();
    ShopState outraLoja;
    Records lido(&outraLoja);
    lido.inicia(salvo);  // same day: nothing more is granted
    EXPECT_EQ(outraLoja.estoqueDePeixes, 12);
    EXPECT_EQ(lido.diasSeguidos, 7);

    // A second check the same day grants nothing and shows nothing.
    const size_t alertas = window->alertCount();
    records.verificaRecompensaPorDiasSeguidos();
    EXPECT_EQ(loja.estoqueDePeixes, 12);
    EXPECT_EQ(window->alertCount(), alertas);
}

TEST_F(DailyBonusTest, DayCardsForStreakDaysOneToEleven) {
    RemoteConfig::sharedInstance().useDailyBonusCustomPopup = 1;
    for (int s = 1; s <= 11; ++s) {
        SCOPED_TRACE("streak day " + std::to_string(s));
        const int v = s + 1;
        DailyBonusManager::sharedInstance().displayDailyBonus(v, s);
        DailyBonusViewController* tela = telaDeCartas();
        ASSERT_NE(tela, nullptr);
        ASSERT_TRUE(tela->isViewLoaded());
        const int c = s % 5 == 0 ? 5 : s % 5;
        int k = 1;
        for (DailyBonusCardView* carta : tela->cards()) {
            ASSERT_NE(carta, nullptr);
            const int o = k - c;
            EXPECT_EQ(carta->titleLabel->text(), "Day " + std::to_string(s - c + k));
            EXPECT_EQ(carta->numberOfDaysToCollectOffer, o);
            EXPECT_EQ(carta->bonusValue, v - c + k);
            EXPECT_EQ(carta->quantityLabel->text(), "x" + std::to_string(v - c + k));
            EXPECT_EQ(carta->isLastDayOfPeriod, k == 5);
            EXPECT_EQ(carta->collectButton->isHidden(), o != 0);
            EXPECT_EQ(carta->collectedLabel->isHidden(), o >= 0);
            EXPECT_EQ(carta->comeBackLabel->isHidden(), o <= 0);
            if (o == 1) {
                EXPECT_EQ(carta->comeBackLabel->text(), "Come Back \n tomorrow");
            } else if (o > 1) {
                EXPECT_EQ(carta->comeBackLabel->text(), "Come Back \n in " + std::to_string(o) + " days");
            }
            const char* etapa = o < 0 ? "03" : o == 0 ? "02" : "01";
            EXPECT_EQ(carta->backgroundButton->backgroundImage(platform::ControlState::Normal),
                      std::string(k == 5 ? "day_base_lastday" : "day_base") + etapa + ".png");
            EXPECT_EQ(carta->bonusImageView->imageName(), std::string("fish_") + etapa + ".png");
            ++k;
        }
        // Only the newest screen stays once the old one has slid out.
        loop.advance(0.5);
        EXPECT_EQ(cartasNaJanela(), 1u);
    }
}

TEST_F(DailyBonusTest, TappingTodaysCardCollectsItAndClosesTheScreen) {
    RemoteConfig::sharedInstance().useDailyBonusCustomPopup = 1;
    DailyBonusManager::sharedInstance().displayDailyBonus(8, 7);  // today is card 2
    DailyBonusViewController* tela = telaDeCartas();
    ASSERT_NE(tela, nullptr);
    EXPECT_EQ(window->alertCount(), 0u);  // no alert with the card screen
    EXPECT_EQ(tela->view()->frame(), window->bounds());

    toca(tela->day3Card);  // a day to come: nothing
    loop.advance(2);
    EXPECT_EQ(telaDeCartas(), tela);

    toca(tela->day2Card);
    EXPECT_EQ(tela->day2Card->numberOfDaysToCollectOffer, -1);  // it turned into a collected day
    EXPECT_FALSE(tela->day2Card->collectedLabel->isHidden());
    EXPECT_EQ(tela->day2Card->listener(), nullptr);
    EXPECT_EQ(tela->day1Card->listener(), nullptr);
    loop.advance(1.4);
    EXPECT_EQ(telaDeCartas(), tela);  // still up for 1.5 s
    EXPECT_EQ(cartasNaJanela(), 1u);
    loop.advance(0.2);
    EXPECT_EQ(telaDeCartas(), nullptr);
    loop.advance(0.25);  // the 0.2 s slide out
    EXPECT_EQ(cartasNaJanela(), 0u);
}

TEST_F(DailyBonusTest, ANewAnnouncementReplacesTheScreenAndTheOldCloseSparesIt) {
    RemoteConfig::sharedInstance().useDailyBonusCustomPopup = 1;
    DailyBonusManager::sharedInstance().displayDailyBonus(2, 1);
    DailyBonusViewController* primeira = telaDeCartas();
    toca(primeira->day1Card);  // its close is due 1.5 s later
    loop.advance(1.0);
    DailyBonusManager::sharedInstance().displayDailyBonus(3, 2);
    DailyBonusViewController* segunda = telaDeCartas();
    ASSERT_NE(segunda, primeira);
    loop.advance(1.0);  // the first screen's close came and went
    EXPECT_EQ(telaDeCartas(), segunda);
    EXPECT_EQ(cartasNaJanela(), 1u);
    EXPECT_EQ(window->subviews().back().get(), segunda->view());
}

}  // namespace
