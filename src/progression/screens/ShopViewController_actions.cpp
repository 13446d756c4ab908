// The shop's card actions (each starts a purchase from the shop screen) and its analytics
// funnel and shop-opened events.
#include <string>

#include "gamecore/game_logic.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/view.h"
#include "progression/screens/ShopViewController.h"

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
    penguinCardAction(kPenguinSuper, comprouSuperPenguin, "dedozedezoz.superPenguin", "superPenguin",
                      "Shop Super Dozivuz - clicou unlock");
}
void ShopViewController::buyPenguinGirl() {
    penguinCardAction(kPenguinGirl, comprouPenguinGirl, "dedozedezoz.penguinGirl", "penguinGirl",
                      "Shop Dozivuz Girl - clicou unlock");
}
void ShopViewController::buyKidsMode() {
    penguinCardAction(kPenguinKidsMode, comprouKidsMode, "dedozedezoz.kidsMode", "kidsMode", "Shop Kids Mode - clicou unlock");
}
void ShopViewController::buyMagicPenguin() {
    penguinCardAction(kPenguinMagic, comprouMagicPenguin, "dedozedezoz.magicPenguin", "magicPenguin",
                      "Shop Magic Dozivuz - clicou unlock");
}
void ShopViewController::buyNoAds() {
    if (comprouNoAds) return;
    cardAction("zadovivuvur.avOde", "noAds", "Shop No Ads - clicou unlock");
}
void ShopViewController::buy3Fishes() { cardAction("dedozedezoz.fishes3", "fishes", "Shop Fishes 3  - clicou unlock"); }
void ShopViewController::buy15Fishes() { cardAction("dedozedezoz.fishes15", "fishes", "Shop Fishes 15 - clicou unlock"); }
void ShopViewController::buy50Fishes() { cardAction("dedozedezoz.fishes50", "fishes", "Shop Fish 50 - clicou unlock"); }
void ShopViewController::buyOneStar() { cardAction("dedozedezoz.star", "stars", "Shop Star 1 - clicou unlock"); }
void ShopViewController::buy5Stars() { cardAction("dedozedezoz.stars5", "stars", "Shop Star 5 - clicou unlock"); }
void ShopViewController::buy30Stars() { cardAction("dedozedezoz.stars30", "stars", "Shop Star 30 - clicou unlock"); }
void ShopViewController::buyLivesSmall() { cardAction("rozidirezid.azuduDezur", "", "Lives Small - clicou Buy"); }
void ShopViewController::buyLivesMedium() { cardAction("dedozedezoz.livesMedium", "", "Lives Medium - clicou Buy"); }
void ShopViewController::buyLivesBig() { cardAction("dedozedezoz.livesBig", "", "Lives Big - clicou Buy"); }

void ShopViewController::tryUnlockItem(const std::string& productId, const std::string& andAchievementGroupId) {
    if (cardViews.count(andAchievementGroupId)) spinnerOn(andAchievementGroupId, tileStripX);
    buyProduct(productId, kShopOriginShopView);
    GameLogic::eventoFlurryE("Shop Pinguim Enfeite - clicou unlock");
}

// --- Analytics ---------------------------------------------------------------------------------------

std::string ShopViewController::textoDoVerbo(int verb) {
    static const char* const kTextos[] = {"clicou", "pagou", "falhou", "mostrou"};
    return verb >= 0 && verb < 4 ? kTextos[verb] : std::to_string(verb);
}

std::string ShopViewController::textoDaOrigem(int origin) {
    static const char* const kTextos[] = {"Shop View",       "Achievements", "Offer Popup",           "Mode Selection",
                                          "Recommended",     "RecommendedInGamePopup", "BonusRound"};
    return origin >= 0 && origin < 7 ? kTextos[origin] : std::to_string(origin);
}

std::string ShopViewController::textoDaFonte(int source) {
    static const char* const kTextos[] = {"First Screen", "World Screen", "Pause",        "Level Cleared",
                                          "Game Over",    "Multiplayer",  "Achievements", "Use it"};
    return source >= 0 && source < 8 ? kTextos[source] : std::to_string(source);
}

void ShopViewController::sendShopEvent(int verb, int fromOrigin, const std::string& forProductId) {
    if (forProductId.empty()) {
        sendShopEvent(verb, fromOrigin);
        return;
    }
    GameLogic::eventoFlurryE(textoDaOrigem(fromOrigin) + ": " + forProductId + ": " + textoDoVerbo(verb));
}

void ShopViewController::sendShopEvent(int verb, int fromOrigin) {
    GameLogic::eventoFlurryE(textoDaOrigem(fromOrigin) + ": " + textoDoVerbo(verb));
}

void ShopViewController::sendShopDisplayEvent(int source) { GameLogic::eventoFlurryE("Open Shop: " + textoDaFonte(source)); }
