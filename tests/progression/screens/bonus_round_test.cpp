// The bonus round: when the wheel is due and what it stores, where a stop press makes it rest,
// the wheel's run from spin to the discount shop, and the discount shop buying through the
// shop's real purchase engine against the store stand-in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "base/screens/VantoroViewController.h"
#include "platform/core/random.h"
#include "platform/services/store.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "progression/screens/BonusRoundShopViewController.h"
#include "progression/screens/BonusRoundToViewManager.h"
#include "progression/screens/BonusRoundViewController.h"
#include "progression/screens/ShopViewController.h"
#include "progression/screens/TurningImageView.h"
#include "progression/progression_fixture.h"
#include "services/remote_config/RemoteConfig.h"

namespace {

// Drives the bonus round from the decision to show it to the closing of its discount shop. The
// manager presents the wheel on jogo, two presses of one button start and stop it, and timers then
// lead through the blinking prize and the congratulations to the shop, which the wheel itself
// presents. Purchases go through the app's shop controller to a store whose answer each test can
// set. Timers move with loop.advance and the calendar with clock.advance, so a test must advance
// the right one.
class BonusRoundTest : public progtest::ProgressionTest {
protected:
    void SetUp() override {
        ProgressionTest::SetUp();
        RemoteConfig::resetForTests();
        AppDelegate::resetForTests();
        // Taken after the reset of AppDelegate, because the controller is reached through that
        // shared object and the pointer is not owned here.
        loja = AppDelegate::shared().controladorLoja;
        ASSERT_NE(loja, nullptr);
        // VANTORO_SOURCE_DIR must be set in the environment: getenv returns null otherwise, and a
        // path cannot be built from null. The ledger goes to the test's own directory.
        caixa = std::make_unique<platform::Store>(
            std::filesystem::path(std::getenv("VANTORO_SOURCE_DIR")) / "assets/store/catalog.json",
            dir / "ledger.sqlite");
        caixa->setAnswer(platform::StoreAnswer::Buy);
        loja->setStore(caixa.get());
        caixa->addObserver(loja);  // as the shop does once its state is loaded
        jogo = std::make_shared<VantoroViewController>("PlaceholderScreen");
        window->setRootViewController(jogo);
        loop.advance(0.1);
    }
    void TearDown() override {
        // The screens go first, and the loop runs while shop and store still exist, so that
        // pending work can finish. The store is then detached from the shop before it is
        // destroyed, since the shop was given a bare pointer to it.
        window->setRootViewController(nullptr);
        loop.advance(1);
        jogo.reset();
        caixa->removeObserver(loja);
        loja->setStore(nullptr);
        AppDelegate::resetForTests();
        caixa.reset();
        RemoteConfig::resetForTests();
        ProgressionTest::TearDown();
    }
    void diaSeguinte() { clock.advance(86400); }
    BonusRoundViewController* roda() { return dynamic_cast<BonusRoundViewController*>(jogo->presentedViewController()); }
    // The discount shop hangs on the wheel and not on jogo, so the lookup takes two steps and
    // gives null if either screen is absent.
    BonusRoundShopViewController* lojaComDesconto() {
        BonusRoundViewController* r = roda();
        return r ? dynamic_cast<BonusRoundShopViewController*>(r->presentedViewController()) : nullptr;
    }
    // Spins, and presses stop `segundos` later (a whole number of turns plus the fraction).
    void giraEParaApos(double segundos) {
        // An ASSERT returns from this helper alone, not from the test that called it, and needs a
        // function returning void.
        ASSERT_NE(roda(), nullptr);
        roda()->pressedSpin();
        loop.advance(segundos);
        roda()->pressedSpin();
    }
    // Runs a wheel from spin to the discount shop; the stop press `fracao` into a turn.
    void rodaAteALoja(double fracao) {
        // Level 8 of world 8 is overall level 7 × 8 + 8 = 64, past both default entries, so the
        // wheel is due whichever entry applies.
        ASSERT_TRUE(BonusRoundToViewManager::showBonusRoundOnTopOfController(jogo.get(), 8, 8));
        loop.advance(0.5);
        giraEParaApos(2 + fracao);
        // Up to one more turn with some margin, 2.1 s of blinking, 2.0 s of congratulations, and
        // 0.5 s for the shop to come up.
        loop.advance(1.5 + 2.1 + 2.0 + 0.5);
        ASSERT_NE(lojaComDesconto(), nullptr);
    }

    // Hides the fixture's member of the same name, which is the shop state used by the records
    // tests and not this controller.
    ShopViewController* loja = nullptr;
    std::unique_ptr<platform::Store> caixa;  // the store stand-in
    std::shared_ptr<VantoroViewController> jogo;
};

TEST_F(BonusRoundTest, TheWheelComesOnTheListedLevelsAtMostOnceADay) {
    using M = BonusRoundToViewManager;
    // Defaults 12 and 28: world 1 level 8 is overall 8, world 2 level 4 overall 12.
    EXPECT_FALSE(M::showBonusRoundOnTopOfController(jogo.get(), 8, 1));
    // A refusal stores nothing, so it uses up neither the day nor an entry of the list.
    EXPECT_FALSE(store.contains(M::kNumberOfTimesKey));
    EXPECT_TRUE(M::showBonusRoundOnTopOfController(jogo.get(), 4, 2));
    EXPECT_EQ(ultimoEvento(), "[BonusRound] ShowBonusRound");
    EXPECT_EQ(store.object(M::kLastTimeShowedKey).asString(), "20130515");
    EXPECT_EQ(store.integer(M::kNumberOfTimesKey), 1);
    EXPECT_NE(roda(), nullptr);
    jogo->dismiss(false);
    loop.advance(0.5);
    // The same day: no second wheel, even on a qualifying level.
    EXPECT_FALSE(M::showBonusRoundOnTopOfController(jogo.get(), 8, 8));
    // The next day the second entry, 28, holds.
    diaSeguinte();
    // The number of wheels shown picks the entry: after one wheel it is 28. Overall level 12,
    // enough the day before, is now refused, and level 4 of world 4 gives 3 × 8 + 4 = 28.
    EXPECT_FALSE(M::showBonusRoundOnTopOfController(jogo.get(), 4, 2));
    EXPECT_TRUE(M::showBonusRoundOnTopOfController(jogo.get(), 4, 4));
    jogo->dismiss(false);
    loop.advance(0.5);
    // The list used up: any level, once a day.
    diaSeguinte();
    M gerente;
    EXPECT_EQ(gerente.numberOfTimesShowedBonusRound, 2);
    // Two wheels have used both entries, and -1 means that no level is required any more.
    EXPECT_EQ(gerente.getLevelToShowBonusRound(), -1);
    EXPECT_TRUE(M::showBonusRoundOnTopOfController(jogo.get(), 1, 1));
    EXPECT_EQ(store.integer(M::kNumberOfTimesKey), 3);
    // The stored values are on disk (synchronised).
    platform::UserDefaults relido(dir / "Library/Preferences/com.kivora.vantoro.plist");
    EXPECT_EQ(relido.integer(M::kNumberOfTimesKey), 3);
    EXPECT_EQ(relido.object(M::kLastTimeShowedKey).asString(), "20130517");
}

TEST_F(BonusRoundTest, NoWheelOnceThePaidPenguinsAreBoughtAndAnEmptyListTakesAnyLevel) {
    loja->comprouKidsMode = loja->comprouSuperPenguin = loja->comprouMagicPenguin = true;
    EXPECT_FALSE(BonusRoundToViewManager::showBonusRoundOnTopOfController(jogo.get(), 8, 8));
    EXPECT_FALSE(store.contains(BonusRoundToViewManager::kNumberOfTimesKey));
    // One penguin still to buy is enough to bring the wheel back. With the list empty, even
    // overall level 1 qualifies.
    loja->comprouMagicPenguin = false;
    RemoteConfig::sharedInstance().bonusRoundLevelsToShowBonus.clear();
    EXPECT_TRUE(BonusRoundToViewManager::showBonusRoundOnTopOfController(jogo.get(), 1, 1));
}

TEST_F(BonusRoundTest, AStopPressPicksTheRestingPlaceAndThePrize) {
    // f seconds into a turn -> stop position and prize (1: 40 percent, 0: 50 percent).
    struct Case {
        float f, p;
        int premio;
    };
    // Ordered by stop position, the rows go round the wheel as 50, 40, 50 and 40 percent. A press
    // at 0.95 gives 0.0625, which lies beyond the top, so the wheel has to pass zero before it may
    // rest.
    const Case casos[] = {
        {0.25f, 0.275f, 1}, {0.35f, 0.325f, 1}, {0.5f, 0.575f, 0}, {0.65f, 0.625f, 0}, {0.75f, 0.775f, 1},
        {0.85f, 0.825f, 1}, {0.95f, 0.0625f, 0}, {0.05f, 0.0875f, 0}, {0.15f, 0.125f, 0}, {0.2f, 0.25f, 1},
    };
    for (const Case& c : casos) {
        const float p = BonusRoundViewController::stopPositionFor(c.f);
        EXPECT_NEAR(p, c.p, 1e-5f) << c.f;
        EXPECT_EQ(BonusRoundViewController::getDiscountBasedOnPercentage(p), c.premio) << c.f;
    }
}

TEST_F(BonusRoundTest, TheWheelRestsOnFortyOrFiftyPercentWhereverItIsStopped) {
    // The fixed seed gives the same twelve stops on every run, so a failure can be repeated.
    platform::Random acaso(16);
    for (int i = 0; i < 12; ++i) {
        const double fracao = acaso.unit();
        SCOPED_TRACE("stop at " + std::to_string(fracao));
        // One wheel a day is the limit, so each round needs a new date.
        diaSeguinte();
        ASSERT_TRUE(BonusRoundToViewManager::showBonusRoundOnTopOfController(jogo.get(), 8, 8));
        loop.advance(0.5);
        giraEParaApos(1 + fracao);
        BonusRoundViewController* r = roda();
        // The prize is settled at the stop press, while the wheel still turns, so it is read now
        // and compared with the resting angle afterwards.
        const int premio = BonusRoundViewController::getDiscountBasedOnPercentage(r->porcentagemExibida);
        loop.advance(1.05);  // at most one more turn
        EXPECT_EQ(r->spinTimer, nullptr);
        // The wheel rests at one fixed angle per prize, not at the stop position: 1.8849556 is 0.6
        // π, or 0.3 of a turn, for 40 percent, and 0 for 50.
        EXPECT_FLOAT_EQ(r->imgWheel->angle(), premio == 1 ? 1.8849556f : 0.0f);
        EXPECT_FALSE(r->btnSpinStop->userInteractionEnabled);
        jogo->dismiss(false);
        loop.advance(0.5);
    }
}

TEST_F(BonusRoundTest, FromSpinToTheDiscountShop) {
    ASSERT_TRUE(BonusRoundToViewManager::showBonusRoundOnTopOfController(jogo.get(), 8, 8));
    loop.advance(0.5);
    BonusRoundViewController* r = roda();
    ASSERT_NE(r, nullptr);
    // Until a stop press picks a position, -1 marks that there is none.
    EXPECT_FLOAT_EQ(r->porcentagemExibida, -1);
    EXPECT_TRUE(r->viewWithCongratulationsAnimatin->isHidden());
    r->pressedSpin();
    EXPECT_EQ(r->btnSpinStop->image(platform::ControlState::Normal), "btn_stop.png");
    loop.advance(1.95);  // 0.95 into a turn: rests at 0.0625 only after the wrap
    r->pressedSpin();
    EXPECT_NEAR(r->porcentagemExibida, 0.0625f, 1e-4f);
    EXPECT_EQ(r->discountImage->imageName(), "congratulations50_text.png");
    // From 0.95 to 0.0625 of the next turn takes 0.05 + 0.0625 = 0.1125 s. After 0.04 s the wheel
    // has not reached the top; after 0.14 s it is at rest.
    loop.advance(0.04);
    EXPECT_NE(r->spinTimer, nullptr);  // still turning towards the top
    loop.advance(0.1);
    ASSERT_EQ(r->spinTimer, nullptr);
    EXPECT_FLOAT_EQ(r->imgWheel->angle(), 0);
    // Seven toggles 0.3 s apart, ending with the highlight on.
    EXPECT_EQ(r->imgWheelPrize->imageName(), "roleta_premo50.png");
    loop.advance(0.31);
    EXPECT_EQ(r->imgWheelPrize->imageName(), "");
    // The first toggle lights the prize at the stop and the second clears it 0.3 s later. The
    // seventh comes at 6 × 0.3 = 1.8 s, and being an odd one it leaves the highlight on.
    loop.advance(1.5);
    EXPECT_TRUE(r->wheelON);
    EXPECT_EQ(r->imgWheelPrize->imageName(), "roleta_premo50.png");
    loop.advance(0.35);  // 2.1 s after the stop
    EXPECT_FALSE(r->viewWithCongratulationsAnimatin->isHidden());
    EXPECT_EQ(lojaComDesconto(), nullptr);
    loop.advance(2.1);  // 0.4 + 1.2 + 0.4 s of congratulations
    BonusRoundShopViewController* s = lojaComDesconto();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->discount, 0);
    // Discount 0 picks the ids ending in 50off. The slots run kidsMode, magicPenguin,
    // superPenguin, an order the view1 to view3 checks in the other tests rely on.
    EXPECT_EQ(s->product1Identifier, "dedozedezoz.kidsMode50off");
    EXPECT_EQ(s->product2Identifier, "dedozedezoz.magicPenguin50off");
    EXPECT_EQ(s->product3Identifier, "dedozedezoz.superPenguin50off");
    EXPECT_EQ(s->imgDiscountImage->imageName(), "congratulations50_text.png");
}

TEST_F(BonusRoundTest, TheDiscountShopShowsBothPricesAndWhatIsOwned) {
    // Prices are requested and given a second to arrive before the shop opens, so that its labels
    // can show them instead of "Get it".
    loja->requestProductData();
    loja->comprouMagicPenguin = true;  // owned before the wheel
    loop.advance(1);
    rodaAteALoja(0.25);  // 40 percent
    BonusRoundShopViewController* s = lojaComDesconto();
    EXPECT_EQ(s->discount, 1);
    EXPECT_EQ(s->imgDiscountImage->imageName(), "congratulations40_text.png");
    EXPECT_EQ(s->lblOldPrice1->text(), loja->getPriceForProductIdentifier("dedozedezoz.kidsMode"));
    EXPECT_EQ(s->lblBuy1->text(), loja->getPriceForProductIdentifier("dedozedezoz.kidsMode40off"));
    EXPECT_EQ(s->lblBuy3->text(), loja->getPriceForProductIdentifier("dedozedezoz.superPenguin40off"));
    EXPECT_NE(s->lblBuy1->text(), "Get it");
    EXPECT_NE(s->lblOldPrice1->text(), s->lblBuy1->text());
    EXPECT_FALSE(s->view1Buy->isHidden());
    EXPECT_TRUE(s->view1HasItText->isHidden());
    EXPECT_TRUE(s->view2Buy->isHidden());
    EXPECT_FALSE(s->view2HasItText->isHidden());
    EXPECT_TRUE(s->viewToAnimate->isHidden());  // faded out once the screen was up
}

TEST_F(BonusRoundTest, BuyingTheDiscountedIdGrantsThePenguinAndCloseNeedsNoWarning) {
    rodaAteALoja(0.5);  // 50 percent
    BonusRoundShopViewController* s = lojaComDesconto();
    s->buyProduct3();
    EXPECT_FALSE(s->viewLoading->isHidden());
    loop.advance(1);
    EXPECT_TRUE(loja->comprouSuperPenguin);
    EXPECT_TRUE(s->hasMadePurchase);
    EXPECT_TRUE(s->viewLoading->isHidden());
    EXPECT_TRUE(s->view3Buy->isHidden());
    EXPECT_FALSE(s->view3HasItText->isHidden());
    EXPECT_TRUE(enviou("[BonusRound] BoughtBike"));
    // Once its purchase has ended, the screen is no longer registered with the shop controller, so
    // later purchases do not reach it.
    EXPECT_FALSE(loja->isRegistered(s));
    const auto ledger = caixa->ledger();
    ASSERT_FALSE(ledger.empty());
    // The ledger keeps the discounted id, while ownership is recorded in the same flag as for the
    // full-price product.
    EXPECT_EQ(ledger.back()->productIdentifier, "dedozedezoz.superPenguin50off");
    s->pressedClose();
    EXPECT_EQ(window->alertCount(), 0u);
    EXPECT_EQ(ultimoEvento(), "[BonusRound] ClosedAfterPurchase");
    loop.advance(1);
    EXPECT_EQ(jogo->presentedViewController(), nullptr);  // wheel and shop left together
}

TEST_F(BonusRoundTest, OnlyItsOwnPurchaseCountsAndACancelledOneStillWarns) {
    rodaAteALoja(0.5);
    BonusRoundShopViewController* s = lojaComDesconto();
    caixa->setAnswer(platform::StoreAnswer::Cancel);
    s->buyProduct1();
    // Another purchase, started elsewhere, ends first and well.
    loja->transactionFinishedWithSuccess(true, "dedozedezoz.fishes3");
    EXPECT_FALSE(s->hasMadePurchase);
    EXPECT_FALSE(s->viewLoading->isHidden());
    loop.advance(1);  // its own purchase is cancelled
    EXPECT_FALSE(s->hasMadePurchase);
    EXPECT_TRUE(s->viewLoading->isHidden());
    EXPECT_FALSE(loja->comprouKidsMode);
    EXPECT_FALSE(enviou("[BonusRound] BoughtBike"));

    s->pressedClose();
    EXPECT_EQ(ultimoEvento(), "[BonusRound] TriedToClose");
    platform::Alert* aviso = window->topAlert();
    ASSERT_NE(aviso, nullptr);
    EXPECT_EQ(aviso->title(), "One-time offer!");
    EXPECT_EQ(aviso->message(), "If you leave this screen, the offer won't be valid anymore!");
    EXPECT_EQ(aviso->buttonTitles(), (std::vector<std::string>{"Back to offer", "Leave screen"}));
    // Button 0 keeps the offer open and button 1 leaves. Going back does not use up the warning,
    // so the next close asks again.
    EXPECT_TRUE(aviso->clickButton(0));
    loop.advance(1);
    EXPECT_EQ(lojaComDesconto(), s);  // still on the offer
    s->pressedClose();
    EXPECT_TRUE(window->topAlert()->clickButton(1));
    EXPECT_EQ(ultimoEvento(), "[BonusRound] ClosedAfterWarningPopUp");
    loop.advance(1);
    EXPECT_EQ(jogo->presentedViewController(), nullptr);
}

}  // namespace
