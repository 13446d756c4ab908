// Who wants to hear when a purchase ends (success NO for a failed or cancelled one); the shop
// (ShopViewController) keeps the list and tells them.
#pragma once
#include <string>

// Who wants to hear when a purchase ends (success NO for a failed or cancelled one).
class ShopEventListener {
public:
    virtual ~ShopEventListener() = default;
    virtual void handleOnShopTransactionCompleted(const std::string& productId, bool withSuccess) {}
};
