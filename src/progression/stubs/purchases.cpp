// STAND-IN for the shop's purchase engine (the card purchase actions, buyProduct:FromOrigin:
// and the price request), until it lands: each records its call through the shop's stand-in
// purchase calls. Deleted when the real engine is merged.
#include "gamecore/stubs/screen_services.h"
#include "progression/ShopViewController.h"

using gamecore_stubs::ShopEvents;

void ShopViewController::buyProduct(const std::string& productId, int fromOrigin) {
    ShopEvents::buyProduct(productId, fromOrigin);
}
void ShopViewController::requestProductData() { app_stubs::recordCall("shop.requestProductData"); }
void ShopViewController::buy3Fishes() { buyProduct("dedozedezoz.fishes3", 0); }
void ShopViewController::buy15Fishes() { buyProduct("dedozedezoz.fishes15", 0); }
void ShopViewController::buy50Fishes() { buyProduct("dedozedezoz.fishes50", 0); }
void ShopViewController::buySuperPenguin() { buyProduct("dedozedezoz.superPenguin", 0); }
void ShopViewController::buyPenguinGirl() { buyProduct("dedozedezoz.penguinGirl", 0); }
void ShopViewController::buyKidsMode() { buyProduct("dedozedezoz.kidsMode", 0); }
void ShopViewController::buyMagicPenguin() { buyProduct("dedozedezoz.magicPenguin", 0); }
