// What the social cache stores and hands out: the encodings of its columns (UTC times as
// "yyyy-MM-dd'T'HH:mm:ss'Z'", pictures as PNG) and the two cached records, a user and a
// picture, each with the times of its row and its freshness.
//
// Freshness (getCacheStatedBasedOnExpireTime): 0 nothing cached, 1 fresh (age not above the
// renew age), 2 expired (above the expire age, or no update time), 3 due for renewal (between).
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "social/QVOFacebookUser.h"
#include "platform/gfx/image.h"

// A picture read from PNG data that keeps the data: storing it again needs no new encoding.
class QVOPictureWithData : public platform::Image {
public:
    std::string pngData;
};

// A square picture of a user as the module passes it around.
using QVOPicture = std::shared_ptr<const QVOPictureWithData>;

namespace QVOFBCache {

inline constexpr int kNothingCached = 0;
inline constexpr int kFresh = 1;
inline constexpr int kExpired = 2;
inline constexpr int kDueForRenewal = 3;

// Largest side of a picture the cache accepts: a square picture is 100 pixels; anything far
// larger is no picture of ours (and is refused before it is decoded).
inline constexpr int kMaxPictureSide = 1024;

// A time text of the pattern above (UTC), or nothing when it does not fit.
std::optional<double> getTimeFromISO8601String(const std::string& text);
std::string getISO8601StringFromDate(double time);
// PNG of the picture (the data it was read from, when it keeps it); empty for none.
std::string getDataForImage(const platform::Image* image);
std::string getDataForImage(const QVOPictureWithData* image);
// The picture in the data, keeping the data, or nothing when it is no PNG or one larger than
// kMaxPictureSide.
std::shared_ptr<QVOPictureWithData> getImageForData(std::string_view data);

}  // namespace QVOFBCache

class QVOFacebookCacheProtocol {
public:
    virtual ~QVOFacebookCacheProtocol() = default;
    virtual int getCacheStatedBasedOnExpireTime(double expireTime, double renewTime) const = 0;

protected:
    // The state of a record last written at `updatedAt` (none: expired).
    static int stateFor(std::optional<double> updatedAt, double expireTime, double renewTime);
};

// The state of a record that may be missing (a missing one answers 0).
int cacheStateOf(const QVOFacebookCacheProtocol* record, double expireTime, double renewTime);

class QVOFacebookUserCached : public QVOFacebookUser, public QVOFacebookCacheProtocol {
public:
    QVOFacebookUserCached(std::string profileId, std::string name, std::optional<double> createdAt,
                          std::optional<double> updatedAt)
        : QVOFacebookUser(std::move(profileId), std::move(name)), createdAt(createdAt), updatedAt(updatedAt) {}
    int getCacheStatedBasedOnExpireTime(double expireTime, double renewTime) const override {
        return stateFor(updatedAt, expireTime, renewTime);
    }
    std::optional<double> createdAt;
    std::optional<double> updatedAt;
};

class QVOFacebookImageCached : public QVOPictureWithData, public QVOFacebookCacheProtocol {
public:
    // initWithImage:CreatedAt:UpdatedAt: (nothing when the picture is empty).
    static std::shared_ptr<QVOFacebookImageCached> make(const QVOPictureWithData& image, std::optional<double> createdAt,
                                                        std::optional<double> updatedAt);
    int getCacheStatedBasedOnExpireTime(double expireTime, double renewTime) const override {
        return stateFor(updatedAt, expireTime, renewTime);
    }
    std::optional<double> createdAt;
    std::optional<double> updatedAt;
};

using QVOFacebookUserCachedList = std::vector<std::shared_ptr<QVOFacebookUserCached>>;
