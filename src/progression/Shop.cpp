// The shop's purchase engine: prices, payments and their origins, the store's observer, the
// purchase listeners and the shop's analytics events. What each product grants and how a grant
// is saved are in Shop_grants.cpp.
#include "progression/Shop.h"

#include <algorithm>

#include "base/SharedHook.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "progression/ProgressionHook.h"
#include "progression/ShopProducts.h"
#include "services/analytics/ZulCommonEvents.h"

namespace {

// Puts the id in place of the first "%@" only; a text without one comes back unchanged.
std::string shopComId(std::string texto, const std::string& id) {
    if (auto at = texto.find("%@"); at != std::string::npos) texto.replace(at, 2, id);
    return texto;
}

}  // namespace

Shop::~Shop() {
    *alive_ = false;
    // The store was given a plain pointer to this shop, so it must be taken back before the object
    // goes. The flag cleared above stops callbacks still waiting on the run loop or at the store.
    if (observando_) store().removeObserver(this);
    if (offerTimer_) offerTimer_->invalidate();
}

platform::Store& Shop::store() {
    // The shared store is looked up each time: tests make a new one between games.
    return store_ != nullptr ? *store_ : platform::Store::shared();
}

// Forgets the listeners without deleting them, as the shop does not own them; one that still wants
// news has to register again.
void Shop::initShop() { shopEventsListeners.clear(); }

void Shop::preparaLojaAposCarregar() {
    // Order matters: the interrupted grant is put back first, then the ledger's lasting purchases,
    // and only then is the observer added, so transactions left from an earlier run meet a record
    // already restored.
    retomaConcessaoPendente();
    recuperaComprasDoLedger();
    // Posted rather than called, so it runs in a later turn of the run loop, after this load has
    // returned. The weak pointer covers a shop destroyed before then.
    platform::RunLoop::main().post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (auto vivo = alive.lock(); vivo && *vivo) returnPurchasesToLedger();
    });
    // The store's observer once for the whole run: what an earlier run left unfinished arrives
    // now, on the run loop.
    if (!observando_) {
        store().addObserver(this);
        observando_ = true;
    }
    requestProductData();
}

// --- Prices ------------------------------------------------------------------------------------

void Shop::requestProductData() {
    store().requestProducts(ShopProducts::pricesAsked(),
                            [this, alive = std::weak_ptr<bool>(alive_)](const platform::ProductsResponse& r) {
                                // The answer may come after the shop has gone, so the flag is
                                // checked before `this` is used.
                                if (auto vivo = alive.lock(); vivo && *vivo) productsRequestDidReceiveResponse(r);
                            });
}

void Shop::productsRequestDidReceiveResponse(const platform::ProductsResponse& response) {
    for (const platform::StoreProduct& p : response.products)
        dictionaryOfPrices[p.productIdentifier] = formattedPriceFromLocale(p.currencyCode, p.price);
    // An empty answer leaves the cached prices and the screen as they are. Likewise, a product
    // absent from an answer keeps the price it had.
    if (!response.products.empty()) pricesArrived();
}

std::string Shop::formattedPriceFromLocale(const std::string& currencyCode, double value) {
    // A temporary product carries only the currency and the value, so this text comes from the
    // same formatter as the store's own products.
    platform::StoreProduct p;
    p.currencyCode = currencyCode;
    p.price = value;
    return p.formattedPrice();
}

std::optional<std::string> Shop::cachedPrice(const std::string& productId) const {
    auto it = dictionaryOfPrices.find(productId);
    if (it == dictionaryOfPrices.end()) return std::nullopt;
    return it->second;
}

std::string Shop::getPriceForProductIdentifier(const std::string& productId) const {
    return cachedPrice(productId).value_or("Get it");
}

// --- Payments ---------------------------------------------------------------------------------------

void Shop::buyProduct(const std::string& productId, int fromOrigin) {
    sendShopEvent(kShopEventClicou, fromOrigin, productId);
    // Queued before the payment is asked for, so the origin is there however soon the outcome
    // comes. Outcomes take origins from the front: bought from the shop view and then from the
    // offer popup, the queue holds 0, 2 and the first outcome is reported under 0.
    transactionCompletionOriginForProducts[productId].push_back(fromOrigin);
    store().addPayment(productId);
}

bool Shop::worldCanBeBought(int mundo) { return ShopProducts::world(mundo) != nullptr; }

void Shop::tryToBuyWorld(int mundo) {
    const char* produto = ShopProducts::world(mundo);
    if (produto == nullptr) return;
    buyProduct(produto, kShopOriginShopView);
    // A second event besides the "clicou" that buyProduct has sent; its text carries the product
    // id, not the world's number.
    readHook<ProgressionHook>()->eventoFlurryE(shopComId("Shop World %@ - clicou unlock", produto));
}

void Shop::restore() {
    spinnerOn("noAds");
    // Count and flag are set before the store is called, so that its answers find them ready:
    // restoreTransaction raises the count, and the flag tells the two endings that the player
    // asked for this restore.
    restauradasNesta_ = 0;
    restaurando_ = true;
    store().restoreCompletedTransactions();
}

// --- The store's observer ------------------------------------------------------------------------------

void Shop::updatedTransactions(const platform::TransactionList& transactions) {
    using platform::TransactionState;
    for (const auto& t : transactions) {
        switch (t->state) {
            case TransactionState::Purchased:
                stopActivityIndicator();
                completeTransaction(*t);
                break;
            case TransactionState::Failed:
                stopActivityIndicator();
                failedTransaction(*t);
                break;
            case TransactionState::Restored:
                stopActivityIndicator();
                restoreTransaction(*t);
                break;
            // Other states are not an outcome: the spinner keeps turning and nothing is granted or
            // finished.
            default: break;
        }
    }
}

// A restore ends with or without transactions, or fails: the spinner stops either way, and the
// player asked for it on the shop screen is told how it went.
void Shop::restoreCompletedTransactionsFinished() {
    stopActivityIndicator();
    // Without a restore asked for through restore(), the ending stops the spinner and shows no
    // alert. Clearing the flag below keeps it to one alert for each request.
    if (!restaurando_) return;
    restaurando_ = false;
    platform::Alert::make(restauradasNesta_ > 0 ? "Purchases restored" : "Nothing to restore",
                          restauradasNesta_ > 0 ? "Everything you bought that lasts is yours again."
                                                : "There are no purchases of yours to bring back.",
                          nullptr, "OK")
        ->show();
}

void Shop::restoreCompletedTransactionsFailed(int errorCode) {
    stopActivityIndicator();
    // Copied before the flag is cleared, because the test below still needs to know whether the
    // player asked.
    const bool pedida = restaurando_;
    restaurando_ = false;
    // The player who cancelled knows; any other failure says so, as a failed purchase does.
    if (pedida && errorCode != platform::kStoreErrorPaymentCancelled) erro();
}

void Shop::completeTransaction(const platform::StoreTransaction& t) {
    // False here marks a purchase, not a restore. When the call fails, the transaction stays
    // unfinished at the store, which is why the alert promises another delivery.
    if (!concedeEFinaliza(t, t.productIdentifier, false)) {
        // Not granted this time: whoever waits for the purchase hears so now, and the player too.
        erroAoGuardar(true);
        // Also takes the queued origin and sends its "falhou"; the success events further down are
        // for saved grants only.
        transactionFinishedWithSuccess(false, t.productIdentifier);
        return;
    }
    transactionFinishedWithSuccess(true, t.productIdentifier);
    ZulCommonEvents::userDidPurchase();
    ZulCommonEvents::purchaseIapSuccess(t.productIdentifier);
}

void Shop::restoreTransaction(const platform::StoreTransaction& t) {
    ++restauradasNesta_;
    // What is granted is the product of the original purchase, when the store gives one. Listeners
    // and the queued origin are still matched by the restored transaction's own id.
    const std::string original = t.originalTransaction ? t.originalTransaction->productIdentifier : t.productIdentifier;
    if (!concedeEFinaliza(t, original, true)) {
        erroAoGuardar(true);
        transactionFinishedWithSuccess(false, t.productIdentifier);
        return;
    }
    transactionFinishedWithSuccess(true, t.productIdentifier);
    ZulCommonEvents::restoreIapSuccess();
}

void Shop::failedTransaction(const platform::StoreTransaction& t) {
    // Reports keep this pairing: a cancel goes to the failed report, other errors to the
    // cancelled one.
    if (t.errorCode == platform::kStoreErrorPaymentCancelled) {
        ZulCommonEvents::purchaseIapFailed(t.productIdentifier, std::nullopt);
    } else {
        // A store that could not keep the payment is not a store out of reach: the player is
        // told that the purchase could not be saved.
        if (t.errorCode == platform::kStoreErrorNotRecorded) erroAoGuardar(false);
        else erro();
        ZulCommonEvents::purchaseIapCancelled(t.productIdentifier);
    }
    // A failed payment has nothing to grant, so it is finished whatever the error, unlike a grant
    // that could not be saved. It is closed before the listeners hear of it.
    store().finishTransaction(t);
    transactionFinishedWithSuccess(false, t.productIdentifier);
}

void Shop::erro() {
    kProdutoOferecido = "nada";
    // This shop is the alert's delegate, so the button's answer comes back to it; the alert in
    // erroAoGuardar has none, and its button just closes it.
    alertaErro_ = platform::Alert::make("Failed to connect", "Unable to connect to the Appstore.", this, "OK");
    alertaErro_->show();
    readHook<ProgressionHook>()->eventoFlurryE("Shop - fail to connect to appstore");
}

void Shop::erroAoGuardar(bool entregueDepois) {
    kProdutoOferecido = "nada";
    // The common start of both messages; the ending tells a payment made and still to be delivered
    // from one that was never made.
    const std::string porque = "The purchase could not be saved (the disk may be full, or the game's folder read-only)";
    alertaErro_ = platform::Alert::make("Purchase not saved",
                                        entregueDepois ? porque + ". The store keeps it and delivers it again at the next start."
                                                       : porque + ", so it was not made.",
                                        nullptr, "OK");
    alertaErro_->show();
}

// --- Listeners -------------------------------------------------------------------------------------------

void Shop::registerShopEventListener(ShopEventListener* listener) {
    if (listener != nullptr) shopEventsListeners.push_back(listener);
}

void Shop::deregisterShopEventListener(ShopEventListener* listener) { std::erase(shopEventsListeners, listener); }

bool Shop::isRegistered(const ShopEventListener* listener) const {
    return std::find(shopEventsListeners.begin(), shopEventsListeners.end(), listener) != shopEventsListeners.end();
}

void Shop::transactionFinishedWithSuccess(bool success, const std::string& productId) {
    // Listeners may register or deregister while being told, which would upset a loop over the
    // live list. The copy keeps the loop steady, and the check against the live list skips those
    // that have left without touching them. One added meanwhile waits for the next outcome.
    const std::vector<ShopEventListener*> copia = shopEventsListeners;
    for (ShopEventListener* listener : copia)
        if (isRegistered(listener)) listener->handleOnShopTransactionCompleted(productId, success);
    executeTransactionCompletedOperationsWithSuccess(success, productId);
}

void Shop::executeTransactionCompletedOperationsWithSuccess(bool success, const std::string& productId) {
    auto it = transactionCompletionOriginForProducts.find(productId);
    // An outcome with no queued origin, such as a restore nobody bought from a screen, sends no
    // event. The deque stays in the map once emptied, hence the second test.
    if (it == transactionCompletionOriginForProducts.end() || it->second.empty()) return;
    const int origem = it->second.front();
    it->second.pop_front();
    sendShopEvent(success ? kShopEventPagou : kShopEventFalhou, origem, productId);
}

// --- Analytics ---------------------------------------------------------------------------------------

std::string Shop::textoDoVerbo(int verb) {
    // The texts stand in the order of ShopEventVerb and must move with it. A number outside the
    // table is written as digits: 1 gives "pagou", 4 gives "4".
    static const char* const kTextos[] = {"clicou", "pagou", "falhou", "mostrou"};
    return verb >= 0 && verb < 4 ? kTextos[verb] : std::to_string(verb);
}

std::string Shop::textoDaOrigem(int origin) {
    static const char* const kTextos[] = {"Shop View",       "Achievements", "Offer Popup",           "Mode Selection",
                                          "Recommended",     "RecommendedInGamePopup", "BonusRound"};
    // The bound is the table's length, so a new ShopOrigin needs both its text and a higher bound,
    // or it goes out as a bare number.
    return origin >= 0 && origin < 7 ? kTextos[origin] : std::to_string(origin);
}

std::string Shop::textoDaFonte(int source) {
    static const char* const kTextos[] = {"First Screen", "World Screen", "Pause",        "Level Cleared",
                                          "Game Over",    "Multiplayer",  "Achievements", "Use it"};
    // Same rule for ShopDisplaySource, with eight texts: 7 gives "Use it" and 8 gives "8".
    return source >= 0 && source < 8 ? kTextos[source] : std::to_string(source);
}

void Shop::sendShopEvent(int verb, int fromOrigin, const std::string& forProductId) {
    // An empty id falls back to the form without a product, so the event has no blank part in its
    // middle.
    if (forProductId.empty()) {
        sendShopEvent(verb, fromOrigin);
        return;
    }
    // Origin, product, verb: origin 2 and verb 1 give "Offer Popup: ", the id, then ": pagou".
    readHook<ProgressionHook>()->eventoFlurryE(textoDaOrigem(fromOrigin) + ": " + forProductId + ": " +
                                               textoDoVerbo(verb));
}

void Shop::sendShopEvent(int verb, int fromOrigin) {
    readHook<ProgressionHook>()->eventoFlurryE(textoDaOrigem(fromOrigin) + ": " + textoDoVerbo(verb));
}

void Shop::sendShopDisplayEvent(int source) {
    readHook<ProgressionHook>()->eventoFlurryE("Open Shop: " + textoDaFonte(source));
}
