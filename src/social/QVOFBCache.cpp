/*
 * Converts cached times and pictures to and from their stored forms and rates a record's age.
 * Pictures read from PNG keep their bytes in pngData, which getDataForImage hands back instead of
 * encoding again. stateFor compares the time since the last update with two limits, and
 * cacheStateOf adds the answer for a missing record.
 */
#include "social/QVOFBCache.h"

#include <cstdint>

#include "platform/core/calendar.h"
#include "platform/core/clock.h"

namespace QVOFBCache {

std::optional<double> getTimeFromISO8601String(const std::string& text) {
    double time = 0;
    if (!platform::parseUtcTimestamp(text, time)) return std::nullopt;
    return time;
}

std::string getISO8601StringFromDate(double time) { return platform::utcTimestamp(time); }

std::string getDataForImage(const platform::Image* image) {
    if (!image || image->empty()) return {};
    return platform::encodePng(*image);
}

std::string getDataForImage(const QVOPictureWithData* image) {
    // The kept bytes win over the pixels, so code that alters the pixels must also replace or
    // clear pngData, or the old picture is stored.
    if (image && !image->pngData.empty()) return image->pngData;
    // The cast selects the other overload; without it this function would call itself.
    return getDataForImage(static_cast<const platform::Image*>(image));
}

std::shared_ptr<QVOPictureWithData> getImageForData(std::string_view data) {
    // The signature, then the IHDR chunk's width and height (big-endian) before any decoding.
    static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes reach to the end of the height field (20 + 4), so the reads below stay in range.
    if (data.size() < 24) return nullptr;
    for (size_t i = 0; i < sizeof kSignature; ++i)
        if (static_cast<unsigned char>(data[i]) != kSignature[i]) return nullptr;
    auto be32 = [&](size_t at) {
        std::uint32_t v = 0;
        // Bytes 00 00 00 64 give 100. The cast keeps bytes from 0x80 up from being sign-extended.
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(data[at + i]);
        return v;
    };
    if (data.substr(12, 4) != "IHDR") return nullptr;
    const std::uint32_t width = be32(16), height = be32(20);
    if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide) return nullptr;
    auto image = std::make_shared<QVOPictureWithData>();
    // Only the base part is assigned here; pngData is filled once decoding has given a picture.
    static_cast<platform::Image&>(*image) = platform::decodePng(data, "a user's picture");
    if (image->empty()) return nullptr;
    image->pngData = std::string(data);
    return image;
}

}  // namespace QVOFBCache

int QVOFacebookCacheProtocol::stateFor(std::optional<double> updatedAt, double expireTime, double renewTime) {
    if (!updatedAt) return QVOFBCache::kExpired;
    const double age = platform::Clock::shared().now() - *updatedAt;
    // Expiry is tested first: with limits 100 and 50, an age of 120 is expired, 70 is due for
    // renewal and exactly 50 is fresh. An update time in the future gives a negative age, which is
    // fresh under such limits.
    if (age > expireTime) return QVOFBCache::kExpired;
    if (age > renewTime) return QVOFBCache::kDueForRenewal;
    return QVOFBCache::kFresh;
}

int cacheStateOf(const QVOFacebookCacheProtocol* record, double expireTime, double renewTime) {
    return record ? record->getCacheStatedBasedOnExpireTime(expireTime, renewTime) : QVOFBCache::kNothingCached;
}

std::shared_ptr<QVOFacebookImageCached> QVOFacebookImageCached::make(const QVOPictureWithData& image,
                                                                    std::optional<double> createdAt,
                                                                    std::optional<double> updatedAt) {
    if (image.empty()) return nullptr;
    auto cached = std::make_shared<QVOFacebookImageCached>();
    static_cast<QVOPictureWithData&>(*cached) = image;
    cached->createdAt = createdAt;
    cached->updatedAt = updatedAt;
    return cached;
}
