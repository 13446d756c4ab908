// The shop's offers after levels (counter, game-over streaks, empty fish stock, the minute after
// a purchase), the alert and pop-up forms and their purchases through the real purchase engine
// and store stand-in; the in-game penguin offer after failures.
#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "platform/services/store.h"
#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "progression/OfferPenguinManager.h"
#include "progression/ShopProducts.h"
#include "progression/screens/OfferPenguinViewController.h"
#include "progression/screens/PopUpPersonalizadoViewController.h"
#include "progression/screens/ShopViewController.h"
#include "progression_fixture.h"
#include "services/remote_config/RemoteConfig.h"
#include "support/game_reset.h"

namespace progtest {
namespace {

// Fixture for tests that drive the shop directly: a test sets the shop's counters and purchase
// flags, calls the entry point a level end or purchase would call, then advances the loop so that
// delayed alerts and store answers arrive. The results are read from the window's top alert, the
// shop's pop-up controller and the events that enviou finds. The shop pointer belongs to the game
// made in SetUp, so it must be fetched again for each test.
class Offers : public ProgressionTest {
protected:
    void SetUp() override {
        ProgressionTest::SetUp();
        // The window has to be current before the game is reset, and the shop is fetched last
        // because the reset makes the delegate that owns it.
        window->makeCurrent();
        // A new game with a store of this test's profile, which its shop observes.
        testsupport::resetGame({.parts = testsupport::GamePart::Delegate | testsupport::GamePart::RemoteConfig});
        platform::Store::shared().setAnswer(platform::StoreAnswer::Buy);
        // Purchases answer a tenth of a second later, not inside the call. A test can therefore
        // look at the state while a purchase is pending, and must advance the loop to see its end.
        platform::Store::shared().setResponseDelay(0.1);
        shop = AppDelegate::shared().controladorLoja;
    }
    // Closes what a test left open while the shop still exists, gives the loop a second to finish
    // it, and only then releases the store and the two singletons, before the base fixture goes.
    void TearDown() override {
        if (shop->controller) shop->controller->dismiss();
        // The loop runs over a copy of the alert list, so dismissing an alert cannot disturb the
        // iteration. Index 1 is the declining button, so no purchase starts here.
        for (const auto& a : std::vector<std::shared_ptr<platform::Alert>>(window->alerts())) a->dismiss(1);
        loop.advance(1);
        testsupport::releaseStore();
        OfferPenguinManager::resetForTests();
        RemoteConfig::resetForTests();
        ProgressionTest::TearDown();
    }
    // Gives an empty text when no alert is up, so a comparison with an expected title fails
    // cleanly where a null pointer would crash the test.
    std::string alertaNoTopo() const {
        platform::Alert* a = window->topAlert();
        return a ? a->title() : std::string();
    }
    ShopViewController* shop = nullptr;
};

// Checks the choice alone, without moving the counter or showing anything. At a cleared level 5,
// 11, 20 and 33 name the penguins; a bought super penguin leaves 5 without an offer, while a
// bought girl turns 33 into fish. At a game over 5 names nothing, and the penguins come 33 later:
// 38 is 33 + 5, 44 is 33 + 11 and 53 is 33 + 20.
TEST_F(Offers, TheLevelCounterNamesAProduct) {
    struct Case {
        int levels;
        bool gameOver;
        bool superBought, girlBought;
        const char* produto;
    } casos[] = {
        {5, false, false, false, "dedozedezoz.superPenguin"}, {5, false, true, false, ""},
        {11, false, false, false, "dedozedezoz.kidsMode"},    {20, false, false, false, "dedozedezoz.magicPenguin"},
        {33, false, false, false, "dedozedezoz.penguinGirl"}, {33, false, false, true, "dedozedezoz.fishes3"},
        {66, false, false, false, "dedozedezoz.fishes3"},     {99, false, false, false, "dedozedezoz.fishes3"},
        {6, false, false, false, ""},                         {38, true, false, false, "dedozedezoz.superPenguin"},
        {44, true, false, false, "dedozedezoz.kidsMode"},     {53, true, false, false, "dedozedezoz.magicPenguin"},
        {33, true, false, false, "dedozedezoz.fishes3"},      {5, true, false, false, ""},
    };
    for (const Case& c : casos) {
        shop->comprouSuperPenguin = c.superBought;
        shop->comprouPenguinGirl = c.girlBought;
        EXPECT_EQ(shop->getProductIdToBeOfferedWithLevelsPlayed(c.levels, c.gameOver), c.produto)
            << c.levels << (c.gameOver ? " at a game over" : "");
    }
}

// A game over counts as a level played unless the next count is one where a cleared level makes an
// offer. From 6 the counter goes to 7, but from 4 it stays, because 5 belongs to the super penguin
// and must be left for a cleared level to reach.
TEST_F(Offers, GameOversNeverMoveTheCounterOntoAnOfferAndTheThirdOffersFish) {
    struct Case {
        int antes, depois;
    } casos[] = {{4, 4}, {32, 32}, {10, 10}, {19, 19}, {6, 7}, {65, 65}};
    for (const Case& c : casos) {
        shop->levelsPlayed = c.antes;
        shop->gameOvers = 0;
        shop->gameOverOffers = 1;  // the run's fish offer was made
        EXPECT_FALSE(shop->gameOverFase(1, 1));
        EXPECT_EQ(shop->levelsPlayed, c.depois) << c.antes;
    }

    // The third game over in a row offers fish once a run: 15 up to a spend of 3, else 50.
    for (int gasto : {3, 4}) {
        // Both the streak and the run's offer count go back to zero, or the second spend would
        // find the run's offer already made. The level counter still stands at 65 from the cases
        // above, where game overs hold it, so only the streak can cause an offer.
        shop->gameOvers = 0;
        shop->gameOverOffers = 0;
        shop->gasto = gasto;
        EXPECT_FALSE(shop->gameOverFase(1, 1));
        EXPECT_FALSE(shop->gameOverFase(1, 1));
        EXPECT_TRUE(shop->gameOverFase(1, 1));
        // The call returns true as soon as the offer is decided, but the alert comes up later from
        // the loop; half a second is enough for it.
        EXPECT_EQ(window->topAlert(), nullptr);
        loop.advance(0.5);
        EXPECT_EQ(alertaNoTopo(), gasto > 3 ? "Get 50 Super Fishes!" : "Get Some Fishes!");
        EXPECT_EQ(shop->kProdutoOferecido, gasto > 3 ? "dedozedezoz.fishes50" : "dedozedezoz.fishes15");
        window->topAlert()->clickButton(1);
        loop.advance(0.5);
    }
    // A fourth game over offers nothing more without the extended switch.
    EXPECT_FALSE(shop->gameOverFase(1, 1));
    // An offer would appear with a delay, so the loop runs for a second before the absence of an
    // alert proves anything.
    loop.advance(1);
    EXPECT_EQ(window->topAlert(), nullptr);
}

// Follows one offer from counter to purchase: a game over at 4 leaves the counter alone, the
// cleared level takes it to 5, the alert appears, and its first button buys through the store.
TEST_F(Offers, AClearedLevelOnFiveOffersTheSuperPenguinAndGetItBuysIt) {
    shop->levelsPlayed = 4;
    EXPECT_FALSE(shop->gameOverFase(1, 1));
    EXPECT_EQ(shop->levelsPlayed, 4);
    EXPECT_TRUE(shop->clearedFase(1, 1, false));
    EXPECT_EQ(shop->levelsPlayed, 5);
    loop.advance(0.5);
    ASSERT_EQ(alertaNoTopo(), "Unlock Super Dozivuz!");
    EXPECT_EQ(window->topAlert()->buttonTitles(), (std::vector<std::string>{"Get it!", "No Thanks"}));
    EXPECT_TRUE(enviou("Offer Popup: dedozedezoz.superPenguin: mostrou"));

    // Button 0 is the buying one. The two seconds cover the store's delay of 0.1, after which the
    // shown, clicked and paid events have all been sent.
    window->topAlert()->clickButton(0);
    loop.advance(2);
    EXPECT_TRUE(enviou("Offer Popup: dedozedezoz.superPenguin: clicou"));
    EXPECT_TRUE(enviou("Shop: PADRAO - Product offer - clicou <Get it!> "));
    EXPECT_TRUE(shop->comprouSuperPenguin);
    EXPECT_TRUE(enviou("Offer Popup: dedozedezoz.superPenguin: pagou"));
}

// The third argument tells the shop that another pop-up is on screen. The level that would reach
// 11 then leaves the counter at 10 and sets a flag. The next cleared level counts both, giving 12,
// and still offers the kids mode that belongs to 11.
TEST_F(Offers, AnOfferHeldBackByAnotherPopUpComesAtTheNextClearedLevel) {
    shop->levelsPlayed = 10;
    EXPECT_FALSE(shop->clearedFase(1, 1, true));
    EXPECT_EQ(shop->levelsPlayed, 10);
    EXPECT_TRUE(shop->wasDisplayingPopUpDuringLastOffer);
    EXPECT_TRUE(shop->clearedFase(1, 1, false));
    EXPECT_EQ(shop->levelsPlayed, 12);
    loop.advance(0.5);
    EXPECT_EQ(alertaNoTopo(), "Unlock Kids Mode!");
}

// Running out in the middle of a level only notes a product in waitingToOffer, chosen by the
// spend: 0 gives 3 fish, 2 gives 15 and 9 gives 50. The next level end shows it and puts back
// "nada", the value for nothing waiting.
TEST_F(Offers, RunningOutOfFishWaitsForTheLevelEnd) {
    shop->gasto = 0;
    shop->ranOutOfFish();
    EXPECT_EQ(shop->waitingToOffer, "dedozedezoz.fishes3");
    EXPECT_EQ(window->topAlert(), nullptr);
    // The result is false although an alert appears: the waiting offer is shown within the call,
    // without the delay of the counted offers, and is not reported as one.
    EXPECT_FALSE(shop->gameOverFase(1, 1));
    EXPECT_EQ(alertaNoTopo(), "You ran out of fish!");
    EXPECT_EQ(shop->waitingToOffer, "nada");

    for (auto [gasto, produto] : {std::pair{2, "dedozedezoz.fishes15"}, std::pair{9, "dedozedezoz.fishes50"}}) {
        shop->gasto = gasto;
        shop->ranOutOfFish();
        EXPECT_EQ(shop->waitingToOffer, produto);
    }
    // A cleared level shows the waiting offer and makes no other.
    shop->levelsPlayed = 4;
    // The counter stays at 4, so the offer due at 5 is not used up by the level that showed the
    // fish. Of the two notes made in the loop above, the later one, 50 fish, is shown.
    EXPECT_FALSE(shop->clearedFase(1, 1, false));
    EXPECT_EQ(shop->levelsPlayed, 4);
    EXPECT_EQ(alertaNoTopo(), "Get 50 Super Fishes!");
}

// With the kids mode and the super penguin bought, a single call starting from a countdown of 0
// goes past both to the magic penguin and leaves the countdown at 3.
TEST_F(Offers, ThePostPurchaseCycleSkipsBoughtPenguins) {
    shop->comprouKidsMode = true;
    shop->comprouSuperPenguin = true;
    shop->countDownOffers = 0;
    shop->tryOfferSomeProduct();
    EXPECT_EQ(shop->kProdutoOferecido, "dedozedezoz.magicPenguin");
    EXPECT_EQ(shop->countDownOffers, 3);
    window->topAlert()->clickButton(1);

    // With no penguin left to sell, each of the next three calls falls back to the 50 fish,
    // wherever the countdown stands. Each alert is declined before the next call.
    shop->comprouMagicPenguin = shop->comprouPenguinGirl = true;
    for (int i = 0; i < 3; ++i) {
        shop->tryOfferSomeProduct();
        EXPECT_EQ(shop->kProdutoOferecido, "dedozedezoz.fishes50");
        window->topAlert()->clickButton(1);
    }
}

TEST_F(Offers, TheMinuteAfterAPurchaseOffersOnce) {
    shop->buy3Fishes();
    loop.advance(2);
    // The three fish bought are added to three already in stock. This is an ASSERT because the
    // wait below means nothing if the purchase did not go through.
    ASSERT_EQ(shop->estoqueDePeixes, 3 + 3);
    EXPECT_EQ(window->topAlert(), nullptr);
    // Together with the 2 seconds above this makes 61 since the purchase began, just past a minute
    // even when counted from the store's delayed answer. The 300 seconds after the refusal show
    // that the offer does not repeat.
    loop.advance(59);
    EXPECT_EQ(alertaNoTopo(), "Unlock Kids Mode!");
    window->topAlert()->clickButton(1);
    loop.advance(300);
    EXPECT_EQ(window->topAlert(), nullptr);
}

TEST_F(Offers, ThePopUpBuysItsOwnProductAndGoesAwayWhenItEnds) {
    RemoteConfig::sharedInstance().useCustomizedOfferPopup = 1;
    shop->offerProduct("dedozedezoz.penguinGirl");
    ASSERT_TRUE(shop->controller);
    // A weak pointer watches the pop-up without keeping it alive, so its expiry at the end proves
    // that nothing else still holds it.
    std::weak_ptr<PopUpPersonalizadoViewController> popup = shop->controller;
    EXPECT_TRUE(shop->controller->isOnScreen());
    EXPECT_EQ(shop->controller->title, "Penguinette");
    EXPECT_TRUE(shop->controller->imgFish->isHidden());
    EXPECT_FALSE(shop->controller->imgPenguin->isHidden());

    // Another purchase ending meanwhile leaves it waiting.
    shop->controller->getItButtonWasPressed();
    EXPECT_TRUE(shop->controller->button0->isHidden());
    // Reports the end of a different product by hand before the loop runs, while the pop-up's own
    // purchase is still pending. The pop-up must compare product ids and not close on whichever
    // purchase ends first.
    shop->transactionFinishedWithSuccess(true, "dedozedezoz.fishes3");
    ASSERT_TRUE(shop->controller);
    EXPECT_TRUE(shop->controller->isOnScreen());
    EXPECT_TRUE(enviou("Shop: CUSTOMIZADO - Product offer - clicou <Get it!> "));

    // Its own purchase goes through the card action (origin Shop View) and closes it.
    loop.advance(2);
    EXPECT_TRUE(shop->comprouPenguinGirl);
    EXPECT_TRUE(enviou("Shop View: dedozedezoz.penguinGirl: pagou"));
    loop.advance(0.1);
    EXPECT_FALSE(shop->controller);
    EXPECT_TRUE(popup.expired());
}

TEST_F(Offers, APopUpWhosePurchaseFailsOffersAgainAndClosingLeavesNoListener) {
    RemoteConfig::sharedInstance().useCustomizedOfferPopup = 1;
    platform::Store::shared().setAnswer(platform::StoreAnswer::Cancel);
    shop->offerProduct("dedozedezoz.fishes15");
    // A shared pointer this time: the pop-up has to outlive the shop's own reference, so that its
    // state can still be checked after it closes.
    auto popup = shop->controller;
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->imgFish->isHidden());
    EXPECT_TRUE(popup->imgPenguin->isHidden());
    popup->getItButtonWasPressed();
    // The pop-up listens to the shop only while its purchase runs. A cancelled purchase ends the
    // listening and brings the button back, but leaves the pop-up on screen for another try.
    EXPECT_TRUE(shop->isRegistered(popup.get()));
    loop.advance(2);
    EXPECT_FALSE(popup->button0->isHidden());
    EXPECT_FALSE(shop->isRegistered(popup.get()));
    EXPECT_TRUE(popup->isOnScreen());

    popup->dismissButtonWasPressed();
    EXPECT_FALSE(popup->isOnScreen());
    EXPECT_FALSE(shop->isRegistered(popup.get()));
    loop.advance(0.1);
    EXPECT_FALSE(shop->controller);
}

TEST_F(Offers, OfferPicturesByProduct) {
    EXPECT_EQ(PopUpPersonalizadoViewController::pictureForProduct("dedozedezoz.fishes50"), "");
    EXPECT_EQ(PopUpPersonalizadoViewController::pictureForProduct("dedozedezoz.penguinGirl"), "offer_pinguinette.png");
    EXPECT_EQ(PopUpPersonalizadoViewController::pictureForProduct("dedozedezoz.kidsMode"), "offer_kids.png");
    EXPECT_EQ(PopUpPersonalizadoViewController::pictureForProduct("dedozedezoz.magicPenguin"), "offer_magic.png");
    // An id that matches no product falls back to the super penguin's picture, while an empty
    // name, as for the fish, means that no penguin picture is used.
    EXPECT_EQ(PopUpPersonalizadoViewController::pictureForProduct("x.unknown"), "offer_super.png");
}

// Each product the offers name says its own texts and shows its own picture, in the alert and in
// the pop-up; every row of the product table that has an offer has all of it.
TEST_F(Offers, EachOfferedProductShowsItsOwnTextsAndPicture) {
    struct Case {
        const char* productId;
        const char* alertTitle;
        const char* popUpTitle;
        const char* inMessage;  // a part of both messages that no other offer says
        const char* picture;    // "": the fish
    } cases[] = {
        {"dedozedezoz.fishes3", "You ran out of fish!", "Get Some Fishes!", "penguin 3 super", ""},
        {"dedozedezoz.fishes15", "Get Some Fishes!", "Get Some Fishes!", "penguin 15 super", ""},
        {"dedozedezoz.fishes50", "Get 50 Super Fishes!", "Get Some Fishes!", "penguin 50 super", ""},
        {"dedozedezoz.superPenguin", "Unlock Super Dozivuz!", "Super Dozivuz", "fly higher", "offer_super.png"},
        {"dedozedezoz.penguinGirl", "Unlock Penguinette!", "Penguinette", "cute Dozivuz Girl", "offer_pinguinette.png"},
        {"dedozedezoz.kidsMode", "Unlock Kids Mode!", "Kids Mode", "rid of the bear", "offer_kids.png"},
        {"dedozedezoz.magicPenguin", "Unlock Magic Dozivuz!", "Magic Dozivuz", "Teleport uphill", "offer_magic.png"},
    };
    // Each product is offered twice, first as an alert and then as the custom pop-up, by flipping
    // the remote switch. Each form is closed before the next offer, so the checks cannot read one
    // left from an earlier product.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.productId);
        RemoteConfig::sharedInstance().useCustomizedOfferPopup = 0;
        shop->offerProduct(c.productId);
        ASSERT_NE(window->topAlert(), nullptr);
        EXPECT_EQ(window->topAlert()->title(), c.alertTitle);
        EXPECT_NE(window->topAlert()->message().find(c.inMessage), std::string::npos);
        window->topAlert()->clickButton(1);
        loop.advance(0.5);

        RemoteConfig::sharedInstance().useCustomizedOfferPopup = 1;
        shop->offerProduct(c.productId);
        ASSERT_TRUE(shop->controller);
        // The reference does not own the pop-up, so it must not be used once the pop-up is
        // dismissed below and the shop lets go of it.
        const PopUpPersonalizadoViewController& popup = *shop->controller;
        EXPECT_EQ(popup.lblTitle->text(), c.popUpTitle);
        EXPECT_NE(popup.lblMessage->text().find(c.inMessage), std::string::npos);
        // Exactly one of the two images shows. An empty picture name begins with the terminating
        // zero, which stands here for a fish product.
        EXPECT_EQ(popup.imgFish->isHidden(), *c.picture != 0);
        EXPECT_EQ(popup.imgPenguin->isHidden(), *c.picture == 0);
        if (*c.picture != 0) EXPECT_EQ(popup.imgPenguin->image(platform::ControlState::Normal), c.picture);
        shop->controller->dismiss();
        loop.advance(0.5);
    }

    // The reverse check, from the product table to the cases: rows without an offer are skipped,
    // and the rest are counted. A new offered product without a case above makes the count differ
    // from 7 and fails here.
    int offered = 0;
    for (const ShopProducts::Product& p : ShopProducts::table()) {
        if (ShopProducts::offered(p.id) == nullptr) continue;
        SCOPED_TRACE(p.id);
        ++offered;
        const ShopProducts::Offer& o = p.offer;
        EXPECT_TRUE(o.alertTitle && o.alertMessage && o.popUpTitle && o.popUpMessage);
        // A row may lack a picture only if its product adds to the fish stock, since the pop-up
        // then shows the fish image.
        EXPECT_TRUE(o.popUpPicture || ShopProducts::adds(p.id, &ShopState::estoqueDePeixes));
    }
    EXPECT_EQ(offered, static_cast<int>(std::size(cases)));
}

// The banner names the penguin of its product's row.
TEST_F(Offers, ThePenguinBannerNamesThePenguinOfItsProduct) {
    // The name is compared with what ShopState gives for the penguin type, so the test holds
    // whatever the names are, as long as product and type stay paired.
    for (auto [productId, type] : {std::pair{"dedozedezoz.kidsMode", kPenguinKidsMode},
                                 std::pair{"dedozedezoz.magicPenguin", kPenguinMagic},
                                 std::pair{"dedozedezoz.superPenguin", kPenguinSuper}}) {
        auto parent = std::make_shared<platform::View>(platform::Rect{0, 0, 480, 320});
        auto offer = std::make_shared<OfferPenguinViewController>();
        offer->addOfferToView(parent.get(), productId, nullptr);
        EXPECT_EQ(offer->lblBikeName->text(), ShopState::getPenguinName(type)) << productId;
        loop.advance(0.3);
        offer->removeOfferAnimated(false);
    }
}

// --- The penguin offer after failures --------------------------------------------------------------

TEST_F(Offers, ThePenguinOfferComesAfterEnoughFailuresOfOneLevel) {
    RemoteConfig::sharedInstance().useRecommendedPenguinBanner = 1;
    OfferPenguinManager& m = OfferPenguinManager::getInstance();
    EXPECT_EQ(OfferPenguinManager::getKeyByLevel(7, 2), "07_02");
    // Levels below 7 never; level 7 after four failures, two of them in a row.
    for (int i = 0; i < 6; ++i) m.failedLevel(6, 1);
    EXPECT_FALSE(m.shouldShowBikeOfferForLevel(6, 1));
    // Three failures in a row are not enough, since the total must reach four. Finishing the level
    // ends the streak but keeps the total, so two more failures, 6 in all and 2 in a row, bring
    // the offer back.
    for (int i = 0; i < 3; ++i) m.failedLevel(7, 1);
    EXPECT_FALSE(m.shouldShowBikeOfferForLevel(7, 1));
    m.failedLevel(7, 1);
    EXPECT_TRUE(m.shouldShowBikeOfferForLevel(7, 1));
    m.finishedLevel(7, 1);
    EXPECT_FALSE(m.shouldShowBikeOfferForLevel(7, 1));
    m.failedLevel(7, 1);
    m.failedLevel(7, 1);
    EXPECT_TRUE(m.shouldShowBikeOfferForLevel(7, 1));
    EXPECT_TRUE(m.shouldShowBikeOfferForLevel(7, 1));

    // The counters are kept in the user defaults and read back by a new manager.
    OfferPenguinManager::resetForTests();
    // The totals add up across the finish: 4 failures before it and 2 after make 6, while the
    // streak counts only the last 2.
    EXPECT_EQ(OfferPenguinManager::getInstance().totalTimesFailed(7, 1), 6);
    EXPECT_EQ(OfferPenguinManager::getInstance().consecutiveTimesFailed(7, 1), 2);
    EXPECT_EQ(OfferPenguinManager::getInstance().timesFinished(7, 1), 1);
    EXPECT_EQ(store.object("offerBike_totalTimesFailedLevel").asDict().at("07_01").asInteger(),
              6);

    // The switch off: never.
    RemoteConfig::sharedInstance().useRecommendedPenguinBanner = 0;
    EXPECT_FALSE(OfferPenguinManager::getInstance().shouldShowBikeOfferForLevel(7, 1));
}

// With nothing bought, level 7 names the super penguin and level 8 the kids mode. Buying the magic
// penguin swaps the two answers, though neither level had named it, so the choice depends on the
// whole set of unbought penguins and not just on the one named before.
TEST_F(Offers, ThePenguinOfferNamesTheFirstUnboughtByLevel) {
    OfferPenguinManager& m = OfferPenguinManager::getInstance();
    EXPECT_EQ(m.bikeToOfferForLevel(7, 1), "dedozedezoz.superPenguin");
    EXPECT_EQ(m.bikeToOfferForLevel(8, 1), "dedozedezoz.kidsMode");
    shop->comprouMagicPenguin = true;
    EXPECT_EQ(m.bikeToOfferForLevel(7, 1), "dedozedezoz.kidsMode");
    EXPECT_EQ(m.bikeToOfferForLevel(8, 1), "dedozedezoz.superPenguin");
    shop->comprouSuperPenguin = shop->comprouKidsMode = true;
    EXPECT_EQ(m.bikeToOfferForLevel(7, 1), "");
    RemoteConfig::sharedInstance().useRecommendedPenguinBanner = 1;
    // Nine failures in a row are well past the limit and the switch is on, so the refusal can only
    // come from having no penguin left to offer.
    for (int i = 0; i < 9; ++i) m.failedLevel(7, 1);
    EXPECT_FALSE(m.shouldShowBikeOfferForLevel(7, 1));
}

// Records the callbacks in the order they come, so a test compares the whole sequence and also
// notices a repeated or unexpected call.
struct Delegate : OfferPenguinDelegate {
    std::vector<std::string> chamadas;
    void startedShopTransfer() override { chamadas.push_back("started"); }
    void finishedShopTransferWithSucess() override { chamadas.push_back("success"); }
    void finishedShopTransferWithError() override { chamadas.push_back("error"); }
};

TEST_F(Offers, ThePenguinBannerBuysOnlyItsOwnPenguin) {
    auto pai = std::make_shared<platform::View>(platform::Rect{0, 0, 480, 320});
    // Declared before the offer and so destroyed after it: the offer is given a plain pointer to
    // this object, which has to stay valid as long as the offer may call it.
    Delegate d;
    auto oferta = std::make_shared<OfferPenguinViewController>();
    oferta->addOfferToView(pai.get(), "dedozedezoz.magicPenguin", &d);
    EXPECT_EQ(oferta->view()->superview(), pai.get());
    EXPECT_EQ(oferta->lblBikeName->text(), ShopState::getPenguinName(kPenguinMagic));
    EXPECT_TRUE(enviou("[OFFERBIKE] 01. Impression - dedozedezoz.magicPenguin"));
    loop.advance(0.3);
    // After 0.3 seconds the banner has arrived, with its top edge at the top of the parent.
    EXPECT_FLOAT_EQ(oferta->view()->frame().minY(), 0);

    oferta->buy();
    EXPECT_EQ(oferta->lblTitle->text(), "Processing");
    // An unrelated purchase that ends meanwhile is not the offer's.
    shop->transactionFinishedWithSuccess(true, "dedozedezoz.fishes3");
    // Only the start has been reported: the other product's end, sent while the banner's purchase
    // is pending, must not count as its success.
    EXPECT_EQ(d.chamadas, std::vector<std::string>{"started"});
    loop.advance(2);
    EXPECT_TRUE(shop->comprouMagicPenguin);
    // Buying from the banner also puts the new penguin in use, without a visit to the shop.
    EXPECT_EQ(shop->getCurrentlyUsedPenguin(), kPenguinMagic);
    EXPECT_EQ(d.chamadas, (std::vector<std::string>{"started", "success"}));
    EXPECT_TRUE(enviou("[OFFERBIKE] 04. Finished Purchased - dedozedezoz.magicPenguin"));
    EXPECT_FALSE(shop->isRegistered(oferta.get()));
}

TEST_F(Offers, AFailedBannerPurchaseRemovesTheOfferAtOnce) {
    platform::Store::shared().setAnswer(platform::StoreAnswer::Fail);
    auto pai = std::make_shared<platform::View>(platform::Rect{0, 0, 480, 320});
    Delegate d;
    auto oferta = std::make_shared<OfferPenguinViewController>();
    oferta->addOfferToView(pai.get(), "dedozedezoz.kidsMode", &d);
    oferta->buy();
    loop.advance(2);
    EXPECT_EQ(d.chamadas, (std::vector<std::string>{"started", "error"}));
    // No time passes between the failure's report and this check beyond the wait for the store, so
    // the view is already out of its parent. The failure sends the cancelled event alone, not the
    // one for an offer that was closed.
    EXPECT_EQ(oferta->view()->superview(), nullptr);
    EXPECT_TRUE(enviou("[OFFERBIKE] 05. Purchased Cancelled - dedozedezoz.kidsMode"));
    EXPECT_FALSE(enviou("[OFFERBIKE] 02. Closed Offer - dedozedezoz.kidsMode"));
}

}  // namespace
}  // namespace progtest
