// OfferPenguinViewController: the in-game penguin offer, a small banner that slides in at the
// top of the game screen while a level the player keeps failing waits for the first touch. It
// names one paid penguin, buys it through the shop and reports its funnel to analytics. The
// game screen makes one per offer and is its delegate. Layout:
// assets/ui/OfferPenguinViewController.json. Main thread only.
// Depends on: base_screens (VantoroViewController), the shop (ShopHook), analytics.
#pragma once
#include <memory>
#include <string>

#include "base/screens/VantoroViewController.h"
#include "progression/ShopEventListener.h"

namespace platform {
class ActivityIndicator;
class Button;
class ImageView;
class Label;
}  // namespace platform

class OfferPenguinDelegate {
public:
    virtual ~OfferPenguinDelegate() = default;
    virtual void startedShopTransfer() {}
    virtual void finishedShopTransferWithSucess() {}
    virtual void finishedShopTransferWithError() {}
};

class OfferPenguinViewController : public VantoroViewController, public ShopEventListener {
public:
    OfferPenguinViewController();
    ~OfferPenguinViewController() override;

    void viewDidLoad() override;
    void addOfferToView(platform::View* parent, const std::string& bikeToOffer, OfferPenguinDelegate* delegate);
    void removeOfferAnimated(bool animated);
    void buy();
    void close();
    void handleOnShopTransactionCompleted(const std::string& productId, bool withSuccess) override;
    void setOfferInformationForProductId(const std::string& productId);
    void prepareToProcess();
    void sendEvent(const std::string& step);

    // The PenguinType a product id names on the banner, as its row in ShopProducts says (kids mode
    // for an id that names no outfit or mode).
    static int penguinTypeForProduct(const std::string& productId);

    platform::Label* lblBikeName = nullptr;
    platform::Label* lblTitle = nullptr;
    platform::ImageView* imgBikeImage = nullptr;
    platform::Button* btnGetIt = nullptr;
    platform::Label* labelGetIt = nullptr;
    std::string productToOfferId;
    OfferPenguinDelegate* delegate = nullptr;

private:
    std::shared_ptr<platform::ActivityIndicator> spinner_;
    bool waiting_ = false;  // a purchase of the offered penguin runs
};
