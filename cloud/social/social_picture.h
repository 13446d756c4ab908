// The square pictures of the social service's users: 100 x 100 pixels, the user's initial in
// round white strokes on a disc whose colour comes from the user's id, over a lighter ground of
// the same hue, every edge smoothed; encoded as an RGBA PNG with zlib alone (no image library in
// the cloud).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace cloud {

inline constexpr int kSocialPictureSize = 100;

// The PNG bytes of the picture of user `id` named `name`. The same pair always gives the same
// bytes.
std::string drawSocialPicture(std::int64_t id, std::string_view name);

}  // namespace cloud
