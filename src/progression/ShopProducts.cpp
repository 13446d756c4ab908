/*
 * Builds the product table once and answers the shop's questions by walking it from the first row.
 * Questions about an id mostly go through find, which accepts discounted ids too, and what the
 * product grants is then read from the row's pointers to ShopState members, with the caller
 * supplying the ShopState itself. Lookups by type, group, world or offer scan the rows directly. A
 * field that a row leaves out stays null or zero, and the lookups rely on that to tell one kind of
 * product from another. Row pointers handed out stay valid because the table is never changed or
 * freed.
 */
#include "progression/ShopProducts.h"

#include <algorithm>
#include <utility>

#include "progression/ShopState.h"

namespace ShopProducts {

// A row without discounted tiers has null there, and comparing a std::string with a null pointer
// is undefined, so each tier is tested before it is compared. For the super penguin all three ids
// match; for Penguinette only the first can.
bool Product::sells(const std::string& productId) const {
    return productId == id || (id40off && productId == id40off) || (id50off && productId == id50off);
}

// Each row fills either bought, for something kept, or counter with amount, for something used up,
// and no row fills both. A new row must keep to that, since boughtFlag and isConsumable tell the
// two kinds apart by these pointers. The lookups return the first match, so ids, types, groups and
// world numbers must not repeat between rows. The named fields of a row must follow the order in
// which Product declares them, or the code does not compile.
const std::vector<Product>& table() {
    using S = ShopState;
    // The worlds and the outfits send one event, with their ids.
    constexpr const char* kPaidWithId = "Shop %@ - pagou - pagou";
    // Allocated on the first call and deliberately never deleted, so code that still holds a row
    // while the program shuts down does not meet a destroyed vector. Initialising a local static
    // happens once, even if several callers arrive together.
    static const auto* t = new std::vector<Product>{
        // The four penguin cards.
        {.id = kSuperPenguin, .id40off = kSuperPenguin40off, .id50off = kSuperPenguin50off, .priceAsked = true,
         .type = kPenguinSuper, .bought = &S::comprouSuperPenguin, .inUse = &S::useSuperPenguin, .spent = 5,
         .paidEvent = "Shop Super Dozivuz - pagou", .title = "Super Dozivuz", .picture = "shop_super.png",
         .pictureWithoutMultiplayer = "shop_s_p_old.png",
         .card = {.name = "superPenguin", .view = "superPenguinView", .pictureView = "superPenguinImageView",
                  .buyButton = "superPenguinButton", .priceLabel = "superPenguinLabel",
                  .useSwitch = "superPenguinSwitch", .buyEvent = "Shop Super Dozivuz - clicou unlock"},
         .offer = {.alertTitle = "Unlock Super Dozivuz!",
                   .alertMessage = "Do you want to fly higher faster and have more control?\n "
                                   "Unlock the Super Dozivuz!",
                   .popUpTitle = "Super Dozivuz",
                   .popUpMessage = "Do you want to fly higher faster and have more control?",
                   .popUpPicture = "offer_super.png"}},
        {.id = kPenguinette, .priceAsked = true, .type = kPenguinGirl, .bought = &S::comprouPenguinGirl,
         .inUse = &S::usePenguinGirl, .spent = 2, .paidEvent = "Shop Dozivuz Girl - pagou", .title = "Penguinette",
         .picture = "shop_penguinette.png", .pictureWithoutMultiplayer = "shop_girl_old.png",
         .card = {.name = "penguinGirl", .view = "penguinGirlView", .pictureView = "penguinGirlImageView",
                  .buyButton = "penguinGirlButton", .priceLabel = "penguinGirlLabel",
                  .useSwitch = "penguinGirlSwitch", .buyEvent = "Shop Dozivuz Girl - clicou unlock"},
         .offer = {.alertTitle = "Unlock Penguinette!",
                   .alertMessage = "Do you want to be able to control a cute Dozivuz Girl?\n "
                                   "Unlock Penguinette!",
                   .popUpTitle = "Penguinette",
                   .popUpMessage = "Do you want to be able to control a cute Dozivuz Girl?",
                   .popUpPicture = "offer_pinguinette.png"}},
        {.id = kKidsMode, .id40off = kKidsMode40off, .id50off = kKidsMode50off, .priceAsked = true,
         .type = kPenguinKidsMode, .bought = &S::comprouKidsMode, .inUse = &S::useKidsMode, .spent = 10,
         .paidEvent = "Shop Kids Mode - pagou", .title = "Kids Mode", .picture = "shop_kids.png",
         .card = {.name = "kidsMode", .view = "kidsModeView", .buyButton = "kidsModeButton",
                  .priceLabel = "kidsModeLabel", .useSwitch = "kidsModeSwitch",
                  .buyEvent = "Shop Kids Mode - clicou unlock"},
         .offer = {.alertTitle = "Unlock Kids Mode!",
                   .alertMessage = "Get rid of the bear and make flying easier.\n Unlock the Kids Mode!",
                   .popUpTitle = "Kids Mode", .popUpMessage = "Get rid of the bear and make flying easier.",
                   .popUpPicture = "offer_kids.png"}},
        {.id = kMagicPenguin, .id40off = kMagicPenguin40off, .id50off = kMagicPenguin50off, .priceAsked = true,
         .type = kPenguinMagic, .bought = &S::comprouMagicPenguin, .inUse = &S::useMagicPenguin, .spent = 10,
         .paidEvent = "Shop Magic Dozivuz - pagou", .title = "Magic Dozivuz", .picture = "shop_magic.png",
         .pictureWithoutMultiplayer = "shop_magic_old.png",
         .card = {.name = "magicPenguin", .view = "magicPenguinView", .pictureView = "magicPenguinImageView",
                  .buyButton = "magicPenguinButton", .priceLabel = "magicPenguinLabel",
                  .useSwitch = "magicPenguinSwitch", .buyEvent = "Shop Magic Dozivuz - clicou unlock"},
         .offer = {.alertTitle = "Unlock Magic Dozivuz!",
                   .alertMessage = "Teleport uphill and get a magic boost for every perfect slide.\n "
                                   "Unlock the Magic Dozivuz!",
                   .popUpTitle = "Magic Dozivuz",
                   .popUpMessage = "Teleport uphill and get a magic boost for every perfect slide.",
                   .popUpPicture = "offer_magic.png"}},
        // No ads.
        {.id = kNoAds, .bought = &S::comprouNoAds, .spent = 1, .paidEvent = "Shop No Ads - pagou",
         .card = {.name = "noAds", .view = "noAdsView", .buyEvent = "Shop No Ads - clicou unlock"}},
        // Fish, stars and lives.
        {.id = kFishes3, .priceAsked = true, .counter = &S::estoqueDePeixes, .amount = 3, .spent = 1,
         .paidEvent = "Shop Fishes 3 - pagou - pagou",
         .card = {.name = "fishes", .view = "superFishView", .priceLabel = "fishes3PriceLabel",
                  .buyEvent = "Shop Fishes 3  - clicou unlock"},
         .offer = {.alertTitle = "You ran out of fish!",
                   .alertMessage = "Seems like you could use some fishes to give your penguin 3 super boosts "
                                   "whenever you need it. ",
                   .popUpTitle = "Get Some Fishes!",
                   .popUpMessage = "Seems like you could use some fishes to give your penguin 3 super boosts "
                                   "whenever you need it."}},
        {.id = kFishes15, .priceAsked = true, .counter = &S::estoqueDePeixes, .amount = 15, .spent = 3,
         .paidEvent = "Shop Fishes 15 - pagou - pagou",
         .card = {.name = "fishes", .view = "superFishView", .priceLabel = "fishes15PriceLabel",
                  .buyEvent = "Shop Fishes 15 - clicou unlock"},
         .offer = {.alertTitle = "Get Some Fishes!",
                   .alertMessage = "Seems like you could use some fishes to give your penguin 15 super boosts "
                                   "whenever you need it. ",
                   .popUpTitle = "Get Some Fishes!",
                   .popUpMessage = "Seems like you could use some fishes to give your penguin 15 super boosts "
                                   "whenever you need it."}},
        {.id = kFishes50, .priceAsked = true, .counter = &S::estoqueDePeixes, .amount = 50, .spent = 10,
         .paidEvent = "Shop Fishes 50 - pagou - pagou",
         .card = {.name = "fishes", .view = "superFishView", .priceLabel = "fishes50PriceLabel",
                  .buyEvent = "Shop Fish 50 - clicou unlock"},
         .offer = {.alertTitle = "Get 50 Super Fishes!",
                   .alertMessage = "Seems like you could use some fishes to give your penguin 50 super boosts "
                                   "whenever you need it. ",
                   .popUpTitle = "Get Some Fishes!",
                   .popUpMessage = "Seems like you could use some fishes to give your penguin 50 super boosts "
                                   "whenever you need it."}},
        {.id = kStar, .priceAsked = true, .counter = &S::estrelasBonus, .amount = 1, .spent = 1,
         .paidEvent = "Shop Star 1 - pagou - pagou",
         .card = {.name = "stars", .view = "starView", .priceLabel = "starPriceLabel",
                  .buyEvent = "Shop Star 1 - clicou unlock"}},
        {.id = kStars5, .priceAsked = true, .counter = &S::estrelasBonus, .amount = 5, .spent = 3,
         .paidEvent = "Shop Star 5 - pagou - pagou",
         .card = {.name = "stars", .view = "starView", .priceLabel = "stars5PriceLabel",
                  .buyEvent = "Shop Star 5 - clicou unlock"}},
        {.id = kStars30, .priceAsked = true, .counter = &S::estrelasBonus, .amount = 30, .spent = 10,
         .paidEvent = "Shop Star 30 - pagou - pagou",
         .card = {.name = "stars", .view = "starView", .priceLabel = "stars30PriceLabel",
                  .buyEvent = "Shop Star 30 - clicou unlock"}},
        {.id = kLivesSmall, .counter = &S::livesRemaining, .amount = 1, .spent = 1,
         .paidEvent = "Lives Small - pagou - pagou", .card = {.buyEvent = "Lives Small - clicou Buy"}},
        {.id = kLivesMedium, .counter = &S::livesRemaining, .amount = 3, .spent = 3,
         .paidEvent = "Lives Medium - pagou - pagou", .card = {.buyEvent = "Lives Medium - clicou Buy"}},
        {.id = kLivesBig, .counter = &S::livesRemaining, .amount = 10, .spent = 10,
         .paidEvent = "Lives Big - pagou - pagou", .card = {.buyEvent = "Lives Big - clicou Buy"}},
        // Worlds 2 to 6.
        {.id = kSahara, .bought = &S::comprouSahara, .spent = 1, .paidEvent = kPaidWithId, .world = 2},
        {.id = kBrazil, .bought = &S::comprouBrazil, .spent = 1, .paidEvent = kPaidWithId, .world = 3},
        {.id = kRainbow, .bought = &S::comprouRainbow, .spent = 1, .paidEvent = kPaidWithId, .world = 4},
        {.id = kHawaii, .bought = &S::comprouHawaii, .spent = 1, .paidEvent = kPaidWithId, .world = 5},
        {.id = kFlyingMountains, .bought = &S::comprouFlyingMountains, .spent = 1,
         .paidEvent = kPaidWithId, .world = 6},
        // The outfits, in the order of their cards: Easy, Retro, Bronze, Ninja, CreateGame, Police,
        // Silver, BeatOthers, Ghost are types 5 to 13.
        {.id = kSoldierPenguin, .type = kPenguinSoldier, .bought = &S::comprouSoldierPenguin,
         .inUse = &S::useSoldierPenguin, .paidEvent = kPaidWithId, .group = "kAchivGroupEasyBike",
         .title = "Soldier Dozivuz", .picture = "shop_soldado.png", .lockedPicture = "shop_soldado_escuro.png",
         .card = {.useAction = "toggleSoldierPenguinSwitch"}},
        {.id = kNinjaPenguin, .type = kPenguinNinja, .bought = &S::comprouNinjaPenguin, .inUse = &S::useNinjaPenguin,
         .paidEvent = kPaidWithId, .group = "kAchivGroupRetroBike", .title = "Ninja Dozivuz",
         .picture = "shop_ninja.png", .lockedPicture = "shop_ninja_escuro.png",
         .card = {.useAction = "toggleNinjaPenguinSwitch"}},
        {.id = kGreaserPenguin, .type = kPenguinGreaser, .bought = &S::comprouGreaserPenguin,
         .inUse = &S::useGreaserPenguin, .paidEvent = kPaidWithId, .group = "kAchivGroupBronzeBike",
         .title = "Quiffo Dozivuz", .picture = "shop_quiffo.png", .lockedPicture = "shop_quiffo_escuro.png",
         .card = {.useAction = "toggleGreaserPenguinSwitch"}},
        {.id = kZombiePenguin, .type = kPenguinZombie, .bought = &S::comprouZombiePenguin,
         .inUse = &S::useZombiePenguin, .paidEvent = kPaidWithId, .group = "kAchivGroupNinjaBike",
         .title = "Zombie Dozivuz", .picture = "shop_zumbi.png", .lockedPicture = "shop_zumbi_escuro.png",
         .card = {.useAction = "toggleZombiePenguinSwitch"}},
        {.id = kPunkPenguin, .type = kPenguinPunk, .bought = &S::comprouPunkPenguin, .inUse = &S::usePunkPenguin,
         .paidEvent = kPaidWithId, .group = "kAchivGroupCreateGameBike", .title = "Punk Dozivuz",
         .picture = "shop_punk.png", .lockedPicture = "shop_punk_escuro.png",
         .card = {.useAction = "togglePunkPenguinSwitch"}},
        {.id = kVikingPenguin, .type = kPenguinViking, .bought = &S::comprouVikingPenguin,
         .inUse = &S::useVikingPenguin, .paidEvent = kPaidWithId, .group = "kAchivGroupPoliceBike",
         .title = "Viking Dozivuz", .picture = "shop_barbaro.png", .lockedPicture = "shop_barbaro_escuro.png",
         .card = {.useAction = "toggleVikingPenguinSwitch"}},
        {.id = kFirefighterPenguin, .type = kPenguinFirefighter, .bought = &S::comprouFirefighterPenguin,
         .inUse = &S::useFirefighterPenguin, .paidEvent = kPaidWithId, .group = "kAchivGroupSilverBike",
         .title = "Firefighter Dozivuz", .picture = "shop_bombeiro.png", .lockedPicture = "shop_bombeiro_escuro.png",
         .card = {.useAction = "toggleFiremanPenguinSwitch"}},
        {.id = kBearSuit, .type = kPenguinBearSuit, .bought = &S::comprouBearSuitPenguin,
         .inUse = &S::useBearSuitPenguin, .paidEvent = kPaidWithId, .group = "kAchivGroupBeatOthersBike",
         .title = "Bear Suit", .picture = "shop_bear.png", .lockedPicture = "shop_bear_escuro.png",
         .card = {.useAction = "toggleBearSuitPenguinSwitch"}},
        {.id = kSpacemanPenguin, .type = kPenguinSpaceman, .bought = &S::comprouSpacemanPenguin,
         .inUse = &S::useSpacemanPenguin, .paidEvent = kPaidWithId, .group = "kAchivGroupGhostBike",
         .title = "Space Dozivuz", .picture = "shop_space.png", .lockedPicture = "shop_space_escuro.png",
         .card = {.useAction = "toggleSpacemanPenguinSwitch"}},
    };
    return *t;
}

// Any tier leads to the same row, so kKidsMode40off returns the kids mode row, whose id is the
// full-price one. A caller that needs to know which tier was paid must keep the productId it
// passed in. kNoAdsPriceAsked belongs to no row and gives nullptr.
const Product* find(const std::string& productId) {
    for (const Product& p : table())
        if (p.sells(productId)) return &p;
    return nullptr;
}

const Product* ofType(PenguinType type) {
    // Fish, stars, lives, worlds and no-ads leave their type at kPenguinClassic. Without this test
    // a search for the classic penguin would return the no-ads row, the first one with that
    // default.
    if (type == kPenguinClassic) return nullptr;
    for (const Product& p : table())
        if (p.type == type) return &p;
    return nullptr;
}

// The null test skips the rows that have no group, which could not be compared with a string. The
// fallback fits ofType: an unknown group gives kPenguinClassic here, and ofType turns that into
// nullptr.
PenguinType typeOfGroup(const std::string& groupId) {
    for (const Product& p : table())
        if (p.group && groupId == p.group) return p.type;
    return kPenguinClassic;
}

// The row holds only which member to use, and the address is formed on the ShopState passed in.
// For kSuperPenguin50off the result is the address of shop.comprouSuperPenguin, the same flag as
// for the full-price id. The pointer is good only as long as that ShopState lives, and callers
// must test it for null before writing.
bool* boughtFlag(ShopState& shop, const std::string& productId) {
    const Product* p = find(productId);
    return p != nullptr && p->bought != nullptr ? &(shop.*(p->bought)) : nullptr;
}

// An unknown id gives false, just as a lasting product does, so false alone does not prove that
// the store sells the id.
bool isConsumable(const std::string& productId) {
    const Product* p = find(productId);
    return p != nullptr && p->counter != nullptr;
}

bool adds(const std::string& productId, int ShopState::*counter) {
    const Product* p = find(productId);
    // The counter must be set as well as equal. If a caller passed a null counter, a plain
    // comparison would match every product that has none, such as a world. With kFishes15, the
    // member estoqueDePeixes gives true and livesRemaining gives false.
    return p != nullptr && p->counter != nullptr && p->counter == counter;
}

// Compares with the row's first id directly instead of calling find, because find would accept the
// discounted tiers too. kMagicPenguin gives its row, while kMagicPenguin40off matches nothing and
// gives nullptr.
const Product* offered(const std::string& productId) {
    // The alert title marks whether a product has an offer. kStar is found but has no title, so
    // the search ends there with nullptr. An offer added to a row without an alert title would
    // never be returned.
    for (const Product& p : table())
        if (productId == p.id) return p.offer.alertTitle != nullptr ? &p : nullptr;
    return nullptr;
}

const Product* ofWorld(int number) {
    // Rows that open no world keep the number 0, so without this test asking for world 0 would
    // return the first row of the table, the super penguin. Number 1 needs no test, since no row
    // carries it.
    if (number == 0) return nullptr;
    for (const Product& p : table())
        if (p.world == number) return &p;
    return nullptr;
}

// Gives the id as a pointer to one of the constant strings, so the caller must not free it and
// must test it for null before making a std::string of it.
const char* world(int number) {
    const Product* p = ofWorld(number);
    return p != nullptr ? p->id : nullptr;
}

// Built on the first call and then kept, so later calls return the same list in the same order.
// With the present table it holds 26 ids: 10 for the four cards with their tiers, 1 for no-ads, 3
// for fish, 3 for stars and 9 for the outfits. Lives and worlds are left out because their rows do
// not set priceAsked.
const std::vector<std::string>& pricesAsked() {
    static const auto* ids = [] {
        auto* lista = new std::vector<std::string>();
        for (const Product& p : table()) {
            // The no-ads row does not set priceAsked, so it is let in by its id. It adds
            // kNoAdsPriceAsked in place of kNoAds, and a price that comes back for it has to be
            // looked up under that other id.
            if (!p.priceAsked && !p.sells(kNoAds)) continue;
            // No-ads' price is asked under an id of its own.
            lista->push_back(p.sells(kNoAds) ? kNoAdsPriceAsked : p.id);
            // Each tier follows its full price, so the super penguin gives its plain, 40off and
            // 50off ids in a row. Penguinette has no tiers and adds a single id.
            if (p.id40off) lista->push_back(p.id40off);
            if (p.id50off) lista->push_back(p.id50off);
        }
        // The outfit tiles show their prices too, asked in the order of their groups' ids.
        std::vector<std::pair<std::string, std::string>> outfits;
        for (const Product& p : table())
            if (p.group) outfits.emplace_back(p.group, p.id);
        // Pairs sort by their first part, the group id, so this order differs from the table's:
        // the BeatOthers group puts the bear suit first and the Silver group puts the firefighter
        // last.
        std::sort(outfits.begin(), outfits.end());
        // Skips an id that the first loop has already added. No outfit row sets priceAsked now, so
        // all nine are added here; if one did, its price would still be asked only once.
        for (const auto& [group, id] : outfits)
            if (std::find(lista->begin(), lista->end(), id) == lista->end()) lista->push_back(id);
        return lista;
    }();
    return *ids;
}

// The order is written out by hand because it differs from the table's, where the super penguin
// comes before kids mode and magic. The entries point into the table's own rows, so nothing is
// copied. Each of the three types has a row with both discounted ids, so no entry is null; a type
// added here needs such a row as well.
const std::vector<const Product*>& discounted() {
    static const auto* t = new std::vector<const Product*>{ofType(kPenguinKidsMode), ofType(kPenguinMagic),
                                                            ofType(kPenguinSuper)};
    return *t;
}

}  // namespace ShopProducts
