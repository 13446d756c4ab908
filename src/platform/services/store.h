// The store stand-in: the in-app purchase service the game buys through. No money moves.
//
// - A product catalogue (assets/store/catalog.json: id, title, description, price, currency,
//   consumable or not). Product requests are answered on the main run loop after a short delay;
//   ids the catalogue lacks come back as invalid.
// - One payment queue with observers. A payment becomes a transaction with its own id, told to
//   the observers as purchasing, then purchased, failed (cancelled: code 2) or, from a restore,
//   restored. Who answers a payment: the confirmation dialog drawn by the game ("Buy <title>
//   for <price>?", Buy / Cancel) or a scripted answer (buy, cancel, fail).
// - A ledger in the profile (Library/Store/ledger.sqlite, see store_ledger.h) holding every
//   transaction, each change on disk before the store answers. A transaction stays unfinished
//   until the game finishes it; unfinished ones are told again to the next observer that is
//   added (as at the next start, after a crash). Restoring makes one restored transaction for
//   every non-consumable purchase of this profile (and every lasting one written back into the
//   ledger from the game's own record). A payment the ledger cannot record fails with
//   kStoreErrorNotRecorded.
// - Offline (--store-offline): product requests, payments and restores fail as with no network.
// Main thread only; every answer comes on the main run loop.
// Depends on: platform core (run loop, clock, bundle, log), data (SQLite, JSON), storage
// (profile), ui (alerts).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class StoreLedger;
class Timer;

struct StoreProduct {
    std::string productIdentifier;
    std::string localizedTitle;
    std::string localizedDescription;
    double price = 0;
    std::string currencyCode;  // ISO 4217, "USD"
    bool consumable = false;
    // The price as currency text: "$0.99", "€1.99", "1.99 CHF".
    std::string formattedPrice() const;
};

// Error codes of failed transactions and restores.
inline constexpr int kStoreErrorUnknown = 0;           // also: no network
inline constexpr int kStoreErrorPaymentCancelled = 2;  // the player said no
inline constexpr int kStoreErrorPaymentInvalid = 3;    // no such product
// The ledger could not keep the payment (a full disk, a profile that cannot be written): no
// purchase is made that the store would not remember.
inline constexpr int kStoreErrorNotRecorded = 100;

enum class TransactionState { Purchasing = 0, Purchased = 1, Failed = 2, Restored = 3 };

struct StoreTransaction {
    std::string transactionIdentifier;
    std::string productIdentifier;  // the payment's product
    TransactionState state = TransactionState::Purchasing;
    int errorCode = 0;              // failed transactions only
    double date = 0;                // reference seconds
    // A restored transaction's purchase.
    std::shared_ptr<const StoreTransaction> originalTransaction;
};
using TransactionList = std::vector<std::shared_ptr<const StoreTransaction>>;

class StoreObserver {
public:
    virtual ~StoreObserver() = default;
    virtual void updatedTransactions(const TransactionList& transactions) {}
    // A restore ended: every restored transaction has been told.
    virtual void restoreCompletedTransactionsFinished() {}
    virtual void restoreCompletedTransactionsFailed(int errorCode) {}
};

struct ProductsResponse {
    std::vector<StoreProduct> products;
    std::vector<std::string> invalidProductIdentifiers;
    std::optional<int> errorCode;  // the request failed (offline): no products
};

// The products of a catalogue's JSON text ({"products": [{"id", "title", "description", "price",
// "currency", "consumable"}, ...]}); a product with a member of the wrong kind is left out, and
// text that is no catalogue gives none (logged with `origin`).
std::vector<StoreProduct> storeCatalogFrom(std::string_view text, const std::string& origin);

// How a payment is answered.
enum class StoreAnswer { Ask, Buy, Cancel, Fail };
std::optional<StoreAnswer> storeAnswerNamed(const std::string& name);  // "ask", "buy", "cancel", "fail"

class Store {
public:
    // A store with `catalog` (JSON file) and its ledger in `ledger` (made when missing).
    Store(std::filesystem::path catalog, std::filesystem::path ledger);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The store of the run: the bundle's store/catalog.json, the ledger in the shared profile.
    static Store& shared();
    // Tests: forget the shared store (the next shared() opens the current profile's ledger).
    static void resetShared();

    // --- Products --------------------------------------------------------------------------------
    std::optional<StoreProduct> product(const std::string& productIdentifier) const;
    const std::vector<StoreProduct>& catalog() const { return catalog_; }
    void requestProducts(const std::vector<std::string>& identifiers, std::function<void(const ProductsResponse&)> answer);

    // --- Payment queue ----------------------------------------------------------------------------
    // Added observers hear of every transaction change; a newly added one first hears of the
    // unfinished transactions in the ledger (on the run loop). Not owned: remove before it goes.
    void addObserver(StoreObserver* observer);
    void removeObserver(StoreObserver* observer);
    // Starts a payment; its transaction id is returned.
    std::string addPayment(const std::string& productIdentifier);
    // The transaction leaves the queue for good (a purchasing one cannot be finished).
    void finishTransaction(const StoreTransaction& transaction);
    void restoreCompletedTransactions();
    // Transactions not finished yet, oldest first.
    TransactionList unfinishedTransactions() const;
    // Every transaction in the ledger, oldest first.
    TransactionList ledger() const;
    // Purchased or restored transactions that the game has finished (granted), oldest first.
    TransactionList grantedTransactions() const;
    // Writes into the ledger a lasting purchase the game's own record holds and the ledger lost:
    // a restored transaction without an original, finished at once (the game has it already).
    // Restoring brings it back like a purchase. False when the ledger could not keep it.
    bool recordRecoveredPurchase(const std::string& productIdentifier);
    // Whether the ledger is kept on disk; without it the store takes no payment.
    bool isLedgerKept() const;

    // --- Behaviour -------------------------------------------------------------------------------
    void setAnswer(StoreAnswer answer) { answer_ = answer; }
    StoreAnswer answer() const { return answer_; }
    void setOffline(bool offline) { offline_ = offline; }
    // Seconds before the store answers a request or a payment (0.3 by default).
    void setResponseDelay(double seconds) { delay_ = seconds; }

private:
    void deliver(TransactionList transactions);
    // `failure`: the error code of a failed answer, when it is not the answer's own.
    void answerPayment(const std::shared_ptr<StoreTransaction>& transaction, StoreAnswer answer,
                       std::optional<int> failure = std::nullopt);
    void askPlayer(const std::shared_ptr<StoreTransaction>& transaction, const StoreProduct& product);
    std::shared_ptr<StoreTransaction> record(const std::string& productIdentifier, TransactionState state, int errorCode,
                                             std::shared_ptr<const StoreTransaction> original);
    template <class F> void later(F action);

    std::vector<StoreProduct> catalog_;
    std::unique_ptr<StoreLedger> ledger_;
    std::vector<StoreObserver*> observers_;
    StoreAnswer answer_ = StoreAnswer::Ask;
    bool offline_ = false;
    double delay_ = 0.3;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<std::weak_ptr<Timer>> answers_;  // answers still to come; withdrawn when the store goes
    std::vector<std::shared_ptr<void>> dialogs_;  // confirmation dialogs on show
};

}  // namespace platform
