/*
 * Ties the remote key "campaigns" to campaignArray, with an empty array as the default, and names
 * the place the configuration is loaded from.
 */
#include "services/promo/PromoRemoteConfig.h"

#include "services/promo/ZulPromoController.h"

namespace {

PromoRemoteConfig*& promoConfigSlot() {
    static PromoRemoteConfig* config = nullptr;
    return config;
}

}  // namespace

PromoRemoteConfig& PromoRemoteConfig::sharedInstance() {
    if (promoConfigSlot() == nullptr) promoConfigSlot() = new PromoRemoteConfig();
    return *promoConfigSlot();
}

void PromoRemoteConfig::resetForTests() {
    delete promoConfigSlot();
    promoConfigSlot() = nullptr;
}

void PromoRemoteConfig::setupMapping() {
    mapRemoteKeyPath("campaigns", "campaignArray", &campaignArray, platform::Json::array());
}

// Asks the controller on every call, so a changed configURL is used from the next call on.
std::string PromoRemoteConfig::remoteFileLocation() const { return ZulPromoController::instance().configURL; }
