// The least forms of the multiplayer and A/B-test answers that progression reads, until those
// subsystems land. Both answer what a test sets: multiplayer off, no A/B group.
#pragma once
#include <map>
#include <string>

class MultiplayerUtils {
public:
    // Whether multiplayer can be offered on this device.
    static bool isMultiplayerModeAvailable();
    static void setMultiplayerModeAvailableForTests(bool available);
};

class ZoraduvAROverEvedeza {
public:
    static ZoraduvAROverEvedeza& sharedABTestManager();
    // The player's group for the test key; 0 when the player has none.
    int getTestForTestKey(const std::string& testKey) const;
    void setGroupForTests(const std::string& testKey, int group);
    void clearForTests() { groups_.clear(); }
    // Asks the server for the A/B document: no server yet, nothing changes.
    void updateInformationFromServer() {}

private:
    std::map<std::string, int> groups_;
};
