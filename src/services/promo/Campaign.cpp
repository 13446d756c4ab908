/*
 * Writes a campaign to a keyed archive and rebuilds it through the decoder registered under the
 * name className() returns. The keys in the two functions must stay in step.
 */
#include "services/promo/Campaign.h"

#include <mutex>

void Campaign::registerClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::registerArchivableClass("Campaign", [](platform::ArchiveDecoder& d) {
            auto c = std::make_shared<Campaign>();
            c->campaignId = d.decodeString("campaignId");
            // The fallback is true, like the member's initial value, so a missing key does not
            // switch a campaign off.
            c->isActive = d.decodeBool("isActive", true);
            c->appId = d.decodeString("appId");
            c->campaignImageURL = d.decodeString("campaignImage");
            c->relevance = static_cast<float>(d.decodeDouble("relevance"));
            c->timesToShow = d.decodeInt("timesToShow");
            c->isBanner = d.decodeBool("isBanner");
            c->singleFrequency = d.decodeBool("frequency");
            return c;
        });
    });
}

// Some keys differ from their members, such as "frequency" for singleFrequency; renaming one would
// leave values already saved under it unread.
void Campaign::encode(platform::ArchiveEncoder& e) const {
    e.encodeString("campaignId", campaignId);
    e.encodeBool("isActive", isActive);
    e.encodeString("appId", appId);
    e.encodeString("campaignImage", campaignImageURL);
    e.encodeDouble("relevance", relevance);
    e.encodeInt("timesToShow", timesToShow);
    e.encodeBool("isBanner", isBanner);
    e.encodeBool("frequency", singleFrequency);
}
