// PopUpPersonalizadoViewController: the game's own offer pop-up (the shop's offers after levels
// when the remote switch useCustomizedOfferPopup is on): a title, a message, one "GET IT"
// button and the picture of the product, fish or penguin. It lies over everything on the
// window, asks its delegate (the shop) to buy, waits for the result of its own product only,
// and closes itself on success. Layout: assets/ui/PopUpPersonalizadoViewController.json.
// Main thread only.
// Depends on: the pop-up base (BaseViewController), platform ui, the shop's purchase listeners.
#pragma once
#include <memory>
#include <string>

#include "base/screens/BaseViewController.h"
#include "progression/ShopEventListener.h"

namespace platform {
class Button;
class Label;
}  // namespace platform

class PopUpPersonalizadoDelegate {
public:
    virtual ~PopUpPersonalizadoDelegate() = default;
    virtual void handleTriedToBuyProduct(const std::string& productId) {}
    virtual void handlePopupWasDimissed() {}
};

class PopUpPersonalizadoViewController : public BaseViewController, public ShopEventListener {
public:
    // initWithOneButtonPopUpWithTitle:Message:Button0Text:penguinType:Delegate:
    PopUpPersonalizadoViewController(std::string title, std::string message, std::string button0Text,
                                     std::string penguin, PopUpPersonalizadoDelegate* delegate);
    ~PopUpPersonalizadoViewController() override;

    void viewDidLoad() override;
    // Adds the pop-up to the window, zooming in from a tenth of its size over 0.2 s.
    void showOnTopOfEverything();
    void getItButtonWasPressed();
    void dismissButtonWasPressed() { dismiss(); }
    void dismissPopup() { dismiss(); }
    // Takes the pop-up away, ends its registration and tells the delegate (once).
    void dismiss();
    void hideButton0();
    void showButton0();
    void handleOnShopTransactionCompleted(const std::string& productId, bool withSuccess) override;

    // The picture shown for a product, as its row in ShopProducts says ("" for the fish picture).
    static std::string pictureForProduct(const std::string& productId);

    PopUpPersonalizadoDelegate* delegate = nullptr;  // the shop
    std::string title, message, button0Text, button1Text, penguin;
    bool isOnScreen() const { return onScreen_; }

    platform::Label* lblTitle = nullptr;
    platform::Label* lblMessage = nullptr;
    platform::Label* lblButton0Text = nullptr;
    platform::Label* lblButton1Text = nullptr;
    platform::Button* imgPenguin = nullptr;
    platform::Button* imgFish = nullptr;
    platform::Button* button0 = nullptr;

private:
    bool onScreen_ = false;
};
