// The shop's purchase engine: prices, payments and their origins, the store's observer, what
// each product grants, restore and the purchase listeners.
#include <algorithm>
#include <cstdio>

#include "app/util/ZulFileSaver.h"
#include "gamecore/game_logic.h"
#include "platform/core/console_log.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/storage/keyed_archive.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/view.h"
#include "progression/AchievementsManager.h"
#include "progression/screens/NewBikeAnimationViewController.h"
#include "progression/screens/ShopViewController.h"
#include "services/analytics/ZulCommonEvents.h"

namespace {

constexpr const char* kPrefixo = "dedozedezoz.";

// One row of the product table: what a paid or restored product grants.
struct Produto {
    std::vector<std::string> ids;
    PenguinType tipo = kPenguinClassic;          // types 1-4: bought flag set, put in use
    bool ShopState::*comprou = nullptr;          // a flag without a type (no-ads, worlds)
    int ShopState::*contador = nullptr;          // fish, bonus stars or lives
    int quantidade = 0;
    int gasto = 0;
    std::string evento;                          // "%@" is the product id
};

const std::vector<Produto>& tabela() {
    static const auto* t = new std::vector<Produto>{
        {{"dedozedezoz.superPenguin", "dedozedezoz.superPenguin40off", "dedozedezoz.superPenguin50off"}, kPenguinSuper,
         nullptr, nullptr, 0, 5, "Shop Super Dozivuz - pagou"},
        {{"dedozedezoz.penguinGirl"}, kPenguinGirl, nullptr, nullptr, 0, 2, "Shop Dozivuz Girl - pagou"},
        {{"dedozedezoz.kidsMode", "dedozedezoz.kidsMode40off", "dedozedezoz.kidsMode50off"}, kPenguinKidsMode, nullptr,
         nullptr, 0, 10, "Shop Kids Mode - pagou"},
        {{"dedozedezoz.magicPenguin", "dedozedezoz.magicPenguin40off", "dedozedezoz.magicPenguin50off"}, kPenguinMagic,
         nullptr, nullptr, 0, 10, "Shop Magic Dozivuz - pagou"},
        {{"zadovivuvur.avOde"}, kPenguinClassic, &ShopState::comprouNoAds, nullptr, 0, 1, "Shop No Ads - pagou"},
        {{"dedozedezoz.fishes3"}, kPenguinClassic, nullptr, &ShopState::estoqueDePeixes, 3, 1, "Shop Fishes 3 - pagou - pagou"},
        {{"dedozedezoz.fishes15"}, kPenguinClassic, nullptr, &ShopState::estoqueDePeixes, 15, 3,
         "Shop Fishes 15 - pagou - pagou"},
        {{"dedozedezoz.fishes50"}, kPenguinClassic, nullptr, &ShopState::estoqueDePeixes, 50, 10,
         "Shop Fishes 50 - pagou - pagou"},
        {{"dedozedezoz.star"}, kPenguinClassic, nullptr, &ShopState::estrelasBonus, 1, 1, "Shop Star 1 - pagou - pagou"},
        {{"dedozedezoz.stars5"}, kPenguinClassic, nullptr, &ShopState::estrelasBonus, 5, 3, "Shop Star 5 - pagou - pagou"},
        {{"dedozedezoz.stars30"}, kPenguinClassic, nullptr, &ShopState::estrelasBonus, 30, 10, "Shop Star 30 - pagou - pagou"},
        {{"rozidirezid.azuduDezur"}, kPenguinClassic, nullptr, &ShopState::livesRemaining, 1, 1, "Lives Small - pagou - pagou"},
        {{"dedozedezoz.livesMedium"}, kPenguinClassic, nullptr, &ShopState::livesRemaining, 3, 3,
         "Lives Medium - pagou - pagou"},
        {{"dedozedezoz.livesBig"}, kPenguinClassic, nullptr, &ShopState::livesRemaining, 10, 10, "Lives Big - pagou - pagou"},
        {{"dedozedezoz.sahara"}, kPenguinClassic, &ShopState::comprouSahara, nullptr, 0, 1, "Shop %@ - pagou - pagou"},
        {{"dedozedezoz.brazil"}, kPenguinClassic, &ShopState::comprouBrazil, nullptr, 0, 1, "Shop %@ - pagou - pagou"},
        {{"dedozedezoz.rainbow"}, kPenguinClassic, &ShopState::comprouRainbow, nullptr, 0, 1, "Shop %@ - pagou - pagou"},
        {{"dedozedezoz.hawaii"}, kPenguinClassic, &ShopState::comprouHawaii, nullptr, 0, 1, "Shop %@ - pagou - pagou"},
        {{"dedozedezoz.flyingmountains"}, kPenguinClassic, &ShopState::comprouFlyingMountains, nullptr, 0, 1,
         "Shop %@ - pagou - pagou"},
    };
    return *t;
}

const Produto* produtoDaTabela(const std::string& id) {
    for (const Produto& p : tabela())
        if (std::find(p.ids.begin(), p.ids.end(), id) != p.ids.end()) return &p;
    return nullptr;
}

// The outfit cards' store products (types 5 to 13) and their bought flags.
struct Roupa {
    const char* id;
    PenguinType tipo;
    bool ShopState::*comprou;
};
constexpr Roupa kRoupas[] = {
    {"dedozedezoz.soldierPenguin", kPenguinSoldier, &ShopState::comprouSoldierPenguin},
    {"dedozedezoz.ninjaPenguin", kPenguinNinja, &ShopState::comprouNinjaPenguin},
    {"dedozedezoz.greaserPenguin", kPenguinGreaser, &ShopState::comprouGreaserPenguin},
    {"dedozedezoz.zombiePenguin", kPenguinZombie, &ShopState::comprouZombiePenguin},
    {"dedozedezoz.punkPenguin", kPenguinPunk, &ShopState::comprouPunkPenguin},
    {"dedozedezoz.vikingPenguin", kPenguinViking, &ShopState::comprouVikingPenguin},
    {"dedozedezoz.firefighterPenguin", kPenguinFirefighter, &ShopState::comprouFirefighterPenguin},
    {"dedozedezoz.bearSuit", kPenguinBearSuit, &ShopState::comprouBearSuitPenguin},
    {"dedozedezoz.spacemanPenguin", kPenguinSpaceman, &ShopState::comprouSpacemanPenguin},
};

bool* compradoDoTipo(ShopState& loja, PenguinType tipo) {
    switch (tipo) {
        case kPenguinKidsMode: return &loja.comprouKidsMode;
        case kPenguinSuper: return &loja.comprouSuperPenguin;
        case kPenguinGirl: return &loja.comprouPenguinGirl;
        case kPenguinMagic: return &loja.comprouMagicPenguin;
        default:
            for (const Roupa& r : kRoupas)
                if (r.tipo == tipo) return &(loja.*r.comprou);
            return nullptr;
    }
}

// The bought flag a lasting product sets (an outfit or mode, a world, no-ads); nullptr for
// fish, stars, lives and unknown ids.
bool* compradoDoProduto(ShopState& loja, const std::string& id) {
    if (const Produto* p = produtoDaTabela(id)) {
        if (p->tipo != kPenguinClassic) return compradoDoTipo(loja, p->tipo);
        if (p->comprou) return &(loja.*(p->comprou));
        return nullptr;
    }
    for (const Roupa& r : kRoupas)
        if (id == r.id) return &(loja.*(r.comprou));
    return nullptr;
}

std::string comId(std::string texto, const std::string& id) {
    if (auto at = texto.find("%@"); at != std::string::npos) texto.replace(at, 2, id);
    return texto;
}

}  // namespace

const char* const ShopViewController::kChaveTransacoesProcessadas = "ShopViewController_processedTransactions";
const char* const ShopViewController::kChaveConcessaoPendente = "ShopViewController_pendingGrant";

ShopViewController::~ShopViewController() {
    *alive_ = false;
    if (observando_) store().removeObserver(this);
    if (offerTimer_) offerTimer_->invalidate();
    if (unlockAnimation) unlockAnimation->close();
}

platform::Store& ShopViewController::store() {
    // The shared store is looked up each time: tests make a new one between games.
    return store_ != nullptr ? *store_ : platform::Store::shared();
}

void ShopViewController::initShop() { shopEventsListeners.clear(); }

void ShopViewController::preparaLojaAposCarregar() {
    retomaConcessaoPendente();
    recuperaComprasDoLedger();
    platform::RunLoop::main().post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (auto vivo = alive.lock(); vivo && *vivo) devolveComprasAoLedger();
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

const std::vector<std::string>& ShopViewController::produtosPedidos() {
    static const auto* ids = [] {
        auto* lista = new std::vector<std::string>();
        for (const char* nome : {"superPenguin", "superPenguin40off", "superPenguin50off", "penguinGirl", "kidsMode",
                                 "kidsMode40off", "kidsMode50off", "magicPenguin", "magicPenguin40off", "magicPenguin50off",
                                 "noAds", "fishes3", "fishes15", "fishes50", "star", "stars5", "stars30"})
            lista->push_back(std::string(kPrefixo) + nome);
        return lista;
    }();
    return *ids;
}

void ShopViewController::requestProductData() {
    // The outfits' tiles show their prices too.
    std::vector<std::string> ids = produtosPedidos();
    for (const auto& [grupo, card] : achievementItensInformationDictionary)
        if (std::find(ids.begin(), ids.end(), card.shopItemId) == ids.end()) ids.push_back(card.shopItemId);
    store().requestProducts(ids, [this, alive = std::weak_ptr<bool>(alive_)](const platform::ProductsResponse& r) {
        if (auto vivo = alive.lock(); vivo && *vivo) productsRequestDidReceiveResponse(r);
    });
}

void ShopViewController::productsRequestDidReceiveResponse(const platform::ProductsResponse& response) {
    for (const platform::StoreProduct& p : response.products)
        dictionaryOfPrices[p.productIdentifier] = formattedPriceFromLocale(p.currencyCode, p.price);
    if (!response.products.empty() && isViewLoaded()) update();
}

std::string ShopViewController::formattedPriceFromLocale(const std::string& currencyCode, double value) {
    platform::StoreProduct p;
    p.currencyCode = currencyCode;
    p.price = value;
    return p.formattedPrice();
}

std::optional<std::string> ShopViewController::cachedPrice(const std::string& productId) const {
    auto it = dictionaryOfPrices.find(productId);
    if (it == dictionaryOfPrices.end()) return std::nullopt;
    return it->second;
}

std::string ShopViewController::getPriceForProductIdentifier(const std::string& productId) const {
    return cachedPrice(productId).value_or("Get it");
}

// --- Payments ---------------------------------------------------------------------------------------

void ShopViewController::buyProduct(const std::string& productId, int fromOrigin) {
    sendShopEvent(kShopEventClicou, fromOrigin, productId);
    transactionCompletionOriginForProducts[productId].push_back(fromOrigin);
    store().addPayment(productId);
}

bool ShopViewController::worldCanBeBought(int mundo) { return mundo >= 2 && mundo <= 6; }

void ShopViewController::tryToBuyWorld(int mundo) {
    static const char* const produtos[] = {"dedozedezoz.sahara", "dedozedezoz.brazil", "dedozedezoz.rainbow",
                                           "dedozedezoz.hawaii", "dedozedezoz.flyingmountains"};
    if (!worldCanBeBought(mundo)) return;
    buyProduct(produtos[mundo - 2], kShopOriginShopView);
    GameLogic::eventoFlurryE(comId("Shop World %@ - clicou unlock", produtos[mundo - 2]));
}

void ShopViewController::restore() {
    spinnerOn("noAds");
    restauradasNesta_ = 0;
    restaurando_ = true;
    store().restoreCompletedTransactions();
}

// --- The store's observer ------------------------------------------------------------------------------

void ShopViewController::updatedTransactions(const platform::TransactionList& transactions) {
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
            default: break;
        }
    }
}

// A restore ends with or without transactions, or fails: the spinner stops either way, and the
// player asked for it on the shop screen is told how it went.
void ShopViewController::restoreCompletedTransactionsFinished() {
    stopActivityIndicator();
    if (!restaurando_) return;
    restaurando_ = false;
    platform::Alert::make(restauradasNesta_ > 0 ? "Purchases restored" : "Nothing to restore",
                          restauradasNesta_ > 0 ? "Everything you bought that lasts is yours again."
                                                : "There are no purchases of yours to bring back.",
                          nullptr, "OK")
        ->show();
}

void ShopViewController::restoreCompletedTransactionsFailed(int errorCode) {
    stopActivityIndicator();
    const bool pedida = restaurando_;
    restaurando_ = false;
    // The player who cancelled knows; any other failure says so, as a failed purchase does.
    if (pedida && errorCode != platform::kStoreErrorPaymentCancelled) erro();
}

bool ShopViewController::concedeEFinaliza(const platform::StoreTransaction& t, const std::string& productId,
                                          bool restaurada) {
    const std::string& id = t.transactionIdentifier;
    const bool jaConcedida = transacoesProcessadas().count(id) > 0;
    // A restore never brings back what is used up; a transaction granted before (delivered
    // again after a restart) is not granted twice.
    if (jaConcedida || (restaurada && isConsumable(productId))) {
        store().finishTransaction(t);
        return true;
    }
    // What this run changed and has not saved yet (a daily bonus paid at the start) goes to the
    // progress file first: the pending grant below then holds exactly the file's values and this
    // grant, so that putting it back after a kill pays nothing twice.
    if (!(salvaProgresso && salvaProgresso())) {
        platform::logError("the purchase of " + productId + " could not be saved: the store will deliver it again");
        return false;
    }
    transacaoEmCurso_ = id;
    const bool salvo = provideContent(productId);
    transacaoEmCurso_.clear();
    if (!salvo) {
        // Taken back, on disk too: the store delivers it again.
        marcaProcessada(id, false);
        toArray();
        ZulFileSaver::userDefaults().synchronize();
        platform::logError("the purchase of " + productId + " could not be saved: the store will deliver it again");
        return false;
    }
    store().finishTransaction(t);
    return true;
}

void ShopViewController::completeTransaction(const platform::StoreTransaction& t) {
    if (!concedeEFinaliza(t, t.productIdentifier, false)) {
        // Not granted this time: whoever waits for the purchase hears so now, and the player too.
        erroAoGuardar(true);
        transactionFinishedWithSuccess(false, t.productIdentifier);
        return;
    }
    transactionFinishedWithSuccess(true, t.productIdentifier);
    ZulCommonEvents::userDidPurchase();
    ZulCommonEvents::purchaseIapSuccess(t.productIdentifier);
}

void ShopViewController::restoreTransaction(const platform::StoreTransaction& t) {
    ++restauradasNesta_;
    const std::string original = t.originalTransaction ? t.originalTransaction->productIdentifier : t.productIdentifier;
    if (!concedeEFinaliza(t, original, true)) {
        erroAoGuardar(true);
        transactionFinishedWithSuccess(false, t.productIdentifier);
        return;
    }
    transactionFinishedWithSuccess(true, t.productIdentifier);
    ZulCommonEvents::restoreIapSuccess();
}

void ShopViewController::failedTransaction(const platform::StoreTransaction& t) {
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
    store().finishTransaction(t);
    transactionFinishedWithSuccess(false, t.productIdentifier);
}

void ShopViewController::erro() {
    kProdutoOferecido = "nada";
    alertaErro_ = platform::Alert::make("Failed to connect", "Unable to connect to the Appstore.", this, "OK");
    alertaErro_->show();
    GameLogic::eventoFlurryE("Shop - fail to connect to appstore");
}

void ShopViewController::erroAoGuardar(bool entregueDepois) {
    kProdutoOferecido = "nada";
    const std::string porque = "The purchase could not be saved (the disk may be full, or the game's folder read-only)";
    alertaErro_ = platform::Alert::make("Purchase not saved",
                                        entregueDepois ? porque + ". The store keeps it and delivers it again at the next start."
                                                       : porque + ", so it was not made.",
                                        nullptr, "OK");
    alertaErro_->show();
}

// --- Grants -------------------------------------------------------------------------------------------

bool ShopViewController::isConsumable(const std::string& productId) {
    const Produto* p = produtoDaTabela(productId);
    return p != nullptr && p->contador != nullptr;
}

bool ShopViewController::concede(const std::string& productId) {
    if (const Produto* p = produtoDaTabela(productId)) {
        if (p->tipo != kPenguinClassic) {
            *compradoDoTipo(*this, p->tipo) = true;
            useItem(p->tipo);
        }
        if (p->comprou) this->*(p->comprou) = true;
        if (p->contador) this->*(p->contador) += p->quantidade;
        GameLogic::eventoFlurryE(comId(p->evento, productId));
        gasto += p->gasto;
        return true;
    }
    for (const Roupa& r : kRoupas) {
        if (productId != r.id) continue;
        this->*(r.comprou) = true;
        useItem(r.tipo);
        GameLogic::eventoFlurryE(comId("Shop %@ - pagou - pagou", productId));
    }
    return false;
}

bool ShopViewController::provideContent(const std::string& productId) {
    // What a failed save takes back: the counters (flags are granted again just the same).
    const int peixes = estoqueDePeixes, estrelas = estrelasBonus, vidas = livesRemaining, gastoAntes = gasto;
    // The grant is made whole in memory before anything of it is written: putting the outfit in
    // use saves nothing meanwhile (see salvaConcessao).
    concedendo_ = true;
    concede(productId);
    concedendo_ = false;
    // Whatever the product, a purchase removes the ads.
    comprouNoAds = true;
    if (!salvaConcessao(productId)) {
        estoqueDePeixes = peixes;
        estrelasBonus = estrelas;
        livesRemaining = vidas;
        gasto = gastoAntes;
        return false;
    }
    update();
    if (!offerCountdownActive) {
        offerCountdownActive = true;
        offerTimer_ = platform::RunLoop::main().after(60.0, [this, alive = std::weak_ptr<bool>(alive_)] {
            if (auto vivo = alive.lock(); !vivo || !*vivo) return;
            offerTimer_.reset();
            tryOfferSomeProduct();
        });
    }
    return true;
}

// --- Saving a grant ------------------------------------------------------------------------------
//
// A grant lives in two files: fish, stars and the money spent in the progress file, lives and
// the processed transaction ids in the user defaults. So that a game killed between the two
// writes neither loses nor doubles it, the grant is first written whole, encrypted, to the user
// defaults as the pending grant, in the same write as its transaction id: from then on it
// counts as made, and not before (no save runs while the grant is applied, and the id is
// marked only here). Then the progress file is saved, then the pending grant is removed. A
// pending grant found at the next start is put back (the values it holds are the ones the
// grant ended with, over a progress file saved just before it, so putting it back twice
// changes nothing) and saved before anything else runs; the transaction, delivered again, is
// already processed and only finished.

bool ShopViewController::salvaConcessao(const std::string& productId) {
    platform::UserDefaults& defaults = ZulFileSaver::userDefaults();
    if (!transacaoEmCurso_.empty()) marcaProcessada(transacaoEmCurso_, true);
    const platform::Value pendente(platform::Value::Dict{
        {"transaction", platform::Value(transacaoEmCurso_)},
        {"product", platform::Value(productId)},
        {"fish", platform::Value(estoqueDePeixes)},
        {"stars", platform::Value(estrelasBonus)},
        {"spent", platform::Value(gasto)},
        {"lives", platform::Value(livesRemaining)},
    });
    // Encrypted like the lives, and written once with the transaction id.
    auto arquivo = platform::archiveToBytes(pendente);
    auto cifrado = arquivo ? ZulFileSaver::encryptData(*arquivo) : std::nullopt;
    if (cifrado) defaults.setData(kChaveConcessaoPendente, std::move(*cifrado));
    const bool salvo = cifrado && defaults.synchronize() && salvaProgresso && salvaProgresso();
    // Saved or taken back, it is no longer pending. Should this write fail, a start puts back
    // what the progress file already holds (or, after a failed save, what the store delivers
    // again is then only finished).
    defaults.removeObject(kChaveConcessaoPendente);
    defaults.synchronize();
    return salvo;
}

void ShopViewController::retomaConcessaoPendente() {
    const platform::Value p = ZulFileSaver::recoverObjectWithKey(kChaveConcessaoPendente, true);
    if (!p.isDict()) return;
    const std::string produto = p["product"].asString();
    PenguinType tipo = kPenguinClassic;
    if (const Produto* linha = produtoDaTabela(produto)) {
        tipo = linha->tipo;
        if (linha->comprou) this->*(linha->comprou) = true;
    }
    for (const Roupa& r : kRoupas)
        if (produto == r.id) tipo = r.tipo;
    if (tipo != kPenguinClassic) {
        *compradoDoTipo(*this, tipo) = true;
        // In use, as the grant put it (without the screen's refresh: the records are loading).
        for (PenguinType t = kPenguinKidsMode; t <= kPenguinSpaceman; ++t) setUsage(false, t);
        setUsage(true, tipo);
    }
    comprouNoAds = true;
    estoqueDePeixes = static_cast<int>(p["fish"].asInteger());
    estrelasBonus = static_cast<int>(p["stars"].asInteger());
    gasto = static_cast<int>(p["spent"].asInteger());
    livesRemaining = static_cast<int>(p["lives"].asInteger());
    if (const std::string id = p["transaction"].asString(); !id.empty()) marcaProcessada(id, true);
    platform::logf("the purchase of %s cut short by the game's end is saved again", produto.c_str());
    // Saved once the records have loaded; the pending grant stays until that save is done.
    platform::RunLoop::main().post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (auto vivo = alive.lock(); !vivo || !*vivo) return;
        if (!(salvaProgresso && salvaProgresso())) return;
        ZulFileSaver::userDefaults().removeObject(kChaveConcessaoPendente);
        ZulFileSaver::userDefaults().synchronize();
    });
}

// --- Lasting purchases the game's record lost ------------------------------------------------------
//
// The game keeps what was bought to last in the progress file's shop array and in encrypted
// user-defaults entries. Either can be lost: a damaged file moved aside, a keychain whose
// secret no longer reads the entries. The store's ledger still lists every purchase the game
// granted: a lasting one the record lacks comes back by itself (fish, stars and lives never
// do), logged, and is saved once the records have loaded, so it comes back once.

void ShopViewController::recuperaComprasDoLedger() {
    std::vector<std::string> devolvidos;
    for (const auto& t : store().grantedTransactions()) {
        const std::string produto =
            t->originalTransaction ? t->originalTransaction->productIdentifier : t->productIdentifier;
        bool* comprado = compradoDoProduto(*this, produto);
        if (comprado == nullptr || *comprado) continue;
        *comprado = true;
        devolvidos.push_back(produto);
    }
    if (devolvidos.empty()) return;
    comprouNoAds = true;  // as every purchase does
    std::string lista;
    for (const std::string& p : devolvidos) lista += (lista.empty() ? "" : ", ") + p;
    platform::logf("the store's ledger gave back what the game's record of purchases had lost: %s", lista.c_str());
    platform::RunLoop::main().post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (auto vivo = alive.lock(); vivo && *vivo && salvaProgresso) salvaProgresso();
    });
}

// The other way round: the ledger can be lost too (emptied, cut short, moved aside as damaged).
// A lasting purchase the game's own record holds and the ledger does not list is written back
// into it as restored, so that a later loss of the game's record still finds it there; that the
// ledger had lost them is reported. Outfits won by completing their achievements were never
// bought and stay out; no-ads, which every purchase grants, counts as listed when any purchase is.

void ShopViewController::devolveComprasAoLedger() {
    std::set<const bool*> listados;
    bool algumaCompra = false;
    for (const auto& t : store().ledger()) {
        if (t->state != platform::TransactionState::Purchased && t->state != platform::TransactionState::Restored) continue;
        algumaCompra = true;
        const std::string produto =
            t->originalTransaction ? t->originalTransaction->productIdentifier : t->productIdentifier;
        if (const bool* comprado = compradoDoProduto(*this, produto)) listados.insert(comprado);
    }
    std::vector<std::string> produtos;  // one product id a lasting flag
    for (const Produto& p : tabela())
        if (compradoDoProduto(*this, p.ids.front()) != nullptr && p.ids.front() != "zadovivuvur.avOde")
            produtos.push_back(p.ids.front());
    for (const Roupa& r : kRoupas) {
        const ShopAchievementInformation* cartao = nullptr;
        for (const auto& [grupo, info] : achievementItensInformationDictionary)
            if (info.penguinType == r.tipo) cartao = &info;
        const auto grupo = cartao ? AchievementsManager::sharedAchievementsManager().getAchievementGroup(cartao->achievementGroupId)
                                  : nullptr;
        if (!grupo || !grupo->isCompleted()) produtos.push_back(r.id);
    }
    if (!algumaCompra) produtos.push_back("zadovivuvur.avOde");
    std::string devolvidos;
    for (const std::string& produto : produtos) {
        const bool* comprado = compradoDoProduto(*this, produto);
        if (!*comprado || listados.count(comprado) > 0) continue;
        listados.insert(comprado);
        if (store().recordRecoveredPurchase(produto)) devolvidos += (devolvidos.empty() ? "" : ", ") + produto;
    }
    if (devolvidos.empty()) return;
    platform::logError("the store's ledger had lost lasting purchases the game's record holds (" + devolvidos +
                       "); they are written back into it as restored");
}

// --- Processed transactions ------------------------------------------------------------------------

const std::set<std::string>& ShopViewController::transacoesProcessadas() {
    if (!processadasLidas_) {
        processadasLidas_ = true;
        const platform::Value lido = ZulFileSaver::userDefaults().object(kChaveTransacoesProcessadas);
        if (lido.isArray())
            for (const platform::Value& id : lido.asArray())
                if (id.isString()) processadas_.insert(id.asString());
    }
    return processadas_;
}

// Kept in the user-defaults store, written to disk with the pending grant (see above): a game
// killed before that write has granted nothing and marked nothing.
bool ShopViewController::marcaProcessada(const std::string& transactionId, bool processada) {
    transacoesProcessadas();
    if (processada) processadas_.insert(transactionId);
    else processadas_.erase(transactionId);
    platform::Value::Array ids;
    for (const std::string& id : processadas_) ids.emplace_back(id);
    return ZulFileSaver::userDefaults().setObject(kChaveTransacoesProcessadas, platform::Value(std::move(ids)));
}

// --- Listeners -------------------------------------------------------------------------------------------

void ShopViewController::registerShopEventListener(ShopEventListener* listener) {
    if (listener != nullptr) shopEventsListeners.push_back(listener);
}

void ShopViewController::deregisterShopEventListener(ShopEventListener* listener) { std::erase(shopEventsListeners, listener); }

bool ShopViewController::isRegistered(const ShopEventListener* listener) const {
    return std::find(shopEventsListeners.begin(), shopEventsListeners.end(), listener) != shopEventsListeners.end();
}

void ShopViewController::transactionFinishedWithSuccess(bool success, const std::string& productId) {
    const std::vector<ShopEventListener*> copia = shopEventsListeners;
    for (ShopEventListener* listener : copia)
        if (isRegistered(listener)) listener->handleOnShopTransactionCompleted(productId, success);
    executeTransactionCompletedOperationsWithSuccess(success, productId);
}

void ShopViewController::executeTransactionCompletedOperationsWithSuccess(bool success, const std::string& productId) {
    auto it = transactionCompletionOriginForProducts.find(productId);
    if (it == transactionCompletionOriginForProducts.end() || it->second.empty()) return;
    const int origem = it->second.front();
    it->second.pop_front();
    sendShopEvent(success ? kShopEventPagou : kShopEventFalhou, origem, productId);
}
