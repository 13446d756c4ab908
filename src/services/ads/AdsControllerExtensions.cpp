/*
 * Keeps a side table, keyed by view address, of what the banner code has to remember about a view.
 * The setters create an entry on first use, the readers add none. An entry has to be forgotten
 * before its view dies, because a new view at the same address would inherit the old owner and
 * flag.
 */
#include "services/ads/AdsControllerExtensions.h"

#include <map>

#include "platform/ads/ad_banner_view.h"
#include "services/promo/ZulPromoBannerView.h"

namespace {

struct Extensions {
    BannerController* owner = nullptr;
    bool loaded = false;
};

std::map<const platform::View*, Extensions>& attached() {
    // Allocated once and not deleted, so the table stays usable while static objects are destroyed
    // at exit.
    static auto* table = new std::map<const platform::View*, Extensions>();
    return *table;
}

}  // namespace

BannerController* activeBannerController(const platform::View& banner) {
    auto found = attached().find(&banner);
    return found == attached().end() ? nullptr : found->second.owner;
}

void setActiveBannerController(const platform::View& banner, BannerController* owner) { attached()[&banner].owner = owner; }

bool isBannerLoaded(const platform::View& banner) {
    // Promo and "iads" banners return before the table is read, so a flag set for them has no
    // effect here.
    if (auto* promo = dynamic_cast<const ZulPromoBannerView*>(&banner)) return promo->isBannerLoaded();
    if (auto* ad = dynamic_cast<const platform::AdBannerView*>(&banner); ad && ad->provider() == "iads")
        return ad->isBannerLoaded();
    auto found = attached().find(&banner);
    return found != attached().end() && found->second.loaded;
}

void setIsBannerLoaded(const platform::View& banner, bool loaded) { attached()[&banner].loaded = loaded; }

void forgetBannerExtensions(const platform::View& banner) { attached().erase(&banner); }
