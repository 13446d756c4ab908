// Campaign: one campaign of the maker's promo network: the promoted game's store id, its image
// address and (once loaded) image, its weight in the random choice, the shows it has left,
// whether it is on, a banner or a full-screen one, and the countries it may show in. Kept in
// "campaigns.plist" as a keyed archive (the country list and the image are not kept).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/archivable.h"

namespace platform {
struct Image;
}

class Campaign : public platform::Archivable {
public:
    // Registers the archive's decoding of "Campaign" (once; any later call does nothing).
    static void registerClass();

    std::string className() const override { return "Campaign"; }
    void encode(platform::ArchiveEncoder& encoder) const override;

    std::string campaignId;
    std::string appId;
    std::string campaignImageURL;
    float relevance = 0;
    bool isActive = true;
    std::int64_t timesToShow = 0;
    std::shared_ptr<const platform::Image> campImage;
    bool isBanner = false;
    std::vector<std::string> countryArray;
    bool singleFrequency = false;
};
