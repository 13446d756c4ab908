/*
 * Turns game moments such as level starts and wins, the rating prompt, purchases and currency
 * changes into named events with JSON parameters. Events are sent through GameAnalytics, either as
 * plain events or as one-time events. The level calls update EventDataManager before sending, and
 * a win reads its counters back from there. A successful purchase is also reported to
 * ZulAnalytics.
 */
#include "services/analytics/ZulCommonEvents.h"

#include <cmath>
#include <cstdio>

#include "services/analytics/EventDataManager.h"
#include "services/analytics/GameAnalytics.h"
#include "services/analytics/ZulAnalytics.h"

namespace {

// The format must take exactly one int. "%02d" pads to two digits but does not limit them: level 7
// gives "StartLevel07", level 123 gives "StartLevel123". Text beyond 63 characters is cut.
std::string numbered(const char* format, int n) {
    char name[64];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

// The result points into the caller's object, so it must be used while that object lives. Null or
// any other non-object value means no parameters.
const platform::Json* given(const platform::Json& parameters) { return parameters.is_object() ? &parameters : nullptr; }

void currencyEvent(const char* name, double delta, const std::string& kind, const std::optional<std::string>& item) {
    platform::Json parameters = {{"Delta", delta}, {"Kind", kind}};
    // Without an item the key is left out, not sent as an empty text.
    if (item) parameters["Item"] = *item;
    GameAnalytics::sendEvent(name, &parameters);
}

}  // namespace

void ZulCommonEvents::userDidPurchase() { GameAnalytics::sendOneTimeEvent("UserDidPurchase"); }

void ZulCommonEvents::ratingDisplayed() {
    GameAnalytics::sendEvent("RatingDisplayed");
    GameAnalytics::sendOneTimeEvent("RatingDisplayed");
}

void ZulCommonEvents::ratingAccepted() { GameAnalytics::sendEvent("RatingAccepted"); }

void ZulCommonEvents::ratingRefused() { GameAnalytics::sendEvent("RatingRefused"); }

void ZulCommonEvents::tutorialStep(int step, const std::string& withName) {
    // The step name is appended outside the fixed buffer, so its length is not limited there. Step
    // 3 with "Jump" gives "Tutorial03_Jump".
    GameAnalytics::sendOneTimeEvent(numbered("Tutorial%02d_", step) + withName);
}

void ZulCommonEvents::startLevel(int level, const platform::Json& withParams) {
    EventDataManager::sharedInstance().startLevel(level);
    // The caller's parameters go only with the per-level one-time event; the plain "StartLevel"
    // below carries just the level number.
    GameAnalytics::sendOneTimeEvent(numbered("StartLevel%02d", level), given(withParams));
    const platform::Json description = {{"LevelDesc", level}};
    GameAnalytics::sendEvent("StartLevel", &description);
}

void ZulCommonEvents::winLevel(int level, const platform::Json& withParams) {
    EventDataManager& data = EventDataManager::sharedInstance();
    // Must come before the counters are read, so that they are taken with this win already
    // recorded.
    data.wonLevel(level);
    // Works on a copy, as the caller's object is const. The three keys set below replace any of
    // the same name.
    platform::Json parameters = withParams.is_object() ? withParams : platform::Json::object();
    const std::int64_t attempts = data.numberOfAttemptsAtLevel(level);
    // The added one also keeps the divisor below from being zero when no near miss is recorded.
    const std::int64_t nearMisses = data.numberOfNearMissAtLevel(level) + 1;
    parameters["attempts"] = attempts;
    parameters["near_misses"] = nearMisses;
    // The cast avoids integer division, and halves round away from zero: 5 attempts with 1
    // recorded near miss is 5 / 2 = 2.5, sent as 3.
    parameters["fu_factor"] = static_cast<std::int64_t>(std::round(static_cast<double>(attempts) / nearMisses));
    GameAnalytics::sendOneTimeEvent(numbered("WonLevel%02d", level), &parameters);
    const platform::Json description = {{"LevelDesc", level}};
    GameAnalytics::sendEvent("WonLevel", &description);
}

void ZulCommonEvents::purchaseIapStart(const std::string& productId) {
    const platform::Json parameters = {{"itemID", productId}};
    GameAnalytics::sendEvent("IAP_01_BuyProduct", &parameters);
}

void ZulCommonEvents::purchaseIapSuccess(const std::string& productId, std::optional<double> withValue,
                                         const std::optional<std::string>& andLocalCurrency) {
    const platform::Json parameters = {{"itemID", productId}};
    // Here the product is part of the event name as well as a parameter; the cancelled and failed
    // events keep a fixed name.
    GameAnalytics::sendEvent("IAP_02_PaymentOK_" + productId, &parameters);
    ZulAnalytics::shared().sendItemPurchased(productId, nullptr, withValue, andLocalCurrency);
    userDidPurchase();
}

void ZulCommonEvents::purchaseIapCancelled(const std::string& productId) {
    const platform::Json parameters = {{"itemID", productId}};
    GameAnalytics::sendEvent("IAP_02_PaymentCancelled", &parameters);
}

void ZulCommonEvents::purchaseIapFailed(const std::string& productId, const std::optional<std::string>& withReason) {
    const platform::Json parameters = {{"itemID", productId}, {"reason", withReason.value_or("none")}};
    GameAnalytics::sendEvent("IAP_02_PaymentFailed", &parameters);
}

void ZulCommonEvents::restoreIapSuccess() { GameAnalytics::sendEvent("IAP_03_RestoreOK"); }

void ZulCommonEvents::softCurrencyVarWithDelta(double delta, const std::string& andKind,
                                               const std::optional<std::string>& andItem) {
    currencyEvent("SoftCurrencyVar", delta, andKind, andItem);
}

void ZulCommonEvents::hardCurrencyVarWithDelta(double delta, const std::string& andKind,
                                               const std::optional<std::string>& andItem) {
    currencyEvent("HardCurrencyVar", delta, andKind, andItem);
}
