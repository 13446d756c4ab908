// What promotions read from outside: a promotional notification's user information (from a
// push), the remote entries of scheduled notifications, the dates of the remote sections and
// the Last-Modified of a campaign image. Any text; JSON where it is JSON.
#include "fuzz_support.h"
#include "platform/data/json.h"
#include "services/promo/NotificationHandler.h"
#include "services/promo/QVOLocalNotificationAsPushModule.h"
#include "services/promo/URLCacheConnection.h"
#include "services/promo/promo_links.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::text(data, size));
    (void)promo::dateFromString(text, size % 2 == 0);
    (void)URLCacheConnection::parseLastModified(text);
    const platform::Json json = platform::Json::parse(text, nullptr, false);
    if (json.is_discarded()) return 0;
    (void)NotificationHandler::promotionFault(json);
    (void)promo::textsOf(json, "countries");
    if (json.is_object()) (void)QVOLocalNotificationAsPushModule::convertDictionaryToNoticationUnit(json);
    if (json.is_array())
        for (const platform::Json& entry : json)
            if (entry.is_object()) (void)QVOLocalNotificationAsPushModule::convertDictionaryToNoticationUnit(entry);
    return 0;
}
