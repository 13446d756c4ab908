/*
 * Sells products from a JSON catalogue and keeps each payment's progress in a ledger. A payment is
 * first written to the ledger as purchasing, then answered after a delay by a scripted answer or a
 * dialog, written again, and only then told to the observers. The delayed work goes through
 * later(), which ties it to the store's lifetime through a shared alive flag. Observers are held
 * as raw pointers, so they must be removed before they are destroyed.
 */
#include "platform/services/store.h"

#include "platform/services/store_ledger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/core/bundle.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/data/json.h"
#include "platform/storage/profile.h"
#include "platform/ui/alert.h"
#include "platform/ui/window.h"

namespace platform {

// --- Products ------------------------------------------------------------------------------------

std::string StoreProduct::formattedPrice() const {
    char amount[32];
    // Two decimals whatever the currency, so 0.5 becomes "0.50". The euro and pound signs below
    // are spelled as UTF-8 bytes, which keeps the result independent of the source file's
    // encoding.
    std::snprintf(amount, sizeof amount, "%.2f", price);
    if (currencyCode == "USD") return std::string("$") + amount;
    if (currencyCode == "EUR") return std::string("\xE2\x82\xAC") + amount;
    if (currencyCode == "GBP") return std::string("\xC2\xA3") + amount;
    return std::string(amount) + " " + currencyCode;
}

std::optional<StoreAnswer> storeAnswerNamed(const std::string& name) {
    if (name == "ask") return StoreAnswer::Ask;
    if (name == "buy") return StoreAnswer::Buy;
    if (name == "cancel") return StoreAnswer::Cancel;
    if (name == "fail") return StoreAnswer::Fail;
    return std::nullopt;
}

namespace {

std::vector<StoreProduct> readCatalog(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    // A file that cannot be opened leaves the text empty; storeCatalogFrom then decides what that
    // means, so there is no separate error path here.
    text << in.rdbuf();
    return storeCatalogFrom(text.str(), file.string());
}

}  // namespace

// Entries keep the order of the file and are not checked for duplicates; of two with the same id,
// product() finds the first.
std::vector<StoreProduct> storeCatalogFrom(std::string_view text, const std::string& origin) {
    std::vector<StoreProduct> products;
    const auto json = parseJson(text, "store catalogue");
    if (!json || !json->is_object() || !json->contains("products") || !(*json)["products"].is_array()) {
        logf("the store catalogue %s cannot be read: no products for sale", origin.c_str());
        return products;
    }
    for (const Json& item : (*json)["products"]) {
        // Without a string id there is nothing to name in the log, so such an entry is skipped
        // silently. The Json() default makes a missing id a null, which fails the same test.
        if (!item.is_object() || !item.value("id", Json()).is_string()) continue;
        StoreProduct p;
        p.productIdentifier = item["id"].get<std::string>();
        // A member of the wrong kind leaves the product out rather than stop the game.
        try {
            // The defaults apply only to absent members: a missing title shows the id, a missing
            // currency is USD. A member that is present with the wrong type throws instead, and
            // the catch below drops the product.
            p.localizedTitle = item.value("title", p.productIdentifier);
            p.localizedDescription = item.value("description", std::string());
            p.price = item.value("price", 0.0);
            p.currencyCode = item.value("currency", std::string("USD"));
            p.consumable = item.value("consumable", false);
        } catch (const Json::exception&) {
            logf("the store catalogue %s: product %s is malformed and left out", origin.c_str(),
                 p.productIdentifier.c_str());
            continue;
        }
        // Zero passes, so an entry without a price stays in the catalogue at 0.00, while -1 is
        // left out.
        if (!std::isfinite(p.price) || p.price < 0) {
            logf("the store catalogue %s: product %s has no price and is left out", origin.c_str(),
                 p.productIdentifier.c_str());
            continue;
        }
        products.push_back(std::move(p));
    }
    return products;
}

namespace {

// A transaction id no other transaction of any profile has: 128 random bits in hex.
std::string newTransactionIdentifier() {
    static std::random_device device;
    std::uniform_int_distribution<std::uint32_t> word;
    // Four words of eight hex digits each make 32 characters, plus one for the terminating null.
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", word(device), word(device), word(device), word(device));
    return text;
}

}  // namespace

// --- The store ---------------------------------------------------------------------------------------

namespace {
// The pointer sits behind a function so that shared() and resetShared() work on the same slot,
// which exists from its first use.
Store*& storeSlot() {
    static Store* store = nullptr;
    return store;
}
}  // namespace

// Opening the ledger does file work at once: it may create directories or move a damaged file
// aside before the constructor returns.
Store::Store(std::filesystem::path catalog, std::filesystem::path ledger)
    : catalog_(readCatalog(catalog)), ledger_(std::make_unique<StoreLedger>(std::move(ledger))) {}

// The flag goes down first, so that work already queued does nothing even if it still fires. The
// purchasing notice posted by addPayment is not in answers_, so the flag is its only guard.
// Afterwards dialogs_ is destroyed, and each dialog detaches itself from its alert.
Store::~Store() {
    *alive_ = false;
    for (const std::weak_ptr<Timer>& answer : answers_)
        if (std::shared_ptr<Timer> timer = answer.lock()) timer->invalidate();
}

Store& Store::shared() {
    Store*& store = storeSlot();
    if (store == nullptr) {
        auto catalog = Bundle::main().pathForResource("store/catalog", "json");
        store = new Store(catalog.value_or("store/catalog.json"), Profile::shared().root() / "Library" / "Store" / "ledger.sqlite");
    }
    return *store;
}

// References obtained earlier from shared() dangle after this. Calling it with no store made is
// harmless, since deleting a null pointer does nothing.
void Store::resetShared() {
    delete storeSlot();
    storeSlot() = nullptr;
}

// Runs the action after delay_ seconds, as set at the time of this call, unless the store has gone
// by then. Actions may therefore capture `this` without a check of their own.
template <class F> void Store::later(F action) {
    // Entries whose timer no longer exists are dropped on each call; otherwise the list would grow
    // for as long as the store lives.
    std::erase_if(answers_, [](const std::weak_ptr<Timer>& answer) { return answer.expired(); });
    answers_.push_back(RunLoop::main().after(delay_, [alive = std::weak_ptr<bool>(alive_), action = std::move(action)]() mutable {
        if (auto vivo = alive.lock(); vivo && *vivo) action();
    }));
}

std::optional<StoreProduct> Store::product(const std::string& productIdentifier) const {
    for (const StoreProduct& p : catalog_)
        if (p.productIdentifier == productIdentifier) return p;
    return std::nullopt;
}

void Store::requestProducts(const std::vector<std::string>& identifiers, std::function<void(const ProductsResponse&)> answer) {
    ProductsResponse response;
    // The response is settled now and only its delivery waits, so going offline during the delay
    // does not change it. With only "a" in the catalogue, asking for "a" and "x" gives one product
    // and one invalid id.
    if (offline_) {
        response.errorCode = kStoreErrorUnknown;
    } else {
        for (const std::string& id : identifiers) {
            if (auto p = product(id)) response.products.push_back(*p);
            else response.invalidProductIdentifiers.push_back(id);
        }
    }
    later([answer = std::move(answer), response = std::move(response)] { answer(response); });
}

void Store::addObserver(StoreObserver* observer) {
    // A second registration is ignored, so an observer is not told twice of one delivery.
    if (observer == nullptr || std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) return;
    observers_.push_back(observer);
    // What an earlier run left unfinished reaches the new observer (purchasing ones stay put:
    // their answer never came).
    later([this, observer] {
        // The observer may have been removed, and even destroyed, during the delay. Its pointer is
        // only compared until it is found in the list.
        if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) return;
        // Read when the delay is over, so transactions finished meanwhile are not told. One
        // answered meanwhile may already have come through deliver(), so an observer must cope
        // with hearing of the same transaction again.
        TransactionList left = ledger_->unfinishedAnswered();
        if (!left.empty()) observer->updatedTransactions(left);
    });
}

void Store::removeObserver(StoreObserver* observer) { std::erase(observers_, observer); }

void Store::deliver(TransactionList transactions) {
    // An observer may add or remove observers from within its callback, which would invalidate
    // iteration over observers_ itself. The copy is walked instead, and the lookup skips those
    // removed on the way; those added on the way miss this round.
    const std::vector<StoreObserver*> copy = observers_;
    for (StoreObserver* o : copy)
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) o->updatedTransactions(transactions);
}

std::shared_ptr<StoreTransaction> Store::record(const std::string& productIdentifier, TransactionState state, int errorCode,
                                                std::shared_ptr<const StoreTransaction> original) {
    auto t = std::make_shared<StoreTransaction>();
    t->transactionIdentifier = newTransactionIdentifier();
    t->productIdentifier = productIdentifier;
    t->state = state;
    t->errorCode = errorCode;
    t->date = calendarNow();
    t->originalTransaction = std::move(original);
    // Null means that the ledger holds no such row. Observers are not told here; that is left to
    // the caller.
    if (!ledger_->insert(*t)) return nullptr;
    return t;
}

// Returns the id before any observer has heard of the payment. The purchasing notice is posted to
// the run loop and the answer follows through later().
std::string Store::addPayment(const std::string& productIdentifier) {
    auto t = record(productIdentifier, TransactionState::Purchasing, 0, nullptr);
    // A payment the ledger cannot record is not taken: nothing may be granted that it would not
    // remember. It fails as a store error does.
    const bool recorded = t != nullptr && ledger_->isKept();
    // The observers still need a transaction to be told about, so one is built that exists only in
    // memory, with its own id.
    if (!t) {
        t = std::make_shared<StoreTransaction>();
        t->transactionIdentifier = newTransactionIdentifier();
        t->productIdentifier = productIdentifier;
        t->date = calendarNow();
    }
    // This bypasses later() because it should not wait for the delay, and so it carries its own
    // alive check.
    RunLoop::main().post([this, alive = std::weak_ptr<bool>(alive_), t] {
        if (auto vivo = alive.lock(); vivo && *vivo) deliver({t});
    });
    const auto p = product(productIdentifier);
    // Tested first, so a ledger failure is reported as such even when the store is also offline or
    // the product unknown.
    if (!recorded) {
        logf("the store takes no payment for %s: its ledger cannot record it", productIdentifier.c_str());
        later([this, t] { answerPayment(t, StoreAnswer::Fail, kStoreErrorNotRecorded); });
    } else if (offline_ || !p) {
        later([this, t] { answerPayment(t, StoreAnswer::Fail); });
    } else if (answer_ == StoreAnswer::Ask) {
        later([this, t, p = *p] { askPlayer(t, p); });
    } else {
        // The scripted answer is copied now; a setAnswer() during the delay affects later payments
        // only.
        later([this, t, a = answer_] { answerPayment(t, a); });
    }
    return t->transactionIdentifier;
}

void Store::answerPayment(const std::shared_ptr<StoreTransaction>& t, StoreAnswer answer, std::optional<int> failure) {
    // Works on a copy, because observers may have kept the purchasing object and must not see it
    // change under them.
    auto updated = std::make_shared<StoreTransaction>(*t);
    if (answer == StoreAnswer::Buy) {
        updated->state = TransactionState::Purchased;
    } else {
        updated->state = TransactionState::Failed;
        // An explicit failure code wins, then a cancel (2). Otherwise an unknown product gives 3
        // when online and 0 when offline. The offline flag is read now, not when the payment was
        // made.
        if (failure) updated->errorCode = *failure;
        else if (answer == StoreAnswer::Cancel) updated->errorCode = kStoreErrorPaymentCancelled;
        else if (!offline_ && !product(t->productIdentifier)) updated->errorCode = kStoreErrorPaymentInvalid;
        else updated->errorCode = kStoreErrorUnknown;
    }
    // A purchase the ledger did not record is not a purchase: it fails instead.
    if (!ledger_->update(*updated) && updated->state == TransactionState::Purchased) {
        // Only a purchase is turned round like this. A failed payment whose update did not reach
        // the ledger keeps its own code and is still told below.
        updated->state = TransactionState::Failed;
        updated->errorCode = kStoreErrorNotRecorded;
    }
    deliver({updated});
}

namespace {
// The confirmation dialog's delegate: Cancel is index 0, Buy index 1. The store keeps it until
// its alert has left the screen (the alert tells its delegate of that after the press); one that
// goes first, with its store, leaves the alert without a delegate.
class ConfirmationDialog : public AlertDelegate {
public:
    std::function<void(bool)> answered;
    std::function<void()> dismissed;
    std::weak_ptr<Alert> alert;
    ~ConfirmationDialog() override {
        // The alert's delegate is cleared only if it is still this dialog, so a delegate set by
        // someone else survives.
        if (auto shown = alert.lock(); shown && shown->delegate == this) shown->delegate = nullptr;
    }
    void alertButtonClicked(Alert&, int buttonIndex) override {
        // The callback is moved into a local first, so it stays valid while it runs whatever
        // happens to the dialog.
        if (auto a = std::move(answered)) a(buttonIndex == 1);
    }
    void alertDidDismiss(Alert&, int) override {
        if (auto d = std::move(dismissed)) d();  // may be the dialog's end: nothing after it
    }
};
}  // namespace

void Store::askPlayer(const std::shared_ptr<StoreTransaction>& t, const StoreProduct& p) {
    if (Window::current() == nullptr) {
        logf("no window to ask for the purchase of %s: it is cancelled", p.productIdentifier.c_str());
        // Without a window no button could ever be pressed and the payment would stay purchasing,
        // so it is answered at once.
        answerPayment(t, StoreAnswer::Cancel);
        return;
    }
    auto dialog = std::make_shared<ConfirmationDialog>();
    dialogs_.push_back(dialog);
    dialog->answered = [this, t](bool buy) { answerPayment(t, buy ? StoreAnswer::Buy : StoreAnswer::Cancel); };
    // Captures the raw pointer: a shared one stored inside the dialog itself would keep it alive
    // for good. Erasing the entry releases the store's hold on the dialog.
    dialog->dismissed = [this, raw = dialog.get()] {
        std::erase_if(dialogs_, [raw](const std::shared_ptr<void>& d) { return d.get() == raw; });
    };
    auto alert = Alert::make("Buy " + p.localizedTitle + " for " + p.formattedPrice() + "?", p.localizedDescription,
                             dialog.get(), "Cancel", {"Buy"});
    dialog->alert = alert;
    alert->show();
}

// Only the id is used, so an object kept from an earlier state will do; whether it can be finished
// depends on the state in the ledger.
void Store::finishTransaction(const StoreTransaction& transaction) { ledger_->finish(transaction.transactionIdentifier); }

TransactionList Store::unfinishedTransactions() const { return ledger_->unfinished(); }

TransactionList Store::ledger() const { return ledger_->all(); }

TransactionList Store::grantedTransactions() const { return ledger_->granted(); }

bool Store::isLedgerKept() const { return ledger_->isKept(); }

bool Store::recordRecoveredPurchase(const std::string& productIdentifier) {
    // A ledger held in memory would accept the row and lose it at exit, so this check must come
    // before the insert.
    if (!ledger_->isKept()) return false;
    const auto t = record(productIdentifier, TransactionState::Restored, 0, nullptr);
    return t != nullptr && ledger_->finish(t->transactionIdentifier);
}

void Store::restoreCompletedTransactions() {
    if (offline_) {
        later([this] {
            const std::vector<StoreObserver*> copy = observers_;
            for (StoreObserver* o : copy) o->restoreCompletedTransactionsFailed(kStoreErrorUnknown);
        });
        return;
    }
    later([this] {
        // lasting() hands back a complete list, so the rows recorded in this loop do not disturb
        // it.
        TransactionList restored;
        std::vector<std::string> seen;
        for (const auto& bought : ledger_->lasting()) {
            const auto p = product(bought->productIdentifier);
            // Products no longer in the catalogue are left out too, since nothing tells whether
            // they are consumable.
            if (!p || p->consumable) continue;
            // One restored transaction per product, tied to its oldest record: with rows at seq 2
            // and 5 for one product, only the row at 2 becomes the original.
            if (std::find(seen.begin(), seen.end(), bought->productIdentifier) != seen.end()) continue;
            seen.push_back(bought->productIdentifier);
            if (auto again = record(bought->productIdentifier, TransactionState::Restored, 0, bought))
                restored.push_back(std::move(again));
        }
        // Must precede the finished call, which promises observers that they have heard of every
        // restored transaction.
        if (!restored.empty()) deliver(restored);
        const std::vector<StoreObserver*> copy = observers_;
        for (StoreObserver* o : copy)
            if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) o->restoreCompletedTransactionsFinished();
    });
}

}  // namespace platform
