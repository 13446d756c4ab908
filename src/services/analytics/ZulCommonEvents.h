// ZulCommonEvents: the maker's standard events for levels, purchases and the rating prompt,
// with their parameter sets. Level numbers are the game core's general numbers over all worlds.
// Class level; main thread.
#pragma once
#include <optional>
#include <string>

#include "platform/data/json.h"

class ZulCommonEvents {
public:
    static void userDidPurchase();
    static void ratingDisplayed();
    static void ratingAccepted();
    static void ratingRefused();
    static void tutorialStep(int step, const std::string& withName);
    // withParams: an object, or null for none.
    static void startLevel(int level, const platform::Json& withParams = nullptr);
    static void winLevel(int level, const platform::Json& withParams = nullptr);
    static void purchaseIapStart(const std::string& productId);
    static void purchaseIapSuccess(const std::string& productId, std::optional<double> withValue = std::nullopt,
                                   const std::optional<std::string>& andLocalCurrency = std::nullopt);
    static void purchaseIapCancelled(const std::string& productId);
    static void purchaseIapFailed(const std::string& productId, const std::optional<std::string>& withReason);
    static void restoreIapSuccess();
    static void softCurrencyVarWithDelta(double delta, const std::string& andKind,
                                         const std::optional<std::string>& andItem = std::nullopt);
    static void hardCurrencyVarWithDelta(double delta, const std::string& andKind,
                                         const std::optional<std::string>& andItem = std::nullopt);
};
