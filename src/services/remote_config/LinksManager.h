// LinksManager: the store links the game opens, chosen by the device's system version: the
// rating page (rating prompt) and the paid edition's page (world screen's no-ads alert).
// Older systems (before 7.0) get the "pre iOS 7" links unless their version is white-listed
// for the newer ones; a version on the pre-iOS 7 white list gets the older links anyway.
#pragma once
#include <string>

class LinksManager {
public:
    static bool shouldDisplayRatingForPreiOS7();
    static std::string getRatingLink();
    static std::string getPaidVersionLink();
};
