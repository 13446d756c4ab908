// What the game reads of the social service and of links other programs hand it: the first byte
// picks the reader. 0: an answer link (vantoro://authorize?.. or vantoro://dialog?..) as `vantoro
// open` delivers it, read by the social client (no sign-in waits, so it is refused) and its query
// read and written back (what is read again reads the same); 1: an FQL answer read into users;
// 2: a user's picture.
#include "social/QVOFBCache.h"
#include "social/QVOFacebookUtils.h"
#include "fuzz_support.h"
#include "platform/net/url.h"
#include "platform/services/social_client.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes = fuzz::text(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        const std::string link(bytes);
        if (platform::SocialClient::shared().handleOpenURL(link)) std::abort();  // nothing waits
        if (auto parts = platform::splitUrl(link)) {
            if (auto items = platform::parseQuery(parts->query)) {
                const auto again = platform::parseQuery(platform::buildQuery(*items));
                if (!again || *again != *items) std::abort();
            }
        }
        break;
    }
    case 1:
        if (auto json = platform::parseJson(bytes, "fuzz")) (void)QVOFacebookUtils::deserializeFacebookFriendsData(*json);
        break;
    default:
        (void)QVOFBCache::getImageForData(bytes);
    }
    return 0;
}
