// ShopViewController: the shop screen (the application delegate's controladorLoja is this
// screen, reached below as its model, Shop). It shows the shop's state, starts purchases from its
// cards (with a spinner over the card), makes the offers after levels, and unlocks an outfit when
// its achievement group completes, with the new-outfit animation.
//
// The offers after levels (a counter of cleared levels and game overs, game-over streaks, an
// empty fish stock and the minute after a purchase) are in ShopViewController_offers.cpp.
// Main thread only.
// Depends on: Shop (the purchase engine), ShopProducts, the achievements
// (AchievementCompletedDelegate), GameLogic's events, ui (alerts, spinner), run loop; the
// multiplayer player and switch through ShopHook, which the application delegate sets.
#pragma once
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "social/ZulFacebookManagerEventListener.h"
#include "base/screens/VantoroViewController.h"
#include "progression/AchievementsManager.h"
#include "progression/screens/PopUpPersonalizadoViewController.h"
#include "progression/Shop.h"
#include "progression/ShopProducts.h"

namespace platform {
class ActivityIndicator;
class Timer;
class View;
}  // namespace platform

class ShopAchievementItemViewController;
class NewBikeAnimationViewController;
namespace platform {
class Button;
class ImageView;
class Label;
class ScrollView;
class Switch;
}  // namespace platform

// An outfit card record: one per outfit won with an achievement group (types 5 to 13). Its
// flags are the shop's own stored flags, reached through the card.
struct ShopAchievementInformation {
    std::string mainTitle;
    std::string imageFileName;
    std::string imageFileNameInactive;
    bool* boughtStatus = nullptr;
    bool* useStatus = nullptr;
    PenguinType penguinType = 0;
    std::string shopItemId;
    std::string achievementGroupId;
    bool getBoughtStatus() const { return boughtStatus && *boughtStatus; }
    bool getUseStatus() const { return useStatus && *useStatus; }
};

// The shop's side the outfit tiles call.
class ShopDelegate {
public:
    virtual ~ShopDelegate() = default;
    virtual void unlockedItem(const std::string& groupId) {}
    virtual void useItem(PenguinType tipo) {}
    virtual void notUseItem(PenguinType tipo) {}
    virtual void tryUnlockItem(const std::string& productId, const std::string& andAchievementGroupId) {}
};

// The new-outfit screen's answers.
class NewBikeUnlockAnimationDelegate {
public:
    virtual ~NewBikeUnlockAnimationDelegate() = default;
    virtual void hasPressedUseIt(const std::string& groupId) {}
    virtual void hasFinishedAnimation() {}
};

class ShopViewController;

// What the shop screens (the shop, the offer pop-ups, the bonus round and its shop) reach of the
// game around them besides the shop itself (GameProgress's): the signed-in multiplayer
// player's name for the status card, whether the shop and the achievements have separate
// layouts, and whether the multiplayer screens are up. The application delegate sets it when it
// is made. Unset (or a field left empty), it answers as a delegate just made would: no player
// signed in (the card says "Player"), one layout, outside multiplayer.
struct ShopHook {
    std::function<std::string()> currentUserName = [] { return std::string(kUnnamedPlayer); };
    std::function<bool()> isUsingSeparateLayoutForShopAndAchievements = [] { return false; };  // MultiplayerUtils's
    std::function<bool()> isInMultiplayer = [] { return false; };  // the multiplayer flow's mode
    // The name on the card while no player is signed in.
    static constexpr const char* kUnnamedPlayer = "Player";
};

class ShopViewController : public VantoroViewController,
                           public Shop,
                           public AchievementCompletedDelegate,
                           public PopUpPersonalizadoDelegate,
                           public ShopDelegate,
                           public NewBikeUnlockAnimationDelegate,
                           public ZulFacebookManagerEventListener {
public:
    ShopViewController();
    ~ShopViewController() override;

    // --- Outfits won with achievements ----------------------------------------------------------
    // A completed group's outfit becomes the player's (not put in use) once, with the event
    // "Shop Completed Achievement - <outfit>"; the progress is then saved.
    void hasCompletedAchievementGroup(const std::string& groupId) override;
    // The outfit a group unlocks (5 to 13); 0 for a group without an outfit.
    static PenguinType penguinOfGroup(const std::string& groupId);

    // --- Offers after levels (ShopViewController_offers.cpp) --------------------------------------
    // After every cleared single-player level; YES when an offer was scheduled.
    bool clearedFase(int fase, int mundo, bool isDisplayingPopup) override;
    // After every single-player game over; YES when an offer was scheduled.
    bool gameOverFase(int fase, int mundo) override;
    // When a super boost spends the last fish: the fish offer waits for the next level end.
    void ranOutOfFish() override;
    // The 60-second timer after a purchase: one product of the cycle is offered.
    void tryOfferSomeProduct() override;
    // The product the level counter names, or "" (the flag: counted at a game over).
    std::string getProductIdToBeOfferedWithLevelsPlayed(int levels, bool inGameOver) const;
    // Shows the offer of `productId` at once: the alert, or the pop-up with the remote switch.
    void offerProduct(const std::string& productId);
    void offerProduct(const std::string& productId, double afterDelay);
    void offerFish();
    // During a race or in multiplayer the product waits for the level end; otherwise it is
    // offered at once.
    void tryOfferProduct(const std::string& productId);
    // YES when nothing waits; otherwise shows the waiting offer and answers NO.
    bool noPendingOffer();

    // The offer alert's and the store-failure alert's answer ("Get it!" / "OK" is button 0).
    void alertButtonClicked(platform::Alert& alert, int buttonIndex) override;
    // The pop-up's answers.
    void handleTriedToBuyProduct(const std::string& productId) override;
    void handlePopupWasDimissed() override;

    int gameOvers = 0;         // game overs since the last cleared level
    int gameOverOffers = 0;    // fish offers made at a game over this run
    int countDownOffers = 0;   // position in the cycle of post-purchase offers
    bool wasDisplayingPopUpDuringLastOffer = false;
    std::shared_ptr<PopUpPersonalizadoViewController> controller;  // the offer pop-up held
    std::shared_ptr<platform::Alert> offerAlert;                   // the offer alert on show

    // --- The shop screen (ShopViewController_screen.cpp) ----------------------------------------
    // One horizontally scrolling strip: the multiplayer status, the outfit tiles, the four
    // penguin cards, the products (no ads, super fish, stars) with the achievements card, back.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // On the shop these only re-lay the strip out.
    void showShop(bool achievements) override;
    void setMustDisplayAchievementsWhenAppearing(bool v) { mustDisplayAchievementsWhenAppearing = v; }
    // Refreshes the whole screen and saves the progress file.
    void update() override;
    // The signed-in player's picture on the status card: his information, then his picture.
    void handleReceivedCurrentUserInformation(const std::optional<ZulFacebookUser>& user) override;
    void handleReceivedPicture(const ZulFacebookUser::Picture& picture, const std::string& ForUser) override;
    ZulFacebookUser::Picture currentUserImage;  // the signed-in player's picture, or none
    void adjustLayout(bool achievements);
    void adjustLayout(bool achievements, bool animatingTransition);
    void goBack();
    // Esc: the back button's way, from the achievements layout to the shop's, or out.
    bool handleBackAction() override;
    void showAchievements();
    void toggleSuperPenguinSwitch();
    void togglePenguinGirlSwitch();
    void toggleKidsModeSwitch();
    void toggleMagicPenguinSwitch();
    void changeSwitchState(platform::Switch* s);
    // A bought static penguin's card on the screen flips its switch and applies it; NO when the
    // screen has no switch for it.
    bool applyCardSwitch(PenguinType type);
    void createAchievements();
    void createOrderedAchievement(const std::string& groupId, PenguinType type);
    void updateAchievementsActive();
    bool checkAchievementForGroup(const std::string& groupId, bool alreadyBought, int numberOfPenguinsUnlocked);
    void configureOldPenguinsImages();
    // The four penguin cards' buy buttons show the store's price of their product, "Unlock"
    // while the store has given none; the fish and star packs show theirs under their buttons
    // ("---" while the store has given none).
    void updatePriceForItens();
    void tryToSetPriceForLabel(platform::Label* label, const std::string& productId);
    void updateTracking(const std::string& achievementId, platform::Label* label, bool showMaxValue);
    // Unlocking an outfit when its group completes, with the new-outfit animation.
    void callBikeUnlockAnimation(const std::string& image, const std::string& title, const std::string& identifier);
    void hasFinishedAnimation() override;
    // Unlocks still waiting for an animation when the screen (re)appears: granted without one.
    void dropPendingAnimations();
    void hasPressedUseIt(const std::string& groupId) override;
    void unlockedItem(const std::string& groupId) override;
    void useItem(PenguinType tipo) override { ShopState::useItem(tipo); update(); }
    void notUseItem(PenguinType tipo) override { ShopState::notUseItem(tipo); }
    const ShopAchievementInformation* cardOfGroup(const std::string& groupId) const;

    std::vector<std::string> orderedAchievements;
    std::map<std::string, ShopAchievementInformation> achievementItensInformationDictionary;
    std::map<std::string, std::shared_ptr<ShopAchievementItemViewController>> achievementItensDictionary;
    bool isDoingAnimation = false;
    std::deque<std::string> pendingAnimationList;
    std::shared_ptr<NewBikeAnimationViewController> unlockAnimation;  // the new-outfit screen on show
    bool mustDisplayAchievementsWhenAppearing = false;
    bool wasDisplayingShopWhenAppeared = true;
    bool isDisplayingAchievementsLayout = false;

    // Outlets.
    platform::ScrollView* viewProdutos = nullptr;
    platform::View *viewStatus = nullptr, *achievementPenguinsView = nullptr, *staticPenguinsView = nullptr,
                   *staticProductsView = nullptr, *achievementsCardView = nullptr, *endingBackButtonView = nullptr,
                   *backgroundView = nullptr;
    platform::View *superPenguinView = nullptr, *penguinGirlView = nullptr, *kidsModeView = nullptr,
                   *magicPenguinView = nullptr;
    platform::ImageView *superPenguinImageView = nullptr, *penguinGirlImageView = nullptr,
                        *magicPenguinImageView = nullptr, *imgPlayerStatus = nullptr;
    platform::Button *superPenguinButton = nullptr, *penguinGirlButton = nullptr, *kidsModeButton = nullptr,
                     *magicPenguinButton = nullptr, *noAdsButton = nullptr, *sellAllButton = nullptr;
    // The back button over the strip's first view (the one at the strip's end is further on).
    platform::Button* topBackButton = nullptr;
    platform::Switch *superPenguinSwitch = nullptr, *penguinGirlSwitch = nullptr, *kidsModeSwitch = nullptr,
                     *magicPenguinSwitch = nullptr;
    platform::Label *superPenguinLabel = nullptr, *penguinGirlLabel = nullptr, *kidsModeLabel = nullptr,
                    *magicPenguinLabel = nullptr, *noAdsLabel1 = nullptr, *noAdsLabel2 = nullptr,
                    *noAdsLabel3 = nullptr, *fishesLabel = nullptr, *starsLabel = nullptr;
    platform::View *noAdsView = nullptr, *noAdsAllCardView = nullptr, *superFishView = nullptr, *starView = nullptr;
    platform::Label *lblMultiplayerWins = nullptr, *lblConsecutiveWins = nullptr, *lblMaxConsecutiveWins = nullptr,
                    *lblFBFriendsPlaying = nullptr, *lblUserName = nullptr;

    // --- Card actions (origin Shop View) -----------------------------------------------------------
    void buySuperPenguin();
    void buyPenguinGirl();
    void buyKidsMode();
    void buyMagicPenguin();
    void buyNoAds();
    void buy3Fishes();
    void buy15Fishes();
    void buy50Fishes();
    void buyOneStar();
    void buy5Stars();
    void buy30Stars();
    void buyLivesSmall();
    void buyLivesMedium();
    void buyLivesBig();
    // The outfit tiles' unlock (ShopDelegate).
    void tryUnlockItem(const std::string& productId, const std::string& andAchievementGroupId) override;

    // --- The shop screen's parts the engine uses (set by the screen) -----------------------------
    platform::ActivityIndicator* activityIndicator = nullptr;  // the spinner; not owned
    // The cards the spinner centres on: "superPenguin", "penguinGirl", "kidsMode",
    // "magicPenguin", "noAds", "fishes", "stars", and the outfit tiles by achievement group id;
    // not owned.
    std::map<std::string, platform::View*> cardViews;
    float tileStripX = 0;  // the outfit tiles' strip x, the tiles' spinner offset
    void centerAcitvityIndicator(platform::View* inView, float withXAxisOffset);
    // A bought card's switch: puts the outfit in use, or takes it off (the screen refines it).
    virtual void applyBoughtCard(PenguinType type);

    // --- The views the product table names (ShopProducts::ShopCard) -----------------------------
    // The view the layout binds under `outletName`, when it is a T; nullptr for none.
    template <class T = platform::View> T* productView(const char* outletName) const;
    // Binds the layout's outlets: the screen's own, and every one the product table names.
    bool bindOutlet(const std::string& name, const std::shared_ptr<platform::View>& view) override;

protected:
    void spinnerOn(const std::string& card, float offset = 0) override;
    void stopActivityIndicator() override;
    void pricesArrived() override;

private:
    // A card's buy button: starts the purchase of `productId` with the spinner over its card; on
    // a bought penguin's card, applies its switch instead.
    void buyFromCard(const char* productId);
    // A penguin card's use switch as the player left it: on puts the bought penguin in use (or
    // starts its purchase and turns back), off takes it off.
    void applySwitch(const ShopProducts::Product& product);

    std::map<std::string, platform::View*> productViews_;  // by outlet name
};

template <class T> T* ShopViewController::productView(const char* outletName) const {
    if (outletName == nullptr) return nullptr;
    auto it = productViews_.find(outletName);
    return it == productViews_.end() ? nullptr : dynamic_cast<T*>(it->second);
}
