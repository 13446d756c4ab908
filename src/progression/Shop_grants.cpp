// What each product grants (ShopProducts), a grant saved so that a game killed midway neither
// loses nor doubles it, the processed transactions, and the lasting purchases the game's record
// or the store's ledger lost.
#include <cstdio>

#include "base/ZulFileSaver.h"
#include "base/SharedHook.h"
#include "platform/core/console_log.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/storage/keyed_archive.h"
#include "platform/storage/user_defaults.h"
#include "progression/AchievementGroup.h"
#include "progression/AchievementsManager.h"
#include "progression/GameProgress.h"
#include "progression/ProgressionHook.h"
#include "progression/Shop.h"
#include "progression/ShopProducts.h"

namespace {

std::string grantComId(std::string texto, const std::string& id) {
    if (auto at = texto.find("%@"); at != std::string::npos) texto.replace(at, 2, id);
    return texto;
}

}  // namespace

const char* const Shop::kChaveTransacoesProcessadas = "ShopViewController_processedTransactions";
const char* const Shop::kChaveConcessaoPendente = "ShopViewController_pendingGrant";

bool Shop::concedeEFinaliza(const platform::StoreTransaction& t, const std::string& productId, bool restaurada) {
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
    if (!GameProgress::shared().save()) {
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

// --- Grants -------------------------------------------------------------------------------------------

bool Shop::isConsumable(const std::string& productId) { return ShopProducts::isConsumable(productId); }

bool Shop::concede(const std::string& productId) {
    const ShopProducts::Product* p = ShopProducts::find(productId);
    if (p == nullptr) return false;
    if (p->bought) this->*(p->bought) = true;
    if (p->type != kPenguinClassic) useItem(p->type);
    if (p->counter) this->*(p->counter) += p->amount;
    readHook<ProgressionHook>()->eventoFlurryE(grantComId(p->paidEvent, productId));
    gasto += p->spent;
    return true;
}

bool Shop::provideContent(const std::string& productId) {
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

bool Shop::salvaConcessao(const std::string& productId) {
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
    const bool salvo = cifrado && defaults.synchronize() && GameProgress::shared().save();
    // Saved or taken back, it is no longer pending. Should this write fail, a start puts back
    // what the progress file already holds (or, after a failed save, what the store delivers
    // again is then only finished).
    defaults.removeObject(kChaveConcessaoPendente);
    defaults.synchronize();
    return salvo;
}

void Shop::retomaConcessaoPendente() {
    const platform::Value p = ZulFileSaver::recoverObjectWithKey(kChaveConcessaoPendente, true);
    if (!p.isDict()) return;
    const std::string produto = p["product"].asString();
    PenguinType tipo = kPenguinClassic;
    if (const ShopProducts::Product* linha = ShopProducts::find(produto)) {
        tipo = linha->type;
        if (linha->bought) this->*(linha->bought) = true;
    }
    if (tipo != kPenguinClassic) {
        // In use, as the grant put it (without the screen's refresh: the records are loading).
        clearUsage();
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
    platform::RunLoop::main().post([alive = std::weak_ptr<bool>(alive_)] {
        if (auto vivo = alive.lock(); !vivo || !*vivo) return;
        if (!GameProgress::shared().save()) return;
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

void Shop::recuperaComprasDoLedger() {
    std::vector<std::string> devolvidos;
    for (const auto& t : store().grantedTransactions()) {
        const std::string produto =
            t->originalTransaction ? t->originalTransaction->productIdentifier : t->productIdentifier;
        bool* comprado = ShopProducts::boughtFlag(*this, produto);
        if (comprado == nullptr || *comprado) continue;
        *comprado = true;
        devolvidos.push_back(produto);
    }
    if (devolvidos.empty()) return;
    comprouNoAds = true;  // as every purchase does
    std::string lista;
    for (const std::string& p : devolvidos) lista += (lista.empty() ? "" : ", ") + p;
    platform::logf("the store's ledger gave back what the game's record of purchases had lost: %s", lista.c_str());
    platform::RunLoop::main().post([alive = std::weak_ptr<bool>(alive_)] {
        if (auto vivo = alive.lock(); vivo && *vivo) GameProgress::shared().save();
    });
}

// The other way round: the ledger can be lost too (emptied, cut short, moved aside as damaged).
// A lasting purchase the game's own record holds and the ledger does not list is written back
// into it as restored, so that a later loss of the game's record still finds it there; that the
// ledger had lost them is reported. Outfits won by completing their achievements were never
// bought and stay out; no-ads, which every purchase grants, counts as listed when any purchase is.

void Shop::returnPurchasesToLedger() {
    std::set<const bool*> listados;
    bool algumaCompra = false;
    for (const auto& t : store().ledger()) {
        if (t->state != platform::TransactionState::Purchased && t->state != platform::TransactionState::Restored) continue;
        algumaCompra = true;
        const std::string produto =
            t->originalTransaction ? t->originalTransaction->productIdentifier : t->productIdentifier;
        if (const bool* comprado = ShopProducts::boughtFlag(*this, produto)) listados.insert(comprado);
    }
    std::vector<std::string> produtos;  // one product id a lasting flag
    for (const ShopProducts::Product& p : ShopProducts::table()) {
        if (ShopProducts::boughtFlag(*this, p.id) == nullptr || p.sells(ShopProducts::kNoAds)) continue;
        if (p.group) {
            const auto grupo = AchievementsManager::sharedAchievementsManager().getAchievementGroup(p.group);
            if (grupo && grupo->isCompleted()) continue;
        }
        produtos.push_back(p.id);
    }
    if (!algumaCompra) produtos.push_back(ShopProducts::kNoAds);
    std::string devolvidos;
    for (const std::string& produto : produtos) {
        const bool* comprado = ShopProducts::boughtFlag(*this, produto);
        if (!*comprado || listados.count(comprado) > 0) continue;
        listados.insert(comprado);
        if (store().recordRecoveredPurchase(produto)) devolvidos += (devolvidos.empty() ? "" : ", ") + produto;
    }
    if (devolvidos.empty()) return;
    platform::logError("the store's ledger had lost lasting purchases the game's record holds (" + devolvidos +
                       "); they are written back into it as restored");
}

// --- Processed transactions ------------------------------------------------------------------------

const std::set<std::string>& Shop::transacoesProcessadas() {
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
bool Shop::marcaProcessada(const std::string& transactionId, bool processada) {
    transacoesProcessadas();
    if (processada) processadas_.insert(transactionId);
    else processadas_.erase(transactionId);
    platform::Value::Array ids;
    for (const std::string& id : processadas_) ids.emplace_back(id);
    return ZulFileSaver::userDefaults().setObject(kChaveTransacoesProcessadas, platform::Value(std::move(ids)));
}
