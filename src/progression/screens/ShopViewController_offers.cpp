// The shop's offers after levels: a counter of cleared levels and game overs names a product at
// 5, 11, 20, 33 and the further multiples of 33; the third game over in a row offers fish; an
// empty fish stock leaves a fish offer waiting for the level end; the minute after a purchase
// offers the next unbought product of a cycle (waiting for the level end when it comes during a
// race or in multiplayer). An offer is an alert, or the game's own pop-up when the remote switch
// useCustomizedOfferPopup is on, with the texts and picture of the product's row in ShopProducts;
// accepting it buys through the shop.
#include "base/SharedHook.h"
#include "gamecore/game_logic.h"
#include "platform/core/run_loop.h"
#include "progression/screens/ShopViewController.h"
#include "services/remote_config/RemoteConfig.h"
#include "progression/ShopProducts.h"

namespace {

constexpr const char* kNada = "nada";

// The counts of cleared levels that name an offer of their own: the product, and what is offered
// instead once it is bought (nothing, or three bags of fish); every further multiple of the last
// offers three bags of fish.
struct LevelOffer {
    int levels;
    bool ShopState::*bought;
    const char* product;
    const char* onceBought;
};
constexpr LevelOffer kLevelOffers[] = {
    {5, &ShopState::comprouSuperPenguin, ShopProducts::kSuperPenguin, ""},
    {11, &ShopState::comprouKidsMode, ShopProducts::kKidsMode, ""},
    {20, &ShopState::comprouMagicPenguin, ShopProducts::kMagicPenguin, ""},
    {33, &ShopState::comprouPenguinGirl, ShopProducts::kPenguinette, ShopProducts::kFishes3},
};
constexpr int kEveryFurtherOffer = 33;

const LevelOffer* levelOffer(int n) {
    for (const auto& offer : kLevelOffers)
        if (offer.levels == n) return &offer;
    return nullptr;
}

// A game over never moves the counter onto an offer value.
bool ehValorDeOferta(int n) { return levelOffer(n) != nullptr || n % kEveryFurtherOffer == 0; }

}  // namespace

std::string ShopViewController::getProductIdToBeOfferedWithLevelsPlayed(int levels, bool inGameOver) const {
    const int k = inGameOver ? levels - kEveryFurtherOffer : levels;
    if (const LevelOffer* offer = levelOffer(k)) return this->*(offer->bought) ? offer->onceBought : offer->product;
    if (k % kEveryFurtherOffer == 0) return ShopProducts::kFishes3;
    return "";
}

bool ShopViewController::noPendingOffer() {
    if (waitingToOffer == kNada) return true;
    const std::string produto = waitingToOffer;
    waitingToOffer = kNada;
    offerProduct(produto);
    return false;
}

bool ShopViewController::gameOverFase(int, int) {
    ++gameOvers;
    if (!ehValorDeOferta(levelsPlayed + 1)) ++levelsPlayed;
    if (!noPendingOffer()) return false;
    if (gameOvers < 3) return false;
    if (gameOverOffers == 0) {
        requestProductData();
        gameOverOffers = 1;
        platform::RunLoop::main().after(0.4, [this] { offerFish(); });
        return true;
    }
    if (!RemoteConfig::sharedInstance().useExtendedOffersOnGameOver) return false;
    const std::string produto = getProductIdToBeOfferedWithLevelsPlayed(levelsPlayed, true);
    if (produto.empty()) return false;
    offerProduct(produto, 0.4);
    return true;
}

bool ShopViewController::clearedFase(int, int, bool isDisplayingPopup) {
    gameOvers = 0;
    const bool segurada = wasDisplayingPopUpDuringLastOffer;
    std::string produto;
    if (noPendingOffer()) {
        ++levelsPlayed;
        wasDisplayingPopUpDuringLastOffer = false;
        produto = getProductIdToBeOfferedWithLevelsPlayed(levelsPlayed, false);
        if (!produto.empty() && isDisplayingPopup) {
            wasDisplayingPopUpDuringLastOffer = true;
            --levelsPlayed;
            produto.clear();
        }
    }
    if (segurada) ++levelsPlayed;
    if (produto.empty()) return false;
    if (ShopProducts::adds(produto, &ShopState::estoqueDePeixes)) {
        // The fish offer is chosen again by the money spent: 15 or 50 fish.
        platform::RunLoop::main().after(0.4, [this] { offerFish(); });
    } else {
        offerProduct(produto, 0.4);
    }
    return true;
}

void ShopViewController::ranOutOfFish() {
    waitingToOffer = gasto == 0 ? ShopProducts::kFishes3 : gasto <= 3 ? ShopProducts::kFishes15 : ShopProducts::kFishes50;
}

void ShopViewController::offerFish() { offerProduct(gasto > 3 ? ShopProducts::kFishes50 : ShopProducts::kFishes15); }

void ShopViewController::offerProduct(const std::string& productId, double afterDelay) {
    platform::RunLoop::main().after(afterDelay, [this, productId] { offerProduct(productId); });
}

void ShopViewController::tryOfferProduct(const std::string& productId) {
    // An offer never comes over a race or the multiplayer screens: it waits for the end of the
    // next level played alone.
    if (GameLogic::isPlaying() || readHook<ShopHook>()->isInMultiplayer()) {
        waitingToOffer = productId;
    } else {
        offerProduct(productId);
    }
}

void ShopViewController::tryOfferSomeProduct() {
    offerCountdownActive = false;
    ++countDownOffers;
    static const char* const kCiclo[5] = {ShopProducts::kFishes50, ShopProducts::kKidsMode, ShopProducts::kSuperPenguin,
                                          ShopProducts::kMagicPenguin, ShopProducts::kPenguinette};
    const auto bought = [this](const char* productId) {
        const bool* flag = ShopProducts::boughtFlag(*this, productId);
        return flag != nullptr && *flag;
    };
    // The fish slot always qualifies (fish are never bought for good), so at most four steps are
    // skipped.
    while (bought(kCiclo[countDownOffers % 5])) ++countDownOffers;
    tryOfferProduct(kCiclo[countDownOffers % 5]);
}

void ShopViewController::offerProduct(const std::string& productId) {
    kProdutoOferecido = productId;
    const ShopProducts::Product* product = ShopProducts::offered(productId);
    if (RemoteConfig::sharedInstance().useCustomizedOfferPopup != 0) {
        if (product == nullptr) {
            GameLogic::eventoFlurryE(
                "erro: Shop- Product offer - entrou na funcao offerProduct mas nao sabe que prod offerecer ");
            if (controller) controller->showOnTopOfEverything();
            return;
        }
        // A pop-up still on screen goes before the new one takes its place.
        if (controller) {
            std::shared_ptr<PopUpPersonalizadoViewController> antigo = std::move(controller);
            antigo->delegate = nullptr;
            antigo->dismiss();
        }
        controller = std::make_shared<PopUpPersonalizadoViewController>(
            product->offer.popUpTitle, product->offer.popUpMessage, "GET IT", productId, this);
        controller->showOnTopOfEverything();
        return;
    }
    if (product == nullptr) {
        GameLogic::eventoFlurryE(
            "erro: Shop- Product offer - entrou na funcao offerProduct mas nao sabe que prod offerecer ");
    } else {
        offerAlert = platform::Alert::make(product->offer.alertTitle, product->offer.alertMessage, this, "Get it!",
                                           {"No Thanks"});
        // Its cancel button buys: the back button says no thanks instead.
        offerAlert->setBackButtonIndex(1);
        // It comes up on its own over whatever screen is there: a click it took from that screen
        // goes on there once the player says no thanks.
        offerAlert->setPassesClickOnWhenDeclined(true);
    }
    ShopViewController::sendShopEvent(3, 2, productId);  // "mostrou", "Offer Popup"
    if (product != nullptr) offerAlert->show();
}

void ShopViewController::alertButtonClicked(platform::Alert& alert, int buttonIndex) {
    if (buttonIndex == 0) {
        if (kProdutoOferecido != kNada) buyProduct(kProdutoOferecido, 2);  // "Offer Popup"
        GameLogic::eventoFlurryE("Shop: PADRAO - Product offer - clicou <Get it!> ");
    } else {
        GameLogic::eventoFlurryE("Shop: PADRAO - Product offer - clicou <No, thanks> ");
    }
    if (&alert == offerAlert.get()) offerAlert.reset();
}

void ShopViewController::handleTriedToBuyProduct(const std::string& productId) {
    if (productId == kNada) return;
    // An offered product is bought as its card on the shop screen buys it.
    if (const ShopProducts::Product* product = ShopProducts::offered(productId)) {
        buyFromCard(product->id);
    } else {
        GameLogic::eventoFlurryE("erro: Product offer - clicou <Get it!>, mas nao encontramos o produto");
    }
    GameLogic::eventoFlurryE("Shop: CUSTOMIZADO - Product offer - clicou <Get it!> ");
}

void ShopViewController::handlePopupWasDimissed() {
    // Let go on the next turn: the pop-up is still running the call that told us.
    if (controller) platform::RunLoop::main().post([held = std::move(controller)] {});
}
