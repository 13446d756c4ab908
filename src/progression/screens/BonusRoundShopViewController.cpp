/*
 * Sells three discounted penguins on a screen that works out store identifiers, price labels and
 * owned flags from one number, the discount. Setting the discount picks the identifiers first and
 * then reprices the labels, so the label step relies on the string step having run. A buy press
 * raises the loading cover, remembers the product and listens to the shop until the matching
 * answer arrives, which lowers the cover and refreshes the owned views. Leaving without a purchase
 * passes through a warning alert, and both ways out end in one close that also removes the wheel
 * beneath.
 */
#include "progression/screens/BonusRoundShopViewController.h"

#include "platform/ui/animation.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "progression/screens/BonusRoundViewController.h"
#include "progression/GameProgress.h"
#include "progression/ShopProducts.h"
#include "progression/screens/ShopViewController.h"
#include "services/analytics/GameAnalytics.h"

namespace {
// May be null, so callers test the pointer before they use it.
Shop* lojaDoBonus() { return GameProgress::shared().shop; }

// Slot numbers follow the order of kSlots and of the numbered views: 0 kids mode, 1 magic penguin,
// and 2 or any other value super penguin. With no shop nothing counts as owned, so the buy views
// stay visible.
bool possui(int slot) {
    const Shop* l = lojaDoBonus();
    if (l == nullptr) return false;
    switch (slot) {
        case 0: return l->comprouKidsMode;
        case 1: return l->comprouMagicPenguin;
        default: return l->comprouSuperPenguin;
    }
}

// The store's price text of a product ("Get it" while unpriced).
std::string preco(const Shop* l, const std::string& produto) {
    // Without a shop the label gets the same fallback text instead of staying blank.
    return l ? l->getPriceForProductIdentifier(produto) : "Get it";
}

// Tolerates a null label, so labels can be refreshed before the layout has supplied them.
void mostra(platform::Label* rotulo, const std::string& texto) {
    if (rotulo) rotulo->setText(texto);
}
}  // namespace

// The three penguins the round sells cheaper, each at its two discounted tiers.
const std::array<BonusRoundShopViewController::Slot, 3> BonusRoundShopViewController::kSlots = [] {
    // Filled during static initialization, so discounted() has to work that early. The slots keep
    // bare pointers to the product strings, which must therefore outlive them, and the order of
    // discounted() must agree with the slot numbers in possui.
    std::array<Slot, 3> slots{};
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const ShopProducts::Product* p = ShopProducts::discounted()[i];
        slots[i] = {p->id, p->id40off, p->id50off};
    }
    return slots;
}();

BonusRoundShopViewController::BonusRoundShopViewController() : VantoroViewController("BonusRoundShopViewController") {
    // Each outlet pairs a layout name with the address of a member pointer. The names must match
    // those in the layout, and later code tests these pointers for null before use.
    outlet("lblOldPrice1", &lblOldPrice1);
    outlet("lblOldPrice2", &lblOldPrice2);
    outlet("lblOldPrice3", &lblOldPrice3);
    outlet("lblBuy1", &lblBuy1);
    outlet("lblBuy2", &lblBuy2);
    outlet("lblBuy3", &lblBuy3);
    outlet("view1Buy", &view1Buy);
    outlet("view2Buy", &view2Buy);
    outlet("view3Buy", &view3Buy);
    outlet("view1HasItText", &view1HasItText);
    outlet("view2HasItText", &view2HasItText);
    outlet("view3HasItText", &view3HasItText);
    outlet("viewLoading", &viewLoading);
    outlet("imgDiscountImage", &imgDiscountImage);
    outlet("viewToAnimate", &viewToAnimate);
    action("buyProduct1", [this] { buyProduct1(); });
    action("buyProduct2", [this] { buyProduct2(); });
    action("buyProduct3", [this] { buyProduct3(); });
    action("pressedClose", [this] { pressedClose(); });
    // The discount is still 0 here, so the identifiers start as the 50 percent products and are
    // never empty, even before setDiscount is called.
    updateStringsForDiscount();
}

BonusRoundShopViewController::~BonusRoundShopViewController() { paraDeOuvir(); }

void BonusRoundShopViewController::viewDidLoad() {
    VantoroViewController::viewDidLoad();
    adjustView(view());
    // 1.
    const Shop* l = lojaDoBonus();
    // The old prices come from the full-price products and do not depend on the discount, so they
    // are set once here and setDiscount leaves them alone.
    mostra(lblOldPrice1, preco(l, kSlots[0].produto));
    mostra(lblOldPrice2, preco(l, kSlots[1].produto));
    mostra(lblOldPrice3, preco(l, kSlots[2].produto));
    // 2-3.
    updateStringsForDiscount();
    // Must follow updateStringsForDiscount, since it reads the identifiers and picture name chosen
    // there.
    updateLabelsForDiscount();
    updateBuyOrHasItViews();
    hasMadePurchase = false;
    if (viewLoading) viewLoading->setHidden(true);
}

void BonusRoundShopViewController::viewDidAppear(bool animated) {
    VantoroViewController::viewDidAppear(animated);
    if (!viewToAnimate) return;
    platform::View* cobertura = viewToAnimate;
    // The fade only makes the cover transparent; hiding it on completion takes it off the offer
    // altogether.
    platform::animate(
        kCobertura, [cobertura] { cobertura->setAlpha(0); },
        [cobertura](bool) { cobertura->setHidden(true); });
}

// Takes the wheel's prize number: 0 selects the 50 percent products, 1 the 40 percent ones. It can
// be called before or after the view loads, because the strings are kept and viewDidLoad applies
// them again.
void BonusRoundShopViewController::setDiscount(int premio) {
    discount = premio;
    updateStringsForDiscount();
    updateLabelsForDiscount();
}

void BonusRoundShopViewController::updateStringsForDiscount() {
    // Only 0 means 50 percent; any other number falls to the 40 percent tier, for the identifiers
    // and the picture alike, so prices and picture cannot disagree.
    const bool cinquenta = discount == 0;
    product1Identifier = cinquenta ? kSlots[0].produto50 : kSlots[0].produto40;
    product2Identifier = cinquenta ? kSlots[1].produto50 : kSlots[1].produto40;
    product3Identifier = cinquenta ? kSlots[2].produto50 : kSlots[2].produto40;
    discountImage = cinquenta ? "congratulations50_text.png" : "congratulations40_text.png";
}

void BonusRoundShopViewController::updateLabelsForDiscount() {
    if (imgDiscountImage) imgDiscountImage->setImageName(discountImage);
    const Shop* l = lojaDoBonus();
    mostra(lblBuy1, preco(l, product1Identifier));
    mostra(lblBuy2, preco(l, product2Identifier));
    mostra(lblBuy3, preco(l, product3Identifier));
}

// Shows exactly one view of each pair, buy or owned, according to the shop's flags. It keeps no
// state, so it can be called again whenever ownership may have changed.
void BonusRoundShopViewController::updateBuyOrHasItViews() {
    const std::array<std::pair<platform::View*, platform::View*>, 3> slots = {
        {{view1Buy, view1HasItText}, {view2Buy, view2HasItText}, {view3Buy, view3HasItText}}};
    for (int i = 0; i < 3; ++i) {
        const bool tem = possui(i);
        if (slots[i].first) slots[i].first->setHidden(tem);
        if (slots[i].second) slots[i].second->setHidden(!tem);
    }
}

// --- Buying -----------------------------------------------------------------------------------------------

void BonusRoundShopViewController::startBuyProcessForIdentifier(const std::string& productId) {
    Shop* l = lojaDoBonus();
    if (l == nullptr || !compraEmCurso.empty()) return;  // one purchase at a time: the cover is up
    if (viewLoading) viewLoading->setHidden(false);
    // Product and listener are both set before buyProduct, so an answer that comes during that
    // call is still recognized.
    compraEmCurso = productId;
    l->registerShopEventListener(this);
    l->buyProduct(productId, kShopOriginBonusRound);
}

// Shared by the purchase answer, close and the destructor, so it can run when no purchase is under
// way. The destructor's call keeps the shop from holding a pointer to a destroyed screen.
void BonusRoundShopViewController::paraDeOuvir() {
    if (Shop* l = lojaDoBonus()) l->deregisterShopEventListener(this);
}

void BonusRoundShopViewController::handleOnShopTransactionCompleted(const std::string& productId, bool sucesso) {
    // Only the answer to this screen's own purchase counts.
    if (compraEmCurso.empty() || productId != compraEmCurso) return;
    // Clearing the product first makes a repeated answer for it fail the test above, and lets the
    // next purchase start.
    compraEmCurso.clear();
    paraDeOuvir();
    if (sucesso) {
        const Parameters p{{"product", productId}};
        GameAnalytics::sendEvent("[BonusRound] BoughtBike", &p);
    }
    // Runs after a failure too: the owned views follow the shop's flags, not the success argument.
    updateBuyOrHasItViews();
    if (viewLoading) viewLoading->setHidden(true);
    if (sucesso) hasMadePurchase = true;
}

// --- Leaving ------------------------------------------------------------------------------------------------

void BonusRoundShopViewController::pressedClose() {
    // After a purchase the warning is pointless, so the screen closes at once.
    if (hasMadePurchase) {
        GameAnalytics::sendEvent("[BonusRound] ClosedAfterPurchase");
        close();
        return;
    }
    GameAnalytics::sendEvent("[BonusRound] TriedToClose");
    platform::Alert::make("One-time offer!", "If you leave this screen, the offer won't be valid anymore!", this,
                          "Back to offer", {"Leave screen"})
        ->show();
}

void BonusRoundShopViewController::alertButtonClicked(platform::Alert&, int indice) {
    // Index 1 is "Leave screen", the first button after the cancel button "Back to offer"; any
    // other index keeps the offer open.
    if (indice != 1) return;
    GameAnalytics::sendEvent("[BonusRound] ClosedAfterWarningPopUp");
    close();
}

void BonusRoundShopViewController::close() {
    // The screen that presented the wheel takes the wheel and this shop away together.
    paraDeOuvir();
    // Dismissing from the controller under the wheel removes wheel and shop in one step. If the
    // parent is not a wheel, or the wheel has no parent, the same controller is sought by going
    // two steps down the presenting chain: from the shop to its presenter, then to that one's
    // presenter.
    auto* roda = dynamic_cast<BonusRoundViewController*>(parentController());
    VantoroViewController* jogo = roda ? roda->parentController() : nullptr;
    if (jogo) {
        jogo->dismiss(true);
    } else if (ViewController* embaixo = presentingViewController()) {
        if (ViewController* base = embaixo->presentingViewController()) base->dismiss(true);
    }
}
