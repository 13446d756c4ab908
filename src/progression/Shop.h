// Shop: the shop as the rest of the game uses it (the application delegate's controladorLoja,
// reached through GameProgress): its state (ShopState) and the purchase engine:
// the prices of the products (ShopProducts), payments and their origins, the store's observer,
// what each product grants, restore, the purchase listeners and the shop's analytics events.
// The shop screen, ShopViewController, is built on it and shows its spinner and offers.
//
// A transaction is finished at the store only once its grant has been saved; when the save
// fails the grant is taken back and the transaction stays unfinished, so the store delivers it
// again. The ids of granted transactions are kept in the profile, so one delivered twice (after
// a restart) grants fish, stars and lives once; a restore never grants them. A grant is written
// first as a pending grant with its transaction id, then to the progress file: a game killed
// between the two puts it back at the next start (salvaConcessao). The progress file is saved
// by GameProgress.
// Main thread only.
// Depends on: ShopState, ShopProducts, GameProgress (the save), ProgressionHook (the game's events),
// the achievements, analytics (ZulCommonEvents), platform store, ui (alerts), run loop.
#pragma once
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/services/store.h"
#include "platform/ui/alert.h"
#include "progression/ShopEventListener.h"
#include "progression/ShopState.h"

namespace platform {
class Timer;
}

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

class Shop : public ShopState, public platform::StoreObserver, public platform::AlertDelegate {
public:
    Shop() = default;
    ~Shop() override;

    // --- Prices ------------------------------------------------------------------------------------
    // Asks the store for the prices of the shop's products and of the outfits
    // (ShopProducts::pricesAsked); the answer fills the price cache.
    void requestProductData();
    // The store's answer to a price request; a loaded screen shows the prices at once.
    void productsRequestDidReceiveResponse(const platform::ProductsResponse& response);
    static std::string formattedPriceFromLocale(const std::string& currencyCode, double value);
    // The cached price text, or "Get it".
    std::string getPriceForProductIdentifier(const std::string& productId) const;
    // The cached price text of a product, nothing while the store has given none.
    std::optional<std::string> cachedPrice(const std::string& productId) const;

    // --- Purchases ---------------------------------------------------------------------------------
    void buyProduct(const std::string& productId, int fromOrigin);
    // World 2 to 6 (ShopProducts::world); any other number starts nothing.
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

    // --- Analytics ---------------------------------------------------------------------------------
    static void sendShopEvent(int verb, int fromOrigin, const std::string& forProductId);
    static void sendShopEvent(int verb, int fromOrigin);
    static void sendShopDisplayEvent(int source);
    static std::string textoDoVerbo(int verb);
    static std::string textoDaOrigem(int origin);
    static std::string textoDaFonte(int source);

    // --- The offers the engine starts (the screen makes them; it also answers the alerts) ----------
    // The 60-second timer after a purchase: one product of the cycle is offered.
    virtual void tryOfferSomeProduct() {}

    // --- State of the engine -----------------------------------------------------------------------
    std::map<std::string, std::deque<int>> transactionCompletionOriginForProducts;
    // Fish, stars and lives (ShopProducts::isConsumable).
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
    // The screen's spinner over a card while a purchase or restore runs; nothing without a screen.
    virtual void spinnerOn(const std::string& card, float offset = 0) {}
    virtual void stopActivityIndicator() {}
    // The store has given prices: the screen, when loaded, shows them.
    virtual void pricesArrived() {}
    // A grant is being applied: the screen's refresh saves nothing meanwhile.
    bool isGranting() const { return concedendo_; }

private:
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
    void returnPurchasesToLedger();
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
