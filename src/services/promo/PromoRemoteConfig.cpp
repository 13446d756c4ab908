#include "services/promo/PromoRemoteConfig.h"

#include "services/promo/ZulPromoController.h"

namespace {

PromoRemoteConfig*& instance() {
    static PromoRemoteConfig* config = nullptr;
    return config;
}

}  // namespace

PromoRemoteConfig& PromoRemoteConfig::sharedInstance() {
    if (instance() == nullptr) instance() = new PromoRemoteConfig();
    return *instance();
}

void PromoRemoteConfig::resetForTests() {
    delete instance();
    instance() = nullptr;
}

void PromoRemoteConfig::setupMapping() {
    mapRemoteKeyPath("campaigns", "campaignArray", &campaignArray, platform::Json::array());
}

std::string PromoRemoteConfig::remoteFileLocation() const { return ZulPromoController::instance().configURL; }
