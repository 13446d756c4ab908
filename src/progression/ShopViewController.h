// ShopViewController: the shop (the application delegate's controladorLoja). Its state and
// stored form are ShopState's; this class adds what the rest of the game calls on the shop:
// the purchase engine (prices, payments, the store's observer, what each product grants,
// restore, the purchase listeners, the card actions) and the shop's analytics events.
//
// A transaction is finished at the store only once its grant has been saved; when the save
// fails the grant is taken back and the transaction stays unfinished, so the store delivers it
// again. The ids of granted transactions are kept in the profile, so one delivered twice (after
// a restart) grants fish, stars and lives once; a restore never grants them. A grant is written
// first as a pending grant with its transaction id, then to the progress file: a game killed
// between the two puts it back at the next start (salvaConcessao).
//
// The offers after levels (a counter of cleared levels and game overs, game-over streaks, an
// empty fish stock and the minute after a purchase) are in ShopViewController_offers.cpp.
// A completed achievement group unlocks its outfit here.
// Main thread only.
// Depends on: ShopState, the achievements (AchievementCompletedDelegate), GameLogic's events,
// analytics (ZulCommonEvents), platform store, ui (alerts, spinner), run loop; the shop itself,
// the multiplayer player and switch through ProgressionGameState and ShopGameState, which the
// application delegate sets.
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

#include "Multiplayer/Facebook/QVOFacebookModule/ZulFacebookManagerEventListener.h"
#include "app/VantoroViewController.h"
#include "platform/services/store.h"
#include "platform/ui/alert.h"
#include "progression/AchievementsManager.h"
#include "progression/PopUpPersonalizadoViewController.h"
#include "progression/ShopEventListener.h"
#include "progression/ShopState.h"

namespace platform {
class ActivityIndicator;
class Timer;
class View;
}  // namespace platform

// What happened, where, and from which screen the shop was opened (analytics texts).
enum ShopEventVerb { kShopEventClicou = 0, kShopEventPagou = 1, kShopEventFalhou = 2, kShopEventMostrou = 3 };
enum ShopOrigin {
    kShopOriginShopView = 0,
    kShopOriginAchievements = 1,
    kShopOriginOfferPopup = 2,
    kShopOriginModeSelection = 3,
    kShopOriginRecommended = 4,
    kShopOriginRecommendedInGamePopup = 5,
    kShopOriginBonusRound = 6,
};
enum ShopDisplaySource {
    kShopDisplayFirstScreen = 0,
    kShopDisplayWorldScreen = 1,
    kShopDisplayPause = 2,
    kShopDisplayLevelCleared = 3,
    kShopDisplayGameOver = 4,
    kShopDisplayMultiplayer = 5,
    kShopDisplayAchievements = 6,
    kShopDisplayUseIt = 7,
};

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
// game around them besides the shop itself (ProgressionGameState's): the signed-in multiplayer
// player's name for the status card and whether the shop and the achievements have separate
// layouts. The application delegate sets it when it is made. Unset (or a field left empty), it
// answers as a delegate just made would: no player signed in (the card says "Player"), one layout.
struct ShopGameState {
    std::function<std::optional<std::string>()> currentUserName;
    std::function<bool()> isUsingSeparateLayoutForShopAndAchievements;  // MultiplayerUtils's
};

class ShopViewController : public VantoroViewController,
                           public ShopState,
                           public AchievementCompletedDelegate,
                           public platform::StoreObserver,
                           public platform::AlertDelegate,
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
    static PenguinType penguinDoGrupo(const std::string& groupId);
    // Saves the progress file (the application delegate's saveRecords); YES when it was
    // written. Set by the delegate; without it nothing is saved and no purchase is finished.
    std::function<bool()> salvaProgresso;

    // --- Offers after levels (ShopViewController_offers.cpp) --------------------------------------
    // After every cleared single-player level; YES when an offer was scheduled.
    bool clearedFase(int fase, int mundo, bool isDisplayingPopup) override;
    // After every single-player game over; YES when an offer was scheduled.
    bool gameOverFase(int fase, int mundo) override;
    // When a super boost spends the last fish: the fish offer waits for the next level end.
    void ranOutOfFish() override;
    // The 60-second timer after a purchase: one product of the cycle is offered.
    virtual void tryOfferSomeProduct();
    // The product the level counter names, or "" (the flag: counted at a game over).
    std::string getProductIdToBeOfferedWithLevelsPlayed(int levels, bool inGameOver) const;
    // Shows the offer of `productId` at once: the alert, or the pop-up with the remote switch.
    void offerProduct(const std::string& productId);
    void offerProduct(const std::string& productId, double afterDelay);
    void offerFish();
    // During a race the product waits for the level end; otherwise it is offered at once.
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
    bool aplicaChaveDoCartao(PenguinType tipo);
    void createAchievements();
    void createOrderedAchievement(const std::string& groupId, PenguinType tipo);
    void updateAchievementsActive();
    bool checkAchievementForGroup(const std::string& groupId, bool alreadyBought, int numberOfPenguinsUnlocked);
    void configureOldPenguinsImages();
    // The four penguin cards' buy buttons show the store's price of their product, "Unlock"
    // while the store has given none; the fish and star packs show theirs under their buttons.
    void updatePriceForItens();
    void tryToSetPriceForLabel(platform::Label* label, const std::string& productId);
    // The cached price text of a product, nothing while the store has given none.
    std::optional<std::string> cachedPrice(const std::string& productId) const;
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
    // The price under each fish and star pack's button ("---" while the store has given none), in
    // the order of kPacks.
    struct Pack {
        const char* outlet;
        const char* productId;
    };
    static constexpr std::array<Pack, 6> kPacks{{{"fishes3PriceLabel", "dedozedezoz.fishes3"},
                                                 {"fishes15PriceLabel", "dedozedezoz.fishes15"},
                                                 {"fishes50PriceLabel", "dedozedezoz.fishes50"},
                                                 {"starPriceLabel", "dedozedezoz.star"},
                                                 {"stars5PriceLabel", "dedozedezoz.stars5"},
                                                 {"stars30PriceLabel", "dedozedezoz.stars30"}}};
    std::array<platform::Label*, kPacks.size()> packPriceLabels{};
    platform::Label *lblMultiplayerWins = nullptr, *lblConsecutiveWins = nullptr, *lblMaxConsecutiveWins = nullptr,
                    *lblFBFriendsPlaying = nullptr, *lblUserName = nullptr;

    // --- Prices ------------------------------------------------------------------------------------
    // Asks the store for the prices of the 17 shop products and of the outfits on the tiles; the
    // answer fills the price cache.
    void requestProductData();
    // The store's answer to a price request; a loaded screen shows the prices at once.
    void productsRequestDidReceiveResponse(const platform::ProductsResponse& response);
    static std::string formattedPriceFromLocale(const std::string& currencyCode, double value);
    // The cached price text, or "Get it".
    std::string getPriceForProductIdentifier(const std::string& productId) const;
    // The ids asked for.
    static const std::vector<std::string>& produtosPedidos();

    // --- Purchases ---------------------------------------------------------------------------------
    void buyProduct(const std::string& productId, int fromOrigin);
    // World 2 to 6 ("dedozedezoz.sahara" ... "dedozedezoz.flyingmountains"); any other number
    // starts nothing.
    void tryToBuyWorld(int mundo);
    // Whether the store sells world `mundo` (2 to 6; nothing opens worlds 7 and 8 but stars).
    static bool worldCanBeBought(int mundo);
    // The shop screen's restore: spinner on the no-ads card, then the store's restore.
    void restore();

    // --- The store's observer ----------------------------------------------------------------------
    void updatedTransactions(const platform::TransactionList& transactions) override;
    void restoreCompletedTransactionsFinished() override;
    void restoreCompletedTransactionsFailed(int errorCode) override;
    void completeTransaction(const platform::StoreTransaction& transaction);
    void restoreTransaction(const platform::StoreTransaction& transaction);
    void failedTransaction(const platform::StoreTransaction& transaction);
    // "Failed to connect" alert and its event.
    void erro();
    // "Purchase not saved" alert: the payment was not made (the store could not keep it), or,
    // `entregueDepois`, it was made and the store delivers it again at the next start.
    void erroAoGuardar(bool entregueDepois);
    // Grants what `productId` gives, saves, refreshes, starts the offer timer. NO when the
    // grant could not be saved (it is then taken back).
    bool provideContent(const std::string& productId);

    // --- Purchase listeners ----------------------------------------------------------------------
    // Null is ignored; a listener registered twice is told twice. Deregistering removes every
    // occurrence. Not owned: a listener deregisters before it goes.
    void registerShopEventListener(ShopEventListener* listener);
    void deregisterShopEventListener(ShopEventListener* listener);
    bool isRegistered(const ShopEventListener* listener) const;
    // Tells the listeners, in the order they registered, that the purchase of `productId`
    // ended, then sends the queued origin's "pagou" or "falhou". A listener that deregisters
    // meanwhile is not told any more.
    void transactionFinishedWithSuccess(bool success, const std::string& productId);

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

    // --- Analytics ---------------------------------------------------------------------------------
    static void sendShopEvent(int verb, int fromOrigin, const std::string& forProductId);
    static void sendShopEvent(int verb, int fromOrigin);
    static void sendShopDisplayEvent(int source);

    // --- The game around the shop screens ------------------------------------------------------
    static void setGameState(ShopGameState state);
    // The shop of ProgressionGameState as its screen (none when there is no shop screen).
    static ShopViewController* shopScreen();
    // The fields' answers, the unset ones included.
    static std::string currentUserName();
    static bool isUsingSeparateLayoutForShopAndAchievements();
    static std::string textoDoVerbo(int verb);
    static std::string textoDaOrigem(int origin);
    static std::string textoDaFonte(int source);

    // --- The shop screen's parts the engine uses (set by the screen) -----------------------------
    platform::ActivityIndicator* activityIndicator = nullptr;  // the spinner; not owned
    // The cards the spinner centres on: "superPenguin", "penguinGirl", "kidsMode",
    // "magicPenguin", "noAds", "fishes", "stars", and the outfit tiles by achievement group id;
    // not owned.
    std::map<std::string, platform::View*> cardViews;
    float tileStripX = 0;  // the outfit tiles' strip x, the tiles' spinner offset
    void centerAcitvityIndicator(platform::View* inView, float withXAxisOffset);
    // A bought card's switch: puts the outfit in use, or takes it off (the screen refines it).
    virtual void aplicaCartaoComprado(PenguinType tipo);

    // --- State of the engine -----------------------------------------------------------------------
    std::map<std::string, std::deque<int>> transactionCompletionOriginForProducts;
    // The product table: what an id grants.
    static bool isConsumable(const std::string& productId);
    // Ids of the transactions granted, kept in the profile (user defaults).
    const std::set<std::string>& transacoesProcessadas();
    static const char* const kChaveTransacoesProcessadas;
    // The grant being saved (encrypted user-defaults entry); see salvaConcessao.
    static const char* const kChaveConcessaoPendente;

    // The payment queue the shop observes (the shared store unless a test sets another).
    platform::Store& store();
    void setStore(platform::Store* store) { store_ = store; }

protected:
    void initShop() override;
    void preparaLojaAposCarregar() override;

private:
    void stopActivityIndicator();
    void spinnerOn(const std::string& card, float offset = 0);
    void cardAction(const std::string& productId, const std::string& card, const std::string& event);
    void penguinCardAction(PenguinType tipo, bool comprado, const std::string& productId, const std::string& card,
                           const std::string& event);
    bool concede(const std::string& productId);
    void executeTransactionCompletedOperationsWithSuccess(bool success, const std::string& productId);
    bool marcaProcessada(const std::string& transactionId, bool processada);
    // Saves a grant made in memory: pending grant and transaction id, progress file, then the
    // pending grant removed. NO when it could not be saved.
    bool salvaConcessao(const std::string& productId);
    // At start: puts back a grant the game was killed in the middle of saving.
    void retomaConcessaoPendente();
    // At start: lasting purchases the store's ledger holds and the game's record lost come back.
    void recuperaComprasDoLedger();
    // Once the records have loaded: lasting purchases the game's record holds and the ledger
    // lost (an emptied or damaged ledger) are written back into it, and that is reported.
    void devolveComprasAoLedger();
    // Grants a delivered purchased or restored transaction once and finishes it when saved.
    bool concedeEFinaliza(const platform::StoreTransaction& transaction, const std::string& productId, bool restaurada);

    std::vector<ShopEventListener*> shopEventsListeners;
    platform::Store* store_ = nullptr;
    bool observando_ = false;
    std::shared_ptr<platform::Timer> offerTimer_;
    std::set<std::string> processadas_;
    bool processadasLidas_ = false;
    std::string transacaoEmCurso_;  // the transaction whose grant is being saved
    bool concedendo_ = false;        // a grant is being applied: the screen's refresh saves nothing
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<platform::Alert> alertaErro_;
    bool restaurando_ = false;     // a restore asked for on the shop screen is running
    int restauradasNesta_ = 0;     // transactions it brought back so far
};
