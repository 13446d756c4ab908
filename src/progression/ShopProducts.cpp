#include "progression/ShopProducts.h"

#include <algorithm>
#include <utility>

#include "progression/ShopState.h"

namespace ShopProducts {

bool Product::sells(const std::string& productId) const {
    return productId == id || (id40off && productId == id40off) || (id50off && productId == id50off);
}

const std::vector<Product>& table() {
    static const auto* t = [] {
        auto* linhas = new std::vector<Product>();
        const auto modo = [linhas](const char* id, const char* id40, const char* id50, PenguinType tipo, int gasto,
                                   const char* evento) {
            Product p{id, id40, id50};
            p.tipo = tipo;
            p.gasto = gasto;
            p.evento = evento;
            p.priceAsked = true;
            linhas->push_back(p);
        };
        const auto flag = [linhas](const char* id, bool ShopState::*comprou, const char* evento) {
            Product p{id};
            p.comprou = comprou;
            p.gasto = 1;
            p.evento = evento;
            linhas->push_back(p);
        };
        const auto conta = [linhas](const char* id, int ShopState::*contador, int quantidade, int gasto,
                                    const char* evento) {
            Product p{id};
            p.contador = contador;
            p.quantidade = quantidade;
            p.gasto = gasto;
            p.evento = evento;
            p.priceAsked = contador != &ShopState::livesRemaining;
            linhas->push_back(p);
        };
        const auto roupa = [linhas](const char* id, PenguinType tipo, const char* grupo) {
            Product p{id};
            p.tipo = tipo;
            p.evento = "Shop %@ - pagou - pagou";
            p.grupo = grupo;
            linhas->push_back(p);
        };
        modo(kSuperPenguin, kSuperPenguin40off, kSuperPenguin50off, kPenguinSuper, 5, "Shop Super Dozivuz - pagou");
        modo(kPenguinette, nullptr, nullptr, kPenguinGirl, 2, "Shop Dozivuz Girl - pagou");
        modo(kKidsMode, kKidsMode40off, kKidsMode50off, kPenguinKidsMode, 10, "Shop Kids Mode - pagou");
        modo(kMagicPenguin, kMagicPenguin40off, kMagicPenguin50off, kPenguinMagic, 10, "Shop Magic Dozivuz - pagou");
        flag(kNoAds, &ShopState::comprouNoAds, "Shop No Ads - pagou");
        conta(kFishes3, &ShopState::estoqueDePeixes, 3, 1, "Shop Fishes 3 - pagou - pagou");
        conta(kFishes15, &ShopState::estoqueDePeixes, 15, 3, "Shop Fishes 15 - pagou - pagou");
        conta(kFishes50, &ShopState::estoqueDePeixes, 50, 10, "Shop Fishes 50 - pagou - pagou");
        conta(kStar, &ShopState::estrelasBonus, 1, 1, "Shop Star 1 - pagou - pagou");
        conta(kStars5, &ShopState::estrelasBonus, 5, 3, "Shop Star 5 - pagou - pagou");
        conta(kStars30, &ShopState::estrelasBonus, 30, 10, "Shop Star 30 - pagou - pagou");
        conta(kLivesSmall, &ShopState::livesRemaining, 1, 1, "Lives Small - pagou - pagou");
        conta(kLivesMedium, &ShopState::livesRemaining, 3, 3, "Lives Medium - pagou - pagou");
        conta(kLivesBig, &ShopState::livesRemaining, 10, 10, "Lives Big - pagou - pagou");
        flag(kSahara, &ShopState::comprouSahara, "Shop %@ - pagou - pagou");
        flag(kBrazil, &ShopState::comprouBrazil, "Shop %@ - pagou - pagou");
        flag(kRainbow, &ShopState::comprouRainbow, "Shop %@ - pagou - pagou");
        flag(kHawaii, &ShopState::comprouHawaii, "Shop %@ - pagou - pagou");
        flag(kFlyingMountains, &ShopState::comprouFlyingMountains, "Shop %@ - pagou - pagou");
        // The outfit cards' order: Easy, Retro, Bronze, Ninja, CreateGame, Police, Silver,
        // BeatOthers, Ghost are types 5 to 13.
        roupa(kSoldierPenguin, kPenguinSoldier, "kAchivGroupEasyBike");
        roupa(kNinjaPenguin, kPenguinNinja, "kAchivGroupRetroBike");
        roupa(kGreaserPenguin, kPenguinGreaser, "kAchivGroupBronzeBike");
        roupa(kZombiePenguin, kPenguinZombie, "kAchivGroupNinjaBike");
        roupa(kPunkPenguin, kPenguinPunk, "kAchivGroupCreateGameBike");
        roupa(kVikingPenguin, kPenguinViking, "kAchivGroupPoliceBike");
        roupa(kFirefighterPenguin, kPenguinFirefighter, "kAchivGroupSilverBike");
        roupa(kBearSuit, kPenguinBearSuit, "kAchivGroupBeatOthersBike");
        roupa(kSpacemanPenguin, kPenguinSpaceman, "kAchivGroupGhostBike");
        return linhas;
    }();
    return *t;
}

const Product* find(const std::string& productId) {
    for (const Product& p : table())
        if (p.sells(productId)) return &p;
    return nullptr;
}

const Product* ofType(PenguinType tipo) {
    if (tipo == kPenguinClassic) return nullptr;
    for (const Product& p : table())
        if (p.tipo == tipo) return &p;
    return nullptr;
}

PenguinType typeOfGroup(const std::string& groupId) {
    for (const Product& p : table())
        if (p.grupo && groupId == p.grupo) return p.tipo;
    return kPenguinClassic;
}

bool* boughtFlagOfType(ShopState& loja, PenguinType tipo) {
    switch (tipo) {
        case kPenguinKidsMode: return &loja.comprouKidsMode;
        case kPenguinSuper: return &loja.comprouSuperPenguin;
        case kPenguinGirl: return &loja.comprouPenguinGirl;
        case kPenguinMagic: return &loja.comprouMagicPenguin;
        case kPenguinSoldier: return &loja.comprouSoldierPenguin;
        case kPenguinNinja: return &loja.comprouNinjaPenguin;
        case kPenguinGreaser: return &loja.comprouGreaserPenguin;
        case kPenguinZombie: return &loja.comprouZombiePenguin;
        case kPenguinPunk: return &loja.comprouPunkPenguin;
        case kPenguinViking: return &loja.comprouVikingPenguin;
        case kPenguinFirefighter: return &loja.comprouFirefighterPenguin;
        case kPenguinBearSuit: return &loja.comprouBearSuitPenguin;
        case kPenguinSpaceman: return &loja.comprouSpacemanPenguin;
        default: return nullptr;
    }
}

bool* boughtFlag(ShopState& loja, const std::string& productId) {
    const Product* p = find(productId);
    if (p == nullptr) return nullptr;
    if (p->tipo != kPenguinClassic) return boughtFlagOfType(loja, p->tipo);
    if (p->comprou) return &(loja.*(p->comprou));
    return nullptr;
}

bool isConsumable(const std::string& productId) {
    const Product* p = find(productId);
    return p != nullptr && p->contador != nullptr;
}

const char* world(int mundo) {
    static const char* const kMundos[] = {kSahara, kBrazil, kRainbow, kHawaii, kFlyingMountains};
    return mundo >= 2 && mundo <= 6 ? kMundos[mundo - 2] : nullptr;
}

const std::vector<std::string>& pricesAsked() {
    static const auto* ids = [] {
        auto* lista = new std::vector<std::string>();
        for (const Product& p : table()) {
            if (!p.priceAsked && !p.sells(kNoAds)) continue;
            // No-ads' price is asked under an id of its own.
            lista->push_back(p.sells(kNoAds) ? kNoAdsPriceAsked : p.id);
            if (p.id40off) lista->push_back(p.id40off);
            if (p.id50off) lista->push_back(p.id50off);
        }
        // The outfit tiles show their prices too, asked in the order of their groups' ids.
        std::vector<std::pair<std::string, std::string>> roupas;
        for (const Product& p : table())
            if (p.grupo) roupas.emplace_back(p.grupo, p.id);
        std::sort(roupas.begin(), roupas.end());
        for (const auto& [grupo, id] : roupas)
            if (std::find(lista->begin(), lista->end(), id) == lista->end()) lista->push_back(id);
        return lista;
    }();
    return *ids;
}

const std::vector<const Product*>& discounted() {
    static const auto* t = new std::vector<const Product*>{ofType(kPenguinKidsMode), ofType(kPenguinMagic),
                                                            ofType(kPenguinSuper)};
    return *t;
}

}  // namespace ShopProducts
