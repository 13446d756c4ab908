// The shop's card actions (each starts a purchase from the shop screen) and its spinner.
#include <string>

#include "gamecore/game_logic.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/view.h"
#include "progression/screens/ShopViewController.h"
#include "progression/ShopProducts.h"

// --- Spinner ---------------------------------------------------------------------------------------

void ShopViewController::centerAcitvityIndicator(platform::View* inView, float withXAxisOffset) {
    if (activityIndicator == nullptr || inView == nullptr) return;
    const platform::Point c = inView->center();
    activityIndicator->setCenter({c.x + withXAxisOffset, c.y});
}

void ShopViewController::spinnerOn(const std::string& card, float offset) {
    if (activityIndicator == nullptr) return;
    auto it = cardViews.find(card);
    if (it != cardViews.end() && it->second != nullptr) {
        // The card's parent moves the card along the strip.
        const float x = it->second->superview() ? it->second->superview()->frame().origin.x : 0;
        centerAcitvityIndicator(it->second, offset != 0 ? offset : x);
    }
    activityIndicator->startAnimating();
}

void ShopViewController::stopActivityIndicator() {
    if (activityIndicator != nullptr) activityIndicator->stopAnimating();
}

// --- Card actions ------------------------------------------------------------------------------------

void ShopViewController::cardAction(const std::string& productId, const std::string& card, const std::string& event) {
    if (!card.empty()) spinnerOn(card);
    buyProduct(productId, kShopOriginShopView);
    GameLogic::eventoFlurryE(event);
}

void ShopViewController::aplicaCartaoComprado(PenguinType tipo) {
    if (aplicaChaveDoCartao(tipo)) return;
    if (getCurrentlyUsedPenguin() == tipo) notUseItem(tipo);
    else useItem(tipo);
    update();
}

void ShopViewController::penguinCardAction(PenguinType tipo, bool comprado, const std::string& productId,
                                           const std::string& card, const std::string& event) {
    if (comprado) {
        aplicaCartaoComprado(tipo);
        return;
    }
    cardAction(productId, card, event);
}

void ShopViewController::buySuperPenguin() {
    penguinCardAction(kPenguinSuper, comprouSuperPenguin, ShopProducts::kSuperPenguin, "superPenguin",
                      "Shop Super Dozivuz - clicou unlock");
}
void ShopViewController::buyPenguinGirl() {
    penguinCardAction(kPenguinGirl, comprouPenguinGirl, ShopProducts::kPenguinette, "penguinGirl",
                      "Shop Dozivuz Girl - clicou unlock");
}
void ShopViewController::buyKidsMode() {
    penguinCardAction(kPenguinKidsMode, comprouKidsMode, ShopProducts::kKidsMode, "kidsMode", "Shop Kids Mode - clicou unlock");
}
void ShopViewController::buyMagicPenguin() {
    penguinCardAction(kPenguinMagic, comprouMagicPenguin, ShopProducts::kMagicPenguin, "magicPenguin",
                      "Shop Magic Dozivuz - clicou unlock");
}
void ShopViewController::buyNoAds() {
    if (comprouNoAds) return;
    cardAction(ShopProducts::kNoAds, "noAds", "Shop No Ads - clicou unlock");
}
void ShopViewController::buy3Fishes() { cardAction(ShopProducts::kFishes3, "fishes", "Shop Fishes 3  - clicou unlock"); }
void ShopViewController::buy15Fishes() { cardAction(ShopProducts::kFishes15, "fishes", "Shop Fishes 15 - clicou unlock"); }
void ShopViewController::buy50Fishes() { cardAction(ShopProducts::kFishes50, "fishes", "Shop Fish 50 - clicou unlock"); }
void ShopViewController::buyOneStar() { cardAction(ShopProducts::kStar, "stars", "Shop Star 1 - clicou unlock"); }
void ShopViewController::buy5Stars() { cardAction(ShopProducts::kStars5, "stars", "Shop Star 5 - clicou unlock"); }
void ShopViewController::buy30Stars() { cardAction(ShopProducts::kStars30, "stars", "Shop Star 30 - clicou unlock"); }
void ShopViewController::buyLivesSmall() { cardAction(ShopProducts::kLivesSmall, "", "Lives Small - clicou Buy"); }
void ShopViewController::buyLivesMedium() { cardAction(ShopProducts::kLivesMedium, "", "Lives Medium - clicou Buy"); }
void ShopViewController::buyLivesBig() { cardAction(ShopProducts::kLivesBig, "", "Lives Big - clicou Buy"); }

void ShopViewController::tryUnlockItem(const std::string& productId, const std::string& andAchievementGroupId) {
    if (cardViews.count(andAchievementGroupId)) spinnerOn(andAchievementGroupId, tileStripX);
    buyProduct(productId, kShopOriginShopView);
    GameLogic::eventoFlurryE("Shop Pinguim Enfeite - clicou unlock");
}
