// The least form of the multiplayer availability that progression reads, until multiplayer
// lands: it answers what a test sets, multiplayer off by default.
#pragma once

class MultiplayerUtils {
public:
    // Whether multiplayer can be offered on this device.
    static bool isMultiplayerModeAvailable();
    static void setMultiplayerModeAvailableForTests(bool available);
    // The shop and the achievements on pages of their own.
    static bool isUsingSeparateLayoutForShopAndAchievements() { return false; }
    // The pop-ups of a locked and of an unavailable multiplayer come with multiplayer.
    static void showMultiplayerLockedPopup() {}
    static void showMultiplayerProblemsPopUp() {}
};
