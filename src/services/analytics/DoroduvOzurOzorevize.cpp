/*
 * Forwards events to GameAnalytics and turns raw numbers into coarse range labels, so that reports
 * group values instead of listing each one; no state is kept between calls.
 */
#include "services/analytics/DoroduvOzurOzorevize.h"

#include <cmath>

#include "platform/device/device_identifier.h"
#include "services/analytics/GameAnalytics.h"

void DoroduvOzurOzorevize::sendEvent(const std::string& event) { GameAnalytics::sendEvent(event); }

void DoroduvOzurOzorevize::sendEvent(const std::string& event, const platform::Json& withSpecificInformation) {
    GameAnalytics::sendEvent(event, &withSpecificInformation);
}

// The bounds rise and the first match wins, so each test needs only its upper end: 7 fails n <= 4,
// passes n <= 9 and gives "5 - 9".
std::string DoroduvOzurOzorevize::stringWithN(long long n) {
    if (n < 0) return "< 0";
    if (n == 0) return "0";
    if (n == 1) return "1";
    if (n <= 4) return "2 - 4";
    if (n <= 9) return "5 - 9";
    if (n <= 19) return "10 - 19";
    if (n <= 49) return "20 - 49";
    if (n <= 99) return "50 - 99";
    if (n <= 299) return "100 - 299";
    if (n <= 999) return "300 - 999";
    if (n <= 9999) return "1000 - 9999";
    return ">= 10000";
}

std::string DoroduvOzurOzorevize::stringWithNPrecision(float value) {
    // NaN compares false with every bound, so without this test it would come out as ">= 10.0".
    if (std::isnan(value)) return "nao pertence a R";
    static const struct {
        float below;
        const char* label;
    } kRanges[] = {{0.01f, "< 0.01"},        {0.02f, "0.01 - 0.02"}, {0.03f, "0.02 - 0.03"}, {0.04f, "0.03 - 0.04"},
                   {0.05f, "0.04 - 0.05"},   {0.06f, "0.05 - 0.06"}, {0.07f, "0.06 - 0.07"}, {0.1f, "0.07 - 0.1"},
                   {0.2f, "0.1 - 0.2"},      {0.3f, "0.2 - 0.3"},    {0.5f, "0.3 - 0.5"},    {1.0f, "0.5 - 1.0"},
                   {5.0f, "1.0 - 5.0"},      {10.0f, "5.0 - 10.0"}};
    // Bounds are exclusive: 0.1f gives "0.1 - 0.2". Negative values fall under "< 0.01".
    for (const auto& range : kRanges) {
        if (value < range.below) return range.label;
    }
    return ">= 10.0";
}

std::string DoroduvOzurOzorevize::getRandomUUID() { return platform::makeRandomUuid(); }
