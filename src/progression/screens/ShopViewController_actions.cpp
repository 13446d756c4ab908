// The shop's card actions (each starts a purchase from the shop screen, as its product's row in
// ShopProducts says) and its spinner.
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

// Works out where the spinner goes: an offset of 0 counts as none given, so the x of the card's
// parent is used. A card centred at x 100 in a parent at x 400 gets its spinner at x 500.
void ShopViewController::spinnerOn(const std::string& card, float offset) {
    if (activityIndicator == nullptr) return;
    auto it = cardViews.find(card);
    if (it != cardViews.end() && it->second != nullptr) {
        // The card's parent moves the card along the strip.
        const float x = it->second->superview() ? it->second->superview()->frame().origin.x : 0;
        centerAcitvityIndicator(it->second, offset != 0 ? offset : x);
    }
    // Runs even when the card is unknown or null; the spinner then turns wherever it was last
    // placed.
    activityIndicator->startAnimating();
}

void ShopViewController::stopActivityIndicator() {
    if (activityIndicator != nullptr) activityIndicator->stopAnimating();
}

// --- Card actions ------------------------------------------------------------------------------------

void ShopViewController::buyFromCard(const char* productId) {
    // The result is dereferenced unchecked, so productId must have a row in ShopProducts.
    const ShopProducts::Product& product = *ShopProducts::find(productId);
    // The type is tested first: a kPenguinClassic row goes on to the purchase without its bought
    // flag being read.
    if (product.type != kPenguinClassic && this->*(product.bought)) {
        applyBoughtCard(product.type);
        return;
    }
    // Started before buyProduct, so that a stop arriving during that call is not undone by a later
    // start.
    if (product.card.name) spinnerOn(product.card.name);
    buyProduct(product.id, kShopOriginShopView);
    GameLogic::eventoFlurryE(product.card.buyEvent);
}

// Without a switch on the screen the card acts as a toggle: an outfit in use is taken off, another
// is put on.
void ShopViewController::applyBoughtCard(PenguinType type) {
    if (applyCardSwitch(type)) return;
    if (getCurrentlyUsedPenguin() == type) notUseItem(type);
    else useItem(type);
    // Needed for the take-off path, since notUseItem does not refresh the screen as useItem does.
    update();
}

void ShopViewController::buySuperPenguin() { buyFromCard(ShopProducts::kSuperPenguin); }
void ShopViewController::buyPenguinGirl() { buyFromCard(ShopProducts::kPenguinette); }
void ShopViewController::buyKidsMode() { buyFromCard(ShopProducts::kKidsMode); }
void ShopViewController::buyMagicPenguin() { buyFromCard(ShopProducts::kMagicPenguin); }
void ShopViewController::buyNoAds() {
    // Once bought, a press ends here, with no spinner, purchase or event.
    if (comprouNoAds) return;
    buyFromCard(ShopProducts::kNoAds);
}
void ShopViewController::buy3Fishes() { buyFromCard(ShopProducts::kFishes3); }
void ShopViewController::buy15Fishes() { buyFromCard(ShopProducts::kFishes15); }
void ShopViewController::buy50Fishes() { buyFromCard(ShopProducts::kFishes50); }
void ShopViewController::buyOneStar() { buyFromCard(ShopProducts::kStar); }
void ShopViewController::buy5Stars() { buyFromCard(ShopProducts::kStars5); }
void ShopViewController::buy30Stars() { buyFromCard(ShopProducts::kStars30); }
void ShopViewController::buyLivesSmall() { buyFromCard(ShopProducts::kLivesSmall); }
void ShopViewController::buyLivesMedium() { buyFromCard(ShopProducts::kLivesMedium); }
void ShopViewController::buyLivesBig() { buyFromCard(ShopProducts::kLivesBig); }

void ShopViewController::tryUnlockItem(const std::string& productId, const std::string& andAchievementGroupId) {
    // spinnerOn would spin even for a group without a tile, hence the check; the purchase starts
    // either way.
    if (cardViews.count(andAchievementGroupId)) spinnerOn(andAchievementGroupId, tileStripX);
    buyProduct(productId, kShopOriginShopView);
    GameLogic::eventoFlurryE("Shop Pinguim Enfeite - clicou unlock");
}
