// Utils: the questions screens and the game core ask about the device, the system and the
// application: screen size in points, the four-inch phone, the retina scale, the tablet idiom,
// system-version thresholds, the build version and a blank-text test. No state: every answer
// is read from the current device profile at the moment of the call.
// Depends on: platform device (DeviceProfile), platform ui (View, for the view helper).
#pragma once
#include <optional>
#include <string>

namespace platform {
class View;
}

class Utils {
public:
    // The main screen's bounds in points, as the device reports them (portrait: the long side
    // is the height; no orientation correction).
    static float getScreenHeight();
    static float getScreenWidth();
    // A phone whose screen is 568 points high.
    static bool isFourInchDisplay();
    // A screen of exactly two pixels per point.
    static bool isRetinaDisplay();
    static bool isIPad();
    // The system version compares lower than `version`, number by number ("6.1.3" < "7.0",
    // "10.0" is not lower than "9.0").
    static bool isUsingSystemPreiOSVersion(const std::string& version);
    static bool isUsingSystemPreiOS7();
    static bool isUsingSystemPreiOS6();
    static std::string getSystemVersion();
    // The application's build version; "unknown" when it is missing or blank.
    static std::string appVersion();
    // No text, or only spaces and tabs.
    static bool isEmpty(const std::optional<std::string>& texto);
    // `view` hidden when `condicao`, shown otherwise; `opositeView` the other way round.
    // Either view may be missing.
    static void showOrHideOpositeView(platform::View* view, platform::View* opositeView,
                                      bool withConditionToHideReferenceView);

    // Numeric comparison of two version texts: runs of digits compare by value, everything
    // else character by character. -1, 0 or 1.
    static int comparaVersoes(const std::string& a, const std::string& b);
};
