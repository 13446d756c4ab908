// The shop as a screen: the strip of sections (multiplayer status, outfit tiles, the four
// penguin cards, the products with the achievements card, back), its shop and achievements
// layouts, the outfit card records, the refresh after every change, and the unlocking of an
// outfit when its achievement group completes, with the new-outfit animation.
#include <algorithm>
#include <cstdio>

#include "social/ZulFacebookManager.h"
#include "progression/GameProgress.h"
#include "progression/ProgressionGameState.h"
#include "gamecore/game_logic.h"
#include "platform/core/notification_center.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/switch_control.h"
#include "progression/AchievementGroup.h"
#include "progression/AchievementsManager.h"
#include "progression/screens/NewBikeAnimationViewController.h"
#include "progression/Records.h"
#include "progression/screens/ShopAchievementItemViewController.h"
#include "progression/screens/ShopViewController.h"
#include "services/remote_config/RemoteConfig.h"
#include "progression/ShopProducts.h"

namespace {

void mostra(platform::View* v, bool visivel) {
    if (v) v->setHidden(!visivel);
}
float direita(platform::View* v) { return v ? v->frame().maxX() : 0; }
void colocaEm(platform::View* v, float x) {
    if (!v) return;
    platform::Rect f = v->frame();
    f.origin.x = x;
    v->setFrame(f);
}
void colocaDepois(platform::View* v, platform::View* outra) { colocaEm(v, direita(outra)); }

}  // namespace

ShopViewController::ShopViewController() : VantoroViewController("ShopViewController") {
    outlet("viewProdutos", &viewProdutos);
    outlet("viewStatus", &viewStatus);
    outlet("achievementPenguinsView", &achievementPenguinsView);
    outlet("staticPenguinsView", &staticPenguinsView);
    outlet("staticProductsView", &staticProductsView);
    outlet("achievementsCardView", &achievementsCardView);
    outlet("endingBackButtonView", &endingBackButtonView);
    outlet("backgroundView", &backgroundView);
    outlet("superPenguinView", &superPenguinView);
    outlet("penguinGirlView", &penguinGirlView);
    outlet("kidsModeView", &kidsModeView);
    outlet("magicPenguinView", &magicPenguinView);
    outlet("superPenguinImageView", &superPenguinImageView);
    outlet("penguinGirlImageView", &penguinGirlImageView);
    outlet("magicPenguinImageView", &magicPenguinImageView);
    outlet("superPenguinButton", &superPenguinButton);
    outlet("penguinGirlButton", &penguinGirlButton);
    outlet("kidsModeButton", &kidsModeButton);
    outlet("magicPenguinButton", &magicPenguinButton);
    outlet("superPenguinSwitch", &superPenguinSwitch);
    outlet("penguinGirlSwitch", &penguinGirlSwitch);
    outlet("kidsModeSwitch", &kidsModeSwitch);
    outlet("magicPenguinSwitch", &magicPenguinSwitch);
    outlet("superPenguinLabel", &superPenguinLabel);
    outlet("penguinGirlLabel", &penguinGirlLabel);
    outlet("kidsModeLabel", &kidsModeLabel);
    outlet("magicPenguinLabel", &magicPenguinLabel);
    outlet("noAdsView", &noAdsView);
    outlet("noAdsAllCardView", &noAdsAllCardView);
    outlet("noAdsButton", &noAdsButton);
    outlet("topBackButton", &topBackButton);
    outlet("noAdsLabel1", &noAdsLabel1);
    outlet("noAdsLabel2", &noAdsLabel2);
    outlet("noAdsLabel3", &noAdsLabel3);
    outlet("superFishView", &superFishView);
    outlet("fishesLabel", &fishesLabel);
    outlet("starView", &starView);
    outlet("starsLabel", &starsLabel);
    for (size_t i = 0; i < kPacks.size(); ++i) outlet(kPacks[i].outlet, &packPriceLabels[i]);
    outlet("sellAllButton", &sellAllButton);
    outlet("lblMultiplayerWins", &lblMultiplayerWins);
    outlet("lblConsecutiveWins", &lblConsecutiveWins);
    outlet("lblMaxConsecutiveWins", &lblMaxConsecutiveWins);
    outlet("lblFBFriendsPlaying", &lblFBFriendsPlaying);
    outlet("lblUserName", &lblUserName);
    outlet("imgPlayerStatus", &imgPlayerStatus);
    outlet("activityIndicator", &activityIndicator);

    action("goBack", [this] { goBack(); });
    action("showAchievements", [this] { showAchievements(); });
    action("toggleSuperPenguinSwitch", [this] { toggleSuperPenguinSwitch(); });
    action("togglePenguinGirlSwitch", [this] { togglePenguinGirlSwitch(); });
    action("toggleKidsModeSwitch", [this] { toggleKidsModeSwitch(); });
    action("toggleMagicPenguinSwitch", [this] { toggleMagicPenguinSwitch(); });
    action("buySuperPenguin", [this] { buySuperPenguin(); });
    action("buyPenguinGirl", [this] { buyPenguinGirl(); });
    action("buyKidsMode", [this] { buyKidsMode(); });
    action("buyMagicPenguin", [this] { buyMagicPenguin(); });
    action("buyNoAds", [this] { buyNoAds(); });
    action("buy3Fishes", [this] { buy3Fishes(); });
    action("buy15Fishes", [this] { buy15Fishes(); });
    action("buy50Fishes", [this] { buy50Fishes(); });
    action("buyOneStar", [this] { buyOneStar(); });
    action("buy5Stars", [this] { buy5Stars(); });
    action("buy30Stars", [this] { buy30Stars(); });
    action("restore", [this] { restore(); });
    static const char* const kUsos[] = {"toggleSoldierPenguinSwitch", "toggleNinjaPenguinSwitch",
                                        "toggleGreaserPenguinSwitch", "toggleZombiePenguinSwitch",
                                        "togglePunkPenguinSwitch",    "toggleVikingPenguinSwitch",
                                        "toggleFiremanPenguinSwitch", "toggleBearSuitPenguinSwitch",
                                        "toggleSpacemanPenguinSwitch"};
    for (int i = 0; i < 9; ++i) action(kUsos[i], [this, i] { usePenguin(kPenguinSoldier + i); });
    createAchievements();
}

// --- Outfit card records ------------------------------------------------------------------------------

void ShopViewController::createAchievements() {
    orderedAchievements.clear();
    achievementItensInformationDictionary.clear();
    // The outfits in the product table's order (types 5 to 13), each with its group.
    for (const ShopProducts::Product& p : ShopProducts::table())
        if (p.grupo) createOrderedAchievement(p.grupo, p.tipo);
}

void ShopViewController::createOrderedAchievement(const std::string& groupId, PenguinType tipo) {
    struct Linha {
        bool ShopState::*comprou;
        bool ShopState::*usa;
        const char* produto;
        const char* figura;
    };
    static const Linha kLinhas[] = {
        {&ShopState::comprouSoldierPenguin, &ShopState::useSoldierPenguin, ShopProducts::kSoldierPenguin, "shop_soldado"},
        {&ShopState::comprouNinjaPenguin, &ShopState::useNinjaPenguin, ShopProducts::kNinjaPenguin, "shop_ninja"},
        {&ShopState::comprouGreaserPenguin, &ShopState::useGreaserPenguin, ShopProducts::kGreaserPenguin, "shop_quiffo"},
        {&ShopState::comprouZombiePenguin, &ShopState::useZombiePenguin, ShopProducts::kZombiePenguin, "shop_zumbi"},
        {&ShopState::comprouPunkPenguin, &ShopState::usePunkPenguin, ShopProducts::kPunkPenguin, "shop_punk"},
        {&ShopState::comprouVikingPenguin, &ShopState::useVikingPenguin, ShopProducts::kVikingPenguin, "shop_barbaro"},
        {&ShopState::comprouFirefighterPenguin, &ShopState::useFirefighterPenguin, ShopProducts::kFirefighterPenguin,
         "shop_bombeiro"},
        {&ShopState::comprouBearSuitPenguin, &ShopState::useBearSuitPenguin, ShopProducts::kBearSuit, "shop_bear"},
        {&ShopState::comprouSpacemanPenguin, &ShopState::useSpacemanPenguin, ShopProducts::kSpacemanPenguin, "shop_space"},
    };
    orderedAchievements.push_back(groupId);
    ShopAchievementInformation card;
    card.mainTitle = getPenguinName(tipo);
    card.penguinType = tipo;
    card.achievementGroupId = groupId;
    if (tipo >= kPenguinSoldier && tipo <= kPenguinSpaceman) {
        const Linha& l = kLinhas[tipo - kPenguinSoldier];
        card.boughtStatus = &(this->*l.comprou);
        card.useStatus = &(this->*l.usa);
        card.shopItemId = l.produto;
        card.imageFileName = std::string(l.figura) + ".png";
        card.imageFileNameInactive = std::string(l.figura) + "_escuro.png";
    } else {
        card.boughtStatus = &comprouSuperPenguin;
        card.useStatus = &useSuperPenguin;
        card.shopItemId = ShopProducts::kSuperPenguin;
        card.imageFileName = card.imageFileNameInactive = "shop_super.png";
    }
    achievementItensInformationDictionary[groupId] = card;
}

const ShopAchievementInformation* ShopViewController::cardOfGroup(const std::string& groupId) const {
    auto it = achievementItensInformationDictionary.find(groupId);
    return it == achievementItensInformationDictionary.end() ? nullptr : &it->second;
}

// --- Screen life ----------------------------------------------------------------------------------------

void ShopViewController::pricesArrived() {
    if (isViewLoaded()) update();
}

void ShopViewController::viewDidLoad() {
    requestProductData();
    achievementItensDictionary.clear();
    // The purchase-origin table is kept: purchases started before the screen first loaded
    // still report their origin.
    auto medida = ShopAchievementItemViewController::loadShopItem();
    const platform::Rect f = medida->view()->frame();
    if (achievementPenguinsView) {
        platform::Rect s = achievementPenguinsView->frame();
        s.size.width = f.size.width * static_cast<float>(orderedAchievements.size());
        achievementPenguinsView->setFrame(s);
    }
    float x = 0;
    for (const std::string& grupo : orderedAchievements) {
        const ShopAchievementInformation* card = cardOfGroup(grupo);
        if (!card || !AchievementsManager::sharedAchievementsManager().getAchievementGroup(grupo)) continue;
        auto tile = ShopAchievementItemViewController::loadShopItem();
        tile->setAchievementGroup(grupo, card->mainTitle, card->imageFileName, card->imageFileNameInactive, this, true,
                                  card->penguinType, card->shopItemId);
        achievementItensDictionary[grupo] = tile;
        platform::View* v = tile->view();
        v->setFrame({x, 0, v->frame().size.width, v->frame().size.height});
        x += v->frame().size.width;
        if (achievementPenguinsView) achievementPenguinsView->addSubview(tile->sharedView());
        cardViews[grupo] = v;
    }
    cardViews["superPenguin"] = superPenguinView;
    cardViews["penguinGirl"] = penguinGirlView;
    cardViews["kidsMode"] = kidsModeView;
    cardViews["magicPenguin"] = magicPenguinView;
    cardViews["noAds"] = noAdsView;
    cardViews["fishes"] = superFishView;
    cardViews["stars"] = starView;
    tileStripX = achievementPenguinsView ? achievementPenguinsView->frame().minX() : 0;
    isDoingAnimation = false;
    dropPendingAnimations();
    VantoroViewController::viewDidLoad();
}

void ShopViewController::viewWillAppear(bool animated) {
    if (viewProdutos) viewProdutos->setContentOffset({0, 0});
    currentUserImage.reset();
    if (ZulFacebookManager::getInstance().checkIfUserIsCurrentlyLoggedIn())
        ZulFacebookManager::getInstance().requestCurrentUserInformationWithPicture(false, this);
    wasDisplayingShopWhenAppeared = !mustDisplayAchievementsWhenAppearing;
    adjustLayout(mustDisplayAchievementsWhenAppearing);
    mustDisplayAchievementsWhenAppearing = false;
    isDoingAnimation = false;
    dropPendingAnimations();
    if (activityIndicator && viewProdutos) viewProdutos->bringSubviewToFront(activityIndicator);
    configureOldPenguinsImages();
    update();
    VantoroViewController::viewWillAppear(animated);
}

void ShopViewController::viewDidAppear(bool animated) {
    VantoroViewController::viewDidAppear(animated);
    sendShopEvent(kShopEventMostrou, kShopOriginShopView);
    if (!wasDisplayingShopWhenAppeared && isUsingSeparateLayoutForShopAndAchievements())
        sendShopEvent(kShopEventMostrou, kShopOriginAchievements);
}

void ShopViewController::showShop(bool achievements) { adjustLayout(achievements); }

// --- Layout -------------------------------------------------------------------------------------------------

void ShopViewController::adjustLayout(bool a) {
    if (!isViewLoaded()) return;
    for (platform::View* v : {viewStatus, achievementPenguinsView, staticPenguinsView, staticProductsView, achievementsCardView})
        mostra(v, true);
    const bool separados = isUsingSeparateLayoutForShopAndAchievements();
    const float inicio = viewStatus ? viewStatus->frame().minX() : 0;
    const RemoteConfig& rc = RemoteConfig::sharedInstance();
    bool cartaoNaLoja = false;
    if (!ProgressionGameState::multiplayerAvailable()) {
        mostra(viewStatus, false);
        mostra(achievementPenguinsView, false);
        colocaEm(staticPenguinsView, inicio);
        colocaDepois(staticProductsView, staticPenguinsView);
    } else if (!separados) {
        mostra(achievementsCardView, false);
        if (rc.displayStaticPenguinsFirstAtShop) {
            colocaDepois(staticPenguinsView, viewStatus);
            colocaDepois(achievementPenguinsView, staticPenguinsView);
            colocaDepois(staticProductsView, achievementPenguinsView);
        } else {
            colocaDepois(achievementPenguinsView, viewStatus);
            colocaDepois(staticPenguinsView, achievementPenguinsView);
            colocaDepois(staticProductsView, staticPenguinsView);
        }
    } else if (a) {
        for (platform::View* v : {staticPenguinsView, achievementsCardView, staticProductsView}) mostra(v, false);
        colocaDepois(achievementPenguinsView, viewStatus);
        colocaDepois(staticProductsView, achievementPenguinsView);
    } else {
        mostra(viewStatus, false);
        mostra(achievementPenguinsView, false);
        colocaEm(staticPenguinsView, inicio);
        colocaDepois(staticProductsView, staticPenguinsView);
        cartaoNaLoja = rc.displayAchievementsCardAtShop;
        mostra(achievementsCardView, cartaoNaLoja);
    }
    if (achievementsCardView) colocaEm(achievementsCardView, direita(staticProductsView));
    const float larguraCartao = achievementsCardView ? achievementsCardView->frame().size.width : 0;
    if (ProgressionGameState::multiplayerAvailable() && separados && !a && cartaoNaLoja)
        colocaEm(endingBackButtonView, direita(staticProductsView) + larguraCartao);
    else if (ProgressionGameState::multiplayerAvailable() && separados && a)
        colocaEm(endingBackButtonView, staticProductsView ? staticProductsView->frame().minX() : 0);
    else
        colocaEm(endingBackButtonView, direita(staticProductsView) - larguraCartao);
    tileStripX = achievementPenguinsView ? achievementPenguinsView->frame().minX() : 0;
    if (viewProdutos) viewProdutos->setContentSize({direita(endingBackButtonView), viewProdutos->frame().size.height});
    if (backgroundView) {
        platform::Rect f = backgroundView->frame();
        const float largura = direita(endingBackButtonView) + 500 - f.minX();
        if (largura > f.size.width) {
            f.size.width = largura;
            backgroundView->setFrame(f);
        }
    }
    isDisplayingAchievementsLayout = a;
    if (viewProdutos) viewProdutos->setContentOffset({0, 0});
}

void ShopViewController::adjustLayout(bool a, bool animated) {
    if (!animated || !isViewLoaded()) {
        adjustLayout(a);
        return;
    }
    const float altura = viewProdutos ? viewProdutos->frame().size.height : 320;
    std::vector<platform::View*> secoes;
    for (platform::View* v : {viewStatus, achievementPenguinsView, staticPenguinsView, staticProductsView})
        if (v) secoes.push_back(v);
    auto move = [secoes](float dy) {
        for (platform::View* v : secoes) v->setCenter({v->center().x, v->center().y + dy});
    };
    std::weak_ptr<platform::ViewController> vivo = weak_from_this();
    platform::animate(0.4, [move, altura] { move(-altura); }, [this, vivo, a, move, altura](bool) {
        if (vivo.expired()) return;
        adjustLayout(a);
        platform::animate(0.4, [move, altura] { move(altura); });
    });
}

void ShopViewController::showAchievements() {
    GameLogic::eventoFlurryE("Shop: clicou Achievements");
    adjustLayout(true, true);
}

void ShopViewController::goBack() {
    if (isDisplayingAchievementsLayout && wasDisplayingShopWhenAppeared &&
        isUsingSeparateLayoutForShopAndAchievements()) {
        adjustLayout(false, true);
    } else {
        dismiss(true);
    }
}

bool ShopViewController::handleBackAction() {
    goBack();
    return true;
}

// --- Refresh ------------------------------------------------------------------------------------------------

void ShopViewController::configureOldPenguinsImages() {
    const bool novas = ProgressionGameState::multiplayerAvailable();
    if (superPenguinImageView) superPenguinImageView->setImageName(novas ? "shop_super.png" : "shop_s_p_old.png");
    if (magicPenguinImageView) magicPenguinImageView->setImageName(novas ? "shop_magic.png" : "shop_magic_old.png");
    if (penguinGirlImageView) penguinGirlImageView->setImageName(novas ? "shop_penguinette.png" : "shop_girl_old.png");
}

void ShopViewController::updatePriceForItens() {
    tryToSetPriceForLabel(superPenguinLabel, ShopProducts::kSuperPenguin);
    tryToSetPriceForLabel(penguinGirlLabel, ShopProducts::kPenguinette);
    tryToSetPriceForLabel(kidsModeLabel, ShopProducts::kKidsMode);
    tryToSetPriceForLabel(magicPenguinLabel, ShopProducts::kMagicPenguin);
    for (size_t i = 0; i < kPacks.size(); ++i)
        if (packPriceLabels[i]) packPriceLabels[i]->setText(cachedPrice(kPacks[i].productId).value_or("---"));
}

void ShopViewController::tryToSetPriceForLabel(platform::Label* label, const std::string& productId) {
    if (label) label->setText(cachedPrice(productId).value_or("Unlock"));
}

void ShopViewController::updateTracking(const std::string& achievementId, platform::Label* label, bool showMax) {
    if (!label) return;
    const auto pendentes = AchievementsManager::sharedAchievementsManager().getPendingAchievement(achievementId);
    if (pendentes.empty()) {
        label->setText("?");
        return;
    }
    label->setText(std::to_string(showMax ? pendentes.front()->getMax() : pendentes.front()->getNumber()));
}

bool ShopViewController::checkAchievementForGroup(const std::string& groupId, bool bought, int unlocked) {
    std::shared_ptr<AchievementGroup> g = AchievementsManager::sharedAchievementsManager().getAchievementGroup(groupId);
    if (!g) return false;
    if (!g->isActive() && (bought || unlocked <= 2)) g->setActive(true);
    return g->isActive() && !g->isCompleted();
}

void ShopViewController::updateAchievementsActive() {
    int n = 0;
    for (const std::string& grupo : orderedAchievements) {
        const ShopAchievementInformation* card = cardOfGroup(grupo);
        if (!card) continue;
        if (checkAchievementForGroup(grupo, card->getBoughtStatus(), n) && !card->getBoughtStatus()) ++n;
    }
}

void ShopViewController::update() {
    if (Records* records = GameProgress::shared().records) records->verifyAchievementsOfStars();
    updateAchievementsActive();
    if (isViewLoaded()) {
        for (platform::View* v : {static_cast<platform::View*>(superPenguinButton), static_cast<platform::View*>(penguinGirlButton),
                                  static_cast<platform::View*>(kidsModeButton), static_cast<platform::View*>(magicPenguinButton),
                                  static_cast<platform::View*>(noAdsButton), static_cast<platform::View*>(superPenguinLabel),
                                  static_cast<platform::View*>(penguinGirlLabel), static_cast<platform::View*>(kidsModeLabel),
                                  static_cast<platform::View*>(magicPenguinLabel), static_cast<platform::View*>(noAdsLabel1),
                                  static_cast<platform::View*>(noAdsLabel2), noAdsView})
            mostra(v, true);
        for (platform::View* v : {superPenguinSwitch, penguinGirlSwitch, kidsModeSwitch, magicPenguinSwitch}) mostra(v, false);
        // With the ads removed the card stays, saying so, without its buy button (restore stays).
        if (comprouNoAds) mostra(noAdsButton, false);
        if (noAdsLabel2) noAdsLabel2->setText(comprouNoAds ? "Ads are off.\nThank you!" : "Play without\ninterruptions");
        struct Cartao {
            bool comprou, usa;
            platform::Button* botao;
            platform::Label* rotulo;
            platform::Switch* chave;
        } cartoes[] = {{comprouSuperPenguin, useSuperPenguin, superPenguinButton, superPenguinLabel, superPenguinSwitch},
                       {comprouPenguinGirl, usePenguinGirl, penguinGirlButton, penguinGirlLabel, penguinGirlSwitch},
                       {comprouKidsMode, useKidsMode, kidsModeButton, kidsModeLabel, kidsModeSwitch},
                       {comprouMagicPenguin, useMagicPenguin, magicPenguinButton, magicPenguinLabel, magicPenguinSwitch}};
        for (const Cartao& c : cartoes) {
            if (c.comprou) {
                mostra(c.botao, false);
                mostra(c.rotulo, false);
                mostra(c.chave, true);
            }
            if (c.chave) c.chave->setOn(c.usa);
        }
        if (starsLabel) starsLabel->setText(std::to_string(estrelasBonus));
        if (fishesLabel) fishesLabel->setText(std::to_string(estoqueDePeixes));
    }
    if (!isGranting()) GameProgress::shared().save();
    if (!isViewLoaded()) return;
    mostra(sellAllButton, false);
    updatePriceForItens();
    updateTracking("kAchivMultiplayerWins", lblMultiplayerWins, false);
    updateTracking("kAchivNumberOfFacebookFriends", lblFBFriendsPlaying, false);
    updateTracking("kAchivWinConsecutiveGames", lblConsecutiveWins, false);
    updateTracking("kAchivWinConsecutiveGames", lblMaxConsecutiveWins, true);
    if (lblUserName) lblUserName->setText(currentUserName());
    if (imgPlayerStatus) {
        imgPlayerStatus->setPicture(currentUserImage);
        imgPlayerStatus->setImageName("PDMulti_barra-avatar.png");  // shown while there is no picture
    }
    std::map<std::string, std::string> comprados;
    for (const auto& [grupo, card] : achievementItensInformationDictionary)
        if (card.getBoughtStatus()) comprados[grupo] = "bought";
    for (const auto& [grupo, tile] : achievementItensDictionary) {
        const ShopAchievementInformation* card = cardOfGroup(grupo);
        if (!card) continue;
        const std::optional<std::string> preco = cachedPrice(card->shopItemId);
        tile->update(card->getBoughtStatus(), card->getUseStatus(), comprados, preco ? &*preco : nullptr);
    }
}

// --- The signed-in player's picture --------------------------------------------------------------------------

namespace {
std::optional<std::string> facebookIdRequested;  // whose picture was asked for
}

void ShopViewController::handleReceivedCurrentUserInformation(const std::optional<ZulFacebookUser>& user) {
    if (!user || user->facebookId.empty()) {
        currentUserImage.reset();
        return;
    }
    facebookIdRequested = user->facebookId;
    ZulFacebookManager::getInstance().requestPicturesForUsers({user->facebookId}, this);
    currentUserImage = user->squarePicture;
}

void ShopViewController::handleReceivedPicture(const ZulFacebookUser::Picture& picture, const std::string& userId) {
    // Only the first answer for the id asked for counts.
    if (facebookIdRequested == userId) {
        currentUserImage = picture;
        update();
    }
    facebookIdRequested.reset();
}

// --- Switches -------------------------------------------------------------------------------------------------

void ShopViewController::changeSwitchState(platform::Switch* s) {
    if (s) s->setOn(!s->isOn());
}

namespace {
struct ChaveDaLoja {
    PenguinType tipo;
    bool ShopState::*comprou;
    platform::Switch* ShopViewController::*chave;
    void (ShopViewController::*compra)();
};
const ChaveDaLoja kChaves[] = {
    {kPenguinSuper, &ShopState::comprouSuperPenguin, &ShopViewController::superPenguinSwitch,
     &ShopViewController::buySuperPenguin},
    {kPenguinGirl, &ShopState::comprouPenguinGirl, &ShopViewController::penguinGirlSwitch,
     &ShopViewController::buyPenguinGirl},
    {kPenguinKidsMode, &ShopState::comprouKidsMode, &ShopViewController::kidsModeSwitch,
     &ShopViewController::buyKidsMode},
    {kPenguinMagic, &ShopState::comprouMagicPenguin, &ShopViewController::magicPenguinSwitch,
     &ShopViewController::buyMagicPenguin},
};
}  // namespace

// A static penguin's switch: on and bought puts it in use; on and not bought starts its
// purchase and turns the switch back; off clears only that penguin's use flag.
static void aplicaChave(ShopViewController& loja, const ChaveDaLoja& c) {
    platform::Switch* s = loja.*c.chave;
    if (s == nullptr) return;
    if (s->isOn()) {
        if (loja.*c.comprou) {
            loja.usePenguin(c.tipo);
            loja.update();
        } else {
            (loja.*c.compra)();
            s->setOn(false);
        }
    } else {
        loja.setUsage(false, c.tipo);
    }
}

void ShopViewController::toggleSuperPenguinSwitch() { aplicaChave(*this, kChaves[0]); }
void ShopViewController::togglePenguinGirlSwitch() { aplicaChave(*this, kChaves[1]); }
void ShopViewController::toggleKidsModeSwitch() { aplicaChave(*this, kChaves[2]); }
void ShopViewController::toggleMagicPenguinSwitch() { aplicaChave(*this, kChaves[3]); }

bool ShopViewController::aplicaChaveDoCartao(PenguinType tipo) {
    for (const ChaveDaLoja& c : kChaves) {
        if (c.tipo == tipo && this->*c.chave != nullptr) {
            changeSwitchState(this->*c.chave);
            aplicaChave(*this, c);
            return true;
        }
    }
    return false;
}

// --- Unlocking outfits ------------------------------------------------------------------------------------------

void ShopViewController::hasCompletedAchievementGroup(const std::string& groupId) {
    if (isDoingAnimation) {
        pendingAnimationList.push_back(groupId);
    } else if (const ShopAchievementInformation* card = cardOfGroup(groupId); card && !card->getBoughtStatus()) {
        *card->boughtStatus = true;
        callBikeUnlockAnimation(card->imageFileName, card->mainTitle, groupId);
        GameLogic::eventoFlurryE("Shop Completed Achievement - " + card->mainTitle);
    }
    update();
}

void ShopViewController::dropPendingAnimations() {
    // The animations still waiting are dropped, but their outfits are the player's all the same.
    for (const std::string& grupo : pendingAnimationList) {
        const ShopAchievementInformation* card = cardOfGroup(grupo);
        if (card && !card->getBoughtStatus()) {
            *card->boughtStatus = true;
            GameLogic::eventoFlurryE("Shop Completed Achievement - " + card->mainTitle);
        }
    }
    pendingAnimationList.clear();
}

void ShopViewController::callBikeUnlockAnimation(const std::string& image, const std::string& title,
                                                 const std::string& identifier) {
    unlockAnimation = std::make_shared<NewBikeAnimationViewController>();
    unlockAnimation->showNewBike(image, title, identifier, this);
    isDoingAnimation = true;
}

void ShopViewController::hasFinishedAnimation() {
    isDoingAnimation = false;
    unlockAnimation.reset();
    if (!pendingAnimationList.empty()) {
        const std::string proximo = pendingAnimationList.front();
        pendingAnimationList.pop_front();
        hasCompletedAchievementGroup(proximo);
    }
}

void ShopViewController::hasPressedUseIt(const std::string& groupId) {
    const ShopAchievementInformation* card = cardOfGroup(groupId);
    usePenguin(card ? card->penguinType : 0);
    platform::NotificationCenter::shared().post(kPressedUseItOfShopViewController, this);
    auto it = achievementItensDictionary.find(groupId);
    if (it != achievementItensDictionary.end() && viewProdutos && it->second->isViewLoaded()) {
        const float x = it->second->view()->center().x - viewProdutos->frame().size.width / 2 + tileStripX;
        viewProdutos->setContentOffset({std::max(0.0f, x), 0});
    }
}

void ShopViewController::unlockedItem(const std::string& groupId) {
    if (const ShopAchievementInformation* card = cardOfGroup(groupId)) *card->boughtStatus = true;
    update();
}
