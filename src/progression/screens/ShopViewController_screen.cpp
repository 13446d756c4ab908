// The shop as a screen: the strip of sections (multiplayer status, outfit tiles, the four
// penguin cards, the products with the achievements card, back), its shop and achievements
// layouts, the outfit card records, the refresh after every change, and the unlocking of an
// outfit when its achievement group completes, with the new-outfit animation.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <set>

#include "social/ZulFacebookManager.h"
#include "base/SharedHook.h"
#include "progression/GameProgress.h"
#include "progression/ProgressionHook.h"
#include "gamecore/game_logic.h"
#include "platform/core/notification_center.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/switch_control.h"
#include "progression/AchievementGroup.h"
#include "progression/AchievementsManager.h"
#include "progression/screens/NewBikeAnimationViewController.h"
#include "progression/Records.h"
#include "progression/screens/ShopAchievementItemViewController.h"
#include "progression/screens/ShopViewController.h"
#include "services/remote_config/RemoteConfig.h"
#include "progression/ShopProducts.h"

namespace {

// Accepts null because outlets may be unbound; the layout code relies on this and passes its
// section pointers without checking them.
void show(platform::View* v, bool visible) {
    if (v) v->setHidden(!visible);
}
float rightEdge(platform::View* v) { return v ? v->frame().maxX() : 0; }
// Changes only the x origin. The animated adjustLayout depends on this, since it lays the sections
// out again while they are shifted vertically.
void placeAt(platform::View* v, float x) {
    if (!v) return;
    platform::Rect f = v->frame();
    f.origin.x = x;
    v->setFrame(f);
}
// A null neighbour counts as a right edge of 0, so the view then lands at x = 0.
void placeAfter(platform::View* v, platform::View* other) { placeAt(v, rightEdge(other)); }

// Every view name the product table gives the screen.
const std::set<std::string>& productOutletNames() {
    // Built once on first use and kept on the heap without being freed, so the returned reference
    // stays valid for the whole run. Null names are skipped because a std::string cannot be made
    // from a null pointer.
    static const auto* names = [] {
        auto* set = new std::set<std::string>();
        for (const ShopProducts::Product& p : ShopProducts::table())
            for (const char* name :
                 {p.card.view, p.card.pictureView, p.card.buyButton, p.card.priceLabel, p.card.useSwitch})
                if (name) set->insert(name);
        return set;
    }();
    return *names;
}

}  // namespace

// Ties the layout's outlet names to member pointers and its action names to methods; a name must
// match the layout's spelling exactly to connect. Every action captures this, so the handlers must
// not run after the controller is gone.
ShopViewController::ShopViewController() : VantoroViewController("ShopViewController") {
    outlet("viewProdutos", &viewProdutos);
    outlet("viewStatus", &viewStatus);
    outlet("achievementPenguinsView", &achievementPenguinsView);
    outlet("staticPenguinsView", &staticPenguinsView);
    outlet("staticProductsView", &staticProductsView);
    outlet("achievementsCardView", &achievementsCardView);
    outlet("endingBackButtonView", &endingBackButtonView);
    outlet("backgroundView", &backgroundView);
    outlet("superPenguinView", &superPenguinView);
    outlet("penguinGirlView", &penguinGirlView);
    outlet("kidsModeView", &kidsModeView);
    outlet("magicPenguinView", &magicPenguinView);
    outlet("superPenguinImageView", &superPenguinImageView);
    outlet("penguinGirlImageView", &penguinGirlImageView);
    outlet("magicPenguinImageView", &magicPenguinImageView);
    outlet("superPenguinButton", &superPenguinButton);
    outlet("penguinGirlButton", &penguinGirlButton);
    outlet("kidsModeButton", &kidsModeButton);
    outlet("magicPenguinButton", &magicPenguinButton);
    outlet("superPenguinSwitch", &superPenguinSwitch);
    outlet("penguinGirlSwitch", &penguinGirlSwitch);
    outlet("kidsModeSwitch", &kidsModeSwitch);
    outlet("magicPenguinSwitch", &magicPenguinSwitch);
    outlet("superPenguinLabel", &superPenguinLabel);
    outlet("penguinGirlLabel", &penguinGirlLabel);
    outlet("kidsModeLabel", &kidsModeLabel);
    outlet("magicPenguinLabel", &magicPenguinLabel);
    outlet("noAdsView", &noAdsView);
    outlet("noAdsAllCardView", &noAdsAllCardView);
    outlet("noAdsButton", &noAdsButton);
    outlet("topBackButton", &topBackButton);
    outlet("noAdsLabel1", &noAdsLabel1);
    outlet("noAdsLabel2", &noAdsLabel2);
    outlet("noAdsLabel3", &noAdsLabel3);
    outlet("superFishView", &superFishView);
    outlet("fishesLabel", &fishesLabel);
    outlet("starView", &starView);
    outlet("starsLabel", &starsLabel);
    outlet("sellAllButton", &sellAllButton);
    outlet("lblMultiplayerWins", &lblMultiplayerWins);
    outlet("lblConsecutiveWins", &lblConsecutiveWins);
    outlet("lblMaxConsecutiveWins", &lblMaxConsecutiveWins);
    outlet("lblFBFriendsPlaying", &lblFBFriendsPlaying);
    outlet("lblUserName", &lblUserName);
    outlet("imgPlayerStatus", &imgPlayerStatus);
    outlet("activityIndicator", &activityIndicator);

    action("goBack", [this] { goBack(); });
    action("showAchievements", [this] { showAchievements(); });
    action("toggleSuperPenguinSwitch", [this] { toggleSuperPenguinSwitch(); });
    action("togglePenguinGirlSwitch", [this] { togglePenguinGirlSwitch(); });
    action("toggleKidsModeSwitch", [this] { toggleKidsModeSwitch(); });
    action("toggleMagicPenguinSwitch", [this] { toggleMagicPenguinSwitch(); });
    action("buySuperPenguin", [this] { buySuperPenguin(); });
    action("buyPenguinGirl", [this] { buyPenguinGirl(); });
    action("buyKidsMode", [this] { buyKidsMode(); });
    action("buyMagicPenguin", [this] { buyMagicPenguin(); });
    action("buyNoAds", [this] { buyNoAds(); });
    action("buy3Fishes", [this] { buy3Fishes(); });
    action("buy15Fishes", [this] { buy15Fishes(); });
    action("buy50Fishes", [this] { buy50Fishes(); });
    action("buyOneStar", [this] { buyOneStar(); });
    action("buy5Stars", [this] { buy5Stars(); });
    action("buy30Stars", [this] { buy30Stars(); });
    action("restore", [this] { restore(); });
    // The outfits' use actions only put their outfits in use.
    for (const ShopProducts::Product& p : ShopProducts::table())
        if (p.card.useAction) action(p.card.useAction, [this, type = p.type] { usePenguin(type); });
    // The card records are built here rather than in viewDidLoad, so an achievement group can
    // complete and mark its outfit bought before the screen has ever been loaded.
    createAchievements();
}

// The base class binds the named members first; views named in the product table are then also
// kept by name, as plain pointers without ownership. A table name returns true even if the base
// has no outlet for it, so a new product needs only its table row and layout view, not another
// member.
bool ShopViewController::bindOutlet(const std::string& name, const std::shared_ptr<platform::View>& view) {
    const bool bound = VantoroViewController::bindOutlet(name, view);
    if (!view || !productOutletNames().count(name)) return bound;
    productViews_[name] = view.get();
    return true;
}

// --- Outfit card records ------------------------------------------------------------------------------

void ShopViewController::createAchievements() {
    // Both containers are emptied so that a second call rebuilds the records instead of listing
    // each group twice.
    orderedAchievements.clear();
    achievementItensInformationDictionary.clear();
    // The outfits in the product table's order (types 5 to 13), each with its group.
    for (const ShopProducts::Product& p : ShopProducts::table())
        if (p.group) createOrderedAchievement(p.group, p.type);
}

// Adds one record. The push order matters: it sets the tiles' left-to-right order and the order in
// which updateAchievementsActive opens groups.
void ShopViewController::createOrderedAchievement(const std::string& groupId, PenguinType type) {
    orderedAchievements.push_back(groupId);
    ShopAchievementInformation card;
    card.mainTitle = getPenguinName(type);
    card.penguinType = type;
    card.achievementGroupId = groupId;
    // An outfit's row gives its card; any other type gets Super Dozivuz's flags and picture.
    const ShopProducts::Product* row = ShopProducts::ofType(type);
    // The fallback is dereferenced unchecked below, so the table must always hold a kPenguinSuper
    // row.
    if (row == nullptr || row->group == nullptr) row = ShopProducts::ofType(kPenguinSuper);
    // The two status fields are addresses of this controller's own flags, found through the row's
    // member pointers. Writing through a record therefore changes the real purchase state, and
    // copies of the record share it; none may outlive the controller.
    card.boughtStatus = &(this->*(row->bought));
    card.useStatus = &(this->*(row->inUse));
    card.shopItemId = row->id;
    card.imageFileName = row->picture;
    // Without a separate locked picture, the same image serves both states.
    card.imageFileNameInactive = row->lockedPicture ? row->lockedPicture : row->picture;
    achievementItensInformationDictionary[groupId] = card;
}

// Returns null for an unknown group. The pointer leads into the dictionary itself, so it must not
// be kept across createAchievements, which clears it.
const ShopAchievementInformation* ShopViewController::cardOfGroup(const std::string& groupId) const {
    auto it = achievementItensInformationDictionary.find(groupId);
    return it == achievementItensInformationDictionary.end() ? nullptr : &it->second;
}

// --- Screen life ----------------------------------------------------------------------------------------

void ShopViewController::pricesArrived() {
    // Before the view is loaded nothing is needed here, because viewWillAppear calls update, which
    // reads the cached prices itself.
    if (isViewLoaded()) update();
}

// Builds one tile per outfit group and resets the animation state. The base class runs last, after
// the tiles and the card table are in place.
void ShopViewController::viewDidLoad() {
    requestProductData();
    achievementItensDictionary.clear();
    // The purchase-origin table is kept: purchases started before the screen first loaded
    // still report their origin.
    auto measure = ShopAchievementItemViewController::loadShopItem();
    // This extra tile is loaded only to learn the tile width, so the strip can be sized before it
    // is filled. With nine groups and tiles 200 wide, the strip becomes 1800 wide.
    const platform::Rect f = measure->view()->frame();
    if (achievementPenguinsView) {
        platform::Rect s = achievementPenguinsView->frame();
        s.size.width = f.size.width * static_cast<float>(orderedAchievements.size());
        achievementPenguinsView->setFrame(s);
    }
    float x = 0;
    for (const std::string& group : orderedAchievements) {
        const ShopAchievementInformation* card = cardOfGroup(group);
        // A group without a record or unknown to the achievements manager gets no tile. Since x
        // advances only for tiles actually made, the next one closes up and leaves no gap.
        if (!card || !AchievementsManager::sharedAchievementsManager().getAchievementGroup(group)) continue;
        auto tile = ShopAchievementItemViewController::loadShopItem();
        tile->setAchievementGroup(group, card->mainTitle, card->imageFileName, card->imageFileNameInactive, this, true,
                                  card->penguinType, card->shopItemId);
        achievementItensDictionary[group] = tile;
        platform::View* v = tile->view();
        v->setFrame({x, 0, v->frame().size.width, v->frame().size.height});
        x += v->frame().size.width;
        if (achievementPenguinsView) achievementPenguinsView->addSubview(tile->sharedView());
        cardViews[group] = v;
    }
    // Cards with a fixed place in the layout join the tiles in cardViews, keyed by card name
    // instead of group id.
    for (const ShopProducts::Product& p : ShopProducts::table())
        if (p.card.name) cardViews[p.card.name] = productView(p.card.view);
    tileStripX = achievementPenguinsView ? achievementPenguinsView->frame().minX() : 0;
    isDoingAnimation = false;
    dropPendingAnimations();
    VantoroViewController::viewDidLoad();
}

void ShopViewController::viewWillAppear(bool animated) {
    if (viewProdutos) viewProdutos->setContentOffset({0, 0});
    currentUserImage.reset();
    if (ZulFacebookManager::getInstance().checkIfUserIsCurrentlyLoggedIn())
        ZulFacebookManager::getInstance().requestCurrentUserInformationWithPicture(false, this);
    // Must be read before the request flag is cleared two lines below. It remembers for the whole
    // visit which layout the screen opened with; goBack and viewDidAppear both depend on it.
    wasDisplayingShopWhenAppeared = !mustDisplayAchievementsWhenAppearing;
    adjustLayout(mustDisplayAchievementsWhenAppearing);
    // The request holds for one appearance only, so the next opening starts on the shop unless it
    // is set again.
    mustDisplayAchievementsWhenAppearing = false;
    isDoingAnimation = false;
    // Runs before update, so the refresh already sees the outfits whose animations were waiting as
    // bought.
    dropPendingAnimations();
    if (activityIndicator && viewProdutos) viewProdutos->bringSubviewToFront(activityIndicator);
    configureOldPenguinsImages();
    update();
    VantoroViewController::viewWillAppear(animated);
}

// Reports the shop view on every appearance, and adds a second event when the screen opened on the
// achievements side of the separate layout.
void ShopViewController::viewDidAppear(bool animated) {
    VantoroViewController::viewDidAppear(animated);
    sendShopEvent(kShopEventMostrou, kShopOriginShopView);
    if (!wasDisplayingShopWhenAppeared && readHook<ShopHook>()->isUsingSeparateLayoutForShopAndAchievements())
        sendShopEvent(kShopEventMostrou, kShopOriginAchievements);
}

void ShopViewController::showShop(bool achievements) { adjustLayout(achievements); }

// --- Layout -------------------------------------------------------------------------------------------------

void ShopViewController::adjustLayout(bool a) {
    // Chooses one of four arrangements: no multiplayer, everything in one strip, achievements only
    // (a is true), or shop only. Does nothing before loading, as there are no views to place;
    // viewWillAppear calls it again for each appearance.
    if (!isViewLoaded()) return;
    // All sections are shown first so that nothing hidden by the previous arrangement stays
    // hidden; each branch then only hides what it does not want.
    for (platform::View* v : {viewStatus, achievementPenguinsView, staticPenguinsView, staticProductsView, achievementsCardView})
        show(v, true);
    const bool separate = readHook<ShopHook>()->isUsingSeparateLayoutForShopAndAchievements();
    const float start = viewStatus ? viewStatus->frame().minX() : 0;
    const RemoteConfig& rc = RemoteConfig::sharedInstance();
    bool cardAtShop = false;
    if (!readHook<ProgressionHook>()->isMultiplayerModeAvailable()) {
        show(viewStatus, false);
        show(achievementPenguinsView, false);
        placeAt(staticPenguinsView, start);
        placeAfter(staticProductsView, staticPenguinsView);
    } else if (!separate) {
        show(achievementsCardView, false);
        // Only the order of the penguin cards and the outfit tiles differs here. Each placeAfter
        // reads the edge of the view placed just before it, so the calls must run from left to
        // right.
        if (rc.displayStaticPenguinsFirstAtShop) {
            placeAfter(staticPenguinsView, viewStatus);
            placeAfter(achievementPenguinsView, staticPenguinsView);
            placeAfter(staticProductsView, achievementPenguinsView);
        } else {
            placeAfter(achievementPenguinsView, viewStatus);
            placeAfter(staticPenguinsView, achievementPenguinsView);
            placeAfter(staticProductsView, staticPenguinsView);
        }
    } else if (a) {
        for (platform::View* v : {staticPenguinsView, achievementsCardView, staticProductsView}) show(v, false);
        placeAfter(achievementPenguinsView, viewStatus);
        // The products are hidden in this arrangement but still placed, because the back button
        // below takes their left edge as its own position.
        placeAfter(staticProductsView, achievementPenguinsView);
    } else {
        show(viewStatus, false);
        show(achievementPenguinsView, false);
        placeAt(staticPenguinsView, start);
        placeAfter(staticProductsView, staticPenguinsView);
        cardAtShop = rc.displayAchievementsCardAtShop;
        show(achievementsCardView, cardAtShop);
    }
    if (achievementsCardView) placeAt(achievementsCardView, rightEdge(staticProductsView));
    const float cardWidth = achievementsCardView ? achievementsCardView->frame().size.width : 0;
    // Positions the back button. With products spanning 900 to 1500 and a card 200 wide, it goes
    // to 1700 when the shop shows the card, to 900 in the separate achievements layout, and to
    // 1300 otherwise.
    if (readHook<ProgressionHook>()->isMultiplayerModeAvailable() && separate && !a && cardAtShop)
        placeAt(endingBackButtonView, rightEdge(staticProductsView) + cardWidth);
    else if (readHook<ProgressionHook>()->isMultiplayerModeAvailable() && separate && a)
        placeAt(endingBackButtonView, staticProductsView ? staticProductsView->frame().minX() : 0);
    else
        placeAt(endingBackButtonView, rightEdge(staticProductsView) - cardWidth);
    // Kept because tile positions are relative to the strip; hasPressedUseIt adds it to turn a
    // tile's centre into a scroll position.
    tileStripX = achievementPenguinsView ? achievementPenguinsView->frame().minX() : 0;
    // The back button is the last section, so its right edge sets the scrollable width. It must be
    // placed before this line.
    if (viewProdutos) viewProdutos->setContentSize({rightEdge(endingBackButtonView), viewProdutos->frame().size.height});
    if (backgroundView) {
        platform::Rect f = backgroundView->frame();
        // Stretches the background to 500 past the back button and never shrinks it. If the button
        // ends at 1800 and the background starts at -100, the width needed is 2400.
        const float width = rightEdge(endingBackButtonView) + 500 - f.minX();
        if (width > f.size.width) {
            f.size.width = width;
            backgroundView->setFrame(f);
        }
    }
    // Records the request even in arrangements that ignore it, which is why goBack also checks for
    // the separate layout.
    isDisplayingAchievementsLayout = a;
    if (viewProdutos) viewProdutos->setContentOffset({0, 0});
}

// Slides the sections up by the height of the scroll view, rearranges them out of sight, and
// slides them down again. A centre at y = 160 with a height of 320 goes to -160 and returns to
// 160, because the rearranging leaves y alone.
void ShopViewController::adjustLayout(bool a, bool animated) {
    if (!animated || !isViewLoaded()) {
        adjustLayout(a);
        return;
    }
    const float height = viewProdutos ? viewProdutos->frame().size.height : 320;
    std::vector<platform::View*> sections;
    for (platform::View* v : {viewStatus, achievementPenguinsView, staticPenguinsView, staticProductsView})
        if (v) sections.push_back(v);
    auto move = [sections](float dy) {
        for (platform::View* v : sections) v->setCenter({v->center().x, v->center().y + dy});
    };
    // The completion may run after the screen has been closed and destroyed. The weak pointer is
    // tested before anything touches this.
    std::weak_ptr<platform::ViewController> alive = weak_from_this();
    platform::animate(0.4, [move, height] { move(-height); }, [this, alive, a, move, height](bool) {
        if (alive.expired()) return;
        adjustLayout(a);
        platform::animate(0.4, [move, height] { move(height); });
    });
}

void ShopViewController::showAchievements() {
    GameLogic::eventoFlurryE("Shop: clicou Achievements");
    adjustLayout(true, true);
}

void ShopViewController::goBack() {
    // Steps back to the shop layout only if the visit began there and the player moved on to
    // achievements. A screen opened directly on achievements, or one using the single strip,
    // closes instead.
    if (isDisplayingAchievementsLayout && wasDisplayingShopWhenAppeared &&
        readHook<ShopHook>()->isUsingSeparateLayoutForShopAndAchievements()) {
        adjustLayout(false, true);
    } else {
        dismiss(true);
    }
}

// The back action follows the same path as the on-screen button, so it may change the layout
// rather than close the screen.
bool ShopViewController::handleBackAction() {
    goBack();
    return true;
}

// --- Refresh ------------------------------------------------------------------------------------------------

void ShopViewController::configureOldPenguinsImages() {
    // Each product has two pictures, one for use with multiplayer and one without. Rows whose
    // picture view is missing from the layout are passed over.
    const bool current = readHook<ProgressionHook>()->isMultiplayerModeAvailable();
    for (const ShopProducts::Product& p : ShopProducts::table())
        if (auto* picture = productView<platform::ImageView>(p.card.pictureView))
            picture->setImageName(current ? p.picture : p.pictureWithoutMultiplayer);
}

void ShopViewController::updatePriceForItens() {
    for (const ShopProducts::Product& p : ShopProducts::table()) {
        platform::Label* label = productView<platform::Label>(p.card.priceLabel);
        if (label == nullptr) continue;
        // A row's type tells the two kinds apart: kPenguinClassic marks a pack, which shows "---"
        // while no price is cached, and any other type is a penguin card, which shows "Unlock".
        if (p.type != kPenguinClassic) tryToSetPriceForLabel(label, p.id);  // a penguin card's button
        else label->setText(cachedPrice(p.id).value_or("---"));             // a pack's line
    }
}

void ShopViewController::tryToSetPriceForLabel(platform::Label* label, const std::string& productId) {
    if (label) label->setText(cachedPrice(productId).value_or("Unlock"));
}

// Shows the count or the maximum of the first pending achievement with this id. Once none is
// pending there is no number to read, and the label shows "?".
void ShopViewController::updateTracking(const std::string& achievementId, platform::Label* label, bool showMax) {
    if (!label) return;
    const auto pending = AchievementsManager::sharedAchievementsManager().getPendingAchievement(achievementId);
    if (pending.empty()) {
        label->setText("?");
        return;
    }
    label->setText(std::to_string(showMax ? pending.front()->getMax() : pending.front()->getNumber()));
}

// Opens the group if its outfit is bought or if at most two unbought groups before it are still in
// progress, then tells whether it is active and unfinished. An active group is never closed here.
bool ShopViewController::checkAchievementForGroup(const std::string& groupId, bool bought, int unlocked) {
    std::shared_ptr<AchievementGroup> g = AchievementsManager::sharedAchievementsManager().getAchievementGroup(groupId);
    if (!g) return false;
    if (!g->isActive() && (bought || unlocked <= 2)) g->setActive(true);
    return g->isActive() && !g->isCompleted();
}

// Keeps a few outfits in progress at a time. On a fresh game the first three groups are called
// with n = 0, 1 and 2 and open; the fourth is called with 3 and stays closed. Completing or buying
// one lowers the count, so the next refresh opens another. Bought outfits do not count.
void ShopViewController::updateAchievementsActive() {
    int n = 0;
    for (const std::string& group : orderedAchievements) {
        const ShopAchievementInformation* card = cardOfGroup(group);
        if (!card) continue;
        if (checkAchievementForGroup(group, card->getBoughtStatus(), n) && !card->getBoughtStatus()) ++n;
    }
}

// Brings the game state up to date first and the views second. The first part runs even when the
// screen is not loaded, so callers may use this after any change to purchases or achievements.
void ShopViewController::update() {
    // Comes before the groups are examined, so that they are judged on freshly verified star
    // achievements.
    if (Records* records = GameProgress::shared().records) records->verifyAchievementsOfStars();
    updateAchievementsActive();
    if (isViewLoaded()) {
        const std::initializer_list<platform::View*> noAdsCard{noAdsButton, noAdsLabel1, noAdsLabel2, noAdsView};
        for (platform::View* v : noAdsCard) show(v, true);
        // With the ads removed the card stays, saying so, without its buy button (restore stays).
        if (comprouNoAds) show(noAdsButton, false);
        if (noAdsLabel2) noAdsLabel2->setText(comprouNoAds ? "Ads are off.\nThank you!" : "Play without\ninterruptions");
        // A penguin card shows its buy button and price until the penguin is bought, then its
        // use switch, on while the penguin is in use.
        for (const ShopProducts::Product& p : ShopProducts::table()) {
            if (!p.card.useSwitch) continue;
            const bool bought = this->*(p.bought);
            show(productView(p.card.buyButton), !bought);
            show(productView(p.card.priceLabel), !bought);
            auto* useSwitch = productView<platform::Switch>(p.card.useSwitch);
            show(useSwitch, bought);
            // The flag is the truth and the switch only mirrors it, so a refresh corrects any
            // switch that has drifted from the state.
            if (useSwitch) useSwitch->setOn(this->*(p.inUse));
        }
        if (starsLabel) starsLabel->setText(std::to_string(estrelasBonus));
        if (fishesLabel) fishesLabel->setText(std::to_string(estoqueDePeixes));
    }
    // Saving does not depend on the view, so it comes before the early return; it is skipped while
    // a grant is in progress.
    if (!isGranting()) GameProgress::shared().save();
    if (!isViewLoaded()) return;
    show(sellAllButton, false);
    updatePriceForItens();
    updateTracking("kAchivMultiplayerWins", lblMultiplayerWins, false);
    updateTracking("kAchivNumberOfFacebookFriends", lblFBFriendsPlaying, false);
    updateTracking("kAchivWinConsecutiveGames", lblConsecutiveWins, false);
    // The same achievement feeds two labels: its current number above, its maximum here.
    updateTracking("kAchivWinConsecutiveGames", lblMaxConsecutiveWins, true);
    if (lblUserName) lblUserName->setText(readHook<ShopHook>()->currentUserName());
    if (imgPlayerStatus) {
        imgPlayerStatus->setPicture(currentUserImage);
        imgPlayerStatus->setImageName("PDMulti_barra-avatar.png");  // shown while there is no picture
    }
    // Every tile receives the full set of bought groups, not just its own state. The map is built
    // once for all of them.
    std::map<std::string, std::string> bought;
    for (const auto& [group, card] : achievementItensInformationDictionary)
        if (card.getBoughtStatus()) bought[group] = "bought";
    for (const auto& [group, tile] : achievementItensDictionary) {
        const ShopAchievementInformation* card = cardOfGroup(group);
        if (!card) continue;
        const std::optional<std::string> price = cachedPrice(card->shopItemId);
        // The price pointer refers to a local that ends with this pass of the loop, so a tile must
        // copy the text if it wants to keep it. Null means no price is cached.
        tile->update(card->getBoughtStatus(), card->getUseStatus(), bought, price ? &*price : nullptr);
    }
}

// --- The signed-in player's picture --------------------------------------------------------------------------

namespace {
// Lives at file level, so all instances of this controller share a single outstanding request.
std::optional<std::string> facebookIdRequested;  // whose picture was asked for
}

void ShopViewController::handleReceivedCurrentUserInformation(const std::optional<ZulFacebookUser>& user) {
    if (!user || user->facebookId.empty()) {
        currentUserImage.reset();
        return;
    }
    facebookIdRequested = user->facebookId;
    ZulFacebookManager::getInstance().requestPicturesForUsers({user->facebookId}, this);
    // This picture serves until handleReceivedPicture delivers the requested one.
    currentUserImage = user->squarePicture;
}

void ShopViewController::handleReceivedPicture(const ZulFacebookUser::Picture& picture, const std::string& userId) {
    // Only the first answer for the id asked for counts.
    if (facebookIdRequested == userId) {
        currentUserImage = picture;
        update();
    }
    // An empty optional equals no id, so once it is reset further answers leave the picture alone
    // until a new request is made.
    facebookIdRequested.reset();
}

// --- Switches -------------------------------------------------------------------------------------------------

void ShopViewController::changeSwitchState(platform::Switch* s) {
    if (s) s->setOn(!s->isOn());
}

// A penguin card's use switch: on and bought puts the penguin in use; on and not bought starts
// its purchase and turns the switch back; off clears only that penguin's use flag.
void ShopViewController::applySwitch(const ShopProducts::Product& product) {
    // Expects the switch to be in its new position already, since it acts on the state it finds.
    platform::Switch* s = productView<platform::Switch>(product.card.useSwitch);
    if (s == nullptr) return;
    if (s->isOn()) {
        if (this->*(product.bought)) {
            usePenguin(product.type);
            // Refreshes all cards, so the switches of the other penguins also follow their flags.
            update();
        } else {
            buyFromCard(product.id);
            s->setOn(false);
        }
    } else {
        setUsage(false, product.type);
    }
}

// These four dereference the lookup directly, so each of their types must keep a row in the
// product table.
void ShopViewController::toggleSuperPenguinSwitch() { applySwitch(*ShopProducts::ofType(kPenguinSuper)); }
void ShopViewController::togglePenguinGirlSwitch() { applySwitch(*ShopProducts::ofType(kPenguinGirl)); }
void ShopViewController::toggleKidsModeSwitch() { applySwitch(*ShopProducts::ofType(kPenguinKidsMode)); }
void ShopViewController::toggleMagicPenguinSwitch() { applySwitch(*ShopProducts::ofType(kPenguinMagic)); }

// Does from code what a tap on the card's switch does: flips it, then applies the result. Returns
// false, with nothing changed, when the type has no product or its switch is not in the layout.
bool ShopViewController::applyCardSwitch(PenguinType type) {
    const ShopProducts::Product* product = ShopProducts::ofType(type);
    platform::Switch* s = product ? productView<platform::Switch>(product->card.useSwitch) : nullptr;
    if (s == nullptr) return false;
    changeSwitchState(s);
    applySwitch(*product);
    return true;
}

// --- Unlocking outfits ------------------------------------------------------------------------------------------

void ShopViewController::hasCompletedAchievementGroup(const std::string& groupId) {
    // Only one animation runs at a time. If groups A and B complete together, A is marked bought
    // and animated while B waits in the queue; hasFinishedAnimation later passes B through here
    // again, and only then is B marked bought.
    if (isDoingAnimation) {
        pendingAnimationList.push_back(groupId);
    } else if (const ShopAchievementInformation* card = cardOfGroup(groupId); card && !card->getBoughtStatus()) {
        *card->boughtStatus = true;
        // The flag is set before the animation starts, so the outfit belongs to the player even if
        // the animation never reaches its end.
        callBikeUnlockAnimation(card->imageFileName, card->mainTitle, groupId);
        GameLogic::eventoFlurryE("Shop Completed Achievement - " + card->mainTitle);
    }
    // Runs for queued and already bought groups too, since a completed group may let
    // updateAchievementsActive open the next one.
    update();
}

void ShopViewController::dropPendingAnimations() {
    // The animations still waiting are dropped, but their outfits are the player's all the same.
    for (const std::string& group : pendingAnimationList) {
        // The bought check also covers a group queued twice: the second entry finds the flag set
        // and sends no second event.
        const ShopAchievementInformation* card = cardOfGroup(group);
        if (card && !card->getBoughtStatus()) {
            *card->boughtStatus = true;
            GameLogic::eventoFlurryE("Shop Completed Achievement - " + card->mainTitle);
        }
    }
    pendingAnimationList.clear();
}

void ShopViewController::callBikeUnlockAnimation(const std::string& image, const std::string& title,
                                                 const std::string& identifier) {
    // The member keeps the animation's controller alive while it plays; hasFinishedAnimation
    // releases it.
    unlockAnimation = std::make_shared<NewBikeAnimationViewController>();
    unlockAnimation->showNewBike(image, title, identifier, this);
    isDoingAnimation = true;
}

void ShopViewController::hasFinishedAnimation() {
    // Must be cleared before the next group is handed on, otherwise hasCompletedAchievementGroup
    // would put it straight back in the queue.
    isDoingAnimation = false;
    unlockAnimation.reset();
    if (!pendingAnimationList.empty()) {
        // Copied rather than referenced, because pop_front destroys the element.
        const std::string next = pendingAnimationList.front();
        pendingAnimationList.pop_front();
        hasCompletedAchievementGroup(next);
    }
}

void ShopViewController::hasPressedUseIt(const std::string& groupId) {
    const ShopAchievementInformation* card = cardOfGroup(groupId);
    // A group without a record puts penguin type 0 in use.
    usePenguin(card ? card->penguinType : 0);
    platform::NotificationCenter::shared().post(kPressedUseItOfShopViewController, this);
    auto it = achievementItensDictionary.find(groupId);
    if (it != achievementItensDictionary.end() && viewProdutos && it->second->isViewLoaded()) {
        // Centres the chosen tile in the visible width. A tile centred at 500 in a strip starting
        // at 300, with 480 visible, gives 500 - 240 + 300 = 560. Tiles near the start would give a
        // negative offset, which is raised to 0.
        const float x = it->second->view()->center().x - viewProdutos->frame().size.width / 2 + tileStripX;
        viewProdutos->setContentOffset({std::max(0.0f, x), 0});
    }
}

void ShopViewController::unlockedItem(const std::string& groupId) {
    // Grants the outfit directly, without the animation or the completion event. An unknown group
    // changes no flag, but the refresh still runs.
    if (const ShopAchievementInformation* card = cardOfGroup(groupId)) *card->boughtStatus = true;
    update();
}
