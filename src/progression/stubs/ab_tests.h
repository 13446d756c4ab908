// Least form of the A/B-test answers that progression and multiplayer read, until remote
// configuration, ads and analytics land: no player is in any group unless a test sets one.
#pragma once
#include <map>
#include <string>

class ZoraduvAROverEvedeza {
public:
    static ZoraduvAROverEvedeza& sharedABTestManager();
    // The player's group for the test key; 0 when the player has none.
    int getTestForTestKey(const std::string& testKey) const;
    void setGroupForTests(const std::string& testKey, int group);
    void clearForTests() { groups_.clear(); }

private:
    std::map<std::string, int> groups_;
};
