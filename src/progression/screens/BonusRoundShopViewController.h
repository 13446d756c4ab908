// BonusRoundShopViewController: the one-time discount shop the bonus-round wheel leads to. It
// offers the three paid penguins (kids mode, magic penguin, super penguin) at the discount
// the wheel won, each a store product of its own, with the full price beside the discounted
// one; it buys through the shop, shows "owned" for what the player has, and warns before the
// player leaves, since the offer ends with the screen. Its close takes the wheel away too.
// Its look is the layout file "BonusRoundShopViewController".
//
// It listens to the shop only while one of its own purchases runs, and takes only the answer
// for the product it asked for: another purchase ending meanwhile is not its success.
// Must be made with std::make_shared (VantoroViewController::addToController). Main thread only.
// Depends on: app screens, the shop's purchases, analytics, platform ui.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "base/screens/VantoroViewController.h"
#include "platform/ui/alert.h"
#include "progression/screens/ShopViewController.h"

namespace platform {
class ImageView;
class Label;
class View;
}  // namespace platform

class BonusRoundShopViewController : public VantoroViewController,
                                     public ShopEventListener,
                                     public platform::AlertDelegate {
public:
    static constexpr double kCobertura = 0.5;  // the cover's fade once the screen is up

    // One slot of the offer: the full-price product and its two discounted ones.
    struct Slot {
        const char* produto;
        const char* produto40;
        const char* produto50;
    };
    static const std::array<Slot, 3> kSlots;

    BonusRoundShopViewController();
    ~BonusRoundShopViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void setDiscount(int premio);
    void updateStringsForDiscount();
    void updateLabelsForDiscount();
    void updateBuyOrHasItViews();
    void buyProduct1() { startBuyProcessForIdentifier(product1Identifier); }
    void buyProduct2() { startBuyProcessForIdentifier(product2Identifier); }
    void buyProduct3() { startBuyProcessForIdentifier(product3Identifier); }
    void startBuyProcessForIdentifier(const std::string& productId);
    void handleOnShopTransactionCompleted(const std::string& productId, bool WithSuccess) override;
    void pressedClose();
    void alertButtonClicked(platform::Alert& alert, int buttonIndex) override;
    void close();

    int discount = 0;  // 0: 50 percent off, else 40 percent off
    bool hasMadePurchase = false;
    std::string product1Identifier, product2Identifier, product3Identifier;
    std::string discountImage;  // the text picture of the discount
    std::string compraEmCurso;  // the product of the purchase running; empty when none

    platform::Label* lblOldPrice1 = nullptr;
    platform::Label* lblOldPrice2 = nullptr;
    platform::Label* lblOldPrice3 = nullptr;
    platform::Label* lblBuy1 = nullptr;
    platform::Label* lblBuy2 = nullptr;
    platform::Label* lblBuy3 = nullptr;
    platform::View* view1Buy = nullptr;
    platform::View* view2Buy = nullptr;
    platform::View* view3Buy = nullptr;
    platform::View* view1HasItText = nullptr;
    platform::View* view2HasItText = nullptr;
    platform::View* view3HasItText = nullptr;
    platform::View* viewLoading = nullptr;
    platform::ImageView* imgDiscountImage = nullptr;
    platform::View* viewToAnimate = nullptr;

private:
    void paraDeOuvir();
};
