// ShopProducts: the one table of the products the store sells the game, a row each: its ids,
// what it grants when paid or restored (an outfit or play mode put in use, a bought flag, fish,
// bonus stars or lives, the money-spent score, the "pagou" event), an outfit's or mode's name,
// pictures and flags, a world's number, an outfit's achievement group, whether the shop asks the
// store for its price, where it shows on the shop screen (the layout's names of its card's views
// and actions, which the screen binds) and what the shop's offers after levels say of it (the
// alert's and the pop-up's texts and the pop-up's picture). The discount tiers of the three
// penguins the bonus round sells cheaper, the worlds by number, the outfits by type or achievement
// group, the ids whose prices the shop asks for, the offered products and which products add fish
// or lives are read from it. Every other file names a product through the constants here.
// Main thread only (a constant table).
// Depends on: ShopState (its flags and counters), PenguinType.
#pragma once
#include <string>
#include <vector>

#include "progression/PenguinType.h"

class ShopState;

namespace ShopProducts {

// The play modes and penguins of the shop's four cards, each with its two discounted tiers.
inline constexpr const char* kSuperPenguin = "dedozedezoz.superPenguin";
inline constexpr const char* kSuperPenguin40off = "dedozedezoz.superPenguin40off";
inline constexpr const char* kSuperPenguin50off = "dedozedezoz.superPenguin50off";
inline constexpr const char* kPenguinette = "dedozedezoz.penguinGirl";
inline constexpr const char* kKidsMode = "dedozedezoz.kidsMode";
inline constexpr const char* kKidsMode40off = "dedozedezoz.kidsMode40off";
inline constexpr const char* kKidsMode50off = "dedozedezoz.kidsMode50off";
inline constexpr const char* kMagicPenguin = "dedozedezoz.magicPenguin";
inline constexpr const char* kMagicPenguin40off = "dedozedezoz.magicPenguin40off";
inline constexpr const char* kMagicPenguin50off = "dedozedezoz.magicPenguin50off";
// No ads (and the id whose price the shop asks for beside it, which nothing buys).
inline constexpr const char* kNoAds = "zadovivuvur.avOde";
inline constexpr const char* kNoAdsPriceAsked = "dedozedezoz.noAds";
// Fish, bonus stars and lives.
inline constexpr const char* kFishes3 = "dedozedezoz.fishes3";
inline constexpr const char* kFishes15 = "dedozedezoz.fishes15";
inline constexpr const char* kFishes50 = "dedozedezoz.fishes50";
inline constexpr const char* kStar = "dedozedezoz.star";
inline constexpr const char* kStars5 = "dedozedezoz.stars5";
inline constexpr const char* kStars30 = "dedozedezoz.stars30";
inline constexpr const char* kLivesSmall = "rozidirezid.azuduDezur";
inline constexpr const char* kLivesMedium = "dedozedezoz.livesMedium";
inline constexpr const char* kLivesBig = "dedozedezoz.livesBig";
// Worlds 2 to 6.
inline constexpr const char* kSahara = "dedozedezoz.sahara";
inline constexpr const char* kBrazil = "dedozedezoz.brazil";
inline constexpr const char* kRainbow = "dedozedezoz.rainbow";
inline constexpr const char* kHawaii = "dedozedezoz.hawaii";
inline constexpr const char* kFlyingMountains = "dedozedezoz.flyingmountains";
// The outfits won with achievement groups (types 5 to 13), which the store sells too.
inline constexpr const char* kSoldierPenguin = "dedozedezoz.soldierPenguin";
inline constexpr const char* kNinjaPenguin = "dedozedezoz.ninjaPenguin";
inline constexpr const char* kGreaserPenguin = "dedozedezoz.greaserPenguin";
inline constexpr const char* kZombiePenguin = "dedozedezoz.zombiePenguin";
inline constexpr const char* kPunkPenguin = "dedozedezoz.punkPenguin";
inline constexpr const char* kVikingPenguin = "dedozedezoz.vikingPenguin";
inline constexpr const char* kFirefighterPenguin = "dedozedezoz.firefighterPenguin";
inline constexpr const char* kBearSuit = "dedozedezoz.bearSuit";
inline constexpr const char* kSpacemanPenguin = "dedozedezoz.spacemanPenguin";

// Where a product shows on the shop screen, by the names its layout gives its views and actions
// (plain names: the screen binds them). Fields left empty: the product has no such part.
struct ShopCard {
    const char* name = nullptr;         // the card the spinner centres on during its purchase
    const char* view = nullptr;         // that card's view
    const char* pictureView = nullptr;  // a penguin card's picture
    const char* buyButton = nullptr;    // a penguin card's buy button, hidden once bought
    const char* priceLabel = nullptr;   // the label that shows its price
    const char* useSwitch = nullptr;    // a penguin card's use switch, shown once bought
    const char* useAction = nullptr;    // an outfit's action that puts it in use
    const char* buyEvent = nullptr;     // the event its buy button sends
};

// What the shop's offers after levels say of a product: an alert, or the game's own pop-up when
// the remote switch asks for it. Only the products the offers name have one.
struct Offer {
    const char* alertTitle = nullptr;
    const char* alertMessage = nullptr;
    const char* popUpTitle = nullptr;
    const char* popUpMessage = nullptr;
    const char* popUpPicture = nullptr;  // a penguin's picture; a fish offer shows the pop-up's own fish
};

// One row of the table. A product with discounted tiers grants the same under each of its ids.
struct Product {
    const char* id;
    const char* id40off = nullptr;  // the bonus round's tiers, for the three penguins it sells
    const char* id50off = nullptr;
    bool priceAsked = false;        // its prices (every tier) are asked for at start

    // --- What it grants -----------------------------------------------------------------------
    PenguinType type = kPenguinClassic;    // an outfit or mode (1-13): bought and put in use
    bool ShopState::*bought = nullptr;     // its bought flag (an outfit or mode, a world, no-ads)
    bool ShopState::*inUse = nullptr;      // an outfit's or mode's use flag
    int ShopState::*counter = nullptr;     // fish, bonus stars or lives
    int amount = 0;
    int spent = 0;                         // added to the money-spent score
    const char* paidEvent = "";            // the "pagou" event; "%@" is the product id
    int world = 0;                         // the world (2 to 6) it opens
    const char* group = nullptr;           // an outfit's achievement group

    // --- How it shows -------------------------------------------------------------------------
    const char* title = nullptr;                      // an outfit's or mode's name
    const char* picture = nullptr;                    // an outfit's or mode's card picture
    const char* lockedPicture = nullptr;              // an outfit's picture while it is locked
    const char* pictureWithoutMultiplayer = nullptr;  // a penguin card's older picture
    ShopCard card{};
    Offer offer{};

    bool sells(const std::string& productId) const;
};

// Every product, in the table's order: the four cards, no-ads, fish, stars, lives, the worlds,
// then the outfits (types 5 to 13 in order).
const std::vector<Product>& table();
// The row that sells `productId` (any tier), or nullptr.
const Product* find(const std::string& productId);
// The row of an outfit or mode (1-13), or nullptr.
const Product* ofType(PenguinType type);
// The outfit an achievement group unlocks (5 to 13); 0 for a group without an outfit.
PenguinType typeOfGroup(const std::string& groupId);
// The bought flag a lasting product sets (an outfit or mode, a world, no-ads) in `shop`; nullptr
// for fish, stars, lives and unknown ids.
bool* boughtFlag(ShopState& shop, const std::string& productId);
// Fish, stars and lives: used up, never restored.
bool isConsumable(const std::string& productId);
// Whether `productId` adds to `counter` (fish, bonus stars or lives).
bool adds(const std::string& productId, int ShopState::*counter);
// The row the shop's offers after levels make under `productId` (its first id, never a discounted
// tier), or nullptr for a product they never offer.
const Product* offered(const std::string& productId);
// World 2 to 6's row; nullptr for any other number.
const Product* ofWorld(int number);
// World 2 to 6's product; nullptr for any other number.
const char* world(int number);
// The ids whose prices the shop asks the store for, then the outfits' (by achievement group id).
const std::vector<std::string>& pricesAsked();
// The penguins the bonus round sells at a discount, in its slots' order: kids mode, magic, super.
const std::vector<const Product*>& discounted();

}  // namespace ShopProducts
