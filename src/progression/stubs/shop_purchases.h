// Stand-in for the shop's purchase engine, until it lands: the purchase listener and the
// three calls the discount shop makes. Prices are never known ("Get it"), and a purchase ends
// on the next turn of the run loop, answered by the test hook `respostaDaCompra` (default:
// cancelled). Not the purchase engine.
#pragma once
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/run_loop.h"
#include "progression/ShopViewController.h"

class ShopEventListener {
public:
    virtual ~ShopEventListener() = default;
    virtual void handleOnShopTransactionCompleted(const std::string& productId, bool withSuccess) {}
};

enum ShopOrigin { kShopOriginBonusRound = 6 };

namespace progression_stubs {

inline std::vector<ShopEventListener*>& ouvintes() {
    static std::vector<ShopEventListener*> lista;
    return lista;
}
// Decides each purchase: success or not (tests).
inline std::function<bool(const std::string&)>& respostaDaCompra() {
    static std::function<bool(const std::string&)> resposta;
    return resposta;
}

inline std::string getPriceForProductIdentifier(const ShopViewController*, const std::string&) { return "Get it"; }
inline void registerShopEventListener(ShopViewController*, ShopEventListener* l) {
    if (l) ouvintes().push_back(l);
}
inline void deregisterShopEventListener(ShopViewController*, ShopEventListener* l) {
    auto& v = ouvintes();
    v.erase(std::remove(v.begin(), v.end(), l), v.end());
}
inline void buyProduct(ShopViewController*, const std::string& id, int) {
    platform::RunLoop::main().post([id] {
        const bool ok = respostaDaCompra() && respostaDaCompra()(id);
        for (ShopEventListener* l : std::vector<ShopEventListener*>(ouvintes())) l->handleOnShopTransactionCompleted(id, ok);
    });
}

}  // namespace progression_stubs
