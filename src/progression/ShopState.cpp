/*
 * Keeps the shop's state in two places and brings it back: toArray builds the 14-entry array and,
 * as a side effect, writes the separate user-defaults entries, while inicia reads both back and
 * reset starts a new game. A private table ties each separate key to a field through member
 * pointers, so saving and loading walk the same rows. Keys found unreadable on loading are
 * remembered and shield their stored bytes during later saves. The outfit and world queries go
 * through the ShopProducts table, which points at the flags held here.
 */
#include "progression/ShopState.h"

#include "base/SharedHook.h"
#include "base/ZulFileSaver.h"
#include "platform/storage/user_defaults.h"
#include "progression/ProgressionHook.h"
#include "progression/ShopProducts.h"

using platform::Value;

// One user-defaults entry: its key and the field it keeps (a flag, or the lives).
struct ShopState::Entry {
    std::string chave;
    // Each row sets exactly one of flag and numero. The loops test flag and otherwise go through
    // numero, so a row with neither would use a null member pointer.
    bool ShopState::*flag = nullptr;
    int ShopState::*numero = nullptr;
    // Lets a purchases-only read skip the use flags and the lives.
    bool compra = false;  // an outfit or world the player owns
};

// Row order is the write order in toArray and the order of chavesGuardadas. The list is allocated
// once and never freed, so the reference stays valid even while the program shuts down.
const std::vector<ShopState::Entry>& ShopState::entradas() {
    static const auto* lista = new std::vector<Entry>{
        {"comprouSoldierPenguin", &ShopState::comprouSoldierPenguin, nullptr, true},
        {"comprouZombiePenguin", &ShopState::comprouZombiePenguin, nullptr, true},
        {"comprouSpacemanPenguin", &ShopState::comprouSpacemanPenguin, nullptr, true},
        {"comprouBearSuitPenguin", &ShopState::comprouBearSuitPenguin, nullptr, true},
        {"comprouPunkPenguin", &ShopState::comprouPunkPenguin, nullptr, true},
        {"comprouGreaserPenguin", &ShopState::comprouGreaserPenguin, nullptr, true},
        {"comprouNinjaPenguin", &ShopState::comprouNinjaPenguin, nullptr, true},
        {"comprouFirefighterPenguin", &ShopState::comprouFirefighterPenguin, nullptr, true},
        {"comprouVikingPenguin", &ShopState::comprouVikingPenguin, nullptr, true},
        {"useSoldierPenguin", &ShopState::useSoldierPenguin},
        {"useZombiePenguin", &ShopState::useZombiePenguin},
        {"useSpacemanPenguin", &ShopState::useSpacemanPenguin},
        {"useBearSuitPenguin", &ShopState::useBearSuitPenguin},
        {"usePunkPenguin", &ShopState::usePunkPenguin},
        {"useGreaserPenguin", &ShopState::useGreaserPenguin},
        {"useNinjaPenguin", &ShopState::useNinjaPenguin},
        {"useFirefighterPenguin", &ShopState::useFirefighterPenguin},
        {"useVikingPenguin", &ShopState::useVikingPenguin},
        {"comprouSahara", &ShopState::comprouSahara, nullptr, true},
        {"comprouBrazil", &ShopState::comprouBrazil, nullptr, true},
        {"comprouRainbow", &ShopState::comprouRainbow, nullptr, true},
        {"comprouHawaii", &ShopState::comprouHawaii, nullptr, true},
        {"comprouFlyingMountains", &ShopState::comprouFlyingMountains, nullptr, true},
        {"livesRemaining", nullptr, &ShopState::livesRemaining},
    };
    return *lista;
}

const std::vector<std::string>& ShopState::chavesGuardadas() {
    static const auto* chaves = [] {
        auto* lista = new std::vector<std::string>();
        for (const auto& e : entradas()) lista->push_back(e.chave);
        return lista;
    }();
    return *chaves;
}

// --- Stored form ---------------------------------------------------------------------------

const std::vector<platform::KeptEntry>& ShopState::storedEntries() {
    using platform::EntryRule;
    // Fish, bought stars, the money-spent score and the level count only ever grow from 0 or fall
    // to 0 (a new game has 3 fish); prices are texts by product id.
    static const auto* tabela = [] {
        const EntryRule flag = EntryRule::flag();
        return new std::vector<platform::KeptEntry>{
            {"", "the Super Dozivuz purchase", flag, Value(false)},
            {"", "the Penguinette purchase", flag, Value(false)},
            {"", "the Kids Mode purchase", flag, Value(false)},
            {"", "the no-ads purchase", flag, Value(false)},
            {"", "your fish", EntryRule::count(), Value(3)},
            {"", "your bought stars", EntryRule::count(), Value(0)},
            {"", "Super Dozivuz in use", flag, Value(false)},
            {"", "Penguinette in use", flag, Value(false)},
            {"", "Kids Mode in use", flag, Value(false)},
            {"", "the money-spent score", EntryRule::count(), Value(0)},
            {"", "the offers' level count", EntryRule::count(), Value(0)},
            {"", "the Magic Dozivuz purchase", flag, Value(false)},
            {"", "Magic Dozivuz in use", flag, Value(false)},
            {"", "the shop's prices", EntryRule::dictionaryOf(EntryRule::text()), Value(Value::Dict{})},
        };
    }();
    return *tabela;
}

// Follows the table row by row, so the fish land at index 4 with the value 3. The same 3 is set by
// hand in reset, and the two must agree.
Value ShopState::newGameArray() {
    Value::Array array;
    for (const platform::KeptEntry& e : storedEntries()) array.push_back(e.byDefault);
    return Value(std::move(array));
}

// Positions are the format: inicia reads by index, so fish must stay at 4, gasto at 9 and the
// prices at 13, and the rows of storedEntries must keep this order too. A new field can only go at
// the end.
Value ShopState::toArray() {
    Value::Dict precos;
    for (const auto& [produto, preco] : dictionaryOfPrices) precos.emplace(produto, Value(preco));
    Value array(Value::Array{
        Value(comprouSuperPenguin), Value(comprouPenguinGirl), Value(comprouKidsMode), Value(comprouNoAds),
        Value(estoqueDePeixes), Value(estrelasBonus), Value(useSuperPenguin), Value(usePenguinGirl),
        Value(useKidsMode), Value(gasto), Value(levelsPlayed), Value(comprouMagicPenguin), Value(useMagicPenguin),
        Value(std::move(precos))});

    for (const auto& e : entradas()) {
        const Value valor = e.flag ? Value(this->*e.flag) : Value(this->*e.numero);
        // Default means false or 0. If the lives could not be read, they sit at 0 here and the
        // stored entry is skipped; once they become 3, the value is written over it.
        const bool padrao = e.flag ? !(this->*e.flag) : (this->*e.numero) == 0;
        // An entry that could not be read keeps its stored bytes until there is a real value.
        if (padrao && entradasIlegiveis_.count(e.chave)) continue;
        // The key loses its protection only when the save succeeds; after a failed one it stays in
        // the set and the next save decides again.
        if (ZulFileSaver::saveObject(valor, e.chave, true)) entradasIlegiveis_.erase(e.chave);
    }
    return array;
}

// Overwrites every field it visits: a missing or unreadable entry gives false or 0. Only an entry
// that exists but is not a number is marked unreadable; a missing one is not, so the next save may
// create it.
void ShopState::recuperaEntradasGuardadas(bool soCompras) {
    platform::UserDefaults& store = ZulFileSaver::userDefaults();
    for (const auto& e : entradas()) {
        if (soCompras && !e.compra) continue;
        Value lido = ZulFileSaver::recoverObjectWithKey(e.chave, true);
        const bool legivel = lido.isNumber();
        if (!legivel && store.contains(e.chave)) {
            entradasIlegiveis_.insert(e.chave);
        } else {
            entradasIlegiveis_.erase(e.chave);
        }
        if (e.flag) this->*e.flag = legivel && lido.asBool();
        else this->*e.numero = legivel ? static_cast<int>(lido.asInteger()) : 0;
    }
    // A purchases-only read does not count as loaded, because the use flags and the lives have not
    // been read.
    if (!soCompras) entradasLidas_ = true;
}

void ShopState::inicia(const Value& array) {
    initShop();
    const Value::Array& a = array.asArray();
    const size_t n = a.size();
    // Index 10 is the highest read below without a further check, so 11 entries are the minimum.
    // With fewer, the array's fields keep the values they already had.
    if (n <= 10) {
        readHook<ProgressionHook>()->eventoFlurryE("Erro: Loja faltando elementos");
        // The array says nothing of the entries kept outside it: they are read all the same,
        // so that a damaged array never costs the player a bought outfit or world.
    } else {
        auto flag = [&](size_t i) { return a[i].asBool(); };
        auto inteiro = [&](size_t i) { return static_cast<int>(a[i].asInteger()); };
        comprouSuperPenguin = flag(0);
        comprouPenguinGirl = flag(1);
        comprouKidsMode = flag(2);
        comprouNoAds = flag(3);
        estoqueDePeixes = inteiro(4);
        estrelasBonus = inteiro(5);
        useSuperPenguin = flag(6);
        usePenguinGirl = flag(7);
        useKidsMode = flag(8);
        gasto = inteiro(9);
        levelsPlayed = inteiro(10);
        // Shorter arrays are accepted: with 11 or 12 entries both Magic fields stay as they were,
        // since the pair is read only when indexes 11 and 12 both exist.
        if (n >= 13) {
            comprouMagicPenguin = flag(11);
            useMagicPenguin = flag(12);
        }
        // Cleared before the size check, so a 13-entry array leaves no prices from an earlier
        // load.
        dictionaryOfPrices.clear();
        if (n >= 14) {
            for (const auto& [produto, preco] : a[13].asDict())
                if (preco.isString()) dictionaryOfPrices[produto] = preco.asString();
        }
    }
    recuperaEntradasGuardadas(false);

    waitingToOffer = "nada";
    kProdutoOferecido = "nada";
    offerCountdownActive = false;
    // Runs last, so that an override sees the fully restored state.
    preparaLojaAposCarregar();
}

// Leaves the purchase flags in memory alone; after a full load they are already right, so the
// store is read for them only when inicia has not run.
void ShopState::reset() {
    initShop();
    estoqueDePeixes = 3;
    livesRemaining = 1;
    // A new game on this device still owns what was bought on it: when the progress file is
    // missing or lost, the purchases kept outside it come back.
    if (!entradasLidas_) recuperaEntradasGuardadas(true);
    // So do the lives: a new game starts with 1 only when none were kept.
    if (Value vidas = ZulFileSaver::recoverObjectWithKey("livesRemaining", true); vidas.isNumber())
        livesRemaining = static_cast<int>(vidas.asInteger());
    waitingToOffer = "nada";
    kProdutoOferecido = "nada";
    offerCountdownActive = false;
    dictionaryOfPrices.clear();
    preparaLojaAposCarregar();
}

// --- Outfit in use -----------------------------------------------------------------------------

bool* ShopState::flagDeUso(PenguinType tipo) {
    // The cast to const picks the other overload; without it this would call itself forever.
    // Removing const from the result is valid because this object is not const here.
    return const_cast<bool*>(static_cast<const ShopState*>(this)->flagDeUso(tipo));
}

// Null when the type has no product or its product has no use flag, so callers must check unless
// they know the type has one.
const bool* ShopState::flagDeUso(PenguinType tipo) const {
    const ShopProducts::Product* p = ShopProducts::ofType(tipo);
    return p != nullptr && p->inUse != nullptr ? &(this->*(p->inUse)) : nullptr;
}

void ShopState::setUsage(bool usage, PenguinType forPenguin) {
    if (bool* flag = flagDeUso(forPenguin)) *flag = usage;
}

void ShopState::clearUsage() {
    for (const ShopProducts::Product& p : ShopProducts::table())
        if (p.inUse) this->*(p.inUse) = false;
}

// Clearing first keeps a single outfit in use. A type without a flag leaves all of them cleared,
// which means the classic penguin. The refresh comes last so it works on the final choice.
void ShopState::usePenguin(PenguinType tipo) {
    clearUsage();
    setUsage(true, tipo);
    update();
}

PenguinType ShopState::getCurrentlyUsedPenguin() const {
    // Several flags can be set at once, since setUsage does not clear the others, and the first
    // match in this list wins: with 4 and 2 both set, the answer is 4. Each type listed must have
    // a use flag in ShopProducts, because the pointer is not checked.
    static constexpr PenguinType kPrecedencia[] = {1, 4, 2, 3, 5, 8, 13, 12, 9, 7, 6, 11, 10};
    for (PenguinType t : kPrecedencia)
        if (*flagDeUso(t)) return t;
    return kPenguinClassic;
}

// A world without a product, or whose product has no purchase flag, counts as not bought.
bool ShopState::checkIfWorldIsBought(int mundo) const {
    const ShopProducts::Product* p = ShopProducts::ofWorld(mundo);
    return p != nullptr && p->bought != nullptr && this->*(p->bought);
}

// The classic penguin is answered before the table is searched; a type with no product or no title
// gets the general name.
std::string ShopState::getPenguinName(PenguinType tipo) {
    if (tipo == kPenguinClassic) return "Classic Mode";
    const ShopProducts::Product* p = ShopProducts::ofType(tipo);
    return p != nullptr && p->title != nullptr ? p->title : "Dozivuz";
}

std::string ShopState::getPenguinRecommendedInGamePopupImage(PenguinType tipo) {
    // Magic Dozivuz and Super Dozivuz show their own pictures; any other penguin Kids Mode's.
    const PenguinType shown = tipo == kPenguinMagic || tipo == kPenguinSuper ? tipo : kPenguinKidsMode;
    // The product is used without a null check, so the table must keep rows for the Magic, Super
    // and Kids Mode types.
    return ShopProducts::ofType(shown)->picture;
}
